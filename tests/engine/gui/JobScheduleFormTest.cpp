// The job editor's schedule step over a crontab kept by the fake crontab
// program, and the credentials dialog it asks.
#include "engine/gui/CredentialsForm.h"
#include "engine/gui/JobForm.h"

#include "engine/Job.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/text/StringUtils.h"
#include "platform/CrontabTaskScheduler.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Answers every credentials dialog that opens while it exists.
class CredentialsAnswer {
public:
    // answer closes the dialog; by default it confirms.
    explicit CredentialsAnswer(std::function<void(TfrmCredentials &)> answer = confirm) : answer_(std::move(answer))
    {
        // Polls whichever modal widget is active, and acts only when it is a credentials dialog.
        // handled_ remembers the dialog already answered, so each dialog adds one to asked however
        // many ticks see it open.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto *form = qobject_cast<TfrmCredentials *>(QApplication::activeModalWidget());
            if (!form)
                return;
            // handled_ is a QPointer, so it turns null once the answered dialog is destroyed, and
            // a later dialog always compares unequal and is answered afresh.
            if (handled_ != form) {
                handled_ = form;
                // Starts the clock that the else branch uses to measure how long this dialog stays
                // open after its answer.
                answered_.start();
                ++asked;
                answer_(*form);
            } else if (answered_.elapsed() > 5000) {
                // An answer that did not close the dialog must not hang the test.
                ADD_FAILURE() << "the credentials dialog stayed open";
                // Rejecting ends the dialog's modal loop, so the call that opened it returns and
                // the test goes on to its other checks.
                form->reject();
            }
        });
        // A 5 ms interval; the timer fires only while an event loop runs, such as the one inside
        // the dialog's modal exec.
        timer_.start(5);
    }

    // The default answer: it clicks Save, which accepts the dialog with the name it shows.
    static void confirm(TfrmCredentials &form) { form.SaveButton->click(); }

    // Number of distinct credentials dialogs answered; tests compare it with 0 or 1 to tell
    // whether a save asked for credentials.
    int asked = 0;

private:
    std::function<void(TfrmCredentials &)> answer_;
    QTimer timer_;
    QPointer<TfrmCredentials> handled_;
    QElapsedTimer answered_;
};

// Each test gets its own temporary directory. It holds the fake crontab's files under cron, where
// table() reads the crontab it keeps, and the scheduler's config and lock paths.
class JobSchedule : public ::testing::Test {
protected:
    JobSchedule()
    {
        std::filesystem::create_directories(dir / "cron");
        // The overwrite flag 1 replaces the directory left by an earlier test. The fake crontab
        // script is run later, as a child process, so it inherits this value.
        setenv("FAKE_CRONTAB_DIR", (dir / "cron").c_str(), 1);
    }

    std::shared_ptr<TCrontabTaskScheduler> makeScheduler() const
    {
        // Points the scheduler at the fake crontab script, with its config and lock paths inside
        // the test's directory, so tests share no scheduler state.
        return std::make_shared<TCrontabTaskScheduler>(TCrontabSetup{
            QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", {"/data", "/opt/quorvix", {}}, dir / "config",
            dir / "lock"});
    }

    // A stored job with one source and one action, so saves ask nothing else.
    std::string store(const std::string &name)
    {
        TStringList fields;
        jobs.SetField("Name", name, fields);
        jobs.SetField("Sources", TSources().ListToString({TStringList{"Type=1", "Path=/in/"}}), fields);
        jobs.SetField("Actions", TActions().ListToString({TStringList{"Type=0", "Path=/out/"}}), fields);
        // These stored schedule fields are what the editor shows on opening. scheduleEvery30 picks
        // periodic choice 0 without typing a minute, and later checks expect an interval of 30.
        jobs.SetField("Period", "1", fields);
        jobs.SetField("ExecutionType", "2", fields);
        jobs.SetField("Minute", "30", fields);
        // A fresh key under the job collection, so the jobs stored by one test never collide.
        const std::string key = NewRegistryId(jobs.Key, 16);
        jobs.SaveFields(fields, key);
        return key;
    }

