/*
 * Tests the file-filter dialog that TfrmFileFilter::EditFilter shows over a name=value list,
 * returning whether it was saved. The three flags choose folder-and-file matching, the attribute
 * group and the date group, and an optional prefix goes in front of every stored key. The helpers
 * find a control by "_col_" plus its field name, which is the stored key without "Filter" and the
 * prefix. onDialog runs a test's action and, if the dialog is still open afterwards, records a
 * failure and leaves it. The tests cover an exact round trip, defaults, edits and removals,
 * cancelling, how the flags shape the dialog, each refusal's message and focus, accepted masks,
 * dependent controls and help.
 */
#include "engine/FileFilterFields.h"
#include "engine/gui/FileFilterForm.h"
#include "framework/values/TypedValue.h"
#include "support/gui/FormLint.h"
#include "platform/DataFolder.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

using Action = std::function<void(TfrmFileFilter &)>;

// Leaves a dialog whose checks failed without a save question.
void leave(TfrmFileFilter &form)
{
    // Saved is set before rejecting so that closing raises no save question, which would otherwise
    // fail the test.
    form.Saved = true;
    form.reject();
}

// Runs action on the dialog once it shows; the action closes it, or the test
// fails and the dialog is left.
std::unique_ptr<qvtest::ModalWatch> onDialog(Action action)
{
    // After the action the dialog should be closed; if it is still visible the action did not
    // close it.
    return qvtest::OnModal(qvtest::isA<TfrmFileFilter>(), [action](QWidget *w) {
        auto &form = *static_cast<TfrmFileFilter *>(w);
        action(form);
        if (form.isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            leave(form);
        }
    });
}

// Looks a control up by its object name "_col_" + field. A missing control records a failure
// naming the field and yields null.
template <typename T = QWidget> T *bound(TfrmFileFilter &form, const std::string &field)
{
    T *control = form.findChild<T *>(QString::fromStdString("_col_" + field));
    EXPECT_TRUE(control) << field;
    return control;
}

QCheckBox *box(TfrmFileFilter &form, const std::string &field)
{
    return bound<QCheckBox>(form, field);
}

QLineEdit *edit(TfrmFileFilter &form, const std::string &field)
{
    return bound<QLineEdit>(form, field);
}

void choose(TfrmFileFilter &form, const std::string &field, const char *text)
{
    auto *combo = bound<QComboBox>(form, field);
    // findText gives -1 for text that is not in the list, and setCurrentIndex(-1) clears the
    // selection.
    combo->setCurrentIndex(combo->findText(text));
}

// A change and its undoing: the values are as loaded, but Save is enabled.
void touchAndUndo(TfrmFileFilter &form)
{
    // Two clicks leave the box as loaded but count as a change, so Save is enabled and saving
    // writes back the loaded values.
    box(form, "FilenameEnabled")->click();
    box(form, "FilenameEnabled")->click();
}

// A filter in which every value differs from its default, under its stored
// names, among other values of the item.
TStringList storedFilter(const std::string &prefix)
{
    // "Type" and "Path" are unrelated item values that must survive. Every filter line gets the
    // prefix.
    TStringList values{"Type=3", "Path=/in"};
    for (const char *line : {"FilterFilenameEnabled=1", "FilterFilename=*.txt", "FilterFilenameCaseSensitive=1",
                             "FilterFilenameRegex=0", "FilterFileSizeFromEnabled=1", "FilterFileSizeFrom=3000000000",
                             "FilterFileSizeFromUnit=0", "FilterFileSizeToEnabled=0", "FilterFileSizeTo=5",
                             "FilterFileSizeToUnit=3", "FilterFileAttributesEnabled=1", "FilterFileAttributeArchive=1",
                             "FilterFileAttributeSystem=0", "FilterFileAttributeHidden=-1",
                             "FilterFileAttributeReadonly=0", "FilterFileDateFromEnabled=1",
                             "FilterFileDateFromType=2", "FilterFileDateFromDate=45000", "FilterFileDateFromTime=0.25",
                             "FilterFileDateFromDirection=-1", "FilterFileDateFromDays=7", "FilterFileDateFromHours=3",
                             "FilterFileDateToEnabled=1", "FilterFileDateToType=1", "FilterFileDateToDay=60000",
                             "FilterFileDateToTime=0.999999270832631", "FilterFileDateToDirection=1",
                             "FilterFileDateToDays=2", "FilterFileDateToHours=1"})
        values.Add(prefix + line);
    return values;
}

