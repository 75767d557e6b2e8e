/*
 * Tests the job editor form against a real job store with an idle scheduler, replacing the item
 * editor and the constants dialog with scripted answers kept in the fixture. A test writes a job
 * with store(), opens it by key with open(), changes it through the form's widgets and handlers,
 * saves, and reads it back with stored() and storedItems(). Message boxes, file dialogs and the
 * progress window are answered by the harness's expected prompts and modal watches, which must be
 * set up before the call that shows them. The tests cover defaults, validation, list editing and
 * order, constants, test runs, help and keyboard navigation.
 */
#include "engine/gui/JobForm.h"

#include "engine/Job.h"
#include "engine/JobRun.h"
#include "platform/DataFolder.h"
#include "platform/TaskScheduler.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/ProgressForm.h"
#include "framework/gui/ProgressLogModel.h"
#include "framework/gui/ValueListEditor.h"
#include "framework/text/StringUtils.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Adds one name and value line per pair, in the given order, for the extra fields a stored job
// starts with.
TStringList fieldList(std::initializer_list<std::pair<std::string, std::string>> values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

// Every field the job editor binds.
const std::vector<std::string> JobFields = {
    "Name", "Description", "Sources", "Actions", "Schedule", "ExecutionType", "On", "At", "Period", "Minute",
    "AtWeekly", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "AtMonthly", "Day", "ClearLog", "LogLevel",
    "CustomConstants", "ExecuteOne", "ExecuteOneJob", "ExecuteNo", "ExecuteNoJob", "ExecuteMinor",
    "ExecuteMinorJob", "ExecuteMajor", "ExecuteMajorJob"};

// One call of the item editor as the job editor made it.
struct EditorCall {
    TItemKind kind;
    int type;
    // The row index the form passed: -1 for a new or duplicated item, otherwise the row being
    // edited (3 in the edit case below).
    int index;
    bool duplicate;
    // Defaulted, so a whole list of recorded calls can be compared in one expectation.
    bool operator==(const EditorCall &) const = default;
};

// A scheduler that is there and holds no task.
class IdleScheduler : public UnavailableTaskScheduler {
public:
    // Reports itself available while holding no task; a TJob built without any scheduler hides the
    // Schedule page instead.
    bool IsAvailable() override { return true; }
};

class JobEditor : public ::testing::Test {
protected:
    // The job editor over jobs, with an item editor that answers from edits
    // (each confirms and changes the values; none left: cancelled).
    std::unique_ptr<TfrmJob> open(const std::string &key = {}, bool duplicate = false)
    {
        // Records each call, then applies and removes the oldest scripted edit; an empty queue
        // answers false, as a cancelled editor, and leaves the values untouched.
        TJobEditorServices services;
        services.EditItem = [this](TItemKind kind, int type, QWidget *, TStringList &values, int index,
                                   bool isDuplicate) {
            calls.push_back({kind, type, index, isDuplicate});
            if (edits.empty())
                return false;
            edits.front()(values);
            edits.pop_front();
            return true;
        };
        // Records the constants it is shown, checks that the dialog is asked to offer storing with
        // an OK caption of Test, then answers with storeConstants and overwrites the values named
        // in constantAnswers.
        services.EditConstantValues = [this](TStringList &values, bool &store, bool showStore,
                                             const std::string &okCaption) {
            constantsShown.push_back(values.Text());
            EXPECT_TRUE(showStore);
            EXPECT_EQ(okCaption, "Test");
            store = storeConstants;
            for (const auto &[name, value] : constantAnswers)
                values.SetValue(name, value);
            return true;
        };
        // Descriptor, Id and Duplicate are all set before show; an empty key opens a new job, and
        // Duplicate opens the job's values to be saved under a new key.
        auto form = std::make_unique<TfrmJob>(services);
        form->Descriptor = &jobs;
        form->Id = key;
        form->Duplicate = duplicate;
        form->show();
        return form;
    }

    std::string store(const std::string &name, const std::vector<TStringList> &sources = {},
                      const std::vector<TStringList> &actions = {},
                      std::initializer_list<std::pair<std::string, std::string>> more = {})
    {
        // The extra fields go in first; Name and both lists are then set, with the lists
        // serialised by the same converters the job store uses.
        TStringList fields = fieldList(more);
        jobs.SetField("Name", name, fields);
        jobs.SetField("Sources", TSources().ListToString(sources), fields);
        jobs.SetField("Actions", TActions().ListToString(actions), fields);
        // A fresh key under the jobs' registry key, so each stored job is separate from the
        // others.
        const std::string key = NewRegistryId(jobs.Key, 16);
        jobs.SaveFields(fields, key);
        return key;
    }

    TStringList stored(const std::string &key)
    {
        TStringList fields;
        // A missing key fails the expectation but still returns an empty list, so the test can
        // carry on and report more.
        EXPECT_TRUE(jobs.LoadFields(fields, key)) << key;
        return fields;
    }

    std::vector<TStringList> storedItems(const std::string &key, const char *list)
    {
        std::vector<TStringList> rows;
        // The list field holds the serialised rows; this parses them back into one string list per
        // item.
        jobs.StringToList(jobs.GetFieldValue(list, stored(key)), rows);
        return rows;
    }

    static void setPath(TStringList &values, const std::string &path) { values.SetValue("Path", path); }

    static std::vector<std::string> paths(const std::vector<TStringList> &rows)
    {
        std::vector<std::string> result;
        for (const TStringList &row : rows)
            result.push_back(row.Values("Path"));
        return result;
    }

    // Replaces the selection with whole rows through the selection model; the current index is not
    // moved.
    static void select(QTreeView *view, std::initializer_list<int> rows)
    {
        view->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The store all of a test's forms share; the idle scheduler keeps the Schedule page visible.
    TJob jobs{std::make_shared<IdleScheduler>()};
    // Used front first, one entry for each editor call that confirms.
    std::deque<std::function<void(TStringList &)>> edits;
    std::vector<EditorCall> calls;
    std::vector<std::string> constantsShown;
    // The value the constants dialog hands back in its store flag.
    bool storeConstants = false;
    std::vector<std::pair<std::string, std::string>> constantAnswers;
};

// Each argument is one whole name=value line, such as "Type=0".
TStringList item(std::initializer_list<const char *> lines)
{
    TStringList values;
    for (const char *line : lines)
        values.Add(line);
    return values;
}

// Closes the progress window once its run is over, keeping its log lines.
std::unique_ptr<qvtest::ModalWatch> closeProgressWhenDone(std::string &caption, std::vector<std::string> &log)
{
    // A timer owned by the form polls every 5 ms instead of the watch waiting in a loop, so the
    // modal loop keeps serving the run; once the worker is gone it copies the log and closes the
    // window.
    return qvtest::OnModal(qvtest::isA<TXProgressForm>(), [&caption, &log](QWidget *w) {
        auto *form = static_cast<TXProgressForm *>(w);
        caption = form->windowTitle().toStdString();
        auto *timer = new QTimer(form);
        QObject::connect(timer, &QTimer::timeout, form, [form, timer, &log] {
            // A worker that is still set means the run is going on; the next tick tries again.
            if (form->Worker())
                return;
            timer->stop();
            for (int i = 0; i < form->LogModel()->Count(); ++i)
                log.push_back(form->LogModel()->Row(i).Text);
            form->AbortButton()->click();
        });
        timer->start(5);
    });
}

} // namespace

TEST_F(JobEditor, ANewJobStartsWithTheFormsDefaultsAndStoresNoLastRun)
{
    ScopedPrompts prompts;
    auto form = open();
    EXPECT_TRUE(qvtest::LintForm(*form, JobFields).empty());
    EXPECT_TRUE(form->rbnLogLevels[0]->isChecked()) << "Log every event";
    EXPECT_TRUE(form->rbnPeriods[0]->isChecked()) << "Every";
    EXPECT_EQ(form->edtMinute->text(), "1");
    for (QCheckBox *day : form->chkDays)
        EXPECT_TRUE(day->isChecked()) << day->objectName().toStdString();
    EXPECT_FALSE(form->chkSchedule->isChecked());
    EXPECT_FALSE(form->rbnOneTime->isEnabled()) << "nothing below an unticked schedule is enabled";
    EXPECT_EQ(form->pgcJob->currentWidget(), form->tshGeneral);
    EXPECT_EQ(form->focusWidget(), form->edtName);
    EXPECT_TRUE(form->pgcJob->isTabVisible(form->pgcJob->indexOf(form->tshSchedule)));
    // The help context follows the page in front: 3 for General and 7 for Advanced, as in the help
    // pages' list of contexts.
    EXPECT_EQ(form->HelpContext(), 3);
    form->pgcJob->setCurrentWidget(form->tshAdvanced);
    EXPECT_EQ(form->HelpContext(), 7);
    EXPECT_EQ(form->cbxDay->count(), 31);
    // Index 21 is the 22nd day: it is shown with its ordinal suffix and carries the plain number
    // as its data.
    EXPECT_EQ(form->cbxDay->itemText(21).toStdString(), "22nd");
    EXPECT_EQ(form->cbxDay->itemData(21).toString().toStdString(), "22");
    EXPECT_EQ(form->cbxFollowUpJobs[0]->itemData(0).isValid(), false) << "the none entry first";

    form->edtName->setText("Nightly");
    // Two scripted edits, used in order: the first by the folder source editor, the second by the
    // copy action editor.
    edits = {[](TStringList &v) { setPath(v, "/in/"); }, [](TStringList &v) { setPath(v, "/out/"); }};
    form->NewSource(int(TSourceType::Folder));
    form->NewAction(int(TActionType::Copy));
    ASSERT_TRUE(form->Save());
    const TStringList fields = stored(form->Id);
    EXPECT_EQ(jobs.GetFieldValue("Name", fields), "Nightly");
    // The first log level button stores the value 2, so stored values are not button indexes.
    EXPECT_EQ(jobs.GetFieldValue("LogLevel", fields), "2");
    EXPECT_EQ(jobs.GetFieldValue("Minute", fields), "1");
    // A new job stores both last-run fields empty.
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionDate", fields), "");
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionResult", fields), "");
    EXPECT_EQ(paths(storedItems(form->Id, "Sources")), std::vector<std::string>{"/in/"});
    EXPECT_EQ(storedItems(form->Id, "Actions")[0].Text(), item({"Type=0", "Path=/out/"}).Text())
        << "no display value is stored";
}

TEST_F(JobEditor, EveryValidationMessageFocusesItsControlOnItsPage)
{
    // Takes the name that the duplicate-name case then types.
    store("Taken");
    struct Case {
        const char *what;
        std::function<void(TfrmJob &)> change;
        std::vector<std::pair<TMessageKind, std::string>> boxes; // in order; answers Yes to none
        int answer;                                              // to the last box
        // The widget that must hold focus after the refused save.
        std::function<QWidget *(TfrmJob &)> focused;
        // A member pointer to the page that must be in front; it is applied to each case's form
        // below.
        QWidget *TfrmJob::*page;
    };
    const auto name = [](TfrmJob &f) -> QWidget * { return f.edtName; };
    const auto minute = [](TfrmJob &f) -> QWidget * { return f.edtMinute; };
    const auto constants = [](TfrmJob &f) -> QWidget * { return f.vleCustomConstants; };
    const auto sources = [](TfrmJob &f) -> QWidget * { return f.lsvSources; };
    const auto actions = [](TfrmJob &f) -> QWidget * { return f.lsvActions; };
    // Returns a change that ticks the schedule, chooses periodic execution with the first period
    // kind and types the minutes; periodic("0"), for example, gives the below-1 case.
    const auto periodic = [](const char *minutes) {
        return [minutes](TfrmJob &f) {
            f.chkSchedule->setChecked(true);
            f.rbnPeriodic->setChecked(true);
            f.rbnPeriods[0]->setChecked(true);
            f.edtMinute->setText(minutes);
        };
    };
    // Each case makes one change to an otherwise valid job; the messages give the limits: minutes
    // from 1 to 1439 and names of up to 256 characters.
    const std::vector<Case> cases = {
        {"empty name", [](TfrmJob &f) { f.edtName->clear(); }, {{TMessageKind::Error, "Name must be filled."}},
         ModalOk, name, &TfrmJob::tshGeneral},
        {"name of another job", [](TfrmJob &f) { f.edtName->setText("Taken"); },
         {{TMessageKind::Error, "This name is already used."}}, ModalOk, name, &TfrmJob::tshGeneral},
        {"name too long", [](TfrmJob &f) { f.edtName->setText(QString(257, 'n')); },
         {{TMessageKind::Error, "Name cannot be longer than 256 characters."}}, ModalOk, name,
         &TfrmJob::tshGeneral},
        {"every: no minutes", periodic(""),
         {{TMessageKind::Error, "Periodic execution - minute must be filled."}}, ModalOk, minute,
         &TfrmJob::tshSchedule},
        {"every 0 minutes", periodic("0"),
         {{TMessageKind::Error, "Periodic execution - minute cannot be less than \"1\"."}}, ModalOk, minute,
         &TfrmJob::tshSchedule},
        {"every 1440 minutes", periodic("1440"),
         {{TMessageKind::Error, "Periodic execution - minute cannot be more than \"1439\"."}}, ModalOk, minute,
         &TfrmJob::tshSchedule},
        {"weekly without a day",
         [](TfrmJob &f) {
             f.chkSchedule->setChecked(true);
             f.rbnPeriodic->setChecked(true);
             // The second period choice with every day unticked must fail on the day boxes, with
             // focus on the first day.
             f.rbnPeriods[1]->setChecked(true);
             for (QCheckBox *day : f.chkDays)
                 day->setChecked(false);
         },
         {{TMessageKind::Error, "At least one day has to be specified."}}, ModalOk,
         [](TfrmJob &f) -> QWidget * { return f.chkDays[0]; }, &TfrmJob::tshSchedule},
        {"constants differing in letter case",
         [](TfrmJob &f) { f.vleCustomConstants->SetStrings(TStringList{"Dest=/a", "DEST=/b"}); },
         {{TMessageKind::Error, "This constant name is already used."}}, ModalOk, constants,
         &TfrmJob::tshAdvanced},
        {"no sources, No", [](TfrmJob &f) { TListViewLong::Get(f.lsvSources)->ClearRows(); },
         {{TMessageKind::Warning, "No sources are defined. Are you sure you want to proceed?"}}, ModalNo, sources,
         &TfrmJob::tshSources},
        {"no sources, Cancel", [](TfrmJob &f) { TListViewLong::Get(f.lsvSources)->ClearRows(); },
         {{TMessageKind::Warning, "No sources are defined. Are you sure you want to proceed?"}}, ModalCancel,
         sources, &TfrmJob::tshSources},
        {"no actions, No", [](TfrmJob &f) { TListViewLong::Get(f.lsvActions)->ClearRows(); },
         {{TMessageKind::Warning, "No actions are defined. Are you sure you want to proceed?"}}, ModalNo, actions,
         &TfrmJob::tshActions},
    };
    // A valid job with one source and one action, so that each case fails only on its own change.
    const std::string key = store("Valid", {item({"Type=1", "Path=/in/"})}, {item({"Type=0", "Path=/out/"})});
    for (const Case &c : cases) {
        ScopedPrompts prompts;
        // A fresh form and prompt set for each case, so no state carries over from an earlier
        // case.
        auto form = open(key);
        // The form must be the active window for focusWidget to report where the failed save put
        // focus.
        ASSERT_TRUE(qvtest::showActive(*form)) << c.what;
        c.change(*form);
        for (size_t i = 0; i < c.boxes.size(); ++i)
            prompts.Expect(c.boxes[i].first, c.boxes[i].second, i + 1 == c.boxes.size() ? c.answer : ModalOk);
        EXPECT_FALSE(form->Save()) << c.what;
        EXPECT_EQ(form->focusWidget(), c.focused(*form)) << c.what;
        // Applies the case's member pointer to this form to get the page that should be in front.
        EXPECT_EQ(form->pgcJob->currentWidget(), (*form).*(c.page)) << c.what;
    }
}

TEST(JobEditorWithoutScheduler, HasNoSchedulePage)
{
    TJob jobs;
    // Empty services give no item editors, and this TJob has no scheduler.
    TfrmJob form({});
    form.Descriptor = &jobs;
    form.show();
    EXPECT_FALSE(form.pgcJob->isTabVisible(form.pgcJob->indexOf(form.tshSchedule)));
}

TEST(JobEditorWithoutItemEditors, SaysSoAndChangesNothing)
{
    ScopedPrompts prompts;
    TJob jobs;
    TfrmJob form({});
    form.Descriptor = &jobs;
    form.show();
    prompts.Expect(TMessageKind::Information, "The editor of the zip item is not available yet.");
    form.NewAction(int(TActionType::Zip));
    // Only the zip message is expected, so this second call must open nothing and show nothing.
    form.NewAction(99); // no kind has this type: nothing opens
    EXPECT_TRUE(form.ActionRows().empty());
}

TEST_F(JobEditor, AnEmptyListOnlyAsksAndYesSavesTheJob)
{
    ScopedPrompts prompts;
    auto form = open();
    form->edtName->setText("Nothing yet");
    // Both warnings are answered Yes in the order they are asked, sources first, after which the
    // job saves with empty lists.
    prompts.Expect(TMessageKind::Warning, "No sources are defined. Are you sure you want to proceed?", ModalYes)
        .Expect(TMessageKind::Warning, "No actions are defined. Are you sure you want to proceed?", ModalYes);
    EXPECT_TRUE(form->Save());
    EXPECT_EQ(jobs.GetJobName(form->Id), "Nothing yet");
}

TEST_F(JobEditor, NewDuplicatedAndEditedActionsTakeTheirPlacesAndMovesChangeTheStoredOrder)
{
    ScopedPrompts prompts;
    const std::string key =
        store("Actions", {item({"Type=1", "Path=/in/"})},
              {item({"Type=0", "Path=/a/"}), item({"Type=1", "Path=/b/"}), item({"Type=3", "Path=/c/"})});
    auto form = open(key);
    QTreeView *list = form->lsvActions;
    const auto shown = [&] { return paths(form->ActionRows()); };
    using Paths = std::vector<std::string>;

    // Row 1 is selected, so the new zip action must land at index 2; the editor still gets index
    // -1.
    select(list, {1});
    edits = {[](TStringList &v) { setPath(v, "/new/"); }};
    form->NewAction(int(TActionType::Zip));
    EXPECT_EQ(shown(), (Paths{"/a/", "/b/", "/new/", "/c/"})) << "a new action goes right after the selected one";
    EXPECT_EQ(TListViewLong::Get(list)->SelectedRows(), std::vector<int>{2}) << "and is the only selection";

    select(list, {0});
    edits = {[](TStringList &v) { setPath(v, "/copy/"); }};
    // Duplicating row 0 calls the editor with the copied values and the duplicate flag set; the
    // copy lands right after its original.
    form->btnDuplicateActionClick();
    EXPECT_EQ(shown(), (Paths{"/a/", "/copy/", "/b/", "/new/", "/c/"}));

    select(list, {3});
    edits = {[](TStringList &v) { setPath(v, "/edited/"); }};
    // Row 3 now holds /new/; editing it passes index 3 and replaces that row in place.
    form->btnEditActionClick();
    EXPECT_EQ(shown(), (Paths{"/a/", "/copy/", "/b/", "/edited/", "/c/"})) << "an edit keeps its row";

    list->clearSelection();
    edits = {[](TStringList &v) { setPath(v, "/last/"); }};
    form->NewAction(int(TActionType::Delete));
    EXPECT_EQ(shown().back(), "/last/") << "without a selection a new action goes to the end";

    // The types recorded are 6 for the zip action, 0 for the duplicated copy action and 3 for the
    // delete action; only the edit carries a row index.
    EXPECT_EQ(calls, (std::vector<EditorCall>{{TItemKind::Action, 6, -1, false},
                                              {TItemKind::Action, 0, -1, true},
                                              {TItemKind::Action, 6, 3, false},
                                              {TItemKind::Action, 3, -1, false}}));

    select(list, {0});
    EXPECT_FALSE(form->btnMoveUpAction->isEnabled()) << "the first row cannot move up";
    EXPECT_TRUE(form->btnMoveDownAction->isEnabled());
    // Moves /a/ below /copy/, giving /copy/, /a/, /b/, /edited/, /c/, /last/.
    form->btnMoveDownActionClick();
    select(list, {5});
    EXPECT_TRUE(form->btnMoveUpAction->isEnabled());
    EXPECT_FALSE(form->btnMoveDownAction->isEnabled()) << "the last row cannot move down";
    // Moves /last/ above /c/, which gives the order the save checks at the end.
    form->btnMoveUpActionClick();
    list->clearSelection();
    form->UpdateControlStates();
    EXPECT_FALSE(form->btnMoveUpAction->isEnabled());
    EXPECT_FALSE(form->btnEditAction->isEnabled());

    // With the queue empty, the next editor call returns false, as a cancel.
    edits.clear();
    select(list, {0});
    form->btnEditActionClick();
    EXPECT_EQ(shown().front(), "/copy/") << "a cancelled editor changes nothing";

    ASSERT_TRUE(form->Save());
    // The stored order is the order the list showed after both moves.
    EXPECT_EQ(paths(storedItems(key, "Actions")), (Paths{"/copy/", "/a/", "/b/", "/edited/", "/last/", "/c/"}));
}

TEST_F(JobEditor, DeletingAsksWithTheSingularOrPluralName)
{
    const std::string key = store("Delete", {item({"Type=1", "Path=/x/"}), item({"Type=1", "Path=/y/"})},
                                  {item({"Type=0", "Path=/a/"}), item({"Type=0", "Path=/b/"}),
                                   item({"Type=0", "Path=/c/"})});
    ScopedPrompts prompts;
    auto form = open(key);
    // Three answers in order: No for one action, Yes for two actions in the plural wording, and
    // Yes for one source.
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to remove the selected action?", ModalNo)
        .Expect(TMessageKind::Confirmation, "Are you sure you want to remove the selected actions?", ModalYes)
        .Expect(TMessageKind::Confirmation, "Are you sure you want to remove the selected source?", ModalYes);
    select(form->lsvActions, {1});
    form->btnDeleteActionsClick();
    EXPECT_EQ(form->ActionRows().size(), 3u) << "No keeps the rows";
    // Rows 0 and 2 of the three that No kept are removed, leaving /b/.
    select(form->lsvActions, {0, 2});
    form->btnDeleteActionsClick();
    EXPECT_EQ(paths(form->ActionRows()), std::vector<std::string>{"/b/"});
    select(form->lsvSources, {0});
    form->btnDeleteSourcesClick();
    EXPECT_EQ(paths(form->SourceRows()), std::vector<std::string>{"/y/"});
    EXPECT_TRUE(form->SaveButton->isEnabled()) << "a deletion is a change";
}

TEST_F(JobEditor, SourcesRunInTheOrderTheListShowsAndAColumnClickChangesIt)
{
    ScopedPrompts prompts;
    const std::string key =
        store("Sources", {item({"Type=1", "Path=/b/"}), item({"Type=4", "Path=http://a/"}),
                          item({"Type=0", "Path=/c/", "Filename=f.txt"})},
              {item({"Type=0", "Path=/out/"})});
    auto form = open(key);
    TListViewModel *model = TListViewLong::Get(form->lsvSources)->Model();
    // The file source's type caption begins with a space, which sorts it before the other captions
    // in this column.
    EXPECT_EQ(model->CellText(0, 0), " File") << "the type's caption";
    EXPECT_EQ(model->CellText(0, 1), "/c/") << "display values are rebuilt on load";
    EXPECT_EQ(paths(form->SourceRows()), (std::vector<std::string>{"/c/", "/b/", "http://a/"}))
        << "sorted by the first column";
    edits = {[](TStringList &v) { setPath(v, "/d/"); }};
    // The list keeps its sort, so the new folder source sits with the other folder source rather
    // than at the end.
    form->NewSource(int(TSourceType::Folder));
    EXPECT_EQ(paths(form->SourceRows()), (std::vector<std::string>{"/c/", "/b/", "/d/", "http://a/"}));
    form->ListViewColumnClick(form->lsvSources, 1);
    EXPECT_EQ(paths(form->SourceRows()), (std::vector<std::string>{"/b/", "/c/", "/d/", "http://a/"}));
    ASSERT_TRUE(form->Save());
    // The save stores the rows in the order the list shows.
    EXPECT_EQ(paths(storedItems(key, "Sources")), (std::vector<std::string>{"/b/", "/c/", "/d/", "http://a/"}));
}

TEST_F(JobEditor, TheSourcesListShowsATypicalPathAndFilenameWhole)
{
    const std::string key = store("Typical", {item({"Type=0", "Path=/home/anna/Documents/Invoices/2024/",
                                                     "Filename=invoice-*.pdf"})},
                                  {item({"Type=0", "Path=/out/"})});
    auto form = open(key);
    form->pgcJob->setCurrentWidget(form->tshSources);
    QApplication::processEvents();
    QTreeView *list = form->lsvSources;
    TListViewModel *model = TListViewLong::Get(list)->Model();
    // The horizontal focus-frame margin plus one pixel on each side, taken as the room a cell
    // needs beside its text.
    const int padding = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int column : {1, 2}) {
        const QString text = QString::fromStdString(model->CellText(0, column));
        EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text) + padding)
            << text.toStdString();
    }
    // The Filename column's left edge plus the file name's width must fit inside the viewport, so
    // the long path does not push the column out of view.
    EXPECT_LE(list->header()->sectionPosition(2) + list->fontMetrics().horizontalAdvance("invoice-*.pdf"),
              list->viewport()->width())
        << "the Filename column starts inside the list";
}

