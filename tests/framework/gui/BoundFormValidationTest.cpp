/*
 * Tests TryValidateAll on a form with two pages. The name sits on the first page; the second holds
 * a retry group with a count and a date, plus a list of constants. Rules are attached to each
 * control through TWinControlLong. The first failure in tab order shows one error named after the
 * control's label, prefixed by its group box title, then focuses that control and switches to its
 * page. Pass one trims and cleans every control before pass two runs, and a failure in either pass
 * keeps the form open.
 */
#include "framework/gui/ValueListEditor.h"
#include "framework/gui/XForm.h"
#include "framework/values/TypedValue.h"
#include "support/gui/GuiHarness.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// Two pages: a name on the first; on the second a retry group with a count
// and a date, and a list of constants.
class CheckedForm : public TXForm {
public:
    CheckedForm()
    {
        auto *layout = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
        layout->addWidget(tabs);
        auto *general = new QWidget;
        auto *generalLayout = new QVBoxLayout(general);
        name = labelled(new QLineEdit, "&Name", generalLayout);
        tabs->addTab(general, "General");
        auto *more = new QWidget;
        auto *moreLayout = new QVBoxLayout(more);
        retry = new QCheckBox("Retry", more);
        moreLayout->addWidget(retry);
        auto *group = new QGroupBox("Retry", more);
        auto *groupLayout = new QVBoxLayout(group);
        count = labelled(new QLineEdit, "Attempts", groupLayout);
        until = labelled(new QDateEdit, "Until", groupLayout);
        moreLayout->addWidget(group);
        constants = labelled(new TValueListEditor, "Constants", moreLayout);
        tabs->addTab(more, "More");
        // rules() dereferences the result of Get called without the second argument, so each
        // control it is used on is registered here first.
        for (QWidget *control : std::vector<QWidget *>{name, retry, count, until, constants})
            TWinControlLong::Get(control, true);
    }

    // The buddy label supplies the caption used in messages, such as "Attempts", which becomes
    // "Retry - Attempts" inside the group box.
    template <typename T> T *labelled(T *control, const char *caption, QVBoxLayout *layout)
    {
        auto *label = new QLabel(caption);
        label->setBuddy(control);
        layout->addWidget(label);
        layout->addWidget(control);
        return control;
    }

    // Records the pass number only for name and count, so the test can check that every control
    // finishes pass one before any control starts pass two.
    void ValidateControlExtra(QWidget *control, int pass) override
    {
        if (control == name || control == count)
            extraCalls.push_back((control == name ? "name " : "count ") + std::to_string(pass));
    }

    static TWinControlLong &rules(QWidget *control) { return *TWinControlLong::Get(control); }

    QTabWidget *tabs;
    QLineEdit *name;
    QCheckBox *retry;
    QLineEdit *count;
    QDateEdit *until;
    TValueListEditor *constants;
    std::vector<std::string> extraCalls;
};

// Produces the same TDateTime that XDateToStr formats, so Min and Max strings match the form's own
// date text.
TDateTime day(int year, int month, int d)
{
    TDateTime value = 0;
    TryEncodeDate(year, month, d, value);
    return value;
}