std::string today()
{
    // Today's date without its time, in the number form the dialog writes for fixed dates.
    return FloatToStrDot(DateOf(Now()));
}

// Where a click lands on the text of a group box's title.
QPoint titleText(QGroupBox *group, int fromRight = 0)
{
    // Builds the same style option a group box paints with and asks the style for the title's text
    // rectangle. With fromRight > 0 the point lies that many pixels right of the text's right
    // edge, on the title row.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect text = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    return fromRight ? QPoint(text.right() + fromRight, text.center().y()) : text.center();
}

} // namespace

TEST(FileFilterForm, UnchangedValuesComeBackExactlyAsStored)
{
    // The same round trip runs with no prefix and with "ZIP_", so the prefixed keys are read and
    // written too.
    for (const std::string prefix : {"", "ZIP_"}) {
        ScopedPrompts prompts;
        const TStringList stored = storedFilter(prefix);
        TStringList values = stored;
        auto watch = onDialog([](TfrmFileFilter &form) {
            // A size of 3000000000, above the 32-bit signed range, must show exactly as stored.
            EXPECT_EQ(edit(form, "SizeFrom")->text(), "3000000000");
            // A stored unit of 3 shows as "GB", and a stored attribute of -1 shows as partly
            // checked.
            EXPECT_EQ(bound<QComboBox>(form, "SizeToUnit")->currentText(), "GB");
            EXPECT_EQ(box(form, "AttributeHidden")->checkState(), Qt::PartiallyChecked);
            // DateFromType=2 selects the radio named "_val_2".
            EXPECT_TRUE(bound<QRadioButton>(form, "DateFromType_val_2")->isChecked());
            EXPECT_EQ(bound<QDateEdit>(form, "DateToDate")->date(), QDate(2064, 4, 8));
            // With type 2 chosen, the fixed-date control stays disabled.
            EXPECT_FALSE(bound(form, "DateFromDate")->isEnabled()) << "the fixed date is not chosen";
            touchAndUndo(form);
            form.SaveButton->click();
        });
        ASSERT_TRUE(TfrmFileFilter::EditFilter(values, true, true, true, prefix));
        // Everything must come back identical, including line order and the time fractions 0.25
        // and 0.999999270832631.
        EXPECT_EQ(values, stored) << "prefix " << prefix;
    }
}