TEST_F(JobEditor, FileSourcesComeFromTheFileDialogOneRowPerFile)
{
    ScopedPrompts prompts;
    qvtest::TempDir dir;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        qvtest::writeFile(dir / name, name);
    auto form = open();
    QString title;
    QString filter;
    {
        auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            title = dialog->windowTitle();
            filter = dialog->selectedNameFilter();
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            // Several quoted names typed into the name field, which the dialog accepts as a
            // selection of several files.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText("\"a.txt\" \"b.txt\" \"c.txt\"");
            static_cast<QDialog *>(dialog)->accept();
        });
        form->NewSource(int(TSourceType::File));
    }
    EXPECT_EQ(title.toStdString(), "New file sources");
    EXPECT_EQ(filter.toStdString(), "Any file (*)");
    const std::string folder = dir.path().string() + "/";
    const std::vector<TStringList> rows = form->SourceRows();
    ASSERT_EQ(rows.size(), 3u);
    // Each row holds type 0, the folder with a trailing slash and its own file name, each line
    // ending in CR LF; row 1, for example, has Filename=b.txt.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].Text(), item({"Type=0"}).Text() + "Path=" + folder + "\r\nFilename=" +
                                      std::string(1, char('a' + i)) + ".txt\r\n");
    // After several rows are added, only the first of them is selected.
    EXPECT_EQ(TListViewLong::Get(form->lsvSources)->SelectedRows(), std::vector<int>{0});

    select(form->lsvSources, {1});
    {
        auto watch = qvtest::OnModal(qvtest::isA<QFileDialog>(), [&](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            title = dialog->windowTitle();
            // The edit dialog opens on the selected row's folder and file.
            EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), folder + "b.txt");
            dialog->selectFile("c.txt");
            static_cast<QDialog *>(dialog)->accept();
        });
        form->btnEditSourceClick();
    }
    EXPECT_EQ(title.toStdString(), "Edit file source");
    // All three rows keep the same folder; only row 1's file name changed.
    EXPECT_EQ(paths(form->SourceRows()), std::vector<std::string>(3, folder));
    EXPECT_EQ(form->SourceRows()[1].Values("Filename"), "c.txt");
    EXPECT_TRUE(calls.empty()) << "a file source opens no item editor";
}

