// The main window over a registry of its own: the job list, its commands and
// their enabling, interactive runs and the refresh after runs made elsewhere.
#include "MainWindowFixture.h"

#include "engine/JobRun.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/LogViewer.h"
#include "framework/gui/FormClass.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ProgressForm.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/values/TypedValue.h"
#include "framework/values/Version.h"
#include "platform/CrontabTaskScheduler.h"
#include "platform/DataFolder.h"
#include "platform/RunLock.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::MainWindowFixture;

namespace {

// Joins gtest's fixture to MainWindowFixture, so each TEST_F gets its own registry, storeJob,
// open, select and column helpers and the window member.
class MainWindow : public ::testing::Test, public MainWindowFixture {
protected:
    // A tool button of that name is tried first, then an action of that name. A name that matches
    // neither records a failure naming it and counts as disabled, so a misspelt command name fails
    // the test.
    bool enabled(const char *name) const
    {
        if (auto *button = window->findChild<QToolButton *>(name))
            return button->isEnabled();
        auto *item = window->findChild<QAction *>(name);
        // EXPECT_TRUE only records the failure, so the following line still guards against a null
        // action before reading it.
        EXPECT_TRUE(item) << name;
        return item && item->isEnabled();
    }
};

// Stands for the job editor: saves the job it edits (a new one for New and
// Duplicate) under the name the test gives.
class FakeJobForm : public TXForm {
public:
    // Clearing DisableSaveUntilChanged lets the test's watch click Save on a form it has not
    // edited.
    explicit FakeJobForm(QWidget *owner) : TXForm(owner) { DisableSaveUntilChanged = false; }

    // Descriptor holds the window's job collection. With an Id (Edit), the record's fields are
    // loaded first, so only Name changes. Without one (New and Duplicate), a fresh 16-character
    // key in the jobs collection is made, and the record is saved holding only the Name field.
    void SaveObject() override
    {
        auto &jobs = *static_cast<TJob *>(Descriptor);
        TStringList fields;
        if (!Id.empty())
            jobs.LoadFields(fields, Id);
        else
            Id = NewRegistryId(TJob::CollectionKey, 16);
        jobs.SetField("Name", savedName, fields);
        jobs.SaveFields(fields, Id);
    }

    // Static, because the window creates the form itself. Each case sets it before calling the
    // command that opens the form.
    static inline std::string savedName;
};

// The file's text is split into lines by TStringList::SetText. An empty list gives "", otherwise
// its last entry.
std::string lastLine(const std::filesystem::path &file)
{
    TStringList lines;
    lines.SetText(qvtest::readFile(file));
    return lines.Empty() ? "" : lines[lines.Count() - 1];
}

} // namespace