    std::unique_ptr<TfrmJob> open(const std::string &key, bool duplicate = false)
    {
        // The editor gets empty services; all it needs here is the descriptor and the id set
        // below.
        auto form = std::make_unique<TfrmJob>(TJobEditorServices{});
        form->Descriptor = &jobs;
        form->Id = key;
        // With Duplicate set, Save stores the job under a new Id (checked by
        // ADuplicateOfAScheduledJobGetsATaskOfItsOwn).
        form->Duplicate = duplicate;
        // The form is shown so the enabled and visible states that the tests read are the ones the
        // user would see.
        form->show();
        return form;
    }

    // Ticks Schedule with a periodic choice, as the user does.
    static void schedulePeriodic(TfrmJob &form, int period)
    {
        form.chkSchedule->setChecked(true);
        form.rbnPeriodic->setChecked(true);
        // Index into the period buttons: 0 every N minutes, 1 weekly, 2 monthly, 3 system start, 4
        // log-on, as EachChoiceOfThePageGivesItsTrigger maps them.
        form.rbnPeriods[period]->setChecked(true);
    }

    // Schedules the stored job every 30 minutes through the editor.
    void scheduleEvery30(const std::string &key)
    {
        // Lives until the helper returns, so it confirms the credentials dialog that Save opens.
        CredentialsAnswer answer;
        auto form = open(key);
        schedulePeriodic(*form, 0);
        // ASSERT in a void helper returns only from the helper; the calling test goes on, with the
        // failure already recorded.
        ASSERT_TRUE(form->Save());
        ASSERT_TRUE(scheduler->HasTask(key));
    }

    std::string table() const { return qvtest::readFile(dir / "cron" / "table"); }

    // Declared before scheduler and jobs, so the directory exists before makeScheduler builds
    // paths inside it.
    qvtest::TempDir dir;
    std::shared_ptr<TCrontabTaskScheduler> scheduler = makeScheduler();
    // The jobs descriptor saves through this scheduler, so every scheduled save goes to the fake
    // crontab.
    TJob jobs{scheduler};
};

// Builds a trigger whose begin date and start time are taken from at, with seconds dropped and all
// other fields left at their defaults.
TTaskTrigger startingAt(TTriggerType type, const TDateTime at)
{
    const TDateParts parts = DecodeDateTime(at);
    TTaskTrigger trigger;
    trigger.Type = type;
    trigger.BeginYear = parts.Year;
    trigger.BeginMonth = parts.Month;
    trigger.BeginDay = parts.Day;
    trigger.StartHour = parts.Hour;
    trigger.StartMinute = parts.Minute;
    return trigger;
}

} // namespace

// Every caption of a period's row greys with the row's controls, the one after
// the day list too.
TEST_F(JobSchedule, ThePeriodRowsCaptionsGreyWithTheirControls)
{
    auto form = open(store("Monthly"));
    // Ticking Schedule and Periodic enables the period rows, so that only the chosen period
    // decides which captions are enabled.
    form->chkSchedule->click();
    form->rbnPeriodic->click();
    const QList<QLabel *> labels = form->findChildren<QLabel *>();
    std::map<std::string, const QLabel *> captions;
    // Captions are found by their exact text; if two labels share a text, the last one found wins.
    for (const char *text : {"on the ", "day of every month", "minute"})
        for (const QLabel *label : labels)
            if (label->text() == text)
                captions[text] = label;
    // Fails early if any of the three captions was not found.
    ASSERT_EQ(captions.size(), 3u);
    struct Case {
        int period;
        bool monthly;
    };
    // The order 0, 2, 1 moves from minutes to monthly to weekly, so each caption is switched both
    // on and off at least once.
    for (const Case c : {Case{0, false}, Case{2, true}, Case{1, false}}) {
        form->rbnPeriods[c.period]->click();
        // The monthly captions are enabled only for period 2, and "minute" only for period 0.
        EXPECT_EQ(captions["on the "]->isEnabled(), c.monthly) << c.period;
        EXPECT_EQ(captions["day of every month"]->isEnabled(), c.monthly) << c.period;
        EXPECT_EQ(captions["minute"]->isEnabled(), c.period == 0) << c.period;
    }
}

