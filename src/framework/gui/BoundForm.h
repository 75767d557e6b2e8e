#pragma once

#include "framework/gui/ControlEvents.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlStates.h"
#include "platform/StringList.h"

#include <QPointer>
#include <QSize>

#include <functional>
#include <string>

class QAbstractButton;
class QAction;
class QKeyEvent;
class QPushButton;

namespace qv {

class TObjectDescriptor;

// What every window of the program shares: controls bound to the fields of
// one stored object by their objectName (see FormComponents.h), filled when
// the window is first shown, checked and written back on Save; four modes
// (new, modify, duplicate, view) with their captions; change tracking with a
// save prompt on close; the button bar; the enable cascade with the
// dependency rules of the controls' extensions; translation of captions; and
// the handlers that keep the selection of combo boxes and list views.
//
// TXForm is a dialog with this behaviour; a main window derives from its own
// Qt class and from this. The window owns the controls; the form keeps no
// list of them and finds them by walking the window (FormComponents).
//
// Invariants: Saved and the Save button's enabled state move together
// (ClearSaved enables and clears, a successful Save sets and, when
// DisableSaveUntilChanged, disables the button again; a stopped or failed save
// leaves both as they were). A change made
// while a control's extension is Loading is no user edit. Every way of
// closing (OK, Cancel, Escape, the close event) passes CloseQuery once.
class TBoundForm : public TControlEvents {
public:
    explicit TBoundForm(QWidget *window);
    ~TBoundForm() override;
    TBoundForm(const TBoundForm &) = delete;
    TBoundForm &operator=(const TBoundForm &) = delete;

    QWidget *Window() const { return window_; }

    void BeginUpdate() { states_.BeginUpdate(); }
    void EndUpdate() { states_.EndUpdate(); }
    int UpdateLock() const { return states_.UpdateLock(); }

    // Save and Cancel buttons: the sender's own modal result, else OK (1) or
    // Cancel (2); a modeless window just closes.
    virtual void CancelClick(QWidget *sender);
    virtual void OkClick(QWidget *sender);
    // Enables Save and clears Saved.
    virtual void ClearSaved(QWidget *control);
    void ControlChange(QWidget *control) override;
    // Rewrites a date or time typed into a line edit in its canonical form.
    void ControlExit(QWidget *control) override;
    virtual void UpdateCaption();
    virtual void BuildButtonBar();
    virtual void ApplyFont();
    virtual void SetViewMode();
    virtual void DisableSave();
    // Validates, stores and reports; true when stored.
    virtual bool Save();
    virtual void SetEnabledCascade(QWidget *control, bool enabled);
    virtual void SetEnabledCascade(QAction *item, bool enabled);
    virtual void EnableSave();
    // The save prompt: true when the window may close. modalResult becomes
    // the Save button's result when the user saves here.
    virtual bool CloseQuery(int &modalResult);
    // Enter as Tab; true when the key was used.
    virtual bool FormKeyPress(QKeyEvent *event);
    // The edited kind's name: the descriptor's singular (plural) name, else
    // ObjectName, else "item" ("items"); first letter upper or lower case.
    virtual std::string GetObjectName(bool upperFirst) const;
    virtual std::string GetControlValue(QWidget *component);
    // The bound control that stands for value of field: the first, in
    // component order, that is stored or whose value part equals value.
    virtual QWidget *FindFieldControl(const std::string &field, const std::string &value);
    // The value of the checked radio button of field, "" when none is.
    virtual std::string GetRadioValue(const std::string &field);
    // An unchecked radio button is not stored; everything else is.
    virtual bool IsControlStored(QWidget *component);
    void ListViewChange(QAbstractItemView *view) override;
    void ListViewColumnClick(QAbstractItemView *view, int column) override;
    virtual void AfterLoadControls(const TStringList &source);
    // Fills the bound controls from the edited object.
    virtual void LoadControls();
    // One control from its field's value in source.
    virtual void LoadControl(QWidget *component, const TStringList &source);
    virtual void FillSelectionControl(QWidget *control);
    virtual void RefillAll();
    virtual void RefillControl(QWidget *control, bool keepSelection);
    virtual void RestoreSelection(QWidget *control);
    virtual void BeforeSaveFields(TStringList &target);
    virtual void SaveSelection(QWidget *control);
    virtual void ClearSelectionState(QWidget *control);
    // Stores the bound controls' values.
    virtual void SaveObject();
    // One control's value into target (only a modified one when onlyModified).
    virtual void StoreControl(QWidget *component, TStringList &target, bool onlyModified);
    // loading: the change is the program's, not the user's.
    virtual void SetControlValue(QWidget *component, const std::string &value, bool loading);
    virtual void SetFieldValue(const std::string &field, const std::string &value, bool loading);
    virtual void TranslateComponent(QObject *component, bool recurse, bool labels);
    virtual void UpdateControlStates();
    // Validation of one control and of a container's controls; they throw
    // qv::Exception with the message after focusing the control.
    virtual void ValidateControl(QWidget *control, int pass);
    virtual void ValidateContainer(QWidget *container);
    virtual void ValidateControlExtra(QWidget *control, int pass);
    virtual void ValidateAll();
    // ValidateAll; a failure is shown as an error and gives false.
    virtual bool TryValidateAll();