TEST_F(MainWindow, CaptionMenusAndNoButtonBar)
{
    open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Quorvix " + GetProgramVersionText());
    // The main window has no ButtonBar; its commands sit in the menus and the toolbar that later
    // tests search.
    EXPECT_FALSE(window->ButtonBar);
    QStringList menus;
    for (QAction *menu : window->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Job", "&Tools", "&Help"}));
    EXPECT_EQ(window->findChild<QAction *>("mitRun")->text(), "&Run");
    // Select All is bound to the platform's standard key sequence, not to a fixed key.
    EXPECT_EQ(window->findChild<QAction *>("actEditSelectAll")->shortcut(), QKeySequence::SelectAll);
}

TEST_F(MainWindow, ColumnsAndWidthsFollowTheScheduler)
{
    // A placeholder for the result column, whose width depends on the viewport and so cannot be
    // listed in the case table.
    const int rest = -1; // the result column takes what the others leave
    const struct {
        std::shared_ptr<TaskScheduler> scheduler;
        std::vector<std::pair<std::string, int>> columns;
    } cases[] = {
        {nullptr, {{"Name", 300}, {"Last execution", 120}, {"Last execution result", rest}}},
        {std::make_shared<qvtest::AvailableScheduler>(),
         {{"Name", 300}, {"Last execution", 120}, {"Last execution result", rest}, {"Next execution", 120}}},
    };
    for (const auto &c : cases) {
        // Each case opens a window of its own with that case's scheduler. Only an available
        // scheduler brings the fourth column, "Next execution".
        open(c.scheduler);
        const QHeaderView *header = window->JobList()->header();
        std::vector<std::pair<std::string, int>> shown;
        int others = 0;
        for (int i = 0; i < header->count(); ++i) {
            // Column 2 is the result column. Its width is replaced by rest in shown and left out
            // of others.
            const bool result = i == 2;
            shown.emplace_back(header->model()->headerData(i, Qt::Horizontal).toString().toStdString(),
                               result ? rest : header->sectionSize(i));
            others += result ? 0 : header->sectionSize(i);
        }
        EXPECT_EQ(shown, c.columns) << "scheduler: " << (c.scheduler != nullptr);
        // The result column fills the remainder. With columns of 300, 120 and 120 and a viewport
        // 760 wide, it gets 760 − 540 = 220.
        EXPECT_EQ(header->sectionSize(2), window->JobList()->viewport()->width() - others);
    }
}

TEST_F(MainWindow, ColumnsWidenToShowTheirTextsWithinTheWindow)
{
    // A 200-character name is wider than the 300 default. The stored date gives column 1 a text to
    // measure.
    storeJob(std::string(200, 'n'), {"LastExecutionDate=46000.75", "LastExecutionResult=Success"});
    open();
    const QHeaderView *header = window->JobList()->header();
    const QFontMetrics metrics = window->JobList()->fontMetrics();
    const std::string lastRun = column(1).at(0);
    ASSERT_FALSE(lastRun.empty());
    // The column must be strictly wider than the text's advance, so the date and time are not cut.
    EXPECT_GT(header->sectionSize(1), metrics.horizontalAdvance(QString::fromStdString(lastRun)))
        << "the date and time of the last run are shown whole";
    EXPECT_GT(header->sectionSize(0), 300) << "a long name widens its column";
    EXPECT_GE(header->sectionSize(2), 120) << "but leaves the result its room";
}

// At the window's default size every column is in view, before and after a
// refill: the result column takes the room the others leave and shows a text
// cut there whole in its tool tip.
TEST_F(MainWindow, AllColumnsFitTheWindowAndTheResultsWholeTextIsInItsToolTip)
{
    // "Major error: " plus 150 characters makes 163 characters, too long to show whole in the
    // result column.
    const std::string result = "Major error: " + std::string(150, 'r');
    storeJob(std::string(200, 'n'), {"LastExecutionDate=46000.75", "LastExecutionResult=" + result});
    storeJob("Short", {"LastExecutionDate=46000.5", "LastExecutionResult=Success"});
    // An available scheduler gives four columns, the case with the least room to share.
    open(std::make_shared<qvtest::AvailableScheduler>());
    // The test screen (800 x 600) leaves the window its design size less its frame.
    ASSERT_GE(window->width(), 790);
    QTreeView *list = window->JobList();
    const QHeaderView *header = list->header();
    // The ASSERT inside the lambda ends only the lambda. The checks that follow the first call
    // still run.
    const auto expectAllInView = [&](const char *when) {
        ASSERT_EQ(header->count(), 4) << when;
        for (int i = 0; i < header->count(); ++i)
            EXPECT_LE(header->sectionViewportPosition(i) + header->sectionSize(i), list->viewport()->width())
                << when << ": column " << i;
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << when;
        EXPECT_GE(header->sectionSize(2), 120) << when << ": the result keeps room";
    };
    expectAllInView("shown");
    window->findChild<QToolButton *>("btnRefresh")->click();
    // Lets any events the refill posted run before the layout is checked again.
    QCoreApplication::processEvents();
    expectAllInView("refilled");

    // The row is found by its full text. The model holds the whole result even where the cell
    // shows it cut.
    int resultRow = -1;
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 2).data().toString().toStdString() == result)
            resultRow = i;
    ASSERT_GE(resultRow, 0);
    const QRect cell = list->visualRect(list->model()->index(resultRow, 2));
    // The tool tip is read at the cell's centre and must carry the whole text.
    EXPECT_EQ(qvtest::toolTipAt(list->viewport(), cell.center()).toStdString(), result);
}

