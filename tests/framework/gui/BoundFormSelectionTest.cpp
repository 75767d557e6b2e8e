/*
 * Tests how a form binds a combo box and a multi-select tree view to a registry-backed collection
 * of accounts. The tests cover values set before the lists are filled, refills after the stored
 * data changes, column sorting, keyboard and double-click actions, and check-box edits. Each
 * fixture stores three accounts under a fresh registry key. SelectionForm links both controls to
 * that one descriptor and reads selected ids and column texts back from the list model.
 */
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/gui/XForm.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/text/StringUtils.h"
#include "support/gui/GuiHarness.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// Accounts stored in a registry key of their own per test.
class Accounts : public TRegistryObjectDescriptor {
public:
    // Each Accounts object takes the next numbered collection key, so every fixture starts from an
    // empty collection and sees only the accounts it stores itself.
    Accounts() : TRegistryObjectDescriptor(nullptr, "accounts", "account", nextCollection())
    {
        // Column 0 shows Name and column 1 shows Host; the column() helper and the sort test index
        // these positions.
        Captions.Add("Name", 200);
        Captions.Add("Host", 150);
        Fields.Add("Name", TFieldType::String);
        Fields.Add("Host", TFieldType::String);
        // The tests expect a combo bound to this kind to show the Name of the selected account,
        // for example "Mail" for id BBB.
        ComboFields.Add("Name");
    }

    // Saves both fields under the given id. Storing an id a second time is how the refill test
    // renames AAA to "Zulu".
    void Store(const std::string &id, const std::string &name, const std::string &host)
    {
        TStringList fields;
        fields.Add("Name", TString(name));
        fields.Add("Host", TString(host));
        SaveFields(fields, id);
    }

private:
    static std::string nextCollection()
    {
        // The counter is shared by every Accounts instance in the process, so the first key ends
        // in 1, the next in 2, and so on.
        static int n = 0;
        return "SOFTWARE\\Tarnovell\\Quorvix\\FormTest" + std::to_string(++n);
    }
};

class SelectionForm : public TXForm {
public:
    explicit SelectionForm(Accounts &kind)
    {
        auto *layout = new QVBoxLayout(this);
        combo = new QComboBox(this);
        combo->setObjectName("_col_Account");
        layout->addWidget(combo);
        view = new QTreeView(this);
        view->setObjectName("_col_Accounts");
        // Extended selection lets Ctrl+A select every row in the key test, and row selection makes
        // each selected index stand for a whole account.
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        layout->addWidget(view);
        // The combo and the tree view share one descriptor, so a refill updates both from the same
        // stored accounts.
        TComboBoxLong::Get(combo, true)->ListDescriptor = &kind;
        list = TListViewLong::Get(view, true);
        list->ListDescriptor = &kind;
    }

    // Maps each selected row to its object id, in the order SelectedRows yields them. With
    // Archive, Backup and Mail in rows 0 to 2, selecting CCC and AAA yields {"CCC", "AAA"}.
    std::vector<std::string> selectedIds() const
    {
        std::vector<std::string> ids;
        for (int row : list->SelectedRows())
            ids.push_back(list->GetRow(row)->Id.Id);
        return ids;
    }

    // Reads column c of every model row top to bottom, which is the displayed order after a sort
    // or refill.
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list->Model()->RowCount(); ++row)
            texts.push_back(list->Model()->CellText(row, c));
        return texts;
    }

    QComboBox *combo;
    QTreeView *view;
    TListViewLong *list;
};

using Ids = std::vector<std::string>;

class BoundFormSelectionTest : public ::testing::Test {
protected:
    // Sorted by name the rows are Archive (CCC), Backup (AAA), Mail (BBB); sorted by host they are
    // a.example, b.example, m.example.
    BoundFormSelectionTest()
    {
        kind.Store("AAA", "Backup", "b.example");
        kind.Store("BBB", "Mail", "m.example");
        kind.Store("CCC", "Archive", "a.example");
    }

    Accounts kind;
};

} // namespace

// Both values are set while the controls are still empty. The test expects them to apply once show
// fills the lists, and expects Saved to stay true because nothing was edited by the user.
TEST_F(BoundFormSelectionTest, AValueSetBeforeTheItemsExistIsSelectedOnceFilled)
{
    SelectionForm form(kind);
    form.SetControlValue(form.combo, "BBB", true);
    form.SetControlValue(form.view, "CCC\r\nAAA", true);
    form.show();
    EXPECT_EQ(form.combo->currentText(), "Mail");
    EXPECT_EQ(form.combo->itemText(0), "<none>");
    EXPECT_EQ(form.GetControlValue(form.combo), "BBB");
    EXPECT_EQ(form.selectedIds(), Ids({"CCC", "AAA"})) << "rows in the kind's name order";
    EXPECT_EQ(form.GetControlValue(form.view), "CCC\r\nAAA");
    EXPECT_TRUE(form.Saved);
}

