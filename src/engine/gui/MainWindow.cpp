/*
 * Builds and drives the program's main window, a job list in a tree view bound to the TJob
 * descriptor, with a toolbar, mirroring menus, editing shortcuts and a refresh timer. The toolbar
 * must be built first, because the menus and the list binding look its buttons up by object name.
 * Commands read the selection through the bound form, call the job editor, deletion or RunJob, and
 * refill the list when something changed. shownRuns_ keeps the stored last runs from the latest
 * fill so the timer can tell when another process changed them. Enabled states flow from the list
 * to the buttons, and from the buttons to their menu items.
 */
#include "engine/gui/MainWindow.h"

#include "engine/JobRun.h"
#include "engine/gui/AboutBox.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/HelpPages.h"
#include "engine/gui/LogViewer.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/ThemeIcons.h"
#include "framework/text/Translation.h"
#include "framework/values/Version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace qv {

namespace {

// In milliseconds, so the stored last runs are compared once a minute.
constexpr int RefreshInterval = 60000; // ms
constexpr int MainWindowHelp = 2;
constexpr int ProgramHelp = 1;
// Columns that fitColumnsToList adjusts: the name column gives way so that the result column keeps
// at least LeastResultWidth pixels.
constexpr int NameColumn = 0;
constexpr int ResultColumn = 2;
constexpr int LeastResultWidth = 120;

} // namespace

TfrmQuorVixMain::TfrmQuorVixMain(const TItemKinds &kinds, std::shared_ptr<TaskScheduler> scheduler, QWidget *parent)
    : QMainWindow(parent), TBoundForm(this), kinds_(kinds), jobs_(std::move(scheduler)), lsvJobs_(new QTreeView(this)),
      tmrRefresh_(new QTimer(this))
{
    setObjectName("frmQuorVixMain");
    // The window keeps the caption it is given here and has no button bar.
    CaptionOnShow = false;
    ButtonBarOnShow = false;
    ButtonBarLayout = 0;
    CascadeOnShow = false;
    setWindowTitle(QString::fromStdString("Quorvix " + GetProgramVersionText()));
    resize(800, 596);
    // Centres the 800 by 596 window on the primary screen's free area; without a screen it stays
    // where Qt places it.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    lsvJobs_->setObjectName("lsvJobs");
    setCentralWidget(lsvJobs_);
    statusBar()->setObjectName("sbrQuorVix");
    // Order matters: buildMenus and bindJobList find the toolbar buttons by name, so the buttons
    // must exist before either runs.
    buildToolBar();
    buildMenus();
    buildActions();
    bindJobList();
    // Runs use this dialog to review a job's constants; callers may replace it after construction.
    EditConstantValues = &TfrmCustomConstants::EditConstantValues;

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { ShowHelp(MainWindowHelp); });

    tmrRefresh_->setObjectName("tmrRefresh");
    tmrRefresh_->setInterval(RefreshInterval);
    connect(tmrRefresh_, &QTimer::timeout, this, &TfrmQuorVixMain::RefreshTimerCheck);
    // The event loop is not running yet, so the first check comes a minute later and compares
    // against the shownRuns_ read just below.
    tmrRefresh_->start();
    // The first show fills the list with what is stored now.
    shownRuns_ = jobs_.GetLastExecutions();
}

TfrmQuorVixMain::~TfrmQuorVixMain()
{
    // Runs before the QObject base deletes the child widgets, so the bound form still finds
    // lsvJobs_ and the buttons alive.
    ReleaseControls();
}

