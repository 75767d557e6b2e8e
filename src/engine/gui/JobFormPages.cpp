// The job editor's five pages and their controls.
#include "engine/gui/JobForm.h"

#include "engine/DayOrdinal.h"
#include "engine/gui/GroupCaptionButton.h"
#include "framework/gui/ValueListEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace qv {

namespace {

// Custom constants the Advanced page shows without scrolling.
constexpr int ShownConstantRows = 4;

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and assigned in one expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *labelFor(QWidget *control, const char *caption)
{
    // The label is created without a parent and gets one when it is added to a layout. Callers
    // that never add it set its parent themselves. Its buddy takes focus when the caption's
    // mnemonic is pressed, as with "&Name".
    auto *label = new QLabel(caption);
    label->setBuddy(control);
    return label;
}

QPushButton *button(const char *name, const char *caption)
{
    return named(new QPushButton(caption), name);
}

QTreeView *itemList(const char *name)
{
    // Makes a flat, read-only list: no expand marks on rows, whole rows selected, several at once,
    // and no editing in place.
    auto *view = named(new QTreeView, name);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformRowHeights(true);
    return view;
}

// A list with its label above and its buttons in a column on the right.
QWidget *itemPage(QTreeView *view, const char *caption, const std::vector<QPushButton *> &buttons)
{
    // Grid cell (0,0) holds the caption, (1,0) the list and (1,1) the button column, so the
    // buttons start level with the top of the list.
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    layout->addWidget(labelFor(view, caption), 0, 0);
    layout->addWidget(view, 1, 0);
    auto *column = new QVBoxLayout;
    // Buttons stack in the order given, and the stretch below them keeps them packed at the top.
    for (QPushButton *b : buttons)
        column->addWidget(b);
    column->addStretch();
    layout->addLayout(column, 1, 1);
    return page;
}

QTimeEdit *timeEdit(const char *name)
{
    auto *edit = named(new QTimeEdit, name);
    // Shows hours and minutes only, on a 24-hour clock, e.g. 14:05.
    edit->setDisplayFormat("HH:mm");
    return edit;
}

// A group whose caption carries button (blanks keep room for it).
QGroupBox *captionedGroup(const char *caption, QAbstractButton *button, const char *buttonName)
{
    auto *group = new QGroupBox(caption);
    PlaceOnGroupCaption(group, button, buttonName);
    return group;
}

} // namespace

void TfrmJob::createPages()
{
    // The form's only layout holds the tab widget alone; each page brings its own layout.
    auto *layout = new QVBoxLayout(this);
    pgcJob = named(new QTabWidget(this), "pgcJob");
    layout->addWidget(pgcJob);
    tshGeneral = createGeneralPage();
    tshSources = createSourcesPage();
    tshActions = createActionsPage();
    tshSchedule = createSchedulePage();
    tshAdvanced = createAdvancedPage();
    // The order of these addTab calls fixes the tab order, from General to Advanced.
    pgcJob->addTab(tshGeneral, "General");
    pgcJob->addTab(tshSources, "Sources");
    pgcJob->addTab(tshActions, "Actions");
    pgcJob->addTab(tshSchedule, "Schedule");
    pgcJob->addTab(tshAdvanced, "Advanced");
    // The create functions return unnamed widgets, so each page is named here after creation.
    const std::vector<std::pair<QWidget *, const char *>> names = {{tshGeneral, "tshGeneral"},
                                                                   {tshSources, "tshSources"},
                                                                   {tshActions, "tshActions"},
                                                                   {tshSchedule, "tshSchedule"},
                                                                   {tshAdvanced, "tshAdvanced"}};
    for (const auto &[page, name] : names)
        page->setObjectName(name);
}

