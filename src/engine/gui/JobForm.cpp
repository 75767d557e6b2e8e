#include "engine/gui/JobForm.h"

#include "engine/Job.h"
#include "engine/JobConstants.h"
#include "engine/gui/ContainerModified.h"
#include "engine/gui/CredentialsForm.h"
#include "engine/gui/HelpPages.h"
#include "engine/gui/JobFormImages.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/GuardedApplication.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "framework/values/TypedValueDateTime.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

constexpr int GeneralHelpContext = 3;

// What the Sources list is sized for: a folder some levels below home and a
// file mask. Its stored widths fit a smaller font and leave the path cut off
// while the Filename column, last and stretched, stays mostly empty.
constexpr const char *TypicalSourcePath = "/home/user/Documents/Invoices/2024/";
constexpr const char *TypicalSourceFilename = "invoice-*.pdf";

int cellPadding(QTreeView *view)
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 4;
}

// Sets column of view to the width that shows text whole.
void fitColumnTo(QTreeView *view, int column, const char *text)
{
    view->header()->resizeSection(column, view->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) +
                                              cellPadding(view));
}

// Sets the type column of an item list to the width that shows every type's
// image and caption whole.
void fitTypeColumn(QTreeView *view)
{
    int widest = 0;
    for (const std::string &caption : TListViewLong::Get(view)->Model()->CaptionTexts)
        widest = std::max(widest, view->fontMetrics().horizontalAdvance(QString::fromStdString(caption)));
    const int image = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    view->header()->resizeSection(0, widest + image + 2 * cellPadding(view));
}

TWinControlLong &extensionOf(QWidget *control)
{
    return *TWinControlLong::Get(control, true);
}

// The new-item menu entries in menu order: caption and type number.
struct TNewItemEntry {
    const char *Caption;
    int Type;
};
constexpr TNewItemEntry NewSourceEntries[] = {
    {"Files...", 0}, {"Folder...", 1}, {"E-mail...", 2}, {"Ftp...", 3}, {"Http...", 4}};
constexpr TNewItemEntry NewActionEntries[] = {
    {"Copy...", 0}, {"Move...", 1},     {"Rename...", 2},   {"Delete...", 3},   {"Set attribute...", 4},
    {"Set date...", 5}, {"Zip...", 6},  {"Unzip...", 7},    {"Text...", 9},     {"Command...", 8},
    {"E-mail...", 10},  {"Ftp...", 11}, {"Encrypt...", 12}, {"Decrypt...", 13}};

template <size_t N>
void fillNewItemMenu(QMenu *menu, const TNewItemEntry (&entries)[N], const TImageList &images,
                     const std::function<void(int)> &onChoice)
{
    for (const TNewItemEntry &entry : entries) {
        QAction *action = menu->addAction(images.at(entry.Type), entry.Caption);
        const int type = entry.Type;
        QObject::connect(action, &QAction::triggered, menu, [onChoice, type] { RunShowingErrors([&] { onChoice(type); }); });
    }
}

// The type captions of a list's first column: " " + the kind's name.
std::vector<std::string> typeCaptions(TItemKind kind)
{
    std::vector<std::string> captions;
    for (int type = 0; !ItemTypeName(kind, type).empty(); ++type)
        captions.push_back(" " + ItemTypeName(kind, type));
    return captions;
}

void connectClick(QPushButton *button, const std::function<void()> &click)
{
    QObject::connect(button, &QPushButton::clicked, button, [click] { RunShowingErrors(click); });
}

// Drops a menu at the lower left corner of its button.
void dropMenu(QPushButton *button, QMenu *menu)
{
    connectClick(button, [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
}

} // namespace

TfrmJob::TfrmJob(TJobEditorServices services, QWidget *parent)
    : TRegistryForm(parent), Sources(services.Accounts), Actions(services.Accounts), services_(std::move(services))
{
    setWindowTitle("Job");
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    resize(577, 411);
    createPages();
    // Disabled controls (a schedule that is off) are not checked.
    ValidateDisabled = false;
    setUpRules();
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { ShowHelp(HelpContext()); });
}

TfrmJob::~TfrmJob()
{
    ReleaseControls();
}