QToolButton *TfrmQuorVixMain::addToolButton(const char *name, const char *caption, const char *icon,
                                            void (TfrmQuorVixMain::*click)())
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(ThemeIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(48);
    // The member pointer is captured, so one lambda serves every command; for example, btnRun
    // calls btnRunClick on this window.
    connect(button, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
    // Needs the bar named tbrQuorVix to exist already; buildToolBar names it before it adds any
    // button.
    findChild<QToolBar *>("tbrQuorVix")->addWidget(button);
    return button;
}

void TfrmQuorVixMain::buildToolBar()
{
    auto *bar = addToolBar("Toolbar");
    bar->setObjectName("tbrQuorVix");
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    addToolButton("btnNew", "New", "document-new", &TfrmQuorVixMain::btnNewClick);
    addToolButton("btnEdit", "Edit", "accessories-text-editor", &TfrmQuorVixMain::btnEditClick);
    addToolButton("btnDuplicate", "Duplicate", "edit-copy", &TfrmQuorVixMain::btnDuplicateClick);
    addToolButton("btnDelete", "Delete", "edit-delete", &TfrmQuorVixMain::btnDeleteClick);
    addToolButton("btnRun", "Run", "media-playback-start", &TfrmQuorVixMain::btnRunClick);
    addToolButton("btnViewLog", "Log", "document-open-recent", &TfrmQuorVixMain::btnViewLogClick);
    bar->addSeparator();
    addToolButton("btnRefresh", "Refresh", "view-refresh", &TfrmQuorVixMain::RefreshJobs);
}

QAction *TfrmQuorVixMain::addMenuItem(QMenu *menu, const char *name, const char *caption,
                                      void (TfrmQuorVixMain::*click)())
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, [this, click] { (this->*click)(); });
    return item;
}

void TfrmQuorVixMain::buildMenus()
{
    menuBar()->setObjectName("menQuorVix");
    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("mitFile");
    QAction *quit = file->addAction("&Quit");
    quit->setObjectName("mitQuit");
    // Quit goes through close(), so closeEvent still decides whether the window actually closes.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *job = menuBar()->addMenu("&Job");
    job->setObjectName("mitJob");
    addMenuItem(job, "mitNew", "&New...", &TfrmQuorVixMain::btnNewClick);
    // Records which button each Job item mirrors, so UpdateControlStates can copy the button's
    // enabled state onto the item; New has no follower and stays enabled.
    const auto follower = [this](QAction *item, const char *button) {
        followers_[item] = findChild<QToolButton *>(button);
    };
    follower(addMenuItem(job, "mitProperties", "&Edit...", &TfrmQuorVixMain::btnEditClick), "btnEdit");
    follower(addMenuItem(job, "mitDuplicate", "D&uplicate...", &TfrmQuorVixMain::btnDuplicateClick), "btnDuplicate");
    follower(addMenuItem(job, "mitDelete", "&Delete", &TfrmQuorVixMain::btnDeleteClick), "btnDelete");
    follower(addMenuItem(job, "mitRun", "&Run", &TfrmQuorVixMain::btnRunClick), "btnRun");
    follower(addMenuItem(job, "mitViewLog", "&Log", &TfrmQuorVixMain::btnViewLogClick), "btnViewLog");
    job->addSeparator();
    follower(addMenuItem(job, "mitRefresh", "Re&fresh", &TfrmQuorVixMain::RefreshJobs), "btnRefresh");

    QMenu *tools = menuBar()->addMenu("&Tools");
    tools->setObjectName("mitTools");
    addMenuItem(tools, "mitMailServers", "&E-mail accounts", &TfrmQuorVixMain::mitMailServersClick);
    addMenuItem(tools, "mitFtpServers", "&Ftp accounts", &TfrmQuorVixMain::mitFtpServersClick);

    QMenu *help = menuBar()->addMenu("&Help");
    help->setObjectName("mitHelp");
    addMenuItem(help, "mitQuorVixHelp", "&Help", &TfrmQuorVixMain::mitQuorVixHelpClick);
    help->addSeparator();
    addMenuItem(help, "mitAbout", "&About...", &TfrmQuorVixMain::mitAboutClick);
}

void TfrmQuorVixMain::buildActions()
{
    const struct {
        const char *name;
        const char *caption;
        QKeySequence keys;
        std::function<void()> work;
    } actions[] = {
        {"actEditCut", "Cu&t", QKeySequence::Cut, [this] { editText("cut"); }},
        {"actEditCopy", "&Copy", QKeySequence::Copy, [this] { editText("copy"); }},
        {"actEditPaste", "&Paste", QKeySequence::Paste, [this] { editText("paste"); }},
        {"actEditSelectAll", "Select &All", QKeySequence::SelectAll, [this] { selectAllJobs(); }},
    };
    // The actions are added to the window, not to a menu, so their shortcuts work while the window
    // is active without showing anywhere.
    for (const auto &entry : actions) {
        auto *action = new QAction(entry.caption, this);
        action->setObjectName(entry.name);
        action->setShortcut(entry.keys);
        connect(action, &QAction::triggered, this, entry.work);
        addAction(action);
    }
}

