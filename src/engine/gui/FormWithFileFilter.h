#pragma once

#include "framework/gui/XForm.h"
#include "platform/StringList.h"

#include <QPointer>

#include <string>

class QAbstractButton;
class QGroupBox;
class QLabel;

namespace qv {

// The base of every item editor: it holds the item's file filter, shows it as
// a one-line summary in lblFileFilter and edits it in the file filter dialog
// when btnFileFilter is clicked. Each editor provides the group, the label
// and the button, and says which parts of the filter its kind tests.
class TFormWithFileFilter : public TXForm {
    Q_OBJECT
public:
    explicit TFormWithFileFilter(QWidget *parent = nullptr);

    // Edits FilterValues; when confirmed, shows the new summary and marks the
    // editor changed, so that closing it offers to save.
    virtual void EditFileFilter(QWidget *sender);
    // Writes the summary of the filter in values (under prefix) into label:
    // its text on one line, the parts on lines of their own as its tool tip.
    // Nothing without a label.
    virtual void ShowFilterSummary(const TStringList &values, QLabel *label, bool useAttributes, bool useDate,
                                   const std::string &prefix);

    QPointer<QGroupBox> gbxFileFilter;
    QPointer<QLabel> lblFileFilter;
    QPointer<QAbstractButton> btnFileFilter;
    // The item's filter values, without prefix.
    TStringList FilterValues;
    bool UseAttributes = true;
    bool UseDate = true;
    bool MatchFolderAndFile = true;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool buttonHooked_ = false;
};

} // namespace qv