void TfrmJob::setUpRules()
{
    for (QWidget *control : FormComponents(this))
        if (!GetControlFieldName(control).empty())
            TWinControlLong::Get(control, true);

    TWinControlLong &name = extensionOf(edtName);
    name.Required = true;
    name.Unique = true;
    name.MaxLength = 256;
    extensionOf(memDescription).MaxLength = 2048;

    TWinControlLong &minute = extensionOf(edtMinute);
    minute.DataType = TFieldType::Integer;
    minute.Min = "1";
    minute.Max = "1439";
    minute.RequiredIf = rbnPeriods[0];
    for (QWidget *time : std::initializer_list<QWidget *>{dtpOn, dtpAt, dtpAtWeekly, dtpAtMonthly})
        extensionOf(time).DataType = TFieldType::Float;

    setUpItemList(lsvSources, Sources, TItemKind::Source, 2);
    TListViewLong *sources = TListViewLong::Get(lsvSources);
    sources->DefaultActionControl = btnEditSource;
    sources->DeleteControl = btnDeleteSources;
    sources->AddStateDependents(TSelectionControlLong::OneSelected, {btnEditSource, btnDuplicateSource}, 1);
    sources->AddStateDependents(TSelectionControlLong::HasSelection, {btnDeleteSources}, 1);

    setUpItemList(lsvActions, Actions, TItemKind::Action, 0);
    TListViewLong *actions = TListViewLong::Get(lsvActions);
    actions->DefaultActionControl = btnEditAction;
    actions->DeleteControl = btnDeleteActions;
    actions->AddStateDependents(TSelectionControlLong::OneSelected, {btnEditAction, btnDuplicateAction}, 1);
    actions->AddStateDependents(TSelectionControlLong::HasSelection,
                                {btnMoveUpAction, btnMoveDownAction, btnDeleteActions}, 1);
    actions->AddStateDependents(TSelectionControlLong::FirstSelected, {btnMoveUpAction}, 0);
    actions->AddStateDependents(TSelectionControlLong::LastSelected, {btnMoveDownAction}, 0);

    // A control is enabled only while everything above it is ticked and enabled.
    using Rule = TWinControlLong;
    extensionOf(chkSchedule).AddDependents(Rule::HasValueRule, {rbnOneTime, rbnPeriodic}, 1);
    const TControlList oneTime = {dtpOn, dtpAt};
    extensionOf(rbnOneTime).AddDependents(Rule::HasValueRule, oneTime, 1);
    extensionOf(rbnOneTime).AddDependents(Rule::EnabledRule, oneTime, 1);
    TControlList periodic = {rbnPeriods[0], edtMinute, rbnPeriods[1], dtpAtWeekly};
    periodic.insert(periodic.end(), chkDays.begin(), chkDays.end());
    periodic.insert(periodic.end(), {rbnPeriods[2], dtpAtMonthly, cbxDay, rbnPeriods[3], rbnPeriods[4]});
    extensionOf(rbnPeriodic).AddDependents(Rule::HasValueRule, periodic, 1);
    extensionOf(rbnPeriodic).AddDependents(Rule::EnabledRule, periodic, 1);
    extensionOf(rbnPeriods[0]).AddDependents(Rule::HasValueRule, {edtMinute}, 1);
    TControlList weekly = {dtpAtWeekly};
    weekly.insert(weekly.end(), chkDays.begin(), chkDays.end());
    extensionOf(rbnPeriods[1]).AddDependents(Rule::HasValueRule, weekly, 1);
    extensionOf(rbnPeriods[2]).AddDependents(Rule::HasValueRule, {dtpAtMonthly, cbxDay}, 1);
    for (size_t i = 0; i < chkFollowUps.size(); ++i)
        extensionOf(chkFollowUps[i]).AddDependents(Rule::HasValueRule, {cbxFollowUpJobs[i]}, 1);

    fillNewItemMenu(pmeNewSource, NewSourceEntries, SourceTypeImages(), [this](int type) { NewSource(type); });
    fillNewItemMenu(pmeNewAction, NewActionEntries, ActionTypeImages(), [this](int type) { NewAction(type); });
    dropMenu(btnNewSource, pmeNewSource);
    dropMenu(btnNewAction, pmeNewAction);
    connectClick(btnEditSource, [this] { btnEditSourceClick(); });
    connectClick(btnDuplicateSource, [this] { btnDuplicateSourceClick(); });
    connectClick(btnDeleteSources, [this] { btnDeleteSourcesClick(); });
    connectClick(btnEditAction, [this] { btnEditActionClick(); });
    connectClick(btnDuplicateAction, [this] { btnDuplicateActionClick(); });
    connectClick(btnDeleteActions, [this] { btnDeleteActionsClick(); });
    connectClick(btnMoveUpAction, [this] { btnMoveUpActionClick(); });
    connectClick(btnMoveDownAction, [this] { btnMoveDownActionClick(); });
}

