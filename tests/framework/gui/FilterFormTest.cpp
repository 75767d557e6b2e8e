/*
 * Tests the filter window TXFilterForm over five items of a registry-backed kind: its layout of
 * one check box and one edit per visible item, loading and enabling of the rows, the [All] box,
 * writing back on save and validation. The fixture builds the form on its own items vector and
 * shows it active. Saving writes into that same vector, so the tests read the items after clicking
 * Save. Rows are found by object names that end in the item's index.
 */
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"

#include "framework/gui/FilterForm.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

class Files : public TRegistryObjectDescriptor {
public:
    Files() : TRegistryObjectDescriptor(nullptr, "Files", "File", "SOFTWARE\\Tarnovell\\Quorvix\\FilterTest") {}
};

// Item 4 has false as its last argument and gets no row, so the rows are numbered 0 to 3. Item 2
// starts active with the value "90", which the loading test expects to see.
TFilterItems fileFilter()
{
    return {
        TFilterItem(false, "", 0, TFieldType::String, "Name", "Name", TFilterItem::Contains, true),
        TFilterItem(false, "", 0, TFieldType::Integer, "Port", "Port", TFilterItem::GreaterOrEqual, true),
        TFilterItem(true, "90", 0, TFieldType::Integer, "Port", "Port", TFilterItem::LessOrEqual, true),
        TFilterItem(false, "", 0, TFieldType::Integer, "Size", "Size", TFilterItem::Less, true),
        TFilterItem(true, "x", 0, TFieldType::String, "Owner", "Owner", TFilterItem::Contains, false),
    };
}

class FilterFormTest : public ::testing::Test {
protected:
    // The members are initialized in declaration order, so kind and items exist before the form
    // that takes their addresses is built.
    FilterFormTest() : form(nullptr, &kind, items) { EXPECT_TRUE(qvtest::showActive(form)); }

    // The suffix is the item's index in items, not a row position; box(4) finds nothing because
    // item 4 is invisible.
    QCheckBox *box(int n) { return form.findChild<QCheckBox *>("cbxFilterActive" + QString::number(n)); }
    QLineEdit *edit(int n) { return form.findChild<QLineEdit *>("edtFilterValue" + QString::number(n)); }

    Files kind;
    TFilterItems items = fileFilter();
    TXFilterForm form;
};

} // namespace

TEST_F(FilterFormTest, OneRowPerVisibleItemLaidOutByItsOperator)
{
    EXPECT_EQ(form.windowTitle(), "File filter");
    struct Row {
        int n;
        const char *caption;
        int left, width;
    };
    // With integer division (265 - 48) / 2 is 108, so the row beside another starts at 108 + 40 =
    // 148.
    const int half = (265 - 48) / 2;
    // A Contains row takes the full width, while ">=", "<=" and "<" rows take half; the bracket in
    // the caption marks the side of the bound.
    for (const Row &r : {Row{0, "Name", 8, 249}, Row{1, "[Port", 8, half}, Row{2, "Port]", 8, half},
                         Row{3, "Size]", half + 40, half}}) {
        ASSERT_TRUE(box(r.n)) << r.n;
        EXPECT_EQ(box(r.n)->text().toStdString(), r.caption);
        EXPECT_EQ(box(r.n)->x(), r.left) << r.caption;
        EXPECT_EQ(box(r.n)->width(), r.width) << r.caption;
        EXPECT_EQ(edit(r.n)->x(), r.left) << r.caption;
        EXPECT_GT(edit(r.n)->y(), box(r.n)->y()) << r.caption << ": the edit lies under its box";
    }
    EXPECT_GT(box(1)->y(), edit(0)->y()) << "a row starts below the edit before it";
    EXPECT_EQ(box(3)->y(), box(2)->y()) << "a \"<\" row stands beside the row before it";
    EXPECT_EQ(box(4), nullptr) << "invisible items get no row";
    // With no field list, LintForm checks labels, tab order and names only, and finds nothing
    // wrong.
    EXPECT_EQ(qvtest::LintForm(form, {}), std::vector<std::string>{});
}

TEST_F(FilterFormTest, RowsLoadFromTheItemsAndEditsFollowTheirBoxes)
{
    EXPECT_FALSE(box(0)->isChecked());
    EXPECT_TRUE(box(2)->isChecked());
    EXPECT_EQ(edit(2)->text(), "90");
    EXPECT_FALSE(edit(0)->isEnabled());
    EXPECT_TRUE(edit(2)->isEnabled());
    box(0)->click();
    EXPECT_TRUE(edit(0)->isEnabled());
}

// [All] is ticked when at least one row is ticked and every row that has a value is ticked;
// clicking it ticks those rows when it is unticked and unticks every row when it is ticked.
TEST_F(FilterFormTest, TheAllBoxTicksTheRowsWithAValue)
{
    QCheckBox *all = form.AllOption();
    EXPECT_TRUE(all->isChecked()) << "a row is ticked and no unticked row has a value";
    edit(0)->setText("report");
    box(2)->click();
    EXPECT_FALSE(all->isChecked()) << "no row is ticked";
    all->click();
    EXPECT_TRUE(box(0)->isChecked());
    EXPECT_TRUE(box(2)->isChecked());
    EXPECT_FALSE(box(1)->isChecked()) << "an empty row stays unticked";
    EXPECT_TRUE(all->isChecked());
    // After a click on a row, [All] shows whether every row with a value is ticked.
    struct Step {
        int row;
        bool all;
    };
    // Trace: unticking row 2 leaves a row with a value unticked, so false; ticking it again gives
    // true; ticking the empty row 1 keeps it true.
    for (const Step &s : {Step{2, false}, Step{2, true}, Step{1, true}}) {
        box(s.row)->click();
        EXPECT_EQ(all->isChecked(), s.all) << "after clicking row " << s.row;
    }
    all->click();
    for (int n : {0, 1, 2, 3})
        EXPECT_FALSE(box(n)->isChecked()) << n;
}

// Row 2 is unticked before the save, so its item loses Active but keeps the value "90".
TEST_F(FilterFormTest, SavingWritesTheRowsBackIntoTheItems)
{
    box(0)->click();
    edit(0)->setText("report");
    box(2)->click();
    form.SaveButton->click();
    EXPECT_TRUE(items[0].Active);
    EXPECT_EQ(items[0].Value, "report");
    EXPECT_FALSE(items[2].Active);
    EXPECT_EQ(items[2].Value, "90");
    EXPECT_TRUE(items[4].Active) << "invisible items are left alone";
}

// Row 3 holds a non-number but is unticked, so only row 1's "eighty" raises the expected error.
// The form stays open and items[1] is not written.
TEST_F(FilterFormTest, OnlyTickedRowsAreValidated)
{
    edit(3)->setText("many"); // unticked: not checked
    ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "Port must contain an integer number.");
    box(1)->click();
    edit(1)->setText("eighty");
    form.SaveButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(items[1].Active);
}