namespace {

// The darkest pixel of image within area: the colour a text is drawn in.
int darkest(const QImage &image, const QRect &area)
{
    // Starts at white (255); an area that lies wholly outside the image gives back 255.
    int least = 255;
    // The loops clamp the area to the image, so a rectangle reaching past its edges reads only
    // pixels that exist.
    for (int y = std::max(0, area.top()); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(area.right(), image.width() - 1); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

// How dark the text of a group's caption is drawn, right of its button.
int captionInk(QGroupBox *group, const QAbstractButton *button)
{
    // The label rectangle is cut to the part right of the button, so the button's own indicator
    // cannot be taken for the caption's ink.
    QRect text = GroupBoxLabelRect(group);
    text.setLeft(button->geometry().right() + 1);
    return darkest(group->grab().toImage(), text);
}

// How dark a radio button of the same style draws its own text.
int radioTextInk(QWidget *parent, bool enabled)
{
    // A reference button on the same parent gets the same style and palette as the captions it is
    // compared with.
    QRadioButton radio("Periodic execution", parent);
    radio.setEnabled(enabled);
    radio.adjustSize();
    radio.show();
    const QImage image = radio.grab().toImage();
    // Reads only from a third of the width onwards, which skips the round indicator on the left.
    return darkest(image, QRect(image.width() / 3, 0, image.width(), image.height()));
}

} // namespace

// With Schedule unticked the two execution captions are disabled with their
// buttons, and look it, as a disabled radio button's text does; ticking
// Schedule brings them back.
TEST_F(JobSchedule, TheExecutionCaptionsLookDisabledWithTheirButtons)
{
    auto form = open(store("Nightly"));
    auto *oneTime = form->findChild<QGroupBox *>("gbxOneTimeExecution");
    auto *periodic = form->findChild<QGroupBox *>("gbxPeriodicExecution");
    ASSERT_TRUE(oneTime && periodic);
    // Making the schedule page current lays out its group boxes, so grab() draws them at their
    // real geometry.
    form->pgcJob->setCurrentWidget(form->tshSchedule);
    const int disabledInk = radioTextInk(form->tshSchedule, false);
    const int enabledInk = radioTextInk(form->tshSchedule, true);
    // The style must grey disabled text by more than 40 grey levels (for example 20 against 140),
    // or the checks below could not tell the two states apart.
    ASSERT_GT(disabledInk - enabledInk, 40) << "the style greys a disabled radio button's text";
    for (const bool scheduled : {false, true}) {
        // Clicks only when the box differs from the wanted state, going through the mouse as the
        // user does, so the form's own click handling runs.
        if (form->chkSchedule->isChecked() != scheduled)
            QTest::mouseClick(form->chkSchedule, Qt::LeftButton);
        const int expected = scheduled ? enabledInk : disabledInk;
        EXPECT_EQ(form->rbnOneTime->isEnabled(), scheduled);
        // A tolerance of 10 grey levels allows for anti-aliasing differences between the caption
        // and the reference button.
        EXPECT_NEAR(captionInk(oneTime, form->rbnOneTime), expected, 10) << "one time, scheduled " << scheduled;
        EXPECT_NEAR(captionInk(periodic, form->rbnPeriodic), expected, 10) << "periodic, scheduled " << scheduled;
    }
}

TEST_F(JobSchedule, EachChoiceOfThePageGivesItsTrigger)
{
    ScopedPrompts prompts;
    const QDate tomorrow = QDate::currentDate().addDays(1);
    struct Case {
        const char *what;
        std::function<void(TfrmJob &)> choose;
        std::function<TTaskTrigger(TDateTime saved)> expected;
    };
    const std::vector<Case> cases = {
        {"every 15 minutes",
         [](TfrmJob &f) {
             schedulePeriodic(f, 0);
             f.edtMinute->setText("15");
         },
         [](TDateTime saved) {
             TTaskTrigger t = startingAt(TTriggerType::Daily, saved);
             // A minutes period becomes a daily trigger that repeats every 15 minutes for 1440
             // minutes, a whole day.
             t.MinutesDuration = 1440;
             t.MinutesInterval = 15;
             return t;
         }},
        {"Monday and Friday at 07:45",
         [](TfrmJob &f) {
             schedulePeriodic(f, 1);
             f.dtpAtWeekly->setTime(QTime(7, 45));
             for (QCheckBox *day : f.chkDays)
                 day->setChecked(day == f.chkDays[1] || day == f.chkDays[5]);
         },
         [](TDateTime saved) {
             TTaskTrigger t = startingAt(TTriggerType::Weekly, saved);
             t.StartHour = 7;
             t.StartMinute = 45;
             // 0x22 sets bits 1 and 5, the same indexes as chkDays[1] and chkDays[5]; bit i
             // follows chkDays[i].
             t.Days = 0x22;
             return t;
         }},
        {"the 31st at 23:00",
         [](TfrmJob &f) {
             schedulePeriodic(f, 2);
             f.dtpAtMonthly->setTime(QTime(23, 0));
             // Index 30 is the 31st, stored as bit 30 of Days.
             f.cbxDay->setCurrentIndex(30);
         },
         [](TDateTime saved) {
             TTaskTrigger t = startingAt(TTriggerType::MonthlyDate, saved);
             t.StartHour = 23;
             t.StartMinute = 0;
             t.Days = 1u << 30;
             t.Months = EveryMonth;
             return t;
         }},
        {"once, tomorrow at 10:30",
         [&](TfrmJob &f) {
             f.chkSchedule->setChecked(true);
             f.rbnOneTime->setChecked(true);
             f.dtpOn->setDate(tomorrow);
             f.dtpAt->setTime(QTime(10, 30));
         },
         [&](TDateTime) {
             TTaskTrigger t;
             t.Type = TTriggerType::Once;
             t.BeginYear = tomorrow.year();
             t.BeginMonth = tomorrow.month();
             t.BeginDay = tomorrow.day();
             t.StartHour = 10;
             t.StartMinute = 30;
             return t;
         }},
        {"every system start", [](TfrmJob &f) { schedulePeriodic(f, 3); },
         [](TDateTime saved) { return startingAt(TTriggerType::AtSystemStart, saved); }},
        {"every log-on", [](TfrmJob &f) { schedulePeriodic(f, 4); },
         [](TDateTime saved) { return startingAt(TTriggerType::AtLogon, saved); }},
    };
    for (const Case &c : cases) {
        const std::string key = store(c.what);
        CredentialsAnswer answer;
        auto form = open(key);
        c.choose(*form);
        // Taken before the save starts, so it and the later Now() bracket the moment the scheduler
        // stamps.
        const TDateTime before = Now();
        ASSERT_TRUE(form->Save()) << c.what;
        // Each scheduling save asks for credentials exactly once.
        EXPECT_EQ(answer.asked, 1) << c.what;
        const std::optional<TTaskTrigger> trigger = scheduler->GetTrigger(key);
        ASSERT_TRUE(trigger) << c.what;
        // "Now" is the moment of the save: the minute may turn during it.
        const TTaskTrigger expected = c.expected(before);
        // A save that starts at 10:59:59.9 and ends at 11:00:00.1 may stamp either 10:59 or 11:00,
        // so both are accepted.
        const TTaskTrigger later = c.expected(Now());
        EXPECT_TRUE(*trigger == expected || *trigger == later) << c.what;
        // The job's stored Schedule field must be "1" as well as the task existing.
        EXPECT_EQ(jobs.GetFieldValue("Schedule", [&] {
                      TStringList f;
                      jobs.LoadFields(f, key);
                      return f;
                  }()),
                  "1")
            << c.what;
    }
}

TEST_F(JobSchedule, OnlyAChangedPageTouchesTheTaskAndUntickingDeletesIt)
{
    ScopedPrompts prompts;
    const std::string key = store("Nightly");
    scheduleEvery30(key);
    // A snapshot of the crontab after scheduling, to compare byte for byte once the other page has
    // been saved.
    const std::string scheduled = table();
    {
        CredentialsAnswer answer;
        auto form = open(key);
        // A change on another page only, leaving the schedule page untouched.
        form->memDescription->setPlainText("changed elsewhere");
        ASSERT_TRUE(form->Save());
        EXPECT_EQ(answer.asked, 0) << "an untouched schedule asks nothing";
    }
    EXPECT_EQ(table(), scheduled) << "and leaves the block byte for byte";
    {
        CredentialsAnswer answer;
        auto form = open(key);
        // Unticking is enough to delete the task on save.
        form->chkSchedule->setChecked(false);
        ASSERT_TRUE(form->Save());
        EXPECT_EQ(answer.asked, 0) << "unscheduling asks nothing";
    }
    EXPECT_FALSE(scheduler->HasTask(key));
}

// UNSCHEDULEALLTASKS removes the task and keeps the stored schedule: the
// next save of the job, whatever it changed, puts the task back.
TEST_F(JobSchedule, ASavedJobWhoseTaskIsGoneGetsItBack)
{
    ScopedPrompts prompts;
    const std::string key = store("Nightly");
    scheduleEvery30(key);
    // Removes every task while the job's stored Schedule field stays as it was.
    scheduler->DeleteAllTasks();
    ASSERT_FALSE(scheduler->HasTask(key));
    CredentialsAnswer answer;
    auto form = open(key);
    // The box is ticked from the stored field, even though no task exists.
    ASSERT_TRUE(form->chkSchedule->isChecked());
    form->memDescription->setPlainText("changed elsewhere");
    ASSERT_TRUE(form->Save());
    // Putting the task back asks for credentials again.
    EXPECT_EQ(answer.asked, 1);
    const std::optional<TTaskTrigger> trigger = scheduler->GetTrigger(key);
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->Type, TTriggerType::Daily);
    EXPECT_EQ(trigger->MinutesInterval, 30) << "as the stored schedule says";
}

// A one-time run whose moment is past would leave an empty block: the save
// is refused, naming the moment, and the dialog stays open with nothing saved.
TEST_F(JobSchedule, AOneTimeRunInThePastIsRefused)
{
    ScopedPrompts prompts;
    CredentialsAnswer answer;
    const std::string key = store("Once");
    auto form = open(key);
    // The form must be active so the focus check below sees the widget that the refusal focused.
    ASSERT_TRUE(qvtest::showActive(*form));
    const QDate yesterday = QDate::currentDate().addDays(-1);
    form->chkSchedule->setChecked(true);
    form->rbnOneTime->setChecked(true);
    form->dtpOn->setDate(yesterday);
    form->dtpAt->setTime(QTime(9, 30));
    TDateTime day = 0;
    // Encodes yesterday so the expected message uses the same date formatting the form's message
    // does.
    TryEncodeDate(yesterday.year(), yesterday.month(), yesterday.day(), day);
    prompts.Expect(TMessageKind::Error, "The one-time execution on " + XDateToStr(day) + " 09:30 is in the past.");
    EXPECT_FALSE(form->Save());
    EXPECT_TRUE(form->isVisible());
    // Focus goes to the date so the user can correct it.
    EXPECT_EQ(form->focusWidget(), form->dtpOn);
    EXPECT_FALSE(scheduler->HasTask(key));
    TStringList stored;
    jobs.LoadFields(stored, key);
    // The field may be absent or "0"; only "1" would mean the schedule was stored.
    EXPECT_NE(jobs.GetFieldValue("Schedule", stored), "1") << "nothing saved";
    EXPECT_EQ(answer.asked, 0);

    // After the date is corrected, the same form saves; answer still confirms the credentials
    // dialog.
    form->dtpOn->setDate(QDate::currentDate().addDays(1));
    ASSERT_TRUE(form->Save());
    EXPECT_TRUE(scheduler->HasTask(key));
}

// Where no cron daemon runs the schedule is saved all the same, and the
// user is told it will not start; a log-on schedule needs no cron.
TEST_F(JobSchedule, WithoutACronDaemonTheSaveSaysTheScheduleWillNotStart)
{
    TCrontabSetup setup{QUORVIX_TESTS_DIR "/platform/fake_crontab.sh", {"/data", "/opt/quorvix", {}}, dir / "config",
                        dir / "lock"};
    // Reports no running daemon while the fake crontab still accepts the tasks.
    setup.DaemonRunning = [] { return false; };
    TJob noCron(std::make_shared<TCrontabTaskScheduler>(setup));
    const std::string key = store("Nightly");
    // Periods 0 and 3 warn; the log-on period (4) needs no cron, so no warning is expected for it.
    for (const int period : {0, 3, 4}) {
        ScopedPrompts prompts;
        CredentialsAnswer answer;
        // A form of its own, because noCron is a descriptor separate from the fixture's jobs.
        TfrmJob form{TJobEditorServices{}};
        form.Descriptor = &noCron;
        form.Id = key;
        form.show();
        schedulePeriodic(form, period);
        if (period != 4)
            prompts.Expect(TMessageKind::Warning,
                           "The job is saved, but no cron daemon is running: its schedule will not start until cron "
                           "runs.");
        EXPECT_TRUE(form.Save()) << period;
        // The task exists despite the warning.
        EXPECT_TRUE(noCron.GetTask(key)) << period;
    }
}

TEST_F(JobSchedule, EveryFailureDeletesTheTaskClearsTheBoxAndStoresTheJobUnscheduled)
{
    const std::string key = store("Refused");
    scheduleEvery30(key);
    struct Case {
        const char *what;
        std::function<void(TfrmCredentials &)> answer;
        const char *refusal; // file that makes the fake crontab refuse, or nullptr
        std::string message;
    };
    const std::vector<Case> cases = {
        {"credentials cancelled", [](TfrmCredentials &c) { c.CancelButton->click(); }, nullptr,
         "Error saving job [Scheduling information wasn't supplied]"},
        {"another user without privileges",
         [](TfrmCredentials &c) {
             // A double click on the label unlocks the name field, as the credentials test below
             // shows.
             QTest::mouseDClick(c.lblUsername, Qt::LeftButton);
             c.edtUsername->setText("someoneelse");
             CredentialsAnswer::confirm(c);
         },
         "refuse-u",
         "Error saving job [User doesn't have enough privileges for scheduling task or the supplied username and "
         "password are wrong]"},
    };
    // Each case sets 21, then 22, so the page always differs from the stored 30 and the save tries
    // the schedule step.
    int minutes = 20;
    for (const Case &c : cases) {
        ScopedPrompts prompts;
        // Scheduling again at the start of each case puts back the task that the previous case
        // lost.
        scheduleEvery30(key);
        if (c.refusal)
            qvtest::writeFile(dir / "cron" / c.refusal, "");
        CredentialsAnswer answer(c.answer);
        auto form = open(key);
        form->edtMinute->setText(QString::number(++minutes)); // a change on the page
        form->memDescription->setPlainText(c.what);
        prompts.Expect(TMessageKind::Error, c.message);
        EXPECT_FALSE(form->Save()) << c.what;
        EXPECT_FALSE(scheduler->HasTask(key)) << c.what;
        EXPECT_FALSE(form->chkSchedule->isChecked()) << c.what;
        EXPECT_TRUE(form->isVisible()) << c.what;
        TStringList stored;
        jobs.LoadFields(stored, key);
        // The other fields are saved in the same pass, even though the schedule step failed.
        EXPECT_EQ(jobs.GetFieldValue("Description", stored), c.what) << "stored with the schedule step";
        EXPECT_EQ(jobs.GetFieldValue("Schedule", stored), "0") << c.what << ": stored unscheduled";
        // Checks that the second save opens no dialog, since the box is now unticked.
        CredentialsAnswer none;
        ASSERT_TRUE(form->Save()) << c.what << ": saving again";
        EXPECT_EQ(none.asked, 0) << c.what << ": saving again asks nothing";
        EXPECT_FALSE(scheduler->HasTask(key)) << c.what;
        if (c.refusal)
            std::filesystem::remove(dir / "cron" / c.refusal);
    }
}

TEST_F(JobSchedule, AfterAFailedStepSaveIsUsableAndClosingAsksToSaveTheJobUnscheduled)
{
    const std::string key = store("Refused");
    ScopedPrompts prompts;
    // Cancels the first dialog; asked stays at 1 if the save from the closing prompt asks nothing.
    CredentialsAnswer cancel([](TfrmCredentials &c) { c.CancelButton->click(); });
    auto form = open(key);
    schedulePeriodic(*form, 0);
    prompts.Expect(TMessageKind::Error, "Error saving job [Scheduling information wasn't supplied]");
    // Goes through the Save button rather than Save(), so the button's own handling of a failed
    // save is what gets checked.
    form->SaveButton->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->SaveButton->isEnabled());
    // Answers Yes, so closing saves the job, now unscheduled.
    prompts.Expect(TMessageKind::Confirmation, "Data of the job have been changed.\rDo you want to save the changes?",
                   ModalYes);
    form->CancelButton->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), ModalOk) << "saved from the prompt";
    EXPECT_EQ(cancel.asked, 1) << "the unscheduled job is saved without asking again";
    TStringList stored;
    jobs.LoadFields(stored, key);
    EXPECT_EQ(jobs.GetFieldValue("Schedule", stored), "0");
}