void TfrmJob::setUpItemList(QTreeView *view, const TJobItems &items, TItemKind kind, int sortCode)
{
    TListViewLong *list = TListViewLong::Get(view, true);
    list->ItemsDescriptor = &items;
    list->SortCode = sortCode;
    TListViewModel *model = list->Model();
    model->CaptionFromImage = true;
    model->CaptionTexts = typeCaptions(kind);
    model->Images = kind == TItemKind::Source ? SourceTypeImages() : ActionTypeImages();
}

int TfrmJob::HelpContext() const
{
    return GeneralHelpContext + pgcJob->currentIndex();
}

void TfrmJob::BuildButtonBar()
{
    if (!btnTest) {
        btnTest = AddButton("Test", false, [this] { btnTestClick(); });
        btnTest->setObjectName("btnTest");
    }
    TRegistryForm::BuildButtonBar();
    btnTest->setEnabled(!ViewMode);
}

TJob &TfrmJob::jobs() const
{
    auto *jobs = dynamic_cast<TJob *>(Descriptor);
    if (!jobs)
        throw std::logic_error("the job editor edits jobs only");
    return *jobs;
}

void TfrmJob::showEvent(QShowEvent *event)
{
    // The follow-up lists are filled by the first show, from the descriptor
    // known by then.
    if (FirstShow)
        for (QComboBox *list : cbxFollowUpJobs)
            extensionOf(list).ListDescriptor = &jobs();
    TRegistryForm::showEvent(event);
    if (!activated_) {
        activated_ = true;
        onActivation();
    }
}

void TfrmJob::onActivation()
{
    // Hidden alone, the page would still come up with Ctrl+Tab.
    const int schedule = pgcJob->indexOf(tshSchedule);
    const bool available = jobs().IsTaskSchedulerAvailable();
    pgcJob->setTabVisible(schedule, available);
    pgcJob->setTabEnabled(schedule, available);
    FocusControlOnForm(edtName);
    CollectCustomConstants();
}

void TfrmJob::SaveObject()
{
    // A duplicate has no key either: it is a new job of its own.
    const bool newJob = Id.empty();
    TRegistryForm::SaveObject();
    saveSchedule(newJob);
}

bool TfrmJob::scheduleToSave(bool newJob)
{
    // A new job counts as changed: otherwise a copy of a scheduled job would
    // look scheduled and never run. So does a task gone from the table (all
    // removed by UNSCHEDULEALLTASKS): the ticked box says the job runs.
    return chkSchedule->isChecked() && (newJob || IsContainerModified(tshSchedule) || jobs().TaskMissing(Id));
}

void TfrmJob::saveSchedule(bool newJob)
{
    if (!chkSchedule->isChecked()) {
        if (IsContainerModified(tshSchedule))
            jobs().DeleteTask(Id);
        return;
    }
    if (scheduleToSave(newJob)) {
        std::string username;
        if (!TfrmCredentials::AskCredentials(username, this))
            scheduleError(Translate("Scheduling information wasn't supplied"));
        try {
            jobs().SaveTask(Id, jobs().ScheduleTrigger(FormFields(), Now()), username);
        } catch (const std::exception &e) {
            scheduleError(e.what());
        }
    }
    // A log-on task is an autostart file, which needs no cron.
    const bool atLogon = rbnPeriodic->isChecked() && rbnPeriods[4]->isChecked();
    if (!atLogon && jobs().IsTaskSchedulerAvailable() && !jobs().SchedulerStartsTasks())
        ShowMessageDialog(Translate("The job is saved, but no cron daemon is running: its schedule will not start "
                                    "until cron runs."),
                          TMessageKind::Warning, ButtonOk);
}

void TfrmJob::scheduleError(const std::string &message)
{
    jobs().DeleteTask(Id);
    SetControlValue(chkSchedule, "0", false);
    // The stored job must not claim a task it does not have.
    TRegistryForm::SaveObject();
    throw Exception(message);
}

void TfrmJob::AfterLoadControls(const TStringList &source)
{
    TRegistryForm::AfterLoadControls(source);
    // Rows loaded from the record show their display values only once rebuilt.
    itemsChanged(lsvSources, Sources);
    itemsChanged(lsvActions, Actions);
    // Loading set the stored widths.
    fitTypeColumn(lsvSources);
    fitTypeColumn(lsvActions);
    fitColumnTo(lsvSources, 1, TypicalSourcePath);
    fitColumnTo(lsvSources, 2, TypicalSourceFilename);
    if (Id.empty()) {
        applyNewJobDefaults();
        return;
    }
    if (Duplicate)
        return;
    LastExecutionDate = jobs().GetFieldValue("LastExecutionDate", source);
    LastExecutionResult = jobs().GetFieldValue("LastExecutionResult", source);
}