TEST_F(BoundFormSelectionTest, AnEditableComboShowsAValueThatIsNoItemAsTyped)
{
    SelectionForm form(kind);
    form.combo->setEditable(true);
    form.SetControlValue(form.combo, "someone else", true);
    form.show();
    EXPECT_EQ(form.combo->currentText(), "someone else");
    EXPECT_EQ(form.GetControlValue(form.combo), "someone else");
}

// After the refill, AAA is renamed "Zulu" and moves from the second row to the last, and a new row
// "Aardvark" comes first. The selection and the combo value must still follow the ids, not the old
// row positions.
TEST_F(BoundFormSelectionTest, ARefillKeepsTheSameObjectsSelectedWhereverTheyMoved)
{
    SelectionForm form(kind);
    form.SetControlValue(form.view, "BBB", true);
    form.SetControlValue(form.combo, "AAA", true);
    form.show();
    kind.Store("ABC", "Aardvark", "x");
    kind.Store("AAA", "Zulu", "b.example");
    form.RefillAll();
    EXPECT_EQ(form.column(0), Ids({"Aardvark", "Archive", "Mail", "Zulu"}));
    EXPECT_EQ(form.selectedIds(), Ids({"BBB"}));
    EXPECT_EQ(form.GetControlValue(form.combo), "AAA");
    EXPECT_EQ(form.combo->currentText(), "Zulu");
}

// The first click on the Host column sorts ascending and the second click sorts descending, while
// BBB stays selected. Setting SortCode to 0 first makes a later column click leave the order
// unchanged.
TEST_F(BoundFormSelectionTest, ColumnClicksSortTheStoredObjects)
{
    SelectionForm form(kind);
    form.SetControlValue(form.view, "BBB", true);
    form.show();
    form.ListViewColumnClick(form.view, 1);
    EXPECT_EQ(form.column(1), Ids({"a.example", "b.example", "m.example"}));
    form.ListViewColumnClick(form.view, 1);
    EXPECT_EQ(form.column(1), Ids({"m.example", "b.example", "a.example"})) << "the second click sorts descending";
    EXPECT_EQ(form.selectedIds(), Ids({"BBB"}));
    form.list->SortCode = 0;
    form.ListViewColumnClick(form.view, 0);
    EXPECT_EQ(form.column(1), Ids({"m.example", "b.example", "a.example"})) << "an unsorted list stays unsorted";
}

TEST_F(BoundFormSelectionTest, KeysAndDoubleClicksOfTheList)
{
    SelectionForm form(kind);
    auto *open = form.AddButton("Open", false);
    auto *remove = form.AddButton("Delete", false);
    int opened = 0, removed = 0;
    QObject::connect(open, &QPushButton::clicked, [&] { ++opened; });
    QObject::connect(remove, &QPushButton::clicked, [&] { ++removed; });
    form.list->DefaultActionControl = open;
    form.list->DeleteControl = remove;
    // The form must be the active window so that the key clicks reach the focused view.
    ASSERT_TRUE(qvtest::showActive(form));
    form.view->setFocus();
    // Ctrl+A selects all three rows. Delete then clicks the DeleteControl only while it is
    // enabled, and a double click clicks the DefaultActionControl.
    QTest::keyClick(form.view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.selectedIds().size(), 3u);
    remove->setEnabled(false);
    QTest::keyClick(form.view, Qt::Key_Delete);
    EXPECT_EQ(removed, 0) << "a disabled delete control is not clicked";
    remove->setEnabled(true);
    QTest::keyClick(form.view, Qt::Key_Delete);
    EXPECT_EQ(removed, 1);
    form.SelectionDblClick(form.view);
    EXPECT_EQ(opened, 1);
}

// Pressing space on the current row toggles its check box to state 1. The test expects this to
// count as a user edit, so Saved turns false and Save becomes enabled.
TEST_F(BoundFormSelectionTest, SpaceOnACheckBoxListIsAnEdit)
{
    SelectionForm form(kind);
    form.list->SetCheckBoxes(true);
    ASSERT_TRUE(qvtest::showActive(form));
    ASSERT_FALSE(form.SaveButton->isEnabled());
    form.view->setFocus();
    form.view->setCurrentIndex(form.list->Model()->index(1, 0));
    QTest::keyClick(form.view, Qt::Key_Space);
    EXPECT_EQ(form.list->StateOf(*form.list->GetRow(1)), 1);
    EXPECT_FALSE(form.Saved);
    EXPECT_TRUE(form.SaveButton->isEnabled());
}