TEST_F(MainWindow, CommandsAreEnabledBySelectionCount)
{
    open();
    // With no jobs listed, even Refresh is disabled. The always group below holds only once jobs
    // exist.
    EXPECT_FALSE(enabled("btnRefresh")) << "an empty list";
    const std::string a = storeJob("A"), b = storeJob("B");
    // The jobs were stored after the window opened, so the list shows them only after this refill.
    window->RefreshJobs();
    const char *onlyOne[] = {"btnEdit", "btnDuplicate", "btnRun", "btnViewLog",
                             "mitProperties", "mitDuplicate", "mitRun", "mitViewLog"};
    const char *atLeastOne[] = {"btnDelete", "mitDelete"};
    const char *always[] = {"btnNew", "mitNew", "btnRefresh", "mitRefresh"};
    // Sizes 0, 1 and 2 sit on each side of the "exactly one" and "at least one" boundaries.
    const std::vector<std::vector<std::string>> selections = {{}, {a}, {a, b}};
    for (const auto &selection : selections) {
        select(selection);
        const size_t n = selection.size();
        for (const char *name : onlyOne)
            EXPECT_EQ(enabled(name), n == 1) << name << " with " << n << " selected";
        for (const char *name : atLeastOne)
            EXPECT_EQ(enabled(name), n >= 1) << name << " with " << n << " selected";
        for (const char *name : always)
            EXPECT_TRUE(enabled(name)) << name << " with " << n << " selected";
    }
}

