/*
 * Tests a TRegistryForm subclass that edits records kept under one registry key, driving it as a
 * user would and checking the records it stores. ThingForm's controls are tied to fields through
 * their object names: "_col_Name" for one field, and "_col_Level_val_" plus a value for one field
 * spread over several buttons. The fixture reads and writes records directly through the Things
 * descriptor, to set up existing objects and to check what a save wrote. Each test sets Id and
 * Duplicate, shows the form, types with QTest, saves with Save() or SaveButton, then checks the
 * stored lines, the ids under the key, whether the window is visible, and which boxes appeared.
 * Boxes are announced to the fixture's prompts with Expect before the click that shows them;
 * RecordingPrompts takes over the prompts for one scope to capture a box's text.
 */
#include "framework/gui/ControlExtension.h"
#include "framework/gui/MessageService.h"
#include "framework/gui/RegistryForm.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "framework/text/StringUtils.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "support/gui/GuiHarness.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using qvtest::ScopedPrompts;

namespace {

// ids() lists this key's subkeys, and the tests use those names as record ids.
const std::string kKey = "SOFTWARE\\Tarnovell\\Quorvix\\Things";

// A stored kind with two defaults.
class Things : public TRegistryObjectDescriptor {
public:
    // The singular name "thing" appears in the window titles "New thing" and "Modify thing" and in
    // the box "Error saving thing [...]".
    Things() : TRegistryObjectDescriptor(nullptr, "things", "thing", kKey)
    {
        // A new form shows these values: levels[1] is checked and note reads "hello". A record
        // that loads takes none of them.
        Defaults.Add("Level", TString("1"));
        Defaults.Add("Note", TString("hello"));
    }
};

// A name that must be unique, a level as three radio buttons, a note; the
// form adds Extra itself when it saves.
class ThingForm : public TRegistryForm {
public:
    explicit ThingForm(Things &kind)
    {
        // Set in the constructor, so the descriptor is in place before a test sets Id or Duplicate
        // and shows the form.
        Descriptor = &kind;
        auto *layout = new QFormLayout(this);
        name = addEdit(layout, "_col_Name", "&Name");
        // With Unique set, a save is refused while another record holds the same name. The user
        // sees "This name is already used." and focus returns to this edit.
        TWinControlLong::Get(name, true)->Unique = true;
        for (const char *level : {"0", "1", "2"}) {
            auto *radio = new QRadioButton(QString("Level ") + level, this);
            // The "_val_" names make the three buttons one field, and only the checked button's
            // value is stored. Clicking levels[0] stores Level=0.
            radio->setObjectName(QString("_col_Level_val_") + level);
            layout->addRow(radio);
            levels.push_back(radio);
        }
        note = addEdit(layout, "_col_Note", "N&ote");
    }

    // Runs on every save with the field list about to be written, so each record a form saves ends
    // with "Extra=added". If RegistryDescriptor() returns null, nothing is added.
    void BeforeSaveFields(TStringList &target) override
    {
        if (auto *kind = RegistryDescriptor())
            kind->SetField("Extra", "added", target);
    }

    QLineEdit *addEdit(QFormLayout *layout, const char *objectName, const char *caption)
    {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        auto *label = new QLabel(caption, this);
        // The buddy lets the caption's & mnemonic move focus to the edit.
        label->setBuddy(edit);
        layout->addRow(label, edit);
        return edit;
    }

    void retype(QLineEdit *edit, const char *text)
    {
        edit->setFocus();
        // Selecting everything first makes the typed keys replace the old text rather than append
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QLineEdit *name;
    std::vector<QRadioButton *> levels;
    QLineEdit *note;
};

// A fresh fixture for each test gives it its own expected-prompt scope and descriptor.
class RegistryFormTest : public ::testing::Test {
protected:
    // The stored record of id as "Name=Value" lines; empty when it does not load.
    TStringList stored(const std::string &id)
    {
        TStringList fields, lines;
        // A record that fails to load yields an empty list, which no expected record equals.
        if (!kind.LoadFields(fields, id))
            return lines;
        // Lines follow the order LoadFields returns, which is the order the expectations list them
        // in.
        for (int k = 0; k < fields.Count(); ++k)
            lines.Add(fields[k] + "=" + kind.GetFieldValue(fields[k], fields));
        return lines;
    }

