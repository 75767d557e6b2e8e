/*
 * Tests the lifecycle of a bound form, using RecordForm, which keeps its record as "Field=value"
 * lines in memory. On first show the form fills each bound control from the record. An edit clears
 * Saved and enables Save, and saving writes the controls back. Closing with unsaved changes asks
 * once through a confirmation prompt. The fixture's ScopedPrompts scripts each expected message
 * box and its answer. Further tests cover captions per mode, name fallbacks, load and save errors,
 * duplicate mode, date canonicalisation, exec results and window placement.
 */
#include "framework/gui/FormComponents.h"
#include "framework/gui/XForm.h"
#include "framework/text/Translation.h"
#include "framework/values/TypedValue.h"
#include "platform/Exception.h"
#include "support/gui/GuiHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// A form over one record kept in memory, as the registry form keeps one.
class RecordForm : public TXForm {
public:
    RecordForm()
    {
        // The object name "job" appears in the window captions and in the save, error and prompt
        // texts that the tests expect.
        ObjectName = "job";
        auto *layout = new QFormLayout(this);
        name = addEdit(layout, "_col_Name", "&Name");
        active = new QCheckBox("Active", this);
        active->setObjectName("_col_Active");
        layout->addRow(active);
        // The three buttons named "_col_LogLevel_val_<n>" together form the single field LogLevel,
        // and the value of the checked button is the field's value.
        for (const char *level : {"0", "1", "2"}) {
            auto *radio = new QRadioButton(QString("Level ") + level, this);
            radio->setObjectName(QString("_col_LogLevel_val_") + level);
            layout->addRow(radio);
            levels.push_back(radio);
        }
        account = new QComboBox(this);
        account->setObjectName("_col_Account");
        account->addItem("<none>");
        account->addItem("Backup", QString("AAA"));
        account->addItem("Mail", QString("BBB"));
        layout->addRow("Account", account);
        notes = new QPlainTextEdit(this);
        notes->setObjectName("_col_Notes");
        layout->addRow("Notes", notes);
    }

    // Raising loadError before any control is touched lets a test check the error message and the
    // closing of the window. Otherwise each bound component is loaded from the in-memory record
    // and AfterLoadControls runs last.
    void LoadControls() override
    {
        if (!loadError.empty())
            throw Exception(loadError);
        for (QWidget *component : FormComponents(this))
            LoadControl(component, record);
        AfterLoadControls(record);
    }

    // A non-empty saveError throws before anything is collected, so the record and the saves count
    // stay unchanged. The controls are gathered into a fresh list and passed through
    // BeforeSaveFields, and only then does that list replace the whole record.
    void SaveObject() override
    {
        if (!saveError.empty())
            throw Exception(saveError);
        TStringList target;
        for (QWidget *component : FormComponents(this))
            StoreControl(component, target, false);
        BeforeSaveFields(target);
        record = target;
        ++saves;
    }

    // The label is the edit's buddy, so the "&Name" mnemonic moves focus to it. The date test
    // calls this after construction to add a field.
    QLineEdit *addEdit(QFormLayout *layout, const char *objectName, const char *caption)
    {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        auto *label = new QLabel(caption, this);
        label->setBuddy(edit);
        layout->addRow(label, edit);
        return edit;
    }

    TStringList record;
    std::string loadError;
    std::string saveError;
    int saves = 0;
    QLineEdit *name;
    QCheckBox *active;
    std::vector<QRadioButton *> levels;
    QComboBox *account;
    QPlainTextEdit *notes;
};

// The object name "job" is inserted into the prompt text, and "\r" separates its two sentences.
const std::string kSavePrompt = "Data of the job have been changed.\rDo you want to save the changes?";

class BoundFormTest : public ::testing::Test {
protected:
    // Notes holds a CRLF pair, which the first test expects to appear as a single newline in the
    // text edit and to be written back as CRLF.
    BoundFormTest() { form.record = {"Name=Backup", "Active=1", "LogLevel=2", "Account=BBB", "Notes=a\r\nb"}; }

    // Typing real keystrokes into the focused edit makes the change count as user input.
    void type(const char *text)
    {
        form.name->setFocus();
        QTest::keyClicks(form.name, text);
    }

    ScopedPrompts prompts;
    RecordForm form;
};

} // namespace