TEST_F(MainWindow, RefreshKeepsTheSelectionAndSelectAllTakesEveryJob)
{
    const std::string a = storeJob("A");
    open();
    select({a});
    // B is stored after opening and appears only after RefreshJobs. The selection of A, held by
    // key, must survive the refill.
    const std::string b = storeJob("B");
    window->RefreshJobs();
    EXPECT_EQ(column(0), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(window->GetControlValue(window->JobList()), a);
    window->findChild<QAction *>("actEditSelectAll")->trigger();
    // The list's value joins the selected keys with "\r\n", in list order.
    EXPECT_EQ(window->GetControlValue(window->JobList()), a + "\r\n" + b);
}

TEST_F(MainWindow, DeleteAsksThenRemovesTheRecordAndItsCrontabBlock)
{
    qvtest::TempDir cron;
    // These variables point the crontab scheduler at a test script and at a folder of its own. The
    // table written below is the one the deletion must rewrite.
    setenv("FAKE_CRONTAB_DIR", cron.path().c_str(), 1);
    setenv("QUORVIX_CRONTAB", QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", 1);
    const std::string userLines = "0 3 * * * backup.sh\n";
    storeJob("Kept");
    const std::string gone = storeJob("Gone");
    // A user line, then a block bracketed by BEGIN and END markers that carry the job's key. Only
    // the user line may remain after the deletion.
    qvtest::writeFile(cron / "table", userLines + "# BEGIN quorvix-task " + gone +
                                          " type=6 begin=2025-06-01 start=10:30 duration=0 interval=0 days=0x0"
                                          " months=0x0\n@reboot exec '/opt/quorvix' " + gone +
                                          "\n# END quorvix-task " + gone + "\n");
    open(std::make_shared<TCrontabTaskScheduler>());

    select({gone});
    {
        // The prompts expect exactly this confirmation and answer No. The scope closes before the
        // checks that follow.
        qvtest::ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected job?", ModalNo);
        window->btnDeleteClick();
    }
    EXPECT_EQ(stored(gone, "Name"), "Gone") << "No keeps the job";
    {
        qvtest::ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to delete the selected job?", ModalYes);
        window->btnDeleteClick();
    }
    // Crontab is turned off once the deletion is done, so the remaining steps touch no table.
    setenv("QUORVIX_CRONTAB", qvtest::NoCrontab, 1);
    // stored reports "<no record>" for a key with no record.
    EXPECT_EQ(stored(gone, "Name"), "<no record>");
    EXPECT_EQ(qvtest::readFile(cron / "table"), userLines);
    EXPECT_EQ(column(0), (std::vector<std::string>{"Kept"}));
}

TEST_F(MainWindow, RunShowsTheJobNameLiterallyAndRecordsTheResult)
{
    // The scripted source "Add=a.txt" gives the run a file to add.
    const std::string key = storeJob("Modify prices", {"LogLevel=2"}, {"Type=0", "Add=a.txt"});
    open();
    select({key});
    std::string caption;
    // The handler fires when the progress form goes modal. It keeps the caption, then finishRun
    // waits for the run to end and closes the form, which lets btnRunClick return.
    auto watch = qvtest::OnModal(qvtest::isA<TXProgressForm>(), [&](QWidget *w) {
        caption = w->windowTitle().toStdString();
        finishRun(w);
    });
    window->btnRunClick();
    EXPECT_TRUE(watch->handled());
    EXPECT_EQ(caption, "Running job Modify prices");
    EXPECT_EQ(stored(key, "LastExecutionResult"), "Success");
    // The recorded date must lie within 1/1440 of Now().
    EXPECT_NEAR(StrDotToFloat(stored(key, "LastExecutionDate")), Now(), 1.0 / 24 / 60);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Success"})) << "the window's own run refreshes the list";
    // The log must end with a blank line written when the run closes.
    EXPECT_EQ(lastLine(GetLogFileName(key)), "") << "the run's closing blank line";
    EXPECT_NE(qvtest::readFile(GetLogFileName(key)).find("+ + + Job started + + +"), std::string::npos);
}

TEST_F(MainWindow, FollowUpJobsRunInTheirOwnProgressWindows)
{
    const std::string second = storeJob("Second");
    // ExecuteNo=1 together with ExecuteNoJob names Second as the job to run after First.
    const std::string first = storeJob("First", {"ExecuteNo=1", "ExecuteNoJob=" + second});
    open();
    select({first});
    std::vector<std::string> captions;
    std::unique_ptr<qvtest::ModalWatch> next;
    auto watch = qvtest::OnModal(qvtest::isA<TXProgressForm>(), [&](QWidget *w) {
        captions.push_back(w->windowTitle().toStdString());
        finishRun(w);
        // The second watch is armed inside the first handler, after First's window is handled, so
        // it can match only the follow-up's window. next lives outside the lambda so the watch
        // outlasts it.
        next = qvtest::OnModal(qvtest::isA<TXProgressForm>(), [&](QWidget *w2) {
            captions.push_back(w2->windowTitle().toStdString());
            finishRun(w2);
        });
    });
    window->btnRunClick();
    EXPECT_EQ(captions, (std::vector<std::string>{"Running job First", "Running job Second"}));
    EXPECT_EQ(stored(second, "LastExecutionResult"), "Success");
}

// The constants dialog comes up with the store box shown and ticked and the
// button "Run"; a cancel there runs nothing and saves nothing.
TEST_F(MainWindow, ARunCancelledAtTheConstantsLeavesNoTrace)
{
    const std::string key = storeJob("With constants", {"CustomConstants=Target=/old"});
    open();
    select({key});
    // The handler checks the dialog's starting state, then changes the value and cancels, so any
    // trace left behind would come from the edit.
    auto watch = qvtest::OnModal(qvtest::isA<TfrmCustomConstants>(), [](QWidget *w) {
        auto *dialog = static_cast<TfrmCustomConstants *>(w);
        EXPECT_EQ(dialog->vleCustomConstants->Strings(), (TStringList{"Target=/old"}));
        EXPECT_TRUE(dialog->cbxStoreAsDefault->isVisibleTo(dialog));
        EXPECT_TRUE(dialog->cbxStoreAsDefault->isChecked());
        EXPECT_EQ(dialog->SaveButton->text(), "Run");
        dialog->vleCustomConstants->SetRow(0, "Target", "/changed");
        dialog->CancelButton->click();
    });
    window->btnRunClick();
    EXPECT_TRUE(watch->handled());
    // No log file, unchanged constants and no run date show that nothing ran and nothing was
    // saved.
    EXPECT_FALSE(std::filesystem::exists(GetLogFileName(key)));
    EXPECT_EQ(stored(key, "CustomConstants"), "Target=/old");
    EXPECT_EQ(stored(key, "LastExecutionDate"), "");
}

TEST_F(MainWindow, ConstantsKeptAtTheDialogAreStoredWithTheResult)
{
    const struct {
        bool store;
        std::string expected;
    } cases[] = {{true, "Target=/changed\r\n"}, {false, "Target=/old"}};
    for (const auto &c : cases) {
        // Each case stores its own job and opens its own window, so the first case's saved
        // constants cannot carry into the second.
        const std::string key = storeJob("With constants", {"CustomConstants=Target=/old"});
        open();
        select({key});
        std::unique_ptr<qvtest::ModalWatch> run;
        auto watch = qvtest::OnModal(qvtest::isA<TfrmCustomConstants>(), [&](QWidget *w) {
            auto *dialog = static_cast<TfrmCustomConstants *>(w);
            dialog->vleCustomConstants->SetRow(0, "Target", "/changed");
            dialog->cbxStoreAsDefault->setChecked(c.store);
            // Armed before Save is clicked, because the progress window opens only after the
            // dialog closes. finishRun serves directly as the handler.
            run = qvtest::OnModal(qvtest::isA<TXProgressForm>(), finishRun);
            dialog->SaveButton->click();
        });
        window->btnRunClick();
        EXPECT_EQ(stored(key, "CustomConstants"), c.expected) << "store " << c.store;
        EXPECT_EQ(stored(key, "LastExecutionResult"), "Success");
    }
}

// The window's run holds the job's lock for as long as it lasts, as a
// scheduled run does; a job whose lock is held elsewhere is not run.
TEST_F(MainWindow, ARunHoldsTheJobsLock)
{
    const std::string key = storeJob("Locked");
    open();
    bool heldDuringRun = false;
    auto watch = qvtest::OnModal(qvtest::isA<TXProgressForm>(), [&](QWidget *w) {
        // A second lock on the same file cannot be acquired while the run holds it.
        heldDuringRun = !TRunLock(RunLockFile(key)).Acquired();
        finishRun(w);
    });
    window->RunJob(key);
    EXPECT_TRUE(heldDuringRun);
    // The temporary lock is released when the statement ends, so the check leaves the lock free.
    EXPECT_TRUE(TRunLock(RunLockFile(key)).Acquired()) << "freed when the run ended";

    // Held for the rest of the test, standing for a scheduled run in progress.
    const TRunLock scheduledRun(RunLockFile(key));
    // The log is removed, so a run that should not happen would be seen by the log reappearing.
    std::filesystem::remove(GetLogFileName(key));
    // Should the job run all the same, its window fails the test instead of hanging it.
    QTimer::singleShot(5000, window.get(), [] {
        if (QWidget *run = qobject_cast<TXProgressForm *>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the job ran";
            finishRun(run);
        }
    });
    {
        qvtest::ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Information, "The job is running already.", ModalOk);
        // RunJob returns "" when it runs nothing.
        EXPECT_EQ(window->RunJob(key), "");
    }
    EXPECT_FALSE(std::filesystem::exists(GetLogFileName(key)));
}

TEST_F(MainWindow, AJobThatCannotBeReadIsNotRun)
{
    const std::string a = storeJob("A"), b = storeJob("B");
    open();
    // One key has no record. The other is two keys joined with "\r\n", as a multiple selection's
    // value is. Both must show the read error and run nothing.
    for (const std::string &key : {std::string("NOSUCHJOBNOSUCHJ"), a + "\r\n" + b}) {
        qvtest::ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Error, "Error reading job information", ModalOk);
        EXPECT_EQ(window->RunJob(key), "");
    }
    EXPECT_EQ(stored(a, "LastExecutionDate"), "");
}