TEST_F(JobEditor, ConstantsOfEveryItemAreCollectedAndNeverRemoved)
{
    ScopedPrompts prompts;
    // Constants appear in item values as %const_Name%; Mask sits in a filter whose enabled flag is
    // 0 and is collected all the same.
    const std::string key = store(
        "Constants", {item({"Type=1", "Path=%const_Inbox%/", "FilterFilenameEnabled=0", "FilterFilename=%const_Mask%"})},
        {item({"Type=9", "Path=x", "PathReplace=%const_Replacement%"})},
        {{"CustomConstants", "zOld=kept\r\ninbox=/var/in"}});
    auto form = open(key);
    // Stored and collected constants are listed sorted without regard to letter case, with each
    // new name given an empty value; Inbox matches the stored inbox, so no second row is added for
    // it.
    EXPECT_EQ(form->vleCustomConstants->Strings().Text(),
              item({"inbox=/var/in", "Mask=", "Replacement=", "zOld=kept"}).Text());
    EXPECT_FALSE(form->SaveButton->isEnabled()) << "collecting is no change of the user's";
    edits = {[](TStringList &v) { setPath(v, "/out/%const_Day%/%const_Target%"); }};
    form->NewAction(int(TActionType::Copy));
    // Target joins the grid at row 3, in sorted place; %const_Day% adds no row, as the count of
    // five below shows.
    EXPECT_EQ(form->vleCustomConstants->Name(3), "Target");
    select(form->lsvActions, {0});
    prompts.Expect(TMessageKind::Confirmation, "Are you sure you want to remove the selected action?", ModalYes);
    form->btnDeleteActionsClick();
    EXPECT_EQ(form->vleCustomConstants->RowCount(), 5) << "rows of constants no longer used stay";
}

