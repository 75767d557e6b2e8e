#pragma once

#include "framework/gui/XForm.h"

#include <QPointer>

#include <string>

class QPushButton;
class QTreeView;

namespace qv {

class TListViewLong;
class TObjectDescriptor;

// The list window of one kind of stored object: the objects in a list with
// the commands Insert, View, Modify, Delete and Filter in a column of buttons
// on the right (AddListButtons puts them there). In select mode the bar's
// Select button takes the one selected object.
//
// The list is filled from the descriptor (a registry kind) when the window
// is first shown and after every command that changed something, keeping
// the selection. On activation the window grows, within the screen, until
// the whole list can be seen.
class TXListForm : public TXForm {
    Q_OBJECT
public:
    TXListForm(QWidget *parent, TObjectDescriptor *descriptor, bool selectMode);
    ~TXListForm() override;

    QTreeView *ListView() const { return listView_; }
    TListViewLong *List() const;
    bool SelectMode() const { return selectMode_; }
    // The first selected object's id; empty without a selection.
    std::string SelectedId() const;

    virtual void Delete();
    virtual void Filter();
    virtual void Insert();
    virtual void Modify();
    virtual void View();
    // The descriptor's filter window over the list's filter items; the list is
    // refilled when it is confirmed. True when a visible filter item is active.
    bool EditListFilter();

    QPointer<QPushButton> FilterButton;

    void UpdateCaption() override;
    void BuildButtonBar() override;
    void FillSelectionControl(QWidget *control) override;

protected:
    bool event(QEvent *event) override;

private:
    void growToShowTheList();

    QTreeView *listView_;
    bool selectMode_;
    bool filterItemsBuilt_ = false;
};

} // namespace qv