// Runs saved by other processes show up at the next check, also one that
// started before the list was last filled (its date is older than that fill).
TEST_F(MainWindow, TheTimerShowsRunsMadeElsewhere)
{
    const std::string key = storeJob("Scheduled", {"LastExecutionDate=45000.5", "LastExecutionResult=Success"});
    open();
    // The list is checked for outside runs every 60000 ms.
    EXPECT_EQ(window->RefreshTimer()->interval(), 60000);
    EXPECT_TRUE(window->RefreshTimer()->isActive());
    // The check is called directly instead of waiting a minute for the timer.
    window->RefreshTimerCheck();
    EXPECT_EQ(column(2), (std::vector<std::string>{"Success"}));

    // A run date 1/24 below Now(), and so earlier than the RefreshJobs on the next line.
    const double startedBeforeTheFill = Now() - 1.0 / 24;
    window->RefreshJobs();
    TJob jobs;
    TStringList fields;
    jobs.LoadFields(fields, key);
    jobs.SetField("LastExecutionDate", FloatToStrDot(startedBeforeTheFill), fields);
    jobs.SetField("LastExecutionResult", "Disk full", fields);
    // The record is saved through a separate TJob, as another process would, and the list stays
    // stale until the next check.
    jobs.SaveFields(fields, key);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Success"}));
    window->RefreshTimerCheck();
    // The check picks up the new result even though its date precedes the last fill.
    EXPECT_EQ(column(2), (std::vector<std::string>{"Disk full"}));
}