    void SetControlValueDef(QWidget *component, const std::string &value, bool loading, const std::string &def);
    void SetFieldValueDef(const std::string &field, const std::string &value, bool loading, const std::string &def);

    // Creates a push button on the window and adds it to the bar; with view,
    // the button is enabled while the list's state holds.
    QPushButton *AddButton(const std::string &caption, bool rightSide, std::function<void()> onClick = {},
                           QAbstractItemView *view = nullptr,
                           TSelectionControlLong::TListState state = TSelectionControlLong::OneSelected);
    // Adds control to one side of the bar once; nothing without a control or
    // without a bar (ButtonBarLayout 0).
    void AddControlToButtonBar(QWidget *control, bool rightSide);

    // The first-show sequence; the window calls it from its show event.
    void RunFirstShow();

    bool CascadeOnShow = true;
    bool CancelOnEscape = true;
    bool Saved = true;
    bool CaptionOnShow = true;
    bool ButtonBarOnShow = true;
    bool FontOnShow = true;
    bool ViewMode = false;
    bool DisableSaveUntilChanged = true;
    bool Duplicate = false;
    bool EnterAsTab = false;
    bool FirstShow = true;
    bool SaveIsDefault = true;
    QPointer<QPushButton> CancelButton;
    QPointer<QPushButton> SaveButton;
    bool TranslateOnShow = true;
    bool PluralObjectName = false;
    bool ValidateDisabled = true;
    bool ValidateOnSave = true;
    TControlList LeftBarControls;
    TControlList RightBarControls;
    // 0: no bar; 1: a row along the bottom; anything else: a column on the right.
    int ButtonBarLayout = 1;
    TObjectDescriptor *Descriptor = nullptr;
    QPointer<QWidget> ButtonBar;
    // An empty caption means no such button.
    std::string CancelCaption = "Cancel";
    std::string SaveCaption = "Save";
    // The save prompt's two lines; both empty: no prompt.
    std::string ChangedText = "Data %o_d_object% have been changed.";
    std::string SaveQuestionText = "Do you want to save the changes?";
    // Key of the edited object; empty for a new one.
    std::string Id;
    // Empty texts switch the messages off.
    std::string LoadErrorText = "Error loading %object% [%exception%]";
    std::string ObjectName;
    std::string SaveErrorText = "Error saving %object% [%exception%]";

protected:
    // Deletes the window's controls while the form is still whole: their
    // extensions report to it (a focused control reports its exit as it
    // goes). The window's destructor calls it.
    void ReleaseControls();
    // Closes the window with a modal result (a dialog) or simply (a main
    // window); CloseQuery is the window's business on the way.
    virtual void CloseForm(int modalResult) = 0;
    // Marks the window as allowed to close without asking again (after a
    // load error, or once CloseQuery agreed).
    bool closeApproved_ = false;

private:
    // work inside BeginUpdate / EndUpdate, then the dependency rules, also
    // when work throws.
    void withUpdate(const std::function<void()> &work);
    void firstShowSteps();
    void placeDownRightOfActiveWindow();
    void hookBarButtons();
    void layOutButtonBar(QSize common);
    void installKeyPreview();
    void cleanBeforeChecks(QWidget *control);

    QWidget *window_;
    TControlStates states_;
    bool sorting_ = false;
    bool updatingStates_ = false;
};

// A button's own modal result: clicking it closes its bound form with that
// result (after a successful save for the Save button). 0 = none.
void SetModalResult(QAbstractButton *button, int modalResult);
int ModalResultOf(const QWidget *control);

} // namespace qv