void TfrmQuorVixMain::bindJobList()
{
    // Whole rows are selected, several at once, which is why selectedKeys can return several CR LF
    // joined keys.
    lsvJobs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsvJobs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lsvJobs_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lsvJobs_->setRootIsDecorated(false);
    lsvJobs_->setUniformRowHeights(true);
    lsvJobs_->setAllColumnsShowFocus(true);
    // Every column keeps its width; the list's own space stays empty.
    lsvJobs_->header()->setStretchLastSection(false);
    // Attaches the list helper to the tree and gives it jobs_ as the source of its rows.
    TListViewLong *list = TListViewLong::Get(lsvJobs_, true);
    list->ListDescriptor = &jobs_;
    const auto button = [this](const char *name) { return QPointer<QWidget>(findChild<QToolButton *>(name)); };
    list->DefaultActionControl = button("btnEdit");
    list->DeleteControl = button("btnDelete");
    // Edit, Duplicate, Run and Log need exactly one selected row, Delete needs any selection and
    // Refresh needs any rows; the list switches them as its state changes.
    list->AddStateDependents(TListViewLong::OneSelected,
                             {button("btnEdit"), button("btnDuplicate"), button("btnRun"), button("btnViewLog")}, 1);
    list->AddStateDependents(TListViewLong::HasSelection, {button("btnDelete")}, 1);
    list->AddStateDependents(TListViewLong::HasItems, {button("btnRefresh")}, 1);
}

void TfrmQuorVixMain::FillSelectionControl(QWidget *control)
{
    TBoundForm::FillSelectionControl(control);
    // Only the job list is refitted, and only after the base class has filled it.
    if (control == lsvJobs_)
        fitColumnsToList();
}

void TfrmQuorVixMain::fitColumnsToList()
{
    QHeaderView *header = lsvJobs_->header();
    // With fewer than three columns there is no result column to make room for.
    if (header->count() <= ResultColumn)
        return;
    // Room for a vertical scroll bar, which more rows may bring.
    const int room = lsvJobs_->viewport()->width() - lsvJobs_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int others = 0;
    for (int i = 0; i < header->count(); ++i)
        if (i != NameColumn && i != ResultColumn)
            others += header->sectionSize(i);
    // For example, a room of 784 with others 150 caps the name at 784 - 150 - 120 = 514, so a
    // 600-pixel name shrinks to 514 and a 500-pixel one is kept; the header's minimum section size
    // is the floor.
    const int name = std::min(header->sectionSize(NameColumn), room - others - LeastResultWidth);
    header->resizeSection(NameColumn, std::max(name, header->minimumSectionSize()));
    // Stretch gives the result column whatever width the viewport leaves after the other columns.
    header->setSectionResizeMode(ResultColumn, QHeaderView::Stretch);
}

void TfrmQuorVixMain::UpdateControlStates()
{
    TBoundForm::UpdateControlStates();
    // A button not found by name is null, and its menu item then keeps its current state.
    for (const auto &[item, button] : followers_)
        if (button)
            item->setEnabled(button->isEnabled());
}

void TfrmQuorVixMain::CloseForm(int)
{
    // The modal result is ignored; close() passes through closeEvent like any other close.
    close();
}

void TfrmQuorVixMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Cleared on each show, so a close of the shown window goes through CloseQuery unless this
    // flag is set again.
    closeApproved_ = false;
    // Taken before RunFirstShow, which may set the title, so that the constructor's caption with
    // its version is put back afterwards.
    const QString caption = windowTitle();
    RunFirstShow();
    // The version is no word to translate.
    setWindowTitle(caption);
}

void TfrmQuorVixMain::closeEvent(QCloseEvent *event)
{
    int result = 0;
    // A refused CloseQuery ignores the event and the window stays open.
    if (closeApproved_ || CloseQuery(result))
        event->accept();
    else
        event->ignore();
}

std::string TfrmQuorVixMain::selectedKeys()
{
    return GetControlValue(lsvJobs_);
}

void TfrmQuorVixMain::refill(bool keepSelection)
{
    shownRuns_ = jobs_.GetLastExecutions();
    RefillControl(lsvJobs_, keepSelection);
}

void TfrmQuorVixMain::RefreshJobs()
{
    refill(true);
}

