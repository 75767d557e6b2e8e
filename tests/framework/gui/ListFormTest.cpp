/*
 * Tests the list window TXListForm and the helpers Edit, EditCurrent, ShowList, AddListButtons and
 * FillListViewFromItems against a registry-backed Accounts kind whose edit form is AccountForm.
 * Each Accounts writes to a fresh registry key, so the three records stored by the fixture are the
 * only ones a test sees. Modal editors, filter windows and list windows are driven by OnModal
 * callbacks, questions are checked with ScopedPrompts, and NoModalWindow catches a window that
 * should not open. Buttons are found by their captions.
 */
#include "support/gui/GuiHarness.h"

#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/FilterForm.h"
#include "framework/gui/FormClass.h"
#include "framework/gui/FormComponents.h"
#include "framework/gui/ListForm.h"
#include "framework/gui/ListViewLong.h"
#include "framework/gui/ListViewModel.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/text/Translation.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// The edit form of the test accounts: one name, loaded from and saved to
// the registry record.
class AccountForm : public TXForm {
public:
    // The edit is named "_col_Name" so that LoadControl and StoreControl match it with the Name
    // field.
    explicit AccountForm(QWidget *owner) : TXForm(owner)
    {
        auto *layout = new QFormLayout(this);
        name = new QLineEdit(this);
        name->setObjectName("_col_Name");
        auto *label = new QLabel("&Name", this);
        label->setBuddy(name);
        layout->addRow(label, name);
    }

    // Turns the record Id into "field=value" lines and hands them to each component, which picks
    // its own line.
    void LoadControls() override
    {
        TStringList fields, lines;
        kind().LoadFields(fields, Id);
        for (int k = 0; k < fields.Count(); ++k)
            lines.Add(fields[k] + "=" + kind().GetFieldValue(fields[k], fields));
        for (QWidget *component : FormComponents(this))
            LoadControl(component, lines);
    }

    // Collects "field=value" lines from the components and sets each into the record. A new
    // 16-character registry id is made only when Id is empty.
    void SaveObject() override
    {
        TStringList lines, fields;
        for (QWidget *component : FormComponents(this))
            StoreControl(component, lines, false);
        for (int k = 0; k < lines.Count(); ++k)
            kind().SetField(lines.Names(k), lines.ValueFromIndex(k), fields);
        if (Id.empty())
            Id = NewRegistryId(kind().Key, 16);
        kind().SaveFields(fields, Id);
    }

    QLineEdit *name;

private:
    // The descriptor must be a TRegistryObjectDescriptor; the reference dynamic_cast throws
    // std::bad_cast otherwise.
    TRegistryObjectDescriptor &kind() { return dynamic_cast<TRegistryObjectDescriptor &>(*Descriptor); }
};

// Passed to Accounts so that inserting, modifying and viewing an account open an AccountForm.
const TFormClass accountFormClass = FormClassOf<AccountForm>();

bool isAccountForm(QWidget *w)
{
    return dynamic_cast<AccountForm *>(w) != nullptr;
}

class Accounts : public TRegistryObjectDescriptor {
public:
    // Name is field and column 0, which shownNames reads.
    Accounts() : TRegistryObjectDescriptor(&accountFormClass, "Accounts", "Account", nextCollection())
    {
        Captions.Add("Name", 200);
        Captions.Add("Port", 60);
        Fields.Add("Name", TFieldType::String);
        Fields.Add("Port", TFieldType::Integer);
    }

    // Writes a record straight to the registry without a form; the port defaults to "21".
    std::string Store(const std::string &name, const std::string &port = "21")
    {
        TStringList fields;
        SetField("Name", name, fields);
        SetField("Port", port, fields);
        const std::string id = NewRegistryId(Key, 16);
        SaveFields(fields, id);
        return id;
    }

    std::string NameOf(const std::string &id)
    {
        TStringList fields;
        // "<gone>" stands for a record that cannot be loaded, which is how the tests check a
        // deletion.
        return LoadFields(fields, id) ? GetFieldValue("Name", fields) : "<gone>";
    }

private:
    // The static counter gives each Accounts built in the process its own key, ListTest1,
    // ListTest2 and so on.
    static std::string nextCollection()
    {
        static int n = 0;
        return "SOFTWARE\\Tarnovell\\Quorvix\\ListTest" + std::to_string(++n);
    }
};