TEST_F(JobEditor, ASaveKeepsTheLastRunStoredMeanwhileAndADuplicateHasNone)
{
    ScopedPrompts prompts;
    // The last-run fields are stored with the job before the editor opens.
    const std::string key = store("Ran", {item({"Type=1", "Path=/in/"})}, {item({"Type=0", "Path=/out/"})},
                                  {{"LastExecutionDate", "46000.5"}, {"LastExecutionResult", "Success"}});
    {
        auto form = open(key);
        EXPECT_EQ(form->LastExecutionDate, "46000.5");
        // A run started by cron ends while the editor is open.
        TStringList current = stored(key);
        // The new last-run values are written straight to the store, not through the open form.
        jobs.SetField("LastExecutionDate", "46001.25", current);
        jobs.SetField("LastExecutionResult", "Aborted", current);
        jobs.SaveFields(current, key);
        form->memDescription->setPlainText("edited");
        // The save keeps the stored last-run values rather than the ones the form loaded when it
        // opened.
        ASSERT_TRUE(form->Save());
    }
    TStringList fields = stored(key);
    EXPECT_EQ(jobs.GetFieldValue("Description", fields), "edited");
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionDate", fields), "46001.25");
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionResult", fields), "Aborted");

    // Duplicate opens the job's values, but the save goes under a new key and without the last-run
    // fields.
    auto copy = open(key, true);
    copy->edtName->setText("Ran again");
    ASSERT_TRUE(copy->Save());
    ASSERT_NE(copy->Id, key);
    const TStringList copied = stored(copy->Id);
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionDate", copied), "");
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionResult", copied), "");
    EXPECT_EQ(paths(storedItems(copy->Id, "Sources")), std::vector<std::string>{"/in/"});
    EXPECT_EQ(jobs.GetFieldValue("LastExecutionResult", stored(key)), "Aborted") << "the original is untouched";
}

