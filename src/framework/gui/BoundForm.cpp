/*
 * Binds a window's controls to the fields of an object and runs its edit cycle. RunFirstShow
 * prepares and loads the controls once, and ControlChange marks user edits and makes Save usable
 * again. Save validates, stores and reports failures, while OkClick, CancelClick and CloseQuery
 * decide when the window closes and with which result. Changes are bracketed by BeginUpdate and
 * EndUpdate, after which UpdateControlStates reapplies the enabling rules through states_. A
 * button's modal result is kept as a Qt property and read back by ModalResultOf.
 */
#include "framework/gui/BoundForm.h"

#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/GuardedApplication.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ScreenPlacement.h"
#include "framework/gui/WaitCursor.h"
#include "framework/store/ObjectDescriptor.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>

#include <optional>

namespace qv {

namespace {

// The reason is the store's own text, already translated and often holding a
// path: it goes in as it stands, so neither its words nor its letter case change.
std::string withReason(const std::string &text, const std::string &object, const std::string &reason)
{
    return TranslateFmt(text, {{"object", object}, DataParam("exception", reason)});
}

// Name of the dynamic property holding a button's modal result; an unset property reads as 0.
const char *const kModalResult = "qvModalResult";

// Raises a control's Loading flag for the life of the guard.
class LoadingGuard {
public:
    // With raise false nothing is fetched and the guard does nothing; otherwise the old flag comes
    // back at the end, so nested guards leave it as they found it.
    LoadingGuard(QWidget *control, bool raise)
        : extension_(raise ? TWinControlLong::Get(control, true) : nullptr),
          before_(extension_ ? extension_->Loading : false)
    {
        if (extension_)
            extension_->Loading = true;
    }
    ~LoadingGuard()
    {
        if (extension_)
            extension_->Loading = before_;
    }
    LoadingGuard(const LoadingGuard &) = delete;
    LoadingGuard &operator=(const LoadingGuard &) = delete;

private:
    TWinControlLong *extension_;
    bool before_;
};

bool isDateOrTimeType(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime ||
           type == TFieldType::TimeStamp;
}

// The canonical text of a typed date or time; nullopt when it does not parse.
std::optional<std::string> canonicalDateTime(const std::string &text, TFieldType type)
{
    try {
        switch (type) {
        case TFieldType::Date:
            return XDateToStr(XStrToDate(text));
        case TFieldType::Time:
            return XTimeToStr(XStrToTime(text));
        // Parsing and then formatting gives the canonical text; DateTime and TimeStamp both use
        // the date-time pair.
        default:
            return XDateTimeToStr(XStrToDateTime(text));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QMainWindow *applicationMainWindow()
{
    // The first QMainWindow among the top-level widgets, or null when there is none.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(widget))
            return main;
    return nullptr;
}

} // namespace

TBoundForm::TBoundForm(QWidget *window) : window_(window), states_(window)
{
    // Rules enable and disable controls through the same cascade that Save's button uses.
    states_.SetEnabled = [this](QWidget *control, bool enabled) { SetEnabledCascade(control, enabled); };
}

TBoundForm::~TBoundForm() = default;

void TBoundForm::ReleaseControls()
{
    // Deletes direct children one at a time and searches again after each, since deleting a child
    // also removes it from the parent.
    while (auto *control = window_->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete control;
}

void TBoundForm::ClearSaved(QWidget *)
{
    // An edit makes Save usable again and marks the object unsaved, so CloseQuery asks before the
    // window closes.
    EnableSave();
    Saved = false;
}

void TBoundForm::ControlChange(QWidget *control)
{
    TWinControlLong *extension = TWinControlLong::Get(control, true);
    // Values written under a LoadingGuard, as SetControlValue with loading writes them, are not
    // user edits.
    if (extension->Loading)
        return;
    withUpdate([&] {
        extension->Modified = true;
        if (extension->TracksChanges)
            ClearSaved(control);
    });
}

// EndUpdate and UpdateControlStates run whether work returns or throws, and the exception is then
// passed on.
void TBoundForm::withUpdate(const std::function<void()> &work)
{
    BeginUpdate();
    try {
        work();
    } catch (...) {
        EndUpdate();
        UpdateControlStates();
        throw;
    }
    EndUpdate();
    UpdateControlStates();
}

void TBoundForm::ControlExit(QWidget *control)
{
    auto *edit = qobject_cast<QLineEdit *>(control);
    const TWinControlLong *extension = TWinControlLong::Get(control);
    if (!edit || !extension || !extension->NormalizeOnExit || !isDateOrTimeType(extension->DataType))
        return;
    const std::string typed = edit->text().trimmed().toStdString();
    // The trimmed input is compared with the whole current text, so " 1.2.2020 " is rewritten even
    // when its date is already canonical.
    const std::optional<std::string> canonical = canonicalDateTime(typed, extension->DataType);
    // A text that is no date stays as typed; validation names it.
    if (canonical && *canonical != edit->text().toStdString())
        edit->setText(QString::fromStdString(*canonical));
}

void TBoundForm::UpdateCaption()
{
    // View mode wins; otherwise an empty Id means new, and Duplicate matters only when there is an
    // Id.
    const char *caption = ViewMode ? "View %object%"
                          : Id.empty() ? "New %object%"
                          : Duplicate  ? "Duplicate %object%"
                                       : "Modify %object%";
    window_->setWindowTitle(QString::fromStdString(TranslateFmt(caption, {{"object", GetObjectName(true)}})));
}

void TBoundForm::ApplyFont()
{
    // The font comes from the parent's window, or from the main window for a window without a
    // parent, never from the window itself.
    QWidget *owner = window_->parentWidget() ? window_->parentWidget()->window() : applicationMainWindow();
    if (owner && owner != window_)
        window_->setFont(owner->font());
}

void TBoundForm::DisableSave()
{
    if (SaveButton)
        SetEnabledCascade(SaveButton, false);
}

void TBoundForm::EnableSave()
{
    if (SaveButton)
        SetEnabledCascade(SaveButton, true);
}

bool TBoundForm::Save()
{
    bool stored = false;
    // A validation failure reaches the outer handler and shows its own text, while a store failure
    // shows SaveErrorText with the reason. Both return false.
    try {
        if (ValidateOnSave)
            ValidateAll();
        try {
            TWaitCursor wait;
            SaveObject();
            Saved = true;
            stored = true;
        } catch (const std::exception &e) {
            if (!SaveErrorText.empty())
                ShowErrorMessage(
                    withReason(SaveErrorText, GetObjectName(true), e.what()));
        }
    } catch (const std::exception &e) {
        // An exception with empty text stops the save without any message.
        if (*e.what())
            ShowErrorMessage(e.what());
    }
    // Save stays usable while anything is unsaved: a save stopped by a check
    // or failed on the way changed nothing the user could see as saved.
    if (DisableSaveUntilChanged && stored)
        DisableSave();
    return stored;
}

void TBoundForm::OkClick(QWidget *sender)
{
    if (!Save())
        return;
    // The sender's own nonzero modal result wins over ModalOk.
    const int own = ModalResultOf(sender);
    closeApproved_ = true;
    CloseForm(own != 0 ? own : ModalOk);
}

void TBoundForm::CancelClick(QWidget *sender)
{
    const int own = ModalResultOf(sender);
    CloseForm(own != 0 ? own : ModalCancel);
}

bool TBoundForm::CloseQuery(int &modalResult)
{
    // There is nothing to ask in view mode, after a save, or when neither question text is set.
    if (ViewMode || Saved || (ChangedText.empty() && SaveQuestionText.empty()))
        return true;
    std::string text;
    if (!ChangedText.empty())
        text = TranslateFmt(ChangedText, {{"object", GetObjectName(true)}});
    if (!SaveQuestionText.empty())
        AppendWithSeparator(text, Translate(SaveQuestionText), "\r");
    // Yes closes only after a successful save, with the Save button's result or ModalOk; No closes
    // without saving; Cancel keeps the window open.
    switch (ConfirmMessage(text, ButtonCancel)) {
    case ModalYes:
        if (!Save())
            return false;
        modalResult = SaveButton && ModalResultOf(SaveButton) != 0 ? ModalResultOf(SaveButton) : ModalOk;
        return true;
    case ModalNo:
        return true;
    default:
        return false;
    }
}

std::string TBoundForm::GetObjectName(bool upperFirst) const
{
    std::string name;
    // A descriptor's name wins over ObjectName; with neither, "item" or "items" is used, then the
    // first letter's case is set.
    if (Descriptor)
        name = PluralObjectName ? Descriptor->GetPluralName() : Descriptor->GetSingularName();
    else if (!ObjectName.empty())
        name = ObjectName;
    else
        name = PluralObjectName ? "items" : "item";
    return SetFirstLetterCase(name, upperFirst);
}

std::string TBoundForm::GetControlValue(QWidget *component)
{
    return ReadControlValue(component);
}

QWidget *TBoundForm::FindFieldControl(const std::string &field, const std::string &value)
{
    // Returns the first control of field that is stored, or an unchecked radio button whose value
    // suffix equals value.
    for (QWidget *component : FormComponents(window_))
        if (GetControlFieldName(component) == field &&
            (IsControlStored(component) || GetControlValueSuffix(component) == value))
            return component;
    return nullptr;
}

std::string TBoundForm::GetRadioValue(const std::string &field)
{
    for (QWidget *component : FormComponents(window_))
        if (qobject_cast<QRadioButton *>(component) && GetControlFieldName(component) == field)
            if (std::string value = GetControlValue(component); !value.empty())
                return value;
    return {};
}

bool TBoundForm::IsControlStored(QWidget *component)
{
    auto *radio = qobject_cast<QRadioButton *>(component);
    // Every control but an unchecked radio button counts as stored, so a radio group gives only
    // its checked button's value.
    return !radio || radio->isChecked();
}

void TBoundForm::AfterLoadControls(const TStringList &) {}

void TBoundForm::LoadControls()
{
    // Every stored kind here keeps its records in the registry; its form
    // replaces this. There is no SQL back end behind a table name.
    if (!Descriptor || Descriptor->GetTableName().empty())
        return;
    throw Exception("Tables of an SQL database are not supported");
}

void TBoundForm::LoadControl(QWidget *component, const TStringList &source)
{
    const std::string field = GetControlFieldName(component);
    // Controls without a field name are skipped; values go in as loading, so they are not counted
    // as edits.
    if (!field.empty())
        SetControlValue(component, source.Values(field), true);
}

void TBoundForm::BeforeSaveFields(TStringList &) {}

void TBoundForm::SaveObject()
{
    if (!Descriptor || Descriptor->GetTableName().empty())
        return;
    throw Exception("Tables of an SQL database are not supported");
}

void TBoundForm::StoreControl(QWidget *component, TStringList &target, bool onlyModified)
{
    const std::string field = GetControlFieldName(component);
    if (field.empty() || !IsControlStored(component))
        return;
    const TWinControlLong *extension = TWinControlLong::Get(component);
    // With onlyModified, only controls that ControlChange marked since loading are written.
    if (onlyModified && !(extension && extension->Modified))
        return;
    target.SetValue(field, GetControlValue(component));
}

void TBoundForm::SetControlValue(QWidget *component, const std::string &value, bool loading)
{
    // The guard spans the write, so a ControlChange it triggers finds Loading raised and ignores
    // it.
    const LoadingGuard guard(component, loading);
    WriteControlValue(component, value);
}

void TBoundForm::SetFieldValue(const std::string &field, const std::string &value, bool loading)
{
    // Only the field's radio buttons are set, each with the same value.
    for (QWidget *component : FormComponents(window_))
        if (qobject_cast<QRadioButton *>(component) && GetControlFieldName(component) == field)
            SetControlValue(component, value, loading);
}

void TBoundForm::SetControlValueDef(QWidget *component, const std::string &value, bool loading,
                                    const std::string &def)
{
    SetControlValue(component, value.empty() ? def : value, loading);
}

void TBoundForm::SetFieldValueDef(const std::string &field, const std::string &value, bool loading,
                                  const std::string &def)
{
    SetFieldValue(field, value.empty() ? def : value, loading);
}

void TBoundForm::UpdateControlStates()
{
    // Switching a dependent asks for the rules again; the run under way
    // already covers that.
    if (updatingStates_)
        return;
    updatingStates_ = true;
    // Clears the flag even when a rule throws.
    const auto done = qScopeGuard([this] { updatingStates_ = false; });
    states_.ViewMode = ViewMode;
    states_.UpdateControlStates();
}

void TBoundForm::RunFirstShow()
{
    if (!FirstShow)
        return;
    TWaitCursor wait;
    BeginUpdate();
    // A std::exception from the steps shows LoadErrorText with the reason and closes the window;
    // EndUpdate and UpdateControlStates follow either way.
    try {
        firstShowSteps();
    } catch (const std::exception &e) {
        if (!LoadErrorText.empty())
            ShowErrorMessage(
                withReason(LoadErrorText, GetObjectName(true), e.what()));
        // Nothing was edited yet: the window closes without asking.
        closeApproved_ = true;
        // Queued, so the close runs later from the event loop, after this first show has finished.
        QMetaObject::invokeMethod(window_, "close", Qt::QueuedConnection);
    }
    EndUpdate();
    UpdateControlStates();
}

void TBoundForm::firstShowSteps()
{
    if (CascadeOnShow)
        placeDownRightOfActiveWindow();
    if (ButtonBarOnShow)
        BuildButtonBar();
    if (FontOnShow)
        ApplyFont();
    hookBarButtons();
    installKeyPreview();
    LoadControls();
    // Selection lists are filled and selections restored after the controls were loaded, each
    // under a guard so none of it counts as an edit.
    for (QWidget *component : FormComponents(window_)) {
        const LoadingGuard guard(component, true);
        FillSelectionControl(component);
        RestoreSelection(component);
    }
    if (TranslateOnShow)
        TranslateComponent(window_, true, true);
    if (CaptionOnShow)
        UpdateCaption();
    if (ViewMode)
        SetViewMode();
    if (DisableSaveUntilChanged && !Duplicate)
        DisableSave();
    // Once it has its full size.
    if (window_->isWindow())
        KeepWithinScreen(window_);
    // Reached only when every step succeeded; a failed first show leaves FirstShow set.
    FirstShow = false;
    // Id is cleared only after every step above ran with it, so afterwards the duplicate is
    // treated like a new object.
    if (Duplicate)
        Id.clear();
}

void TBoundForm::placeDownRightOfActiveWindow()
{
    QWidget *active = QApplication::activeWindow();
    QMainWindow *main = applicationMainWindow();
    // Moves only when a main window exists and some other window is active, placing the form one
    // title bar plus frame down and right of it.
    if (!main || main == window_ || !active || active == window_)
        return;
    const int offset = window_->style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                       window_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    window_->move(active->pos() + QPoint(offset, offset));
}

void TBoundForm::hookBarButtons()
{
    // Connected with window_ as context, so the connections end when the window is destroyed.
    if (SaveButton)
        QObject::connect(SaveButton, &QAbstractButton::clicked, window_,
                         [this] { RunShowingErrors([this] { OkClick(SaveButton); }); });
    if (CancelButton)
        QObject::connect(CancelButton, &QAbstractButton::clicked, window_,
                         [this] { RunShowingErrors([this] { CancelClick(CancelButton); }); });
}

void SetModalResult(QAbstractButton *button, int modalResult)
{
    // The click handler is connected only on the first call; later calls just replace the stored
    // result, which is read at click time.
    const bool first = !button->property(kModalResult).isValid();
    button->setProperty(kModalResult, modalResult);
    if (!first)
        return;
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        auto *dialog = qobject_cast<QDialog *>(button->window());
        auto *form = dynamic_cast<TBoundForm *>(button->window());
        // Save and Cancel of a TBoundForm close through OkClick and CancelClick, so a failed save
        // keeps the dialog open; other buttons with a nonzero result end the dialog with that
        // result.
        const bool barButton = form && (button == form->SaveButton || button == form->CancelButton);
        const int result = ModalResultOf(button);
        if (dialog && !barButton && result != 0)
            dialog->done(result);
    });
}

int ModalResultOf(const QWidget *control)
{
    // A null control, or one without the property, gives 0, meaning it has no result of its own.
    return control ? control->property(kModalResult).toInt() : 0;
}

} // namespace qv