void TfrmQuorVixMain::RefreshTimerCheck()
{
    std::map<std::string, TLastExecution> stored;
    try {
        // Read apart from refill, so an unchanged store costs no refill of the list.
        stored = jobs_.GetLastExecutions();
    } catch (const std::exception &) {
        return; // a registry that cannot be read now is tried again at the next check
    }
    // A changed last run, or a job that appeared or vanished from the map, refills the list.
    if (stored != shownRuns_)
        RefreshJobs();
}

std::string TfrmQuorVixMain::editJob(const std::string &key, bool duplicate)
{
    // Without an editor form class nothing can be edited; the message is shown, and the empty key
    // tells callers that nothing was saved.
    if (jobs_.EditFormClass)
        return Edit(jobs_, this, key, duplicate);
    Prompts().ShowMessageDialog(Translate("The job editor is not available yet."), TMessageKind::Information,
                                ButtonOk);
    return {};
}

void TfrmQuorVixMain::btnNewClick()
{
    const std::string key = editJob({}, false);
    // Empty when nothing was saved or the editor is unavailable; the list is then left as it is.
    if (key.empty())
        return;
    TListViewLong *list = TListViewLong::Get(lsvJobs_);
    // The saved key is made the only wanted id before a refill that does not keep the old
    // selection.
    list->WantedIds.Clear();
    list->WantedIds.Add(key);
    refill(false);
}

void TfrmQuorVixMain::editSelected(bool duplicate)
{
    const std::string key = selectedKeys();
    // With no selection nothing opens; the list is refreshed only when the editor saved a job.
    if (!key.empty() && !editJob(key, duplicate).empty())
        RefreshJobs();
}

void TfrmQuorVixMain::btnEditClick()
{
    editSelected(false);
}

void TfrmQuorVixMain::btnDuplicateClick()
{
    editSelected(true);
}

void TfrmQuorVixMain::btnDeleteClick()
{
    const std::string keys = selectedKeys();
    // An empty result from DeleteWithConfirmation skips the refresh.
    if (!keys.empty() && !jobs_.DeleteWithConfirmation(Prompts(), keys).empty())
        RefreshJobs();
}

void TfrmQuorVixMain::btnRunClick()
{
    std::string key = selectedKeys();
    // Runs a chain of follow-up jobs: for A whose outcome chooses B, it runs A, then B, and stops
    // when B chooses none. Several selected keys make RunJob report an error and return empty,
    // which ends the loop at once.
    while (!key.empty())
        key = RunJob(key);
}

void TfrmQuorVixMain::btnViewLogClick()
{
    const std::string key = selectedKeys();
    // Several selected keys do not form one valid key, as RunJob also checks, so a multi-row
    // selection opens no log.
    if (IsValidJobKey(key))
        TfrmLog::ShowLog(GetLogFileName(key).string(), jobs_.GetJobName(key), this);
}

void TfrmQuorVixMain::openList(const TOpenList &open)
{
    // The account list openers stay empty until the program sets them; until then a message is
    // shown.
    if (open)
        open(this);
    else
        Prompts().ShowMessageDialog(Translate("The account lists are not available yet."), TMessageKind::Information,
                                    ButtonOk);
}

void TfrmQuorVixMain::mitMailServersClick()
{
    openList(OpenEmailAccounts);
}

void TfrmQuorVixMain::mitFtpServersClick()
{
    openList(OpenFtpAccounts);
}

void TfrmQuorVixMain::mitQuorVixHelpClick()
{
    ShowHelp(ProgramHelp);
}

void TfrmQuorVixMain::mitAboutClick()
{
    TfrmAbout::ShowAbout(this);
}

void TfrmQuorVixMain::editText(const char *slot)
{
    QWidget *focused = QApplication::focusWidget();
    // The slot is invoked only if the focused widget declares it, for example a line edit's cut();
    // on a widget without it, the command does nothing.
    if (focused && focused->metaObject()->indexOfSlot((std::string(slot) + "()").c_str()) >= 0)
        QMetaObject::invokeMethod(focused, slot);
}

void TfrmQuorVixMain::selectAllJobs()
{
    // Select All always selects the jobs, wherever the focus is, unlike Cut, Copy and Paste, which
    // go to the focused widget.
    lsvJobs_->selectAll();
}

} // namespace qv