TEST(FileFilterForm, AnEmptyFilterShowsAndStoresTheDefaults)
{
    ScopedPrompts prompts;
    // Only an unrelated "Type=1" goes in, so every filter key written comes from the dialog's
    // defaults.
    TStringList values{"Type=1"};
    auto watch = onDialog([](TfrmFileFilter &form) {
        EXPECT_FALSE(box(form, "FilenameEnabled")->isChecked());
        EXPECT_FALSE(edit(form, "Filename")->isEnabled());
        EXPECT_EQ(bound<QComboBox>(form, "SizeFromUnit")->currentText(), "KB");
        EXPECT_EQ(box(form, "AttributeReadonly")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(bound<QComboBox>(form, "DateToDirection")->currentText(), "last");
        EXPECT_EQ(bound<QDateEdit>(form, "DateFromDate")->date(), QDate::currentDate());
        touchAndUndo(form);
        form.SaveButton->click();
    });
    ASSERT_TRUE(TfrmFileFilter::EditFilter(values, true, true, true));
    // The text-only keys (Filename, both sizes, days and hours) are not written while empty. Units
    // default to 1 ("KB"), attributes to -1, direction "last" to -1, and both fixed dates to
    // today.
    EXPECT_EQ(values, TStringList({"Type=1",
                                   "FilterFilenameEnabled=0",
                                   "FilterFilenameCaseSensitive=0",
                                   "FilterFilenameRegex=0",
                                   "FilterFileSizeFromEnabled=0",
                                   "FilterFileSizeFromUnit=1",
                                   "FilterFileSizeToEnabled=0",
                                   "FilterFileSizeToUnit=1",
                                   "FilterFileAttributesEnabled=0",
                                   "FilterFileAttributeArchive=-1",
                                   "FilterFileAttributeSystem=-1",
                                   "FilterFileAttributeHidden=-1",
                                   "FilterFileAttributeReadonly=-1",
                                   "FilterFileDateFromEnabled=0",
                                   "FilterFileDateFromType=1",
                                   "FilterFileDateFromDate=" + today(),
                                   "FilterFileDateFromTime=0",
                                   "FilterFileDateFromDirection=-1",
                                   "FilterFileDateToEnabled=0",
                                   "FilterFileDateToType=1",
                                   "FilterFileDateToDay=" + today(),
                                   "FilterFileDateToTime=0.999999270832631",
                                   "FilterFileDateToDirection=-1"}));
}

TEST(FileFilterForm, EditedValuesAreWrittenAndEmptyOnesRemoved)
{
    ScopedPrompts prompts;
    // Three stored keys meet three outcomes: days cleared, so the key is removed; "soon", not a
    // number, so it opens and saves as today; and a size of 4 overwritten by 12.
    TStringList values{"FilterFileDateFromDays=5", "FilterFileDateFromDate=soon", "FilterFileSizeTo=4"};
    auto watch = onDialog([](TfrmFileFilter &form) {
        EXPECT_EQ(bound<QDateEdit>(form, "DateFromDate")->date(), QDate::currentDate())
            << "a date that is no number opens as today";
        edit(form, "DateFromDays")->clear();
        box(form, "SizeToEnabled")->click();
        edit(form, "SizeTo")->setText(" 12 ");
        // "MB" is stored as unit 2, one above the "KB" default of 1.
        choose(form, "SizeToUnit", "MB");
        // Times are stored as a fraction of a day, so noon becomes "0.5".
        bound<QTimeEdit>(form, "DateToTime")->setTime(QTime(12, 0));
        form.SaveButton->click();
    });
    ASSERT_TRUE(TfrmFileFilter::EditFilter(values, true, true, true));
    EXPECT_EQ(values.IndexOfName("FilterFileDateFromDays"), -1);
    EXPECT_EQ(values.Values("FilterFileDateFromDate"), today());
    EXPECT_EQ(values.Values("FilterFileSizeToEnabled"), "1");
    EXPECT_EQ(values.Values("FilterFileSizeTo"), "12") << "trimmed";
    EXPECT_EQ(values.Values("FilterFileSizeToUnit"), "2");
    EXPECT_EQ(values.Values("FilterFileDateToTime"), "0.5");
}

TEST(FileFilterForm, CancelLeavesTheValuesAlone)
{
    ScopedPrompts prompts;
    const TStringList stored = storedFilter("");
    TStringList values = stored;
    // Cancel returns false and leaves the stored filter exactly as it was.
    auto watch = onDialog([](TfrmFileFilter &form) { form.CancelButton->click(); });
    EXPECT_FALSE(TfrmFileFilter::EditFilter(values, true, true, true));
    EXPECT_EQ(values, stored);
}

TEST(FileFilterForm, TheCallersOptionsShapeTheDialog)
{
    struct Case {
        bool matchFolderAndFile, useAttributes, useDate;
        const char *caption;
        const char *nameTitle;
    };
    int fullWidth = 0;
    // The full case must come first because it records fullWidth, which the narrower cases compare
    // against.
    for (const Case &c : {Case{true, true, true, "Folder and file filter", "      Folder and filename"},
                          Case{false, false, false, "File filter", "      Filename"},
                          Case{false, true, false, "File filter", "      Filename"}}) {
        ScopedPrompts prompts;
        // Values of the parts that are not shown, damaged even, stay as they are.
        const TStringList stored{"FilterFileAttributeArchive=7", "FilterFileDateFromDate=soon",
                                 "FilterFileDateToTime=0.1234567891"};
        TStringList values = stored;
        auto watch = onDialog([&](TfrmFileFilter &form) {
            EXPECT_EQ(form.windowTitle(), c.caption);
            EXPECT_EQ(form.gbxFilename->title(), c.nameTitle);
            EXPECT_EQ(form.gbxAttributes->isVisible(), c.useAttributes);
            EXPECT_EQ(form.gbxDate->isVisible(), c.useDate);
            if (c.useDate) {
                fullWidth = form.width();
            } else {
                EXPECT_LT(form.width(), fullWidth) << "narrower without the dates";
            }
            touchAndUndo(form);
            form.SaveButton->click();
        });
        ASSERT_TRUE(TfrmFileFilter::EditFilter(values, c.matchFolderAndFile, c.useAttributes, c.useDate));
        for (int k = 0; k < stored.Count(); ++k) {
            const bool shown = k == 0 ? c.useAttributes : c.useDate;
            if (!shown) {
                EXPECT_EQ(values.Values(stored.Names(k)), stored.ValueFromIndex(k)) << c.caption << " " << k;
            }
        }
    }
}

TEST(FileFilterForm, ChecksRefuseWithTheirMessageAndFocus)
{
    struct Case {
        const char *what;
        bool matchFolderAndFile;
        Action setUp;
        std::string message;
        // Null where the refused control is switched off, since it cannot take focus then.
        const char *focus; // none: a switched-off control cannot take it
    };
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const Case cases[] = {
        {"size bounds in the wrong order, even while switched off", true,
         [](TfrmFileFilter &form) {
             // 2 MB is more than 2047 KB, so "To" is below "From". The check runs even though
             // neither bound is switched on.
             edit(form, "SizeFrom")->setText("2");
             choose(form, "SizeFromUnit", "MB");
             edit(form, "SizeTo")->setText("2047");
             choose(form, "SizeToUnit", "KB");
         },
         "Filesize - To cannot be less than Filesize - From.", nullptr},
        {"size bounds in the wrong order", true,
         [](TfrmFileFilter &form) {
             box(form, "SizeFromEnabled")->click();
             box(form, "SizeToEnabled")->click();
             edit(form, "SizeFrom")->setText("3");
             edit(form, "SizeTo")->setText("2");
         },
         "Filesize - To cannot be less than Filesize - From.", "SizeTo"},
        {"every attribute either way", true, [](TfrmFileFilter &form) { box(form, "AttributesEnabled")->click(); },
         "At least one attribute has to be specified.", "AttributeArchive"},
        {"fixed dates in the wrong order", true,
         [](TfrmFileFilter &form) {
             box(form, "DateFromEnabled")->click();
             box(form, "DateToEnabled")->click();
             bound<QDateEdit>(form, "DateFromDate")->setDate(QDate(2024, 1, 2));
             bound<QDateEdit>(form, "DateToDate")->setDate(QDate(2024, 1, 1));
         },
         "To - date and time cannot be less than From - date and time.", "DateToDate"},
        {"a relative upper bound before a fixed lower one", true,
         [tomorrow](TfrmFileFilter &form) {
             box(form, "DateFromEnabled")->click();
             box(form, "DateToEnabled")->click();
             bound<QDateEdit>(form, "DateFromDate")->setDate(tomorrow);
             // "To" becomes relative, one day, against a fixed "From" of tomorrow, and is refused
             // as earlier.
             bound<QRadioButton>(form, "DateToType_val_2")->click();
             edit(form, "DateToDays")->setText("1");
         },
         "To - days and hours cannot be less than From - date and time.", "DateToDays"},
        {"an enabled mask must be filled", true, [](TfrmFileFilter &form) { box(form, "FilenameEnabled")->click(); },
         "Folder and filename - Mask must be filled.", "Filename"},
        {"a file-only mask holds no folder", false,
         [](TfrmFileFilter &form) {
             box(form, "FilenameEnabled")->click();
             edit(form, "Filename")->setText("in/*.txt");
         },
         "Filename - Mask is invalid.", "Filename"},
        {"days are a whole number", true,
         [](TfrmFileFilter &form) {
             box(form, "DateFromEnabled")->click();
             bound<QRadioButton>(form, "DateFromType_val_2")->click();
             edit(form, "DateFromDays")->setText("1.5");
         },
         "From - days and must contain an integer number.", "DateFromDays"},
    };
    // Each case gets fresh prompts expecting exactly its own message.
    for (const Case &c : cases) {
        ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Error, c.message);
        TStringList values;
        auto watch = onDialog([&](TfrmFileFilter &form) {
            c.setUp(form);
            form.SaveButton->click();
            EXPECT_TRUE(form.isVisible()) << c.what;
            if (c.focus) {
                EXPECT_EQ(form.focusWidget(), bound(form, c.focus)) << c.what;
            }
            // A refused Save leaves the dialog open, so it is left without a save question.
            leave(form);
        });
        EXPECT_FALSE(TfrmFileFilter::EditFilter(values, c.matchFolderAndFile, true, true)) << c.what;
        // Nothing was saved, so the empty list stays empty.
        EXPECT_TRUE(values.Empty()) << c.what;
    }
}