TEST_F(JobEditor, TheTestRunsTheFormsJobStoresNothingAndNamesTheFollowUp)
{
    ScopedPrompts prompts;
    const std::string next = store("Next job");
    const std::string key = store("Tested", {item({"Type=1", "Path=%const_Dest%/in/"})},
                                  {item({"Type=0", "Path=/out/"})}, {{"CustomConstants", "Other=x"}});
    // Kept so the end of the test can show that a test run stores nothing.
    const TStringList before = stored(key);
    auto form = open(key);
    form->chkFollowUps[1]->setChecked(true); // after no sources found
    // The combo's item data is the job key, so the follow-up job is chosen by its key.
    form->cbxFollowUpJobs[1]->setCurrentIndex(form->cbxFollowUpJobs[1]->findData(QString::fromStdString(next)));
    storeConstants = true;
    // The dialog's answer changes Other, and the store flag set above keeps the answers as the
    // grid's defaults.
    constantAnswers = {{"Other", "changed"}};
    std::string caption;
    std::vector<std::string> log;
    // A test run only reports which follow-up job would be run, as this message.
    prompts.Expect(TMessageKind::Information,
                   "Due to a successful execution with no sources found, job [Next job] would now be run");
    {
        auto watch = closeProgressWhenDone(caption, log);
        form->btnTestClick();
    }
    EXPECT_EQ(constantsShown, std::vector<std::string>{"Dest=\r\nOther=x\r\n"})
        << "every constant, empty defaults included";
    EXPECT_EQ(form->vleCustomConstants->Strings().Text(), "Dest=\r\nOther=changed\r\n")
        << "values kept as defaults go back into the grid";
    EXPECT_EQ(caption, "Testing job");
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(stored(key).Text(), before.Text()) << "a test stores nothing";
    // GetLogFileName gives the path a real run of this job would log to.
    EXPECT_FALSE(std::filesystem::exists(GetLogFileName(key))) << "and writes no log file";
}