TEST_F(JobSchedule, ADuplicateOfAScheduledJobGetsATaskOfItsOwn)
{
    ScopedPrompts prompts;
    const std::string key = store("Original");
    scheduleEvery30(key);
    CredentialsAnswer answer;
    // Opens the stored job as a duplicate, to be saved under a new key.
    auto copy = open(key, true);
    copy->edtName->setText("Copy");
    ASSERT_TRUE(copy->Save());
    EXPECT_EQ(answer.asked, 1);
    ASSERT_NE(copy->Id, key);
    EXPECT_TRUE(scheduler->HasTask(copy->Id));
    // The original keeps its own task.
    EXPECT_TRUE(scheduler->HasTask(key));
}

// Cron needs no password: the dialog says whom the task runs as, the current
// login locked until a double click on its label names another user.
TEST(Credentials, TheTaskRunsAsTheLockedLoginOrAnotherUserWithoutAPassword)
{
    ScopedPrompts prompts;
    // Where the login cannot be found the name is asked for, unlocked.
    const bool known = !GetCurrentUserName().empty();
    std::string user = "unchanged";
    bool locked = false;
    std::vector<std::string> lines;
    int passwordFields = -1;
    {
        auto watch = qvtest::OnModal(qvtest::isA<TfrmCredentials>(), [&](QWidget *w) {
            auto &form = *static_cast<TfrmCredentials *>(w);
            // The lint must find no fault in the dialog's layout.
            EXPECT_TRUE(qvtest::LintForm(form, {}).empty());
            EXPECT_EQ(form.windowTitle().toStdString(), "Scheduling information");
            locked = !form.edtUsername->isEnabled();
            // Labels without a buddy are free text rather than captions of fields, so only the
            // dialog's explanatory lines are collected.
            for (const QLabel *label : form.findChildren<QLabel *>())
                if (label->isVisible() && !label->buddy())
                    lines.push_back(label->text().toStdString());
            passwordFields = 0;
            // Counts visible edits whose echo mode hides the input, that is, password fields.
            for (const QLineEdit *edit : form.findChildren<QLineEdit *>())
                passwordFields += edit->isVisible() && edit->echoMode() != QLineEdit::Normal;
            EXPECT_EQ(form.edtUsername->text().toStdString(), GetCurrentUserName());
            // The double click must unlock the name field and put focus in it.
            QTest::mouseDClick(form.lblUsername, Qt::LeftButton);
            ASSERT_EQ(form.focusWidget(), form.edtUsername);
            form.edtUsername->selectAll();
            QTest::keyClicks(form.edtUsername, "other");
            // Return confirms the dialog with the typed name.
            QTest::keyClick(form.edtUsername, Qt::Key_Return);
        });
        // A confirmed dialog returns true and writes the name into user.
        EXPECT_TRUE(TfrmCredentials::AskCredentials(user));
    }
    // The name is locked exactly when the current login is known.
    EXPECT_EQ(locked, known);
    EXPECT_EQ(lines, std::vector<std::string>{"The scheduled job will run as this user, without a password."});
    EXPECT_EQ(passwordFields, 0);
    EXPECT_EQ(user, "other");

    // A second watch that cancels the next dialog.
    auto watch = qvtest::OnModal(qvtest::isA<TfrmCredentials>(),
                                 [](QWidget *w) { static_cast<TfrmCredentials *>(w)->CancelButton->click(); });
    EXPECT_FALSE(TfrmCredentials::AskCredentials(user));
    EXPECT_EQ(user, "other") << "a cancel leaves the name alone";
}