QWidget *TfrmJob::createGeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    edtName = named(new QLineEdit, "_col_Name");
    memDescription = named(new QPlainTextEdit, "_col_Description");
    // Tab moves on, as from every other field; a description needs no tabs.
    memDescription->setTabChangesFocus(true);
    layout->addWidget(labelFor(edtName, "&Name"));
    layout->addWidget(edtName);
    layout->addWidget(labelFor(memDescription, "&Description"));
    layout->addWidget(memDescription);
    return page;
}

QWidget *TfrmJob::createSourcesPage()
{
    lsvSources = itemList("_col_Sources");
    btnNewSource = button("btnNewSource", "New");
    btnEditSource = button("btnEditSource", "Edit");
    btnDuplicateSource = button("btnDuplicateSource", "Duplicate");
    btnDeleteSources = button("btnDeleteSources", "Delete");
    // The menu is owned by the form and is not placed on the page; nothing here attaches it to
    // btnNewSource.
    pmeNewSource = named(new QMenu(this), "pmeNewSource");
    return itemPage(lsvSources, "Sources", {btnNewSource, btnEditSource, btnDuplicateSource, btnDeleteSources});
}

QWidget *TfrmJob::createActionsPage()
{
    lsvActions = itemList("_col_Actions");
    btnNewAction = button("btnNewAction", "New");
    btnEditAction = button("btnEditAction", "Edit");
    btnDuplicateAction = button("btnDuplicateAction", "Duplicate");
    btnDeleteActions = button("btnDeleteActions", "Delete");
    btnMoveUpAction = button("btnMoveUpAction", "Move up");
    btnMoveDownAction = button("btnMoveDownAction", "Move down");
    pmeNewAction = named(new QMenu(this), "pmeNewAction");
    // Uses the same layout as Sources, with Move up and Move down added at the foot of the button
    // column.
    return itemPage(lsvActions, "Actions",
                    {btnNewAction, btnEditAction, btnDuplicateAction, btnDeleteActions, btnMoveUpAction,
                     btnMoveDownAction});
}

