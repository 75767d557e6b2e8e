/*
 * Checks the file date action dialog in several ways. Stored values must round-trip unchanged, and
 * a new item must get its defaults. Each date type radio button enables only its own line of
 * edits, and validation looks only at the chosen line. A test run must shift a file's modification
 * time, and every count edit must be wide enough for four digits. Stored keys put Date in front of
 * field names that lack it, so Days is saved as DateDays, while LintForm gets the unprefixed names
 * in Fields.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/DateActionForm.h"
#include "platform/FileTimes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Field names as the form binds them; names that already start with Date, such as DateType, are
// stored under the same key.
const std::vector<std::string> Fields = {"DateCreation", "DateModification", "DateAccess", "DateType",
                                         "Date",         "Time",             "Days",       "Hours",
                                         "Direction",    "ShiftDays",        "ShiftHours", "ShiftDirection"};

} // namespace

TEST(DateActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // DateType=2 selects the second line, relative days and hours, which the second radio button
    // shows below; DateTime holds a fraction of a day, so 0.75 loads as 18:00.
    const TStringList stored{"Type=5",          "DateCreation=1",       "DateModification=1", "DateAccess=0",
                             "DateDate=45123",  "DateTime=0.75",        "DateDays=3",         "DateHours=4",
                             "DateDirection=1", "DateShiftDays=2",      "DateShiftHours=0",   "DateShiftDirection=-1",
                             "DateType=2",      "FilterFilenameEnabled=1"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmDateAction>(values, TActionType::Dates, [](TfrmDateAction &form) {
        EXPECT_EQ(qvtest::LintForm(form, Fields), std::vector<std::string>{});
        EXPECT_EQ(form.windowTitle().toStdString(), "Modify file date action");
        EXPECT_TRUE(form._col_DateType_val_2->isChecked());
        EXPECT_EQ(form._col_Date->date(), QDate(2023, 7, 16));
        EXPECT_EQ(form._col_Time->time(), QTime(18, 0));
        // DateDirection=1 shows as forward and DateShiftDirection=-1 as backwards.
        EXPECT_EQ(form._col_Direction->currentText(), "forward");
        EXPECT_EQ(form._col_ShiftDirection->currentText(), "backwards");
        // Toggling the box twice returns it to its loaded state, so the save must reproduce the
        // stored list exactly, including the unrelated filter entry.
        form._col_DateAccess->click();
        form._col_DateAccess->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(DateActionForm, ANewItemGetsTheDefaults)
{
    TStringList values{"Type=5"};
    EXPECT_TRUE(qvtest::editItem<TfrmDateAction>(
        values, TActionType::Dates,
        [](TfrmDateAction &form) {
            // A new item's date edit starts at today's date.
            EXPECT_EQ(form._col_Date->date(), QDate::currentDate());
            // Linux cannot set it: ticked, every run would log that it was not set.
            EXPECT_FALSE(form._col_DateCreation->isChecked());
            // These are saved back as the day number DateDate=45322 and DateTime=0.25, since 06:00
            // is a quarter of a day.
            form._col_Date->setDate(QDate(2024, 1, 31));
            form._col_Time->setTime(QTime(6, 0));
            form.SaveButton->click();
        },
        -1));
    // Empty count edits leave no Days, Hours or shift entries in the saved list; the defaults are
    // type 1, both directions -1, and modification and access ticked.
    EXPECT_EQ(values, (TStringList{"Type=5", "DateCreation=0", "DateModification=1", "DateAccess=1", "DateDate=45322",
                                   "DateTime=0.25", "DateDirection=-1", "DateShiftDirection=-1", "DateType=1"}));
}

TEST(DateActionForm, EachTypeEnablesItsOwnLine)
{
    auto form = qvtest::shownForm<TfrmDateAction>(TActionType::Dates, {});
    // Lines are listed in the same order as the type buttons, so the button at index i must enable
    // exactly lines[i].
    const std::vector<std::vector<QWidget *>> lines = {
        {form->_col_Date, form->_col_Time},
        {form->_col_Days, form->_col_Hours, form->_col_Direction},
        {form->_col_ShiftDays, form->_col_ShiftHours, form->_col_ShiftDirection}};
    const std::vector<QRadioButton *> types = {form->_col_DateType_val_1, form->_col_DateType_val_2,
                                               form->_col_DateType_val_3};
    // Clicking index 1, then 2, then 0 visits every button, so each line is checked both enabled
    // and disabled.
    for (size_t chosen : {1u, 2u, 0u}) {
        types[chosen]->click();
        for (size_t line = 0; line < lines.size(); ++line)
            for (QWidget *control : lines[line])
                EXPECT_EQ(control->isEnabled(), line == chosen) << control->objectName().toStdString();
    }
}

TEST(DateActionForm, Validation)
{
    struct Case {
        TStringList values;
        const char *message; // "": accepted
    };
    for (const Case &c : {
             // At least one of the three date boxes must be ticked. Count edits are checked only
             // on the line of the chosen type, where a value must be an integer of 0 or more, and
             // shift hours of 30 pass, so no upper bound applies.
             Case{{"DateCreation=0", "DateModification=0", "DateAccess=0"},
                  "At least one of the file dates has to be specified."},
             Case{{"DateCreation=0", "DateModification=0", "DateAccess=1"}, ""},
             Case{{"DateType=2", "DateDays=x"}, "File date - days and must contain an integer number."},
             Case{{"DateType=2", "DateHours=-1"}, "File date - hours cannot be less than \"0\"."},
             Case{{"DateType=3", "DateShiftDays=-2"}, "File date - days and cannot be less than \"0\"."},
             Case{{"DateType=3", "DateShiftDays=2", "DateShiftHours=30"}, ""},
             // The lines of the other types are not looked at.
             Case{{"DateType=1", "DateDays=x", "DateShiftHours=-1"}, ""},
             Case{{"DateType=2", "DateShiftHours=x"}, ""},
         }) {
        auto form = qvtest::shownForm<TfrmDateAction>(TActionType::Dates, c.values);
        EXPECT_EQ(qvtest::validationMessage(*form), c.message) << c.values.Text();
    }
}

TEST(DateActionForm, TestShiftsTheModificationTimeAlone)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "in/a.txt", "a");
    const std::string file = (dir / "in/a.txt").string();
    // Both times given to SetFileTimes are set to one known second, so the shift can be checked to
    // the second.
    const timespec then{1700000000, 0};
    SetFileTimes(file, then, then);
    // Only the modification box stays ticked; type 3 shifts by one day with no hours, in the
    // default backwards direction, so 1700000000 becomes 1699913600.
    auto form = qvtest::shownForm<TfrmDateAction>(
        TActionType::Dates, {"DateCreation=0", "DateAccess=0", "DateType=3", "DateShiftDays=1", "DateShiftHours=0"});
    const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
    EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
    EXPECT_EQ(run.progressCaption, "Testing file date action");
    EXPECT_EQ(run.columns.back(), "New date");
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "1");
    EXPECT_FALSE(run.rows[0].Values("NewDate").empty());
    const FileTimes times = GetFileTimes(file);
    EXPECT_EQ(times.Modified.tv_sec, then.tv_sec - 86400);
    // The access box was unticked, so the access time keeps its value.
    EXPECT_EQ(times.Accessed.tv_sec, then.tv_sec);
}

TEST(DateActionForm, EveryCountEditShowsFourDigitsWhole)
{
    // DateType=2 enables the days and hours line; the width check below does not depend on an edit
    // being enabled.
    auto form = qvtest::shownForm<TfrmDateAction>(TActionType::Dates, {"DateType=2"});
    for (QLineEdit *edit : {form->_col_Days, form->_col_Hours, form->_col_ShiftDays, form->_col_ShiftHours}) {
        edit->setText("9999");
        edit->end(false);
        // A text wider than the edit scrolls, and its first digits leave the
        // edit on the left of the caret.
        const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The caret sits after the last digit, so its x minus the width of "9999" is where the
        // first digit starts; that must not lie left of the edit, and the caret must stay inside
        // the contents.
        EXPECT_GE(caret - edit->fontMetrics().horizontalAdvance("9999"), 0) << edit->objectName().toStdString();
        EXPECT_LE(caret, edit->contentsRect().right()) << edit->objectName().toStdString();
    }
}