TEST_F(JobEditor, ATestOfAJobWithoutItemsRunsAfterTheQuestionsAndSaysSo)
{
    ScopedPrompts prompts;
    auto form = open();
    form->edtName->setText("Empty");
    prompts.Expect(TMessageKind::Warning, "No sources are defined. Are you sure you want to proceed?", ModalYes)
        .Expect(TMessageKind::Warning, "No actions are defined. Are you sure you want to proceed?", ModalYes);
    std::string caption;
    std::vector<std::string> log;
    {
        auto watch = closeProgressWhenDone(caption, log);
        form->btnTestClick();
    }
    // The run goes ahead after both Yes answers and logs one line for each missing list.
    EXPECT_NE(std::find(log.begin(), log.end(), "No sources are defined."), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "No actions are defined."), log.end());
    EXPECT_TRUE(constantsShown.empty()) << "no constant: no constants dialog";
    EXPECT_TRUE(form->Id.empty()) << "nothing stored";
}

TEST_F(JobEditor, AClickOnAGroupCaptionActsOnItsButton)
{
    ScopedPrompts prompts;
    auto form = open();
    form->pgcJob->setCurrentWidget(form->tshSchedule);
    ASSERT_TRUE(qvtest::showActive(*form));
    const auto clickCaption = [&form](const char *group) {
        auto *box = form->findChild<QWidget *>(group);
        // The x offset is the width of six spaces plus "Sch", so the click falls on the caption's
        // letters, 4 pixels down, rather than on the button.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->fontMetrics().horizontalAdvance("      Sch"), 4));
    };
    clickCaption("gbxSchedule");
    EXPECT_TRUE(form->chkSchedule->isChecked());
    clickCaption("gbxPeriodicExecution");
    EXPECT_TRUE(form->rbnPeriodic->isChecked());
    EXPECT_FALSE(form->rbnOneTime->isChecked()) << "the two execution types exclude each other";
    clickCaption("gbxOneTimeExecution");
    EXPECT_TRUE(form->rbnOneTime->isChecked());
    EXPECT_TRUE(form->dtpOn->isEnabled());
    EXPECT_FALSE(form->edtMinute->isEnabled());
    // A second click on the schedule caption unticks it and disables everything under it again.
    clickCaption("gbxSchedule");
    EXPECT_FALSE(form->chkSchedule->isChecked());
    EXPECT_FALSE(form->dtpOn->isEnabled());
}