TEST_F(BoundFormTest, FirstShowFillsTheBoundControlsAndSaveWritesThemBack)
{
    form.Id = "KEY";
    form.show();
    EXPECT_EQ(form.name->text(), "Backup");
    EXPECT_TRUE(form.active->isChecked());
    EXPECT_TRUE(form.levels[2]->isChecked());
    EXPECT_EQ(form.account->currentText(), "Mail");
    EXPECT_EQ(form.notes->toPlainText(), "a\nb");
    EXPECT_TRUE(form.Saved);
    ASSERT_TRUE(form.SaveButton);
    EXPECT_FALSE(form.SaveButton->isEnabled()) << "Save waits for a change";

    type("2");
    form.levels[0]->click();
    EXPECT_FALSE(form.Saved);
    EXPECT_TRUE(form.SaveButton->isEnabled());
    form.SaveButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ModalOk);
    // Name gains the typed "2" and LogLevel takes the suffix of the newly clicked button, 0. The
    // untouched fields come back unchanged.
    EXPECT_EQ(form.record, TStringList({"Name=Backup2", "Active=1", "LogLevel=0", "Account=BBB", "Notes=a\r\nb"}))
        << "one value per radio group: the checked button's";
}

TEST_F(BoundFormTest, RadioButtonsOfOneFieldFormAGroup)
{
    form.show();
    // Loading from the record checked the button with suffix 2. FindFieldControl with an empty
    // value returns the checked button.
    EXPECT_EQ(form.GetRadioValue("LogLevel"), "2");
    EXPECT_EQ(form.FindFieldControl("LogLevel", ""), form.levels[2]);
    EXPECT_EQ(form.FindFieldControl("LogLevel", "1"), form.levels[1]) << "the button of the value comes first";
    form.SetFieldValue("LogLevel", "1", true);
    EXPECT_EQ(form.GetRadioValue("LogLevel"), "1");
    EXPECT_FALSE(form.levels[2]->isChecked());
    // An empty value leaves the group as it is, while a value with no matching button unchecks
    // every button.
    form.SetFieldValue("LogLevel", "", true);
    EXPECT_EQ(form.GetRadioValue("LogLevel"), "1") << "an empty value changes nothing";
    form.SetFieldValue("LogLevel", "9", true);
    EXPECT_EQ(form.GetRadioValue("LogLevel"), "") << "an unknown value clears the group";
    EXPECT_EQ(form.FindFieldControl("Missing", "1"), nullptr);
    EXPECT_TRUE(form.Saved) << "loading is no user edit";
}

// Captions by mode: ViewMode gives "View", an empty Id gives "New", an Id with Duplicate gives
// "Duplicate", and an Id alone gives "Modify".
TEST_F(BoundFormTest, CaptionsOfTheFourModes)
{
    struct Case {
        bool view;
        const char *id;
        bool duplicate;
        const char *caption;
    };
    for (const Case &c : {Case{true, "KEY", false, "View job"}, Case{false, "", false, "New job"},
                          Case{false, "KEY", true, "Duplicate job"}, Case{false, "KEY", false, "Modify job"}}) {
        // Each case uses a fresh form, because the caption is chosen when the form is shown.
        RecordForm modeForm;
        modeForm.ViewMode = c.view;
        modeForm.Id = c.id;
        modeForm.Duplicate = c.duplicate;
        modeForm.show();
        EXPECT_EQ(modeForm.windowTitle(), c.caption);
    }
}

// With ObjectName empty, the name falls back to "Item", or "items" when plural. The true argument
// keeps the leading capital, and false lower-cases it.
TEST_F(BoundFormTest, ObjectNameFallsBackToItem)
{
    RecordForm plain;
    plain.ObjectName.clear();
    EXPECT_EQ(plain.GetObjectName(true), "Item");
    plain.PluralObjectName = true;
    EXPECT_EQ(plain.GetObjectName(false), "items");
    plain.ObjectName = "Job";
    EXPECT_EQ(plain.GetObjectName(false), "job");
}

TEST_F(BoundFormTest, ClosingUntouchedNeverAsks)
{
    form.show();
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ModalCancel);
    EXPECT_EQ(form.saves, 0);
}

