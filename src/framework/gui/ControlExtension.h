#pragma once

#include "framework/values/FilterItem.h"
#include "framework/values/TypedValue.h"
#include "platform/StringList.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

class QComboBox;

namespace qv {

class TControlEvents;
class TObjectDescriptor;

using TControlList = std::vector<QPointer<QWidget>>;

// What a control of a window carries beyond what the Qt control holds: the
// metadata of its bound field (for validation), its change flags, and the
// rules that enable other controls. The extension is a child object of its
// control, so it is found from the control alone (Get) and lives as long as
// the control does.
//
// When the control lies on a window with TControlEvents, creation hooks the
// control's change and exit to it:
//   line edit, memo, rich edit: text changes; combo box: a user's choice or
//   typing (programmatic changes do not count, as with the platform's combo);
//   check box: state changes; radio button: becoming checked; date/time edit:
//   value changes; calendar: selection changes; name/value list editor: any
//   change. Exit: the focus leaving for another control of the window (not
//   the window losing activation, not a popup opening).
class TWinControlLong : public QObject {
    Q_OBJECT
public:
    // Kinds of dependency rule.
    enum TRuleKind : int { EnabledRule = 0, HasValueRule = 1 };

    // Throws qv::Exception "WinControl is nil in creating WinControlLong"
    // when control is null.
    explicit TWinControlLong(QWidget *control);

    // The extension class for a control: TComboBoxLong for a combo box,
    // TListViewLong for a list view, TWinControlLong for anything else.
    static TWinControlLong *CreateFor(QWidget *control);
    // The control's extension; created when missing and asked for, else null.
    static TWinControlLong *Get(QWidget *control, bool createIfMissing = false);
    // The same as an extension class; throws qv::Exception "Invalid class
    // typecast" when the control's extension is of another class.
    template <typename T> static T *GetAs(QWidget *control, bool createIfMissing);

    QWidget *Control() const { return control_; }
    const TObjectDescriptor *GetDescriptor() const { return ListDescriptor ? ListDescriptor : ItemsDescriptor; }

    // Adds each control to the rule's list unless it is there already.
    // polarity 1: enabled while the condition holds; 0: while it does not.
    void AddDependents(TRuleKind kind, const TControlList &controls, int polarity);
    const TControlList &Dependents(TRuleKind kind, int polarity) const { return dependents_[kind][polarity != 0]; }

    bool Modified = false;
    bool TracksChanges = false;
    bool NormalizeOnExit = true;
    bool Loading = false;
    bool Required = false;
    bool Unique = false;
    // A secret such as a password: validation checks and leaves its text as
    // typed instead of trimming its blanks.
    bool KeepBlanks = false;
    const TObjectDescriptor *ItemsDescriptor = nullptr;
    TFieldType DataType = TFieldType::Unknown;
    TObjectDescriptor *ListDescriptor = nullptr;
    int MaxLength = -1;
    int MinLength = -1;
    QPointer<QWidget> RequiredIf;
    std::string Max;
    std::string Min;
    std::string RegEx;
    TStringList UniqueWith;

protected:
    // The window's events object when the control was hooked to it. Looked up
    // at each call, so that a window in the middle of its destruction (which
    // may still move the focus) is never called.
    TControlEvents *events() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[noreturn]] static void throwInvalidCast();
    void hookChange();

    QWidget *control_;
    bool hooked_;
    TControlList dependents_[2][2];
};

// Extension of the two selection controls, combo box and list view.
class TSelectionControlLong : public TWinControlLong {
    Q_OBJECT
public:
    explicit TSelectionControlLong(QWidget *control);

    // Forgets the items' ids.
    virtual void ClearItems() {}
    // The item for an id, -1 when there is none.
    virtual int IndexOfId(const std::string &) const { return -1; }

    // The list states a dependency rule can test.
    enum TListState : int {
        HasItems = 0,
        HasSelection = 1,
        OneSelected = 2,
        SeveralSelected = 3,
        FirstSelected = 4,
        LastSelected = 5,
    };
    void AddStateDependents(TListState state, const TControlList &controls, int polarity);
    const TControlList &StateDependents(TListState state, int polarity) const
    {
        return stateDependents_[state][polarity != 0];
    }

    bool UsesIds = true;
    QPointer<QWidget> DefaultActionControl;
    QPointer<QWidget> DeleteControl;
    TFilterItems FilterItems;
    TStringList WantedIds;
    // Ids with their state image index as object (int).
    TStringList CheckedIds;

private:
    TControlList stateDependents_[6][2];
};

// A combo box's items carry their id as item data (a QString); an item
// without data has no id. An item may instead carry a plain number (int).
class TComboBoxLong : public TSelectionControlLong {
    Q_OBJECT
public:
    explicit TComboBoxLong(QComboBox *combo);

    static TComboBoxLong *Get(QWidget *control, bool createIfMissing = false);
    QComboBox *GetComboBox() const;

    void ClearItems() override;
    // With ids: the first item whose id equals id (an item without id equals
    // the empty id); without: the first item whose text equals id.
    int IndexOfId(const std::string &id) const override;

    std::string KeptText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

template <typename T> T *TWinControlLong::GetAs(QWidget *control, bool createIfMissing)
{
    TWinControlLong *extension = Get(control, createIfMissing);
    if (!extension)
        return nullptr;
    T *typed = qobject_cast<T *>(extension);
    if (!typed)
        throwInvalidCast();
    return typed;
}

// Clicks a control as the user would: a button's click, nothing for others.
void ClickControl(QWidget *control);

} // namespace qv