// Reads column 0 of each model row in display order.
std::vector<std::string> shownNames(TXListForm &form)
{
    std::vector<std::string> names;
    const TListViewModel *model = form.List()->Model();
    for (int i = 0; i < model->RowCount(); ++i)
        names.push_back(model->CellText(i, 0));
    return names;
}

// Clears first, so an empty rows vector leaves nothing selected; each index selects its whole row.
void selectRows(TXListForm &form, const std::vector<int> &rows)
{
    QItemSelectionModel *selection = form.ListView()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(form.List()->Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Fails the test for every modal window that opens while it exists, and
// closes it, so that a window opened by mistake cannot hang the test.
class NoModalWindow : public QObject {
public:
    // Checks every 5 ms for a modal QDialog, reports it as a failure and rejects it, so the event
    // loop of the call under test can return.
    NoModalWindow()
    {
        connect(&timer_, &QTimer::timeout, this, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "a modal window opened: " << dialog->metaObject()->className();
                dialog->done(QDialog::Rejected);
            }
        });
        timer_.start(5);
    }

private:
    QTimer timer_;
};

class ListFormTest : public ::testing::Test {
protected:
    // The records are stored in the order Alice, Bob, Carol, which is also the order the list
    // shows.
    ListFormTest()
    {
        alice = kind.Store("Alice");
        bob = kind.Store("Bob");
        carol = kind.Store("Carol");
    }

    // A browsing list window, shown and filled.
    std::unique_ptr<TXListForm> openList()
    {
        // Adds the standard list buttons and sets the captions before showing, since the tests
        // look the buttons up by caption.
        auto form = std::make_unique<TXListForm>(nullptr, &kind, false);
        AddListButtons(kind, *form);
        form->CancelCaption = "Close";
        form->SaveCaption.clear();
        EXPECT_TRUE(qvtest::showActive(*form));
        return form;
    }

    Accounts kind;
    std::string alice, bob, carol;
};

} // namespace

TEST_F(ListFormTest, TheCommandsFollowTheSelection)
{
    auto form = openList();
    EXPECT_EQ(form->windowTitle(), "Accounts");
    EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
    struct Case {
        std::vector<int> rows;
        bool view, modify, remove;
    };
    // No selection enables only Insert, one row enables all four, and two rows leave only Delete,
    // since View and Modify work on one object.
    for (const Case &c : {Case{{}, false, false, false}, Case{{1}, true, true, true}, Case{{0, 2}, false, false, true}}) {
        selectRows(*form, c.rows);
        EXPECT_EQ(qvtest::buttonCaptioned(form.get(), "View")->isEnabled(), c.view) << c.rows.size();
        EXPECT_EQ(qvtest::buttonCaptioned(form.get(), "Modify")->isEnabled(), c.modify) << c.rows.size();
        EXPECT_EQ(qvtest::buttonCaptioned(form.get(), "Delete")->isEnabled(), c.remove) << c.rows.size();
        EXPECT_TRUE(qvtest::buttonCaptioned(form.get(), "Insert")->isEnabled());
    }
    EXPECT_TRUE(qvtest::buttonCaptioned(form.get(), "Modify")->isDefault());
    EXPECT_EQ(form->List()->DefaultActionControl, qvtest::buttonCaptioned(form.get(), "Modify"));
}

TEST_F(ListFormTest, ModifyAndViewDoNothingWithoutASelection)
{
    auto form = openList();
    selectRows(*form, {});
    // Kept alive over both calls, so a form opened without a selection fails the test instead of
    // blocking it.
    const NoModalWindow none;
    form->Modify();
    form->View();
}

TEST_F(ListFormTest, DeleteAsksAndRemovesWhatWasDeleted)
{
    // The question is built with the same translation call and the accusative marker after the
    // plural name, so the expected text matches the one asked.
    const std::string question = TranslateFmt("Are you sure you want %action% the selected %object%?",
                                              {{"action", "to delete"}, {"object", "Accounts" + std::string(kAccusativeMarker)}});
    // A fresh list window for each answer: No keeps all three records, and Yes removes rows 0 and
    // 2 from both the list and the registry.
    for (int answer : {ModalNo, ModalYes}) {
        auto form = openList();
        selectRows(*form, {0, 2});
        ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Confirmation, question, answer);
        qvtest::buttonCaptioned(form.get(), "Delete")->click();
        if (answer == ModalNo) {
            EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
            EXPECT_EQ(kind.NameOf(alice), "Alice");
        } else {
            EXPECT_EQ(shownNames(*form), std::vector<std::string>{"Bob"});
            EXPECT_EQ(kind.NameOf(alice), "<gone>");
            EXPECT_EQ(kind.NameOf(carol), "<gone>");
        }
    }
}