// Returns the text of the exception thrown by convert, or "no error" if nothing is thrown.
std::string conversionError(const std::function<void()> &convert)
{
    try {
        convert();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(FormValidation, TheFirstFailureNamesItsControlFocusesItAndShowsItsPage)
{
    const std::string maxDate = XDateToStr(day(2024, 1, 31));
    const std::string badMin = "soon";
    // The expected message comes from the date parser itself, so the case does not depend on its
    // wording.
    const std::string badMinError = conversionError([&] { XStrToDate(badMin); });
    struct Case {
        const char *what;
        std::function<void(CheckedForm &)> setUp;
        std::string message; // empty: passes
        std::function<QWidget *(CheckedForm &)> focused;
        int page;
    };
    const auto name = [](CheckedForm &f) -> QWidget * { return f.name; };
    const auto count = [](CheckedForm &f) -> QWidget * { return f.count; };
    const auto until = [](CheckedForm &f) -> QWidget * { return f.until; };
    const auto constants = [](CheckedForm &f) -> QWidget * { return f.constants; };
    const std::vector<Case> cases = {
        {"required edit holding blanks",
         [](CheckedForm &f) {
             f.rules(f.name).Required = true;
             f.name->setText("   ");
         },
         "Name must be filled.", name, 0},
        {"required through RequiredIf while the other has a value",
         [](CheckedForm &f) {
             f.rules(f.count).RequiredIf = f.retry;
             f.retry->setChecked(true);
         },
         "Retry - Attempts must be filled.", count, 1},
        {"RequiredIf while the other is empty",
         [](CheckedForm &f) { f.rules(f.count).RequiredIf = f.retry; }, "", nullptr, 0},
        {"an empty control that is not required passes pattern and range",
         [](CheckedForm &f) {
             f.rules(f.count).RegEx = "^[0-9]+$";
             f.rules(f.count).DataType = TFieldType::Integer;
             f.rules(f.count).Min = "1";
         },
         "", nullptr, 0},
        {"not an integer",
         [](CheckedForm &f) {
             f.rules(f.count).DataType = TFieldType::Integer;
             f.count->setText("12a");
         },
         "Retry - Attempts must contain an integer number.", count, 1},
        {"above the maximum",
         [](CheckedForm &f) {
             f.rules(f.count).DataType = TFieldType::Integer;
             f.rules(f.count).Max = "9999";
             f.count->setText("10000");
         },
         "Retry - Attempts cannot be more than \"9999\".", count, 1},
        {"not matching the pattern",
         [](CheckedForm &f) {
             f.rules(f.name).RegEx = "^[a-z]+$";
             f.name->setText("x1");
         },
         "Name is invalid.", name, 0},
        {"a date equal to Max",
         [&](CheckedForm &f) {
             f.rules(f.until).DataType = TFieldType::Date;
             f.rules(f.until).Max = maxDate;
             f.until->setDate(QDate(2024, 1, 31));
         },
         "", nullptr, 0},
        {"a date one day after Max",
         [&](CheckedForm &f) {
             f.rules(f.until).DataType = TFieldType::Date;
             f.rules(f.until).Max = maxDate;
             f.until->setDate(QDate(2024, 2, 1));
         },
         "Retry - Until cannot be more than \"" + maxDate + "\".", until, 1},
        {"a date before Min",
         [&](CheckedForm &f) {
             f.rules(f.until).DataType = TFieldType::Date;
             f.rules(f.until).Min = maxDate;
             f.until->setDate(QDate(2024, 1, 30));
         },
         "Retry - Until cannot be less than \"" + maxDate + "\".", until, 1},
        {"a Min that is no date, the date in range",
         [&](CheckedForm &f) {
             f.rules(f.until).DataType = TFieldType::Date;
             f.rules(f.until).Min = badMin;
             f.until->setDate(QDate(2024, 2, 1));
         },
         // The layer fits the caption to the lower-case macro.
         "Error validating retry - until [" + badMinError + "]", until, 1},
        {"a constant with a value but no name",
         [](CheckedForm &f) { f.constants->SetStrings({"DEST=/out", "  =lost"}); }, "Constants must be filled.",
         constants, 1},
        {"the first failure in tab order wins",
         [](CheckedForm &f) {
             f.rules(f.name).Required = true;
             f.rules(f.count).Required = true;
         },
         "Name must be filled.", name, 0},
    };
    for (const Case &c : cases) {
        CheckedForm form;
        c.setUp(form);
        ASSERT_TRUE(qvtest::showActive(form));
        // Starting on the other page makes the expected switch to the failing control's page
        // observable.
        form.tabs->setCurrentIndex(c.page == 0 ? 1 : 0);
        ScopedPrompts prompts;
        if (!c.message.empty())
            prompts.Expect(TMessageKind::Error, c.message);
        EXPECT_EQ(form.TryValidateAll(), c.message.empty()) << c.what;
        EXPECT_TRUE(prompts.Done()) << c.what;
        if (c.message.empty())
            continue;
        EXPECT_EQ(QApplication::focusWidget(), c.focused(form)) << c.what;
        EXPECT_EQ(form.tabs->currentIndex(), c.page) << c.what;
    }
}

// The trimming of the name in pass one stays in place even though the count fails later.
TEST(FormValidation, TrimmingStaysWhenALaterControlFails)
{
    CheckedForm form;
    form.rules(form.count).Required = true;
    form.name->setText("  Backup ");
    form.show();
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Retry - Attempts must be filled.");
    EXPECT_FALSE(form.TryValidateAll());
    EXPECT_EQ(form.name->text(), "Backup");
}

TEST(FormValidation, AControlThatKeepsBlanksIsCheckedAsTyped)
{
    CheckedForm form;
    // With KeepBlanks set, " pw " is checked untrimmed and its four characters just meet MaxLength
    // 4.
    form.rules(form.name).KeepBlanks = true;
    form.rules(form.name).MaxLength = 4;
    form.name->setText(" pw ");
    form.count->setText(" 3 ");
    form.show();
    EXPECT_TRUE(form.TryValidateAll());
    EXPECT_EQ(form.name->text(), " pw ");
    EXPECT_EQ(form.count->text(), "3") << "the other controls are still trimmed";
}

TEST(FormValidation, NameValueRowsAreCleaned)
{
    CheckedForm form;
    // Rows with a blank name and a blank value, and rows of only spaces, are removed. The rest are
    // trimmed on both sides of "=", and "B=" stays because it has a name.
    form.constants->SetStrings({" A = 1 ", "   =   ", "B=", " "});
    form.show();
    EXPECT_TRUE(form.TryValidateAll());
    EXPECT_EQ(form.constants->Strings().Text(), TStringList({"A=1", "B="}).Text())
        << "nameless empty rows go, the rest is trimmed, a name with an empty value stays";
}

TEST(FormValidation, DisabledControlsAreCheckedUnlessValidateDisabledIsCleared)
{
    for (const bool validateDisabled : {true, false}) {
        CheckedForm form;
        // Disabled controls are validated by default; with ValidateDisabled cleared, the required
        // but disabled name passes.
        form.ValidateDisabled = validateDisabled;
        form.rules(form.name).Required = true;
        form.name->setEnabled(false);
        form.show();
        ScopedPrompts prompts;
        if (validateDisabled)
            prompts.Expect(TMessageKind::Error, "Name must be filled.");
        EXPECT_EQ(form.TryValidateAll(), !validateDisabled);
    }
}

TEST(FormValidation, EveryControlIsCleanedAndCheckedInPassOneBeforePassTwo)
{
    CheckedForm form;
    form.show();
    EXPECT_TRUE(form.TryValidateAll());
    EXPECT_EQ(form.extraCalls, std::vector<std::string>({"name 1", "count 1", "name 2", "count 2"}));
}

// The form has no ObjectName, so the prompt falls back to "item". A failed check blocks saving
// both from the Save button and from a Yes answer to the close prompt, and focus goes to the name.
TEST(FormValidation, AFailedCheckKeepsTheWindowOpenOnSaveAndOnThePrompt)
{
    CheckedForm form;
    form.rules(form.name).Required = true;
    ASSERT_TRUE(qvtest::showActive(form));
    form.count->setText("3");
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Name must be filled.");
    form.SaveButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form.name);
    prompts.Expect(TMessageKind::Confirmation,
                   "Data of the item have been changed.\rDo you want to save the changes?", ModalYes)
        .Expect(TMessageKind::Error, "Name must be filled.");
    form.CancelButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(prompts.Done());
}