TEST_F(JobEditor, TheConstantsGridShowsSeveralRows)
{
    ScopedPrompts prompts;
    auto form = open();
    form->pgcJob->setCurrentWidget(form->tshAdvanced);
    QCoreApplication::processEvents();
    const TValueListEditor *grid = form->vleCustomConstants;
    // At least three rows of the default row height fit in the grid's visible area.
    EXPECT_GE(grid->viewport()->height(), 3 * grid->verticalHeader()->defaultSectionSize());
}

TEST_F(JobEditor, F1OpensTheHelpPageOfThePageInFront)
{
    ScopedPrompts prompts;
    // Page 4 is the help context of the Sources page; writing it in the data folder gives F1 a
    // page to find.
    qvtest::writeFile(DataFolder() / "help/4.html", "<html></html>");
    auto form = open();
    form->pgcJob->setCurrentWidget(form->tshSources);
    ASSERT_TRUE(qvtest::showActive(*form));
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The recording desktop services must log exactly one file open, with the page's path.
    EXPECT_EQ(qvtest::desktop().calls, (std::vector<qvtest::RecordingDesktopServices::Call>{
                                           {"file", (DataFolder() / "help/4.html").string()}}));
}

TEST_F(JobEditor, TabLeavesTheDescriptionAsItLeavesEveryOtherField)
{
    auto form = open();
    ASSERT_TRUE(qvtest::showActive(*form));
    // Focus starts in the name field, and the typing goes wherever focus is.
    QTest::keyClicks(QApplication::focusWidget(), "Nightly");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "Copies the day's files");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(form->edtName->text().toStdString(), "Nightly");
    EXPECT_EQ(form->memDescription->toPlainText().toStdString(), "Copies the day's files");
    // Tab moves focus onward rather than being typed into the description as a tab character.
    EXPECT_NE(QApplication::focusWidget(), form->memDescription);
}