// Answer table: Yes saves once and closes with ModalOk, No closes with ModalCancel without saving,
// and Cancel keeps the window open, so its result is not checked.
TEST_F(BoundFormTest, TheSavePromptAnswers)
{
    struct Case {
        int answer;
        bool open;
        int saves;
        int result;
    };
    for (const Case &c : {Case{ModalYes, false, 1, ModalOk}, Case{ModalNo, false, 0, ModalCancel},
                          Case{ModalCancel, true, 0, 0}}) {
        RecordForm answered;
        answered.show();
        answered.name->setFocus();
        QTest::keyClicks(answered.name, "x");
        prompts.Expect(TMessageKind::Confirmation, kSavePrompt, c.answer);
        answered.CancelButton->click();
        EXPECT_EQ(answered.isVisible(), c.open) << c.answer;
        EXPECT_EQ(answered.saves, c.saves) << c.answer;
        if (!c.open) {
            EXPECT_EQ(answered.result(), c.result) << c.answer;
        }
        EXPECT_TRUE(prompts.Done());
    }
}

TEST_F(BoundFormTest, EveryWayOfClosingAsksOnce)
{
    const std::vector<std::pair<const char *, std::function<void(RecordForm &)>>> ways = {
        {"Cancel", [](RecordForm &f) { f.CancelButton->click(); }},
        {"Escape", [](RecordForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"close event", [](RecordForm &f) { f.close(); }},
        {"reject", [](RecordForm &f) { f.reject(); }},
    };
    for (const auto &[what, close] : ways) {
        RecordForm closing;
        closing.show();
        // setText alone is enough for the change to count, so every way of closing has something
        // unsaved to ask about.
        closing.name->setText("changed");
        // Each way of closing must prompt exactly once. A Cancel answer keeps the window open, and
        // repeating the close with No then closes it.
        prompts.Expect(TMessageKind::Confirmation, kSavePrompt, ModalCancel);
        close(closing);
        EXPECT_TRUE(closing.isVisible()) << what;
        EXPECT_TRUE(prompts.Done()) << what;
        prompts.Expect(TMessageKind::Confirmation, kSavePrompt, ModalNo);
        close(closing);
        EXPECT_FALSE(closing.isVisible()) << what;
        EXPECT_TRUE(prompts.Done()) << what;
    }
}

TEST_F(BoundFormTest, EscapeIsLeftAloneWithoutCancelOnEscape)
{
    form.CancelOnEscape = false;
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

// A failed save shows "Error saving job [reason]" and keeps the window, the typed text, the
// unsaved state and the enabled Save button. Once the error is cleared, answering Yes to the close
// prompt saves and closes with ModalOk.
TEST_F(BoundFormTest, AFailedSaveKeepsTheWindowAndTheInput)
{
    form.saveError = "disk full";
    form.show();
    type("2");
    prompts.Expect(TMessageKind::Error, "Error saving job [disk full]");
    form.SaveButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.name->text(), "Backup2");
    EXPECT_FALSE(form.Saved);
    EXPECT_TRUE(form.SaveButton->isEnabled()) << "usable while something is unsaved";
    EXPECT_TRUE(prompts.Done());

    form.saveError.clear();
    prompts.Expect(TMessageKind::Confirmation, kSavePrompt, ModalYes);
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ModalOk) << "saved from the prompt";
    EXPECT_EQ(form.record.Values("Name"), "Backup2");
}

TEST_F(BoundFormTest, TheReasonOfAFailedSaveIsShownAsItStands)
{
    form.saveError = "Cannot Modify /tmp/Data/registry.db: Read-only file system";
    form.show();
    type("2");
    prompts.Expect(TMessageKind::Error,
                   "Error saving job [Cannot Modify /tmp/Data/registry.db: Read-only file system]");
    form.SaveButton->click();
    EXPECT_TRUE(prompts.Done());
}

TEST_F(BoundFormTest, ASaveButtonsOwnModalResultClosesTheWindow)
{
    form.show();
    // A modal result set on the Save button replaces ModalOk as the form's result after a
    // successful save.
    SetModalResult(form.SaveButton, ModalYes);
    type("2");
    form.SaveButton->click();
    EXPECT_EQ(form.result(), ModalYes);
}

// Emptying these texts suppresses the error box and the save prompt, so the failed save stays
// silent and Cancel closes at once.
TEST_F(BoundFormTest, EmptyTextsSwitchTheMessagesOff)
{
    form.saveError = "disk full";
    form.SaveErrorText.clear();
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    form.show();
    type("2");
    form.SaveButton->click();
    EXPECT_TRUE(form.isVisible());
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible()) << "no prompt, no error box";
}