// New selects the new job alone; Edit and Duplicate keep the selection.
TEST_F(MainWindow, NewEditAndDuplicateGoThroughTheJobEditor)
{
    const std::string a = storeJob("A"), b = storeJob("B");
    open();
    const TFormClass form = FormClassOf<FakeJobForm>();
    // Points the window's job collection at the fake form. It is cleared at the end so the fake is
    // not left in place.
    window->Jobs().EditFormClass = &form;
    const struct {
        void (TfrmQuorVixMain::*command)();
        std::string name;
        std::vector<std::string> listed;
        // The cases run in order and build on each other. Edit renames A. Duplicate adds "A copy"
        // while "A edited" stays selected. New adds C and selects only it.
        std::vector<std::string> selected; // names
    } cases[] = {
        {&TfrmQuorVixMain::btnEditClick, "A edited", {"A edited", "B"}, {"A edited"}},
        {&TfrmQuorVixMain::btnDuplicateClick, "A copy", {"A copy", "A edited", "B"}, {"A edited"}},
        {&TfrmQuorVixMain::btnNewClick, "C", {"A copy", "A edited", "B", "C"}, {"C"}},
    };
    for (const auto &c : cases) {
        // a keeps its key through the rename, so it still selects "A edited".
        select({a});
        FakeJobForm::savedName = c.name;
        auto watch = qvtest::OnModal([](QWidget *w) { return dynamic_cast<FakeJobForm *>(w) != nullptr; },
                                     [](QWidget *w) { static_cast<FakeJobForm *>(w)->SaveButton->click(); });
        (window.get()->*c.command)();
        EXPECT_EQ(column(0), c.listed) << c.name;
        std::vector<std::string> selected;
        // SelectedRows gives row indexes, which are mapped to names through column 0.
        for (int row : TListViewLong::Get(window->JobList())->SelectedRows())
            selected.push_back(column(0)[row]);
        EXPECT_EQ(selected, c.selected) << c.name;
    }
    // B, which no case selects, keeps its name.
    EXPECT_EQ(stored(b, "Name"), "B");
    window->Jobs().EditFormClass = nullptr;
}

TEST_F(MainWindow, WithoutTheJobEditorNewEditAndDuplicateSaySo)
{
    const std::string key = storeJob("A");
    open();
    select({key});
    for (auto command : {&qv::TfrmQuorVixMain::btnNewClick, &qv::TfrmQuorVixMain::btnEditClick,
                         &qv::TfrmQuorVixMain::btnDuplicateClick}) {
        qvtest::ScopedPrompts prompts;
        // With no EditFormClass set, each command shows this message instead of opening an editor.
        prompts.Expect(TMessageKind::Information, "The job editor is not available yet.", ModalOk);
        (window.get()->*command)();
    }
}