TEST_F(JobEditor, WithoutASchedulerNoKeyBringsUpTheSchedulePage)
{
    TJob unscheduled;
    // No scheduler is given, so the Schedule page is hidden.
    TfrmJob form{TJobEditorServices{}};
    form.Descriptor = &unscheduled;
    ASSERT_TRUE(qvtest::showActive(form));
    std::vector<QWidget *> pages;
    // Ctrl+Tab five times, then Ctrl+Shift+Backtab five times, noting the page in front after each
    // key.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        pages.push_back(form.pgcJob->currentWidget());
    }
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        pages.push_back(form.pgcJob->currentWidget());
    }
    // The four visible pages cycle and wrap in both directions, and the Schedule page never comes
    // up.
    EXPECT_EQ(pages, (std::vector<QWidget *>{form.tshSources, form.tshActions, form.tshAdvanced, form.tshGeneral,
                                             form.tshSources, form.tshGeneral, form.tshAdvanced, form.tshActions,
                                             form.tshSources, form.tshGeneral}));
}

TEST_F(JobEditor, ATestWhoseConstantsStayAsTheyWereLeavesTheEditorUnchanged)
{
    ScopedPrompts prompts;
    const std::string key = store("Tested", {item({"Type=1", "Path=%const_Dest%/in/"})},
                                  {item({"Type=0", "Path=/out/"})}, {{"CustomConstants", "Dest=/data"}});
    auto form = open(key);
    storeConstants = true;
    std::string caption;
    std::vector<std::string> log;
    {
        auto watch = closeProgressWhenDone(caption, log);
        form->btnTestClick();
    }
    // The dialog hands the values back unchanged with storing on, which is no edit of the form.
    EXPECT_EQ(constantsShown, std::vector<std::string>{"Dest=/data\r\n"});
    form->CancelButton->click();
    EXPECT_FALSE(form->isVisible()) << "closed without asking to save";
}

TEST_F(JobEditor, SaveStaysUsableWhenTheQuestionStoppedIt)
{
    ScopedPrompts prompts;
    auto form = open();
    form->edtName->setText("Sources only");
    edits.push_back([](TStringList &values) { setPath(values, "/in/"); });
    form->NewSource(int(TSourceType::Folder));
    prompts.Expect(TMessageKind::Warning, "No actions are defined. Are you sure you want to proceed?", ModalNo);
    // The click goes through the Save button's handler, which closes the form only when the save
    // succeeds.
    form->SaveButton->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Id.empty()) << "nothing stored";
    ASSERT_TRUE(form->SaveButton->isEnabled()) << "the save was never attempted";
    prompts.Expect(TMessageKind::Warning, "No actions are defined. Are you sure you want to proceed?", ModalYes);
    form->SaveButton->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(jobs.GetJobName(form->Id), "Sources only");
}

// Each New menu entry shows its kind's image, and the item it makes shows the
// same image in its list; no two kinds of a list look alike.
TEST_F(JobEditor, EveryItemKindHasItsOwnImageInItsNewMenuAndItsList)
{
    // Icons are compared as 16 by 16 images, since QIcon itself has no value equality.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    auto form = open();
    // Both menus are checked the same way: each entry against the earlier entries, then against
    // the row it creates.
    for (auto [menu, view] : {std::pair{form->pmeNewSource, form->lsvSources},
                              std::pair{form->pmeNewAction, form->lsvActions}}) {
        std::vector<QImage> shown;
        for (QAction *entry : menu->actions()) {
            const std::string caption = entry->text().toStdString();
            ASSERT_FALSE(entry->icon().isNull()) << caption;
            for (const QImage &other : shown)
                EXPECT_NE(image(entry->icon()), other) << caption << " looks like another kind";
            shown.push_back(image(entry->icon()));
            if (caption == "Files...")
                continue; // a file dialog, not an item editor
            edits.push_back([](TStringList &values) { setPath(values, "/x/"); });
            entry->trigger();
            // The new row becomes the current one, and its first column carries the kind's icon.
            const QModelIndex row = view->currentIndex().siblingAtColumn(0);
            EXPECT_EQ(image(row.data(Qt::DecorationRole).value<QIcon>()), shown.back()) << caption;
        }
    }
}