void TfrmJob::applyNewJobDefaults()
{
    SetFieldValue("LogLevel", "2", true);
    SetControlValue(edtMinute, "1", true);
    for (QCheckBox *day : chkDays)
        SetControlValue(day, "1", true);
}

void TfrmJob::BeforeSaveFields(TStringList &target)
{
    TRegistryForm::BeforeSaveFields(target);
    // Read again now: a run that ended while the editor was open saved a
    // newer result, which this save must not put back.
    TStringList stored;
    if (!Id.empty() && jobs().LoadFields(stored, Id)) {
        LastExecutionDate = jobs().GetFieldValue("LastExecutionDate", stored);
        LastExecutionResult = jobs().GetFieldValue("LastExecutionResult", stored);
    }
    jobs().SetField("LastExecutionDate", LastExecutionDate, target);
    jobs().SetField("LastExecutionResult", LastExecutionResult, target);
}

TStringList TfrmJob::FormFields()
{
    TStringList fields;
    for (QWidget *component : FormComponents(this))
        StoreControl(component, fields, false);
    return fields;
}

void TfrmJob::ValidateControlExtra(QWidget *control, int pass)
{
    TRegistryForm::ValidateControlExtra(control, pass);
    if (pass != 1)
        return;
    if (control == vleCustomConstants) {
        validateConstantNames();
        return;
    }
    if (control == chkDays[0]) {
        validateWeekDays();
        return;
    }
    if (control == dtpOn) {
        validateOneTimeMoment();
        return;
    }
    const char *question = control == lsvSources   ? "No sources are defined. Are you sure you want to proceed?"
                           : control == lsvActions ? "No actions are defined. Are you sure you want to proceed?"
                                                   : nullptr;
    auto *view = qobject_cast<QTreeView *>(control);
    if (!question || TListViewLong::Get(view)->Model()->RowCount() > 0)
        return;
    if (ShowMessageDialog(Translate(question), TMessageKind::Warning, ButtonYes | ButtonNo | ButtonCancel) !=
        ModalYes)
        RaiseControlError(control, "");
}

void TfrmJob::validateOneTimeMoment()
{
    if (!rbnOneTime->isChecked() || !rbnOneTime->isEnabled() || !scheduleToSave(Id.empty() || Duplicate))
        return;
    if (const std::string past = jobs().PastOneTimeMessage(FormFields(), Now()); !past.empty())
        RaiseControlError(dtpOn, past);
}

void TfrmJob::validateWeekDays()
{
    // A weekly task without a day would never run while the job looks scheduled.
    if (!rbnPeriods[1]->isChecked() || !rbnPeriods[1]->isEnabled())
        return;
    for (QCheckBox *day : chkDays)
        if (day->isChecked())
            return;
    RaiseControlError(chkDays[0], Translate("At least one day has to be specified."));
}

void TfrmJob::validateConstantNames()
{
    // An empty name never gets here: the grid's own check refuses a value
    // without a name and drops a row without either.
    for (int row = 0; row < vleCustomConstants->RowCount(); ++row)
        for (int earlier = 0; earlier < row; ++earlier)
            if (SameTextAscii(vleCustomConstants->Name(row), vleCustomConstants->Name(earlier))) {
                vleCustomConstants->setCurrentCell(row, 0);
                RaiseControlError(vleCustomConstants,
                                  TranslateFmt("This %field% is already used.", {{"field", "Constant name"}}));
            }
}

void TfrmJob::ListViewColumnClick(QAbstractItemView *view, int column)
{
    TRegistryForm::ListViewColumnClick(view, column);
    // The sources run in the order shown.
    if (view == lsvSources)
        ClearSaved(view);
}

void TfrmJob::CollectCustomConstants()
{
    TStringList defaults = vleCustomConstants->Strings();
    AddMissingConstants(defaults, CollectJobConstantNames(SourceRows(), ActionRows()));
    if (defaults.Text() != vleCustomConstants->Strings().Text())
        SetControlValue(vleCustomConstants, defaults.Text(), true);
}

TFormClass JobFormClass(TJobEditorServices services)
{
    return {[services](QWidget *owner) -> std::unique_ptr<TXForm> {
        return std::make_unique<TfrmJob>(services, owner);
    }};
}

} // namespace qv