    // Writes a record straight through the descriptor, without a form. Each "Name=Value" line is
    // split with Names and ValueFromIndex.
    void store(const std::string &id, const TStringList &lines)
    {
        TStringList fields;
        for (int k = 0; k < lines.Count(); ++k)
            kind.SetField(lines.Names(k), lines.ValueFromIndex(k), fields);
        kind.SaveFields(fields, id);
    }

    std::vector<std::string> ids() { return Registry::CurrentUser()->SubKeyNames(kKey); }

    ScopedPrompts prompts;
    Things kind;
};

// Records every box. The error text of a failed save is compared without
// regard to letter case: the translation layer fits the reason's letter case
// to its macro.
class RecordingPrompts : public TUserPrompts {
public:
    // Installs itself as the prompts target and puts the previous one back on destruction, so it
    // records only within its own scope.
    RecordingPrompts() : previous_(SetPrompts(this)) {}
    ~RecordingPrompts() override { SetPrompts(previous_); }
    int ShowMessageDialog(const std::string &text, TMessageKind kind, TMessageButtons) override
    {
        boxes.emplace_back(kind, text);
        // Answers every box with ModalOk, so no dialog waits for input.
        return ModalOk;
    }
    std::vector<std::pair<TMessageKind, std::string>> boxes;

private:
    TUserPrompts *previous_;
};

// Matches the shape of ids the form assigns to new records: 16 uppercase letters. The ids that
// tests store by hand follow the same shape.
bool isRegistryKey(const std::string &id)
{
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

TEST_F(RegistryFormTest, ANewObjectShowsTheDefaultsAndGetsItsKeyOnce)
{
    ThingForm form(kind);
    form.show();
    EXPECT_EQ(form.windowTitle(), "New thing");
    EXPECT_TRUE(form.levels[1]->isChecked());
    EXPECT_EQ(form.note->text(), "hello");
    EXPECT_TRUE(qvtest::LintForm(form, {"Name", "Level", "Note"}).empty());

    form.retype(form.name, "Backup");
    // Save() reports success directly. SaveButton also hides the window when the save succeeds.
    ASSERT_TRUE(form.Save());
    const std::string id = form.Id;
    EXPECT_TRUE(isRegistryKey(id)) << id;
    EXPECT_EQ(stored(id), TStringList({"Name=Backup", "Level=1", "Note=hello", "Extra=added"}));

    form.retype(form.note, "again");
    ASSERT_TRUE(form.Save());
    // A second save keeps the id from the first one, so exactly one subkey exists.
    EXPECT_EQ(form.Id, id);
    EXPECT_EQ(ids(), std::vector<std::string>{id});
}

TEST_F(RegistryFormTest, SavingWritesTheWholeRecordFromTheControls)
{
    // "Stray" has no control on the form, so a save through the form drops it.
    store("AAAAAAAAAAAAAAAA", {"Name=Backup", "Level=2", "Stray=from an older version"});
    ThingForm form(kind);
    form.Id = "AAAAAAAAAAAAAAAA";
    form.show();
    EXPECT_EQ(form.windowTitle(), "Modify thing");
    EXPECT_TRUE(form.levels[2]->isChecked());
    // The stored record has no Note, and defaults are not applied to a record that loads.
    EXPECT_EQ(form.note->text(), "") << "a record that loads takes no defaults";

    form.levels[0]->click();
    // Unlike Save(), the button also closes the window when the save succeeds.
    form.SaveButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(stored("AAAAAAAAAAAAAAAA"), TStringList({"Name=Backup", "Level=0", "Extra=added"}))
        << "only the checked radio button is stored, a value without control is gone";
}

TEST_F(RegistryFormTest, AUniqueValueIsRefusedWhileAnotherObjectHoldsIt)
{
    store("AAAAAAAAAAAAAAAA", {"Name=Backup"});
    store("BBBBBBBBBBBBBBBB", {"Name=Other"});

    ThingForm second(kind);
    second.Id = "BBBBBBBBBBBBBBBB";
    second.show();
    second.retype(second.name, "Backup");
    second.note->setFocus();
    // The expected box must be registered before the click, because the box is shown during the
    // click.
    prompts.Expect(TMessageKind::Error, "This name is already used.");
    second.SaveButton->click();
    EXPECT_TRUE(second.isVisible());
    // After the refusal, focus moves from note back to the edit that holds the duplicate value.
    EXPECT_EQ(second.focusWidget(), second.name);
    second.retype(second.name, "backup");
    EXPECT_TRUE(second.Save()) << "values compare with their letter case";

    ThingForm first(kind);
    first.Id = "AAAAAAAAAAAAAAAA";
    first.show();
    first.retype(first.note, "x");
    // Record A still holds "Backup" and B now holds "backup". A's own name does not count as a
    // collision.
    EXPECT_TRUE(first.Save()) << "an object never collides with itself";
}

TEST_F(RegistryFormTest, ADuplicateMustChangeItsUniqueValue)
{
    store("AAAAAAAAAAAAAAAA", {"Name=Backup", "Level=2"});
    ThingForm copy(kind);
    copy.Id = "AAAAAAAAAAAAAAAA";
    // A duplicate loads the record of Id but saves under a new id. Until its name changes it
    // collides with its source.
    copy.Duplicate = true;
    copy.show();
    EXPECT_EQ(copy.name->text(), "Backup");
    ASSERT_TRUE(copy.SaveButton->isEnabled());
    prompts.Expect(TMessageKind::Error, "This name is already used.");
    copy.SaveButton->click();
    EXPECT_TRUE(copy.isVisible());
    // The refused save added no subkey.
    EXPECT_EQ(ids().size(), 1u);

    copy.retype(copy.name, "Backup 2");
    copy.SaveButton->click();
    EXPECT_FALSE(copy.isVisible());
    EXPECT_NE(copy.Id, "AAAAAAAAAAAAAAAA");
    EXPECT_EQ(stored(copy.Id), TStringList({"Name=Backup 2", "Level=2", "Extra=added"}));
    // The source record is unchanged and has no Extra, since it was written by store and never
    // saved through a form.
    EXPECT_EQ(stored("AAAAAAAAAAAAAAAA"), TStringList({"Name=Backup", "Level=2"}));
}

TEST_F(RegistryFormTest, ASaveThatCannotBeWrittenShowsWhyAndKeepsTheWindow)
{
    // Makes a registry file read-only and records the exception text that opening it gives.
    // Pointing QUORVIX_HOME at this folder makes the form's save meet the same failure.
    qvtest::TempDir folder;
    { Registry(folder / "registry.db").CreateKey("x"); }
    std::filesystem::permissions(folder / "registry.db", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::string reason;
    try {
        Registry refused(folder / "registry.db");
    } catch (const Exception &e) {
        reason = e.what();
    }
    ASSERT_FALSE(reason.empty());
    const std::string previous = std::getenv("QUORVIX_HOME");
    setenv("QUORVIX_HOME", folder.path().c_str(), 1);

    ThingForm form(kind);
    form.show();
    form.retype(form.note, "kept");
    {
        RecordingPrompts boxes;
        form.SaveButton->click();
        // Restored right after the click and before the ASSERT that could end the test early, so
        // what follows uses the usual location again.
        setenv("QUORVIX_HOME", previous.c_str(), 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].first, TMessageKind::Error);
        // SameTextAscii ignores letter case, as the comment above RecordingPrompts explains.
        EXPECT_TRUE(SameTextAscii(boxes.boxes[0].second, "Error saving thing [" + reason + "]"))
            << boxes.boxes[0].second;
    }

    // A failed save leaves the window open, Saved false and the typed text in place.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Saved);
    EXPECT_EQ(form.note->text(), "kept") << "the user's input stays";
    // Read after QUORVIX_HOME is restored, so this checks the usual registry key holds no record.
    EXPECT_TRUE(ids().empty());
}