TEST_F(MainWindow, LogShowsTheSelectedJobsLog)
{
    const std::string key = storeJob("Modify prices");
    // The log is written before the window opens. The viewer must show it verbatim, and its path
    // appears in the caption.
    qvtest::writeFile(GetLogFileName(key), "12/12/2026 10:00:00 am + + + Job started + + +\n");
    open();
    select({key});
    std::string caption, text;
    auto watch = qvtest::OnModal(qvtest::isA<TfrmLog>(), [&](QWidget *w) {
        caption = w->windowTitle().toStdString();
        text = static_cast<TfrmLog *>(w)->LogText()->toPlainText().toStdString();
        // The viewer is closed with reject, so btnViewLogClick can return.
        static_cast<TfrmLog *>(w)->reject();
    });
    window->btnViewLogClick();
    EXPECT_EQ(caption, "Log of job Modify prices [" + GetLogFileName(key).string() + "]");
    EXPECT_EQ(text, "12/12/2026 10:00:00 am + + + Job started + + +\n");
}

TEST_F(MainWindow, HelpOpensThePageOfItsContext)
{
    open();
    // The window must be active for the F1 key press to reach it.
    ASSERT_TRUE(qvtest::showActive(*window));
    {
        qvtest::ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Error, "The help page " + (DataFolder() / "help/2.html").string() + " is missing.",
                       ModalOk);
        // F1 here asks for page 2, which does not exist yet, so an error is shown and nothing is
        // opened.
        QTest::keyClick(window.get(), Qt::Key_F1);
    }
    qvtest::writeFile(DataFolder() / "help/1.html", "<html></html>");
    qvtest::writeFile(DataFolder() / "help/2.html", "<html></html>");
    QTest::keyClick(window.get(), Qt::Key_F1);
    window->mitQuorVixHelpClick();
    // Only the two successful openings are recorded, in call order: F1 opens page 2, the Help menu
    // item opens page 1.
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", (DataFolder() / "help/2.html").string()},
                                                                  {"file", (DataFolder() / "help/1.html").string()}}));
}

namespace {

// How far an image stands out from a background: its pixels' distance in
// grey from the background's, weighted by their opacity.
double ink(const QPixmap &image, const QColor &background)
{
    // Converting to ARGB32 makes pixel() carry alpha, so transparent pixels add nothing.
    const QImage pixels = image.toImage().convertToFormat(QImage::Format_ARGB32);
    const int ground = qGray(background.rgb());
    double sum = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            // Each pixel adds its opacity times its grey distance. An opaque white pixel on grey
            // 53 adds (255 − 53) / 255 ≈ 0.79; at half opacity, about 0.40.
            sum += qAlpha(pixel) / 255.0 * std::abs(qGray(pixel) - ground) / 255.0;
        }
    return sum;
}

QPalette darkPalette()
{
    // QPalette's two-colour constructor takes the button colour, then the window colour. The
    // window colour is the background ink compares against.
    QPalette dark(QColor(53, 53, 56), QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    return dark;
}

} // namespace

TEST_F(MainWindow, EveryToolbarButtonHasAnImageThatLooksDisabledWhenItIs)
{
    storeJob("Nightly");
    const QPalette standard = QApplication::palette();
    for (const auto &[name, palette] : {std::pair{"light", standard}, std::pair{"dark", darkPalette()}}) {
        QApplication::setPalette(palette);
        open();
        const QColor background = palette.color(QPalette::Window);
        for (QToolButton *button : window->findChild<QToolBar *>("tbrQuorVix")->findChildren<QToolButton *>()) {
            // The one unnamed button is the bar's own extension button, which is skipped.
            if (button->objectName().isEmpty())
                continue; // the bar's own extension button
            const std::string what = name + (" " + button->objectName().toStdString());
            const QPixmap normal = button->icon().pixmap(button->iconSize(), QIcon::Normal);
            ASSERT_FALSE(normal.isNull()) << what;
            // Only disabled buttons are compared. Enabled ones just need a non-null normal image.
            if (button->isEnabled())
                continue;
            const QPixmap disabled = button->icon().pixmap(button->iconSize(), QIcon::Disabled);
            // A disabled image must stand out from the background by less than half as much as the
            // normal one.
            EXPECT_LT(ink(disabled, background), ink(normal, background) / 2) << what << " looks enabled";
        }
        // With nothing selected, Edit is disabled, so at least one button in each palette goes
        // through the comparison.
        EXPECT_FALSE(enabled("btnEdit")) << "nothing selected";
    }
    // The standard palette is restored, so later tests do not inherit the dark one.
    QApplication::setPalette(standard);
}