QWidget *TfrmJob::createSchedulePage()
{
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    chkSchedule = new QCheckBox;
    // The check box sits on the group's caption, not inside the group's layout, so its parent
    // differs from that of the widgets the group contains.
    auto *gbxSchedule = captionedGroup("      Schedule", chkSchedule, "_col_Schedule");
    gbxSchedule->setObjectName("gbxSchedule");
    pageLayout->addWidget(gbxSchedule);
    // Installed on gbxSchedule, this layout stacks the one-time and periodic groups inside it.
    auto *scheduleLayout = new QVBoxLayout(gbxSchedule);

    rbnOneTime = new QRadioButton;
    auto *gbxOneTime = captionedGroup("      One time execution", rbnOneTime, "_col_ExecutionType_val_1");
    gbxOneTime->setObjectName("gbxOneTimeExecution");
    dtpOn = named(new QDateEdit, "_col_On");
    // Shows a long date with the weekday and month name, with a calendar drop-down for picking it.
    dtpOn->setDisplayFormat("dddd, d MMMM yyyy");
    dtpOn->setCalendarPopup(true);
    dtpAt = timeEdit("_col_At");
    auto *oneTimeLayout = new QHBoxLayout(gbxOneTime);
    oneTimeLayout->addWidget(labelFor(dtpOn, "On"));
    oneTimeLayout->addWidget(dtpOn);
    oneTimeLayout->addWidget(labelFor(dtpAt, "at"));
    oneTimeLayout->addWidget(dtpAt);
    oneTimeLayout->addStretch();
    scheduleLayout->addWidget(gbxOneTime);

    rbnPeriodic = new QRadioButton;
    auto *gbxPeriodic = captionedGroup("      Periodic execution", rbnPeriodic, "_col_ExecutionType_val_2");
    gbxPeriodic->setObjectName("gbxPeriodicExecution");
    // Grid rows 0 to 4 hold the five period choices. Rows 0 to 2 put the choice in column 0 and
    // its settings in column 1.
    auto *grid = new QGridLayout(gbxPeriodic);
    const char *periodNames[] = {"_col_Period_val_1", "_col_Period_val_2", "_col_Period_val_3", "_col_Period_val_4",
                                 "_col_Period_val_5"};
    const char *periodCaptions[] = {"Every", "At", "At", "Every system startup", "Every login"};
    // The loop runs over rbnPeriods, while the name and caption arrays hold five entries each, so
    // rbnPeriods must hold no more than five. Once added to the grid they all share gbxPeriodic as
    // parent, and so exclude one another as radio buttons.
    for (size_t i = 0; i < rbnPeriods.size(); ++i)
        rbnPeriods[i] = named(new QRadioButton(periodCaptions[i]), periodNames[i]);

    edtMinute = named(new QLineEdit, "_col_Minute");
    auto *every = new QHBoxLayout;
    every->addWidget(edtMinute);
    // The caption after the field reads as "Every [n] minute".
    every->addWidget(labelFor(edtMinute, "minute"));
    every->addStretch();
    grid->addWidget(rbnPeriods[0], 0, 0);
    grid->addLayout(every, 0, 1);

    dtpAtWeekly = timeEdit("_col_AtWeekly");
    auto *weekly = new QHBoxLayout;
    weekly->addWidget(dtpAtWeekly);
    weekly->addWidget(labelFor(dtpAtWeekly, "on"));
    const char *dayNames[] = {"_col_Sun", "_col_Mon", "_col_Tue", "_col_Wed", "_col_Thu", "_col_Fri", "_col_Sat"};
    const char *dayCaptions[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Creates seven day boxes, Sunday first; chkDays must hold no more than the seven names given.
    for (size_t i = 0; i < chkDays.size(); ++i) {
        chkDays[i] = named(new QCheckBox(dayCaptions[i]), dayNames[i]);
        weekly->addWidget(chkDays[i]);
    }
    weekly->addStretch();
    // The rows' "At" buttons name the time that follows them.
    grid->addWidget(rbnPeriods[1], 1, 0);
    grid->addLayout(weekly, 1, 1);

    dtpAtMonthly = timeEdit("_col_AtMonthly");
    cbxDay = named(new QComboBox, "_col_Day");
    // Each entry shows DayOrdinal's text for its day and carries the bare number as item data, so
    // day 3 stores "3".
    for (int day = 1; day <= 31; ++day)
        cbxDay->addItem(QString::fromStdString(DayOrdinal(day)), QString::number(day));
    auto *monthly = new QHBoxLayout;
    monthly->addWidget(dtpAtMonthly);
    monthly->addWidget(labelFor(cbxDay, "on the "));
    monthly->addWidget(cbxDay);
    // Named by both its captions, so both grey with it.
    monthly->addWidget(labelFor(cbxDay, "day of every month"));
    monthly->addStretch();
    grid->addWidget(rbnPeriods[2], 2, 0);
    grid->addLayout(monthly, 2, 1);
    // Rows 3 and 4 have nothing to set, so each button spans both columns.
    grid->addWidget(rbnPeriods[3], 3, 0, 1, 2);
    grid->addWidget(rbnPeriods[4], 4, 0, 1, 2);
    scheduleLayout->addWidget(gbxPeriodic);
    // The stretch keeps the schedule group at the top of the page when the window grows.
    pageLayout->addStretch();
    // The two execution types lie on different groups: only a group of their
    // own makes them exclude each other.
    auto *executionTypes = new QButtonGroup(page);
    executionTypes->addButton(rbnOneTime);
    executionTypes->addButton(rbnPeriodic);

    // The time edits have no label of their own on the platform either: the
    // "At" before them names them.
    auto *atWeekly = labelFor(dtpAtWeekly, "At");
    auto *atMonthly = labelFor(dtpAtMonthly, "At");
    // These labels are never added to a layout. They are parented to gbxPeriodic so the group owns
    // and deletes them, and hidden so they take no room.
    for (QLabel *hidden : {atWeekly, atMonthly}) {
        hidden->setParent(gbxPeriodic);
        hidden->hide();
    }
    return page;
}

QWidget *TfrmJob::createAdvancedPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);

    auto *gbxLog = named(new QGroupBox("Log"), "gbxLog");
    auto *logLayout = new QVBoxLayout(gbxLog);
    chkClearLog = named(new QCheckBox("Automatically clear log before job execution"), "_col_ClearLog");
    logLayout->addWidget(chkClearLog);
    // The buttons are listed from most to least logging, so the suffix numbers run 2, 1, 0 down
    // the list. Sharing gbxLog as parent, they exclude one another.
    rbnLogLevels = {named(new QRadioButton("Log every event"), "_col_LogLevel_val_2"),
                    named(new QRadioButton("Log errors only"), "_col_LogLevel_val_1"),
                    named(new QRadioButton("Don't log at all"), "_col_LogLevel_val_0")};
    for (QRadioButton *level : rbnLogLevels)
        logLayout->addWidget(level);
    layout->addWidget(gbxLog);

    auto *gbxConstants = named(new QGroupBox("Custom constants"), "gbxCustomConstants");
    auto *constantsLayout = new QVBoxLayout(gbxConstants);
    // This object name is what the item dialogs look up in this form to read and write the job's
    // default constant values.
    vleCustomConstants = named(new TValueListEditor, "_col_CustomConstants");
    vleCustomConstants->setHorizontalHeaderLabels({"Constant", "Default value"});
    // Widths in pixels: 150 for the constant's name and 365 for its default value.
    vleCustomConstants->setColumnWidth(0, 150);
    vleCustomConstants->setColumnWidth(1, 365);
    // The groups around it would squeeze the grid to a single row.
    vleCustomConstants->setMinimumHeight(vleCustomConstants->horizontalHeader()->sizeHint().height() +
                                         ShownConstantRows * vleCustomConstants->verticalHeader()->defaultSectionSize() +
                                         2 * vleCustomConstants->frameWidth());
    constantsLayout->addWidget(labelFor(vleCustomConstants, "Constants"));
    constantsLayout->addWidget(vleCustomConstants);
    layout->addWidget(gbxConstants);

    auto *gbxFollowUp = named(new QGroupBox("Secondary job execution"), "gbxSecondaryJobExecution");
    auto *followUpLayout = new QGridLayout(gbxFollowUp);
    // The three arrays run in parallel, one entry per follow-up case; chkFollowUps and
    // cbxFollowUpJobs must not be longer than their four entries.
    const char *checkNames[] = {"_col_ExecuteOne", "_col_ExecuteNo", "_col_ExecuteMinor", "_col_ExecuteMajor"};
    const char *comboNames[] = {"_col_ExecuteOneJob", "_col_ExecuteNoJob", "_col_ExecuteMinorJob",
                                "_col_ExecuteMajorJob"};
    const char *captions[] = {"After job executes successfully with at least one source found, run",
                              "After job executes successfully with no sources found, run",
                              "After job executes successfully with minor errors, run",
                              "After job aborts with a major error, run"};
    for (size_t i = 0; i < chkFollowUps.size(); ++i) {
        chkFollowUps[i] = named(new QCheckBox(captions[i]), checkNames[i]);
        cbxFollowUpJobs[i] = named(new QComboBox, comboNames[i]);
        // The check box's caption names its list in messages.
        auto *hidden = labelFor(cbxFollowUpJobs[i], captions[i]);
        hidden->setParent(gbxFollowUp);
        hidden->hide();
        // Row i pairs the check box in column 0 with its job list in column 1.
        followUpLayout->addWidget(chkFollowUps[i], int(i), 0);
        followUpLayout->addWidget(cbxFollowUpJobs[i], int(i), 1);
    }
    layout->addWidget(gbxFollowUp);
    return page;
}

} // namespace qv