TEST_F(ListFormTest, TheFilterButtonIsBoldWhileAFilterIsOn)
{
    auto form = openList();
    QPushButton *filter = qvtest::buttonCaptioned(form.get(), "Filter");
    EXPECT_FALSE(filter->font().bold());
    // Row 0 is the Name "Contains" row. The first call ticks it with "o", which matches Bob and
    // Carol; the second click unticks it, and the full list returns.
    auto setFilter = [&](bool on) {
        auto watch = qvtest::OnModal(qvtest::isA<TXFilterForm>(), [on](QWidget *w) {
            auto *dialog = static_cast<TXFilterForm *>(w);
            dialog->findChild<QCheckBox *>("cbxFilterActive0")->click();
            if (on)
                dialog->findChild<QLineEdit *>("edtFilterValue0")->setText("o");
            dialog->SaveButton->click();
        });
        filter->click();
    };
    setFilter(true);
    EXPECT_TRUE(filter->font().bold());
    EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Bob", "Carol"}));
    setFilter(false);
    EXPECT_FALSE(filter->font().bold());
    EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
}

TEST_F(ListFormTest, InsertSelectsTheNewObjectAndModifyKeepsTheSelection)
{
    auto form = openList();
    {
        auto watch = qvtest::OnModal(isAccountForm, [](QWidget *w) {
            auto *editor = static_cast<AccountForm *>(w);
            editor->name->setText("Dave");
            editor->SaveButton->click();
        });
        qvtest::buttonCaptioned(form.get(), "Insert")->click();
    }
    EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Alice", "Bob", "Carol", "Dave"}));
    EXPECT_EQ(kind.NameOf(form->SelectedId()), "Dave");

    selectRows(*form, {1});
    {
        auto watch = qvtest::OnModal(isAccountForm, [](QWidget *w) {
            auto *editor = static_cast<AccountForm *>(w);
            EXPECT_EQ(editor->name->text(), "Bob");
            editor->name->setText("Zoe");
            editor->SaveButton->click();
        });
        qvtest::buttonCaptioned(form.get(), "Modify")->click();
    }
    // After the save the list is re-sorted by name and the selection follows Bob's id to its new
    // row.
    EXPECT_EQ(shownNames(*form), (std::vector<std::string>{"Alice", "Carol", "Dave", "Zoe"}));
    EXPECT_EQ(form->SelectedId(), bob);
    EXPECT_EQ(kind.NameOf(bob), "Zoe");
}

TEST_F(ListFormTest, EditOpensTheKindsFormAndGivesTheIdOnlyAfterASave)
{
    struct Case {
        const char *name;
        std::function<std::string()> edit;
        bool save;
        std::string shown;
        bool newObject;
    };
    // Cases: a new object, saved and cancelled; a duplicate of Bob, which shows his data but is
    // saved under a new id; and the current object made current by Open, which is edited in place.
    const std::vector<Case> cases = {
        {"new, saved", [&] { return Edit(kind, nullptr, "", false); }, true, "", true},
        {"new, cancelled", [&] { return Edit(kind, nullptr, "", false); }, false, "", false},
        {"duplicate", [&] { return Edit(kind, nullptr, bob, true); }, true, "Bob", true},
        {"current", [&] {
             kind.Open(carol);
             return EditCurrent(kind, nullptr);
         },
         true, "Carol", false},
    };
    for (const Case &c : cases) {
        std::string shown;
        auto watch = qvtest::OnModal(isAccountForm, [&](QWidget *w) {
            auto *editor = static_cast<AccountForm *>(w);
            shown = editor->name->text().toStdString();
            editor->name->setText("Edited");
            (c.save ? editor->SaveButton : editor->CancelButton)->click();
        });
        ScopedPrompts prompts;
        // The name was changed before Cancel, so the form asks whether to save; answering No
        // returns the empty id.
        if (!c.save)
            prompts.Expect(TMessageKind::Confirmation,
                           TranslateFmt("Data %o_d_object% have been changed.", {{"object", "Account"}}) + "\r" +
                               Translate("Do you want to save the changes?"),
                           ModalNo);
        const std::string id = c.edit();
        EXPECT_EQ(shown, c.shown) << c.name;
        if (!c.save) {
            EXPECT_EQ(id, "") << c.name;
            continue;
        }
        EXPECT_EQ(kind.NameOf(id), "Edited") << c.name;
        // A new object is one whose id is neither bob nor carol.
        EXPECT_EQ(id != bob && id != carol, c.newObject) << c.name;
    }
    EXPECT_EQ(kind.NameOf(bob), "Bob") << "a duplicate leaves its original";
}