TEST(FileFilterForm, MasksTheChecksLetThrough)
{
    struct Case {
        bool matchFolderAndFile;
        const char *mask;
        bool regex;
    };
    // Each mask must save unchanged. The file-only cases include one with a colon and backslash, a
    // regex with '/' and a placeholder with '/'.
    for (const Case &c : {Case{true, "/in/*.txt", false}, Case{true, "D:*", false}, Case{false, "a:b\\c.txt", false},
                          Case{false, "in/.*", true}, Case{false, "%const_Folder%/*.txt", false}}) {
        ScopedPrompts prompts;
        TStringList values;
        auto watch = onDialog([&](TfrmFileFilter &form) {
            box(form, "FilenameEnabled")->click();
            edit(form, "Filename")->setText(c.mask);
            if (c.regex)
                box(form, "FilenameRegEx")->click();
            form.SaveButton->click();
        });
        EXPECT_TRUE(TfrmFileFilter::EditFilter(values, c.matchFolderAndFile, true, true)) << c.mask;
        EXPECT_EQ(values.Values("FilterFilename"), c.mask);
    }
}

TEST(FileFilterForm, SwitchesCaptionsAndDependentControls)
{
    ScopedPrompts prompts;
    TStringList values;
    auto watch = onDialog([](TfrmFileFilter &form) {
        // A click 30 pixels right of the caption text must not toggle the group, but a click on
        // the text must.
        QTest::mouseClick(form.gbxFilename, Qt::LeftButton, {}, titleText(form.gbxFilename, 30));
        EXPECT_FALSE(box(form, "FilenameEnabled")->isChecked()) << "right of the caption text";
        QTest::mouseClick(form.gbxFilename, Qt::LeftButton, {}, titleText(form.gbxFilename));
        EXPECT_TRUE(box(form, "FilenameEnabled")->isChecked());
        EXPECT_TRUE(edit(form, "Filename")->isEnabled());

        EXPECT_FALSE(edit(form, "SizeTo")->isEnabled());
        QCheckBox *sizeTo = box(form, "SizeToEnabled");
        EXPECT_EQ(sizeTo->text(), "To");
        QTest::mouseClick(sizeTo, Qt::LeftButton, {}, sizeTo->rect().center());
        EXPECT_TRUE(box(form, "SizeToEnabled")->isChecked());
        EXPECT_TRUE(edit(form, "SizeTo")->isEnabled());
        EXPECT_TRUE(bound(form, "SizeToUnit")->isEnabled());

        // Switching the "To" date on enables its fixed date but not the direction, which belongs
        // to the relative choice.
        QTest::mouseClick(form.gbxDateTo, Qt::LeftButton, {}, titleText(form.gbxDateTo));
        EXPECT_TRUE(box(form, "DateToEnabled")->isChecked());
        EXPECT_TRUE(bound(form, "DateToDate")->isEnabled());
        EXPECT_FALSE(bound(form, "DateToDirection")->isEnabled());
        bound<QRadioButton>(form, "DateToType_val_2")->click();
        EXPECT_FALSE(bound(form, "DateToTime")->isEnabled());
        EXPECT_TRUE(edit(form, "DateToHours")->isEnabled());
        // Switching the bound off again disables its type radios and the controls of the choice it
        // holds.
        box(form, "DateToEnabled")->click();
        EXPECT_FALSE(bound(form, "DateToType_val_2")->isEnabled());
        EXPECT_FALSE(edit(form, "DateToHours")->isEnabled()) << "a switched-off bound switches off its choice's controls";

        std::vector<std::string> fields;
        // Runs the form lint over every field in FilterValueFields and expects no findings.
        for (const TFilterValueField &field : FilterValueFields)
            fields.push_back(field.Field);
        EXPECT_EQ(qvtest::LintForm(form, fields), std::vector<std::string>());
        leave(form);
    });
    EXPECT_FALSE(TfrmFileFilter::EditFilter(values, true, true, true));
}

TEST(FileFilterForm, F1OpensItsHelpPage)
{
    ScopedPrompts prompts;
    // Writes a stub page that F1 opens; the call is recorded, not performed.
    const std::filesystem::path page = DataFolder() / "help/8.html";
    qvtest::writeFile(page, "<html></html>");
    TStringList values;
    auto watch = onDialog([](TfrmFileFilter &form) {
        ASSERT_TRUE(qvtest::showActive(form));
        QTest::keyClick(&form, Qt::Key_F1);
        leave(form);
    });
    EXPECT_FALSE(TfrmFileFilter::EditFilter(values, true, true, true));
    EXPECT_EQ(qvtest::desktop().calls,
              (std::vector<qvtest::RecordingDesktopServices::Call>{{"file", page.string()}}));
}
