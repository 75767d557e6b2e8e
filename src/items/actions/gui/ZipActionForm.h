#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace qv {

// The dialog of the zip action: the archive the files go into, and whether
// an existing one is added to.
class TfrmZipAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmZipAction(QWidget *parent = nullptr);

    QGroupBox *gbxZipFile;
    QLineEdit *_col_ZipFile;
    QPushButton *btnZipFile;
    QCheckBox *_col_Append;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControl(QWidget *control, int pass) override;
    // The browse button: a file for the archive name.
    virtual void btnZipFileClick();
};

// The pattern an archive name must match: folders and a file name, no
// wildcards, no control characters; none ("") when it holds a custom constant.
std::string ZipFilePattern(const std::string &text);

} // namespace qv