TEST_F(ListFormTest, ViewShowsCloseAndNeverAsksToSave)
{
    auto form = openList();
    selectRows(*form, {0});
    // No expected prompts: a question to save would fail the test.
    ScopedPrompts prompts;
    auto watch = qvtest::OnModal(isAccountForm, [](QWidget *w) {
        auto *viewer = static_cast<AccountForm *>(w);
        EXPECT_EQ(viewer->name->text(), "Alice");
        EXPECT_FALSE(viewer->name->isEnabled());
        EXPECT_TRUE(!viewer->SaveButton || !viewer->SaveButton->isVisible());
        EXPECT_EQ(viewer->CancelButton->text(), "Close");
        viewer->CancelButton->click();
    });
    qvtest::buttonCaptioned(form.get(), "View")->click();
    EXPECT_EQ(kind.NameOf(alice), "Alice");
}

// The list opens in select mode with carol preselected; Select returns the id of the row chosen,
// Bob at row 1, and Cancel returns the empty text.
TEST_F(ListFormTest, ShowListInSelectModeReturnsTheChosenObject)
{
    struct Case {
        const char *name;
        bool select;
        std::string result;
    };
    for (const Case &c : {Case{"select", true, bob}, Case{"cancel", false, ""}}) {
        std::string preselected;
        auto watch = qvtest::OnModal(qvtest::isA<TXListForm>(), [&](QWidget *w) {
            auto *list = static_cast<TXListForm *>(w);
            preselected = list->SelectedId();
            EXPECT_EQ(list->SaveButton->text(), "Select");
            EXPECT_EQ(list->CancelButton->text(), "Cancel");
            selectRows(*list, {1});
            (c.select ? list->SaveButton : list->CancelButton)->click();
        });
        EXPECT_EQ(ShowList(kind, nullptr, true, carol), c.result) << c.name;
        EXPECT_EQ(preselected, carol) << c.name;
    }
}

// With 12 more records the list holds 15 rows, and the window must be large enough for all of them
// and for every column's header.
TEST_F(ListFormTest, TheWindowGrowsToShowTheWholeList)
{
    for (int i = 0; i < 12; ++i)
        kind.Store("Account " + std::to_string(i));
    auto form = openList();
    QTreeView *view = form->ListView();
    EXPECT_GE(view->viewport()->width(), view->header()->length());
    EXPECT_GE(view->viewport()->height(), 15 * view->sizeHintForRow(0));
}

// KeyFields "Id" makes rows match by their Id field, and the returned value is the row used.
// Trace: A goes to 0, B to 1; A again replaces row 0; with row 0 selected, C is inserted at 1,
// giving A, C, B; the append flag puts D at 3; index 2 makes E replace B. The result is A, C, E,
// D.
TEST(FillListViewFromItems, ReplacesARowByIdAndInsertsAfterTheSelection)
{
    Accounts kind;
    kind.KeyFields.Add("Id");
    QTreeView view;
    TListViewLong::Get(&view, true)->Model()->SetColumnCaptions({"Name", "Port"});
    auto row = [](const std::string &id, const std::string &name) {
        return TStringList{"Id=" + id, "Name=" + name, "Port=21"};
    };
    auto ids = [&view] {
        std::vector<std::string> result;
        const TListViewModel *model = TListViewLong::Get(&view)->Model();
        for (int i = 0; i < model->RowCount(); ++i)
            result.push_back(model->Row(i)->Id.Id + ":" + model->CellText(i, 0));
        return result;
    };
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("A", "Alice"), false, -1), 0);
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("B", "Bob"), false, -1), 1);
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("A", "Alicia"), false, -1), 0) << "same id: replaced";
    view.selectionModel()->select(TListViewLong::Get(&view)->Model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("C", "Carol"), false, -1), 1) << "after the selected row";
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("D", "Dave"), true, -1), 3) << "appended";
    EXPECT_EQ(FillListViewFromItems(kind, &view, row("E", "Eve"), false, 2), 2) << "row 2 replaced";
    EXPECT_EQ(ids(), (std::vector<std::string>{"A:Alicia", "C:Carol", "E:Eve", "D:Dave"}));
}