TEST_F(BoundFormTest, ALoadErrorIsShownAndTheWindowCloses)
{
    form.loadError = "record damaged";
    // The error text combines the object name with the thrown reason. The window closes only after
    // show returns, so QTRY_VERIFY waits for it.
    prompts.Expect(TMessageKind::Error, "Error loading job [record damaged]");
    form.show();
    EXPECT_TRUE(prompts.Done());
    QTRY_VERIFY(!form.isVisible());
    EXPECT_EQ(form.saves, 0);
}

// Duplicate mode loads the original record, enables Save without any edit and clears Id, so the
// next save stores the record as a new object.
TEST_F(BoundFormTest, DuplicateModeLoadsTheOriginalAndSavesANewObject)
{
    form.Id = "KEY";
    form.Duplicate = true;
    form.show();
    EXPECT_EQ(form.name->text(), "Backup");
    EXPECT_TRUE(form.SaveButton->isEnabled());
    EXPECT_EQ(form.Id, "");
    form.SaveButton->click();
    EXPECT_EQ(form.saves, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BoundFormTest, AnInputBoxAcceptsItsPrefilledValue)
{
    // With DisableSaveUntilChanged off, Save works on the unchanged input, and the cleared texts
    // stop any prompt.
    form.DisableSaveUntilChanged = false;
    form.ChangedText.clear();
    form.SaveQuestionText.clear();
    form.SaveCaption = "OK";
    form.show();
    ASSERT_TRUE(form.SaveButton->isEnabled());
    form.SaveButton->click();
    EXPECT_EQ(form.result(), ModalOk);
    EXPECT_EQ(form.record.Values("Name"), "Backup");
}

TEST_F(BoundFormTest, LeavingADateEditWritesTheDateInItsCanonicalForm)
{
    TDateTime date = 0;
    TryEncodeDate(2024, 1, 31, date);
    const std::string canonical = XDateToStr(date);
    QLineEdit *when = form.addEdit(static_cast<QFormLayout *>(form.layout()), "_col_When", "When");
    TWinControlLong::Get(when, true)->DataType = TFieldType::Date;
    ASSERT_TRUE(qvtest::showActive(form));
    // When focus leaves the date edit, padded date text is rewritten in the canonical form from
    // XDateToStr. Text that is not a date is left exactly as typed.
    for (const auto &[typed, shown] : std::vector<std::pair<std::string, std::string>>{
             {"  " + canonical + " ", canonical}, {"no date", "no date"}}) {
        when->setFocus();
        when->setText(QString::fromStdString(typed));
        form.name->setFocus();
        EXPECT_EQ(when->text().toStdString(), shown) << typed;
    }
}

TEST_F(BoundFormTest, ExecReturnsTheModalResult)
{
    struct Case {
        const char *what;
        std::function<void(RecordForm &)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"Cancel", [](RecordForm &f) { f.CancelButton->click(); }, ModalCancel},
        {"Save after an edit",
         [](RecordForm &f) {
             f.name->setText("Nightly");
             f.SaveButton->click();
         },
         ModalOk},
    };
    for (const Case &c : cases) {
        RecordForm modal;
        // OnModal runs the action once the form is shown modally, so exec can return. handled()
        // confirms that the action actually ran.
        auto watch = qvtest::OnModal(qvtest::isA<QDialog>(),
                                     [&](QWidget *w) { c.act(*static_cast<RecordForm *>(w)); });
        EXPECT_EQ(modal.exec(), c.result) << c.what;
        EXPECT_TRUE(watch->handled()) << c.what;
    }
}

TEST_F(BoundFormTest, ANewWindowOpensDownRightOfTheActiveOne)
{
    QMainWindow main;
    main.setGeometry(100, 100, 400, 300);
    ASSERT_TRUE(qvtest::showActive(main));
    const QPoint before = main.pos();
    // The form opens offset from the active main window by the same amount in x and y. With
    // CascadeOnShow off, the position set by move() is kept.
    form.show();
    EXPECT_GT(form.pos().x(), before.x());
    EXPECT_EQ(form.pos().x() - before.x(), form.pos().y() - before.y());
    RecordForm still;
    still.CascadeOnShow = false;
    still.move(5, 5);
    still.show();
    EXPECT_EQ(still.pos(), QPoint(5, 5));
}
