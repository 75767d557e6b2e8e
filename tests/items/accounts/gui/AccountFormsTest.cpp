/*
 * Tests the e-mail, FTP and Flickr account dialogs through their widgets. Records are written
 * straight to the store, a dialog is opened on them with openDialog, fields are found or typed by
 * their "_col_" names, and the effect of Save is read back from the store. kindCases holds one
 * complete record per kind and is reused by the round-trip, name-uniqueness and Test-button tests.
 * ScopedPrompts scripts the error boxes a save must raise. A refused save must leave Id empty,
 * keep the dialog open and focus the offending field.
 */
#include "AccountFormTestSupport.h"

#include "framework/gui/XForm.h"
#include "items/accounts/gui/AccountForm.h"
#include "support/gui/FormLint.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

using namespace qv;
using namespace accountgui;
using qvtest::ScopedPrompts;

namespace {

// One account kind, with a complete record for it and the names of its secret fields.
struct KindCase {
    const char *name;
    std::function<TAccountKind &(Kinds &)> kind;
    Values record;
    std::vector<std::string> secret; // masked, and kept with the blanks the record gives them
};

// Built once as a function-local static and shared by every test that loops over the kinds.
// Several passwords have leading or trailing blanks so the round trip can prove that the dialog
// neither trims nor drops them.
const std::vector<KindCase> &kindCases()
{
    static const std::vector<KindCase> cases = {
        {"e-mail", [](Kinds &k) -> TAccountKind & { return k.email; },
         {{"Name", "Office"},
          {"IncomingServer", "pop.example.com:1110"},
          {"IncomingUsername", "bob"},
          {"IncomingPassword", " p@ss word"},
          {"ServerType", "2"},
          {"OutgoingServer", "smtp.example.com"},
          {"OutgoingUsername", "bob.out"},
          {"OutgoingPassword", "s3cret "},
          {"SenderEmailAddress", "jobs@example.org"},
          {"SenderDisplayName", "Nightly Jobs"}},
         {"IncomingPassword", "OutgoingPassword"}},
        {"ftp", [](Kinds &k) -> TAccountKind & { return k.ftp; },
         {{"Name", "Uploads"},
          {"Host", "ftp.example.com:2121"},
          {"Username", "bob"},
          {"Password", "  s3cret  "},
          {"PassiveMode", "1"}},
         {"Password"}},
        {"flickr", [](Kinds &k) -> TAccountKind & { return k.flickr; },
         {{"Name", "Photos"}, {"Username", "bob"}, {"Password", " s3cret"}},
         {"Password"}},
    };
    return cases;
}

// The record's field names in the map's sorted order, which is the list LintForm checks the
// dialog's bound controls against.
std::vector<std::string> fieldsOf(const Values &values)
{
    std::vector<std::string> fields;
    for (const auto &entry : values)
        fields.push_back(entry.first);
    return fields;
}

} // namespace

TEST_F(AccountWindows, EveryFieldRoundTripsThroughTheDialog)
{
    for (const KindCase &c : kindCases()) {
        TAccountKind &kind = c.kind(kinds);
        // The same key serves every kind because each kind stores under its own collection,
        // kind.Key.
        const std::string key = "ROUNDTRIPACCOUNT";
        writeRecord(kind.Key, key, c.record);
        auto form = openDialog(kind, key);
        // LintForm returns its findings for the form and these fields; there must be none.
        EXPECT_EQ(qvtest::LintForm(*form, fieldsOf(c.record)), std::vector<std::string>{}) << c.name;
        for (const auto &[field, value] : c.record) {
            QWidget *control = form->FindFieldControl(field, value);
            ASSERT_TRUE(control) << c.name << " " << field;
            // Each stored value, blanks included, must come back unchanged from its control.
            EXPECT_EQ(form->GetControlValue(control), value) << c.name << " " << field;
        }
        // Every secret field must be masked.
        for (const std::string &field : c.secret)
            EXPECT_EQ(edit(form.get(), field)->echoMode(), QLineEdit::Password) << c.name << " " << field;

        // Only Name changes, so the saved record must equal the loaded one apart from Name, every
        // other field written back exactly as it was read.
        edit(form.get(), "Name")->setText("Renamed");
        form->SaveButton->click();
        Values expected = c.record;
        expected["Name"] = "Renamed";
        EXPECT_EQ(readRecord(kind.Key, key), expected) << c.name;
    }
}

TEST_F(AccountWindows, ANewAccountStartsWithTheKindsDefaultsAndGetsAKeyOnSave)
{
    // An empty id opens the dialog for a new account.
    auto form = openDialog(kinds.email, "");
    // The first server type button starts checked, and it is saved as ServerType "1" below without
    // being touched.
    EXPECT_TRUE(form->findChild<QWidget *>("_col_ServerType_val_1")->property("checked").toBool());
    type(form.get(), {{"Name", "Home"}, {"IncomingServer", "pop.example.com"}, {"IncomingUsername", "bob"}});
    form->SaveButton->click();
    // Saving gives the form a new 16-character id. The stored record holds only the typed fields
    // and the default type, with no entries for the fields left empty.
    ASSERT_EQ(form->Id.size(), 16u);
    EXPECT_EQ(readRecord(kinds.email.Key, form->Id),
              (Values{{"Name", "Home"}, {"IncomingServer", "pop.example.com"}, {"IncomingUsername", "bob"},
                      {"ServerType", "1"}}));
}

// A type the runs cannot read shows no choice, and the dialog will not store
// the account without one.
TEST_F(AccountWindows, AnEmailAccountIsNotSavedWithoutAServerType)
{
    // ServerType "3" matches neither radio button, which stand for "1" and "2".
    writeRecord(kinds.email.Key, "DAMAGEDMAILACCNT",
                {{"Name", "Odd"}, {"IncomingServer", "mail.example.com"}, {"IncomingUsername", "bob"},
                 {"ServerType", "3"}});
    auto form = openDialog(kinds.email, "DAMAGEDMAILACCNT");
    auto *pop3 = form->findChild<QRadioButton *>("_col_ServerType_val_1");
    auto *imap4 = form->findChild<QRadioButton *>("_col_ServerType_val_2");
    EXPECT_FALSE(pop3->isChecked() || imap4->isChecked());
    // A change is typed so that a save that went through would show in the store; the refused save
    // must leave "bob" stored.
    edit(form.get(), "IncomingUsername")->setText("alice");
    {
        // The prompts object lives only for this block, so only the first save is expected to
        // raise the error.
        ScopedPrompts prompts;
        prompts.Expect(TMessageKind::Error, "Server type must be filled.");
        form->SaveButton->click();
    }
    // The error focuses the first server type button.
    EXPECT_EQ(form->focusWidget(), pop3);
    EXPECT_EQ(readRecord(kinds.email.Key, "DAMAGEDMAILACCNT")["IncomingUsername"], "bob");
    // Once IMAP4 is chosen, the same dialog saves and stores type "2".
    imap4->click();
    form->SaveButton->click();
    EXPECT_EQ(readRecord(kinds.email.Key, "DAMAGEDMAILACCNT")["ServerType"], "2");
}

TEST_F(AccountWindows, TheEmailDialogsEditsStartAtOneLineInBothGroups)
{
    auto form = openDialog(kinds.email, "");
    std::vector<int> lefts;
    // The left edge of each edit in form coordinates; all four, taken from both groups, must equal
    // the first.
    for (const char *field : {"IncomingServer", "IncomingPassword", "OutgoingServer", "SenderDisplayName"})
        lefts.push_back(edit(form.get(), field)->mapTo(form.get(), QPoint(0, 0)).x());
    EXPECT_EQ(lefts, std::vector<int>(lefts.size(), lefts.front()));
}

// The runs read "True" and "False" as flags too; the dialog must show them so
// and never save "False" as passive.
TEST_F(AccountWindows, TheFtpDialogShowsEveryFlagTheRunsRead)
{
    // Stored text and whether the box must show ticked: only "1" and "True" tick. Saving writes
    // the box back as "1" or "0", so "True" becomes "1" and "False", "false" and empty become "0".
    for (const auto &[stored, ticked] : std::vector<std::pair<std::string, bool>>{
             {"1", true}, {"0", false}, {"True", true}, {"False", false}, {"false", false}, {"", false}}) {
        writeRecord(kinds.ftp.Key, "FLAGGEDFTPACCOUNT",
                    {{"Name", "F"}, {"Host", "ftp.example.com"}, {"Username", "bob"}, {"PassiveMode", stored}});
        auto form = openDialog(kinds.ftp, "FLAGGEDFTPACCOUNT");
        auto *passive = form->findChild<QCheckBox *>("_col_PassiveMode");
        EXPECT_EQ(passive->isChecked(), ticked) << stored;
        // Renaming forces a save, which writes PassiveMode from the box rather than the stored
        // text.
        edit(form.get(), "Name")->setText("G");
        form->SaveButton->click();
        EXPECT_EQ(readRecord(kinds.ftp.Key, "FLAGGEDFTPACCOUNT")["PassiveMode"], ticked ? "1" : "0") << stored;
    }
}

TEST_F(AccountWindows, ValidationNamesTheFieldAndFocusesIt)
{
    enum Kind { Email, Ftp, Flickr };
    struct Case {
        Kind kind;
        Values texts;
        std::string message; // empty: saved
        std::string focus;
    };
    // The least an incoming-only e-mail account needs to be saved.
    const Values mailIn{{"Name", "M"}, {"IncomingServer", "pop.example.com"}, {"IncomingUsername", "bob"}};
    // Returns a copy of values with the entries of more added or replaced; e.g. with(mailIn,
    // {{"Name", "  "}}) is mailIn with a blank name.
    const auto with = [](Values values, const Values &more) {
        for (const auto &[field, text] : more)
            values[field] = text;
        return values;
    };
    // The least an outgoing-only e-mail account needs to be saved.
    const Values mailOut{{"Name", "M"}, {"OutgoingServer", "smtp.example.com"}, {"SenderEmailAddress", "a@b.org"}};
    const Values ftp{{"Name", "F"}, {"Host", "ftp.example.com"}, {"Username", "bob"}};
    // Per the cases, a name of blanks counts as empty and servers of blanks count as absent.
    // E-mail group messages carry their group's caption. A port must be a number from 1 to 65535,
    // and an IPv6 host needs its closing bracket. For FTP a port text that is no number is
    // accepted, and Flickr passwords are limited to 256 characters.
    const std::vector<Case> cases = {
        {Email, with(mailIn, {{"Name", "  "}}), "Name must be filled.", "Name"},
        {Email, {{"Name", "M"}}, "At least one of the servers has to be specified.", "IncomingServer"},
        {Email, {{"Name", "M"}, {"IncomingServer", " "}, {"OutgoingServer", " "}},
         "At least one of the servers has to be specified.", "IncomingServer"},
        {Email, with(mailIn, {{"IncomingUsername", ""}}),
         "Incoming e-mail (POP3 / IMAP4) - Username must be filled.", "IncomingUsername"},
        {Email, with(mailOut, {{"SenderEmailAddress", ""}}),
         "Outgoing e-mail (SMTP) - Sender e-mail address must be filled.", "SenderEmailAddress"},
        {Email, with(mailOut, {{"SenderEmailAddress", "jobs at example.org"}}),
         "Outgoing e-mail (SMTP) - Sender e-mail address is invalid.", "SenderEmailAddress"},
        {Email, with(mailIn, {{"IncomingServer", "pop.example.com:pop"}}),
         "The port \"pop\" of the server \"pop.example.com:pop\" is no number.", "IncomingServer"},
        {Email, with(mailOut, {{"OutgoingServer", "smtp.example.com:70000"}}),
         "The port 70000 of the server \"smtp.example.com:70000\" is outside 1 to 65535.", "OutgoingServer"},
        {Email, with(mailOut, {{"OutgoingServer", "[::1"}}), "The server \"[::1\" has no closing \"]\".",
         "OutgoingServer"},
        {Email, with(mailIn, {{"Name", "In"}}), "", ""},
        {Email, with(mailOut, {{"Name", "Out"}}), "", ""},
        {Email, {{"Name", "V6"}, {"IncomingServer", "[::1]:995"}, {"IncomingUsername", "bob"}}, "", ""},
        {Ftp, with(ftp, {{"Host", ""}}), "Host [:port] must be filled.", "Host"},
        {Ftp, with(ftp, {{"Username", ""}}), "Username must be filled.", "Username"},
        {Ftp, with(ftp, {{"Host", "ftp.example.com:0"}}),
         "The port 0 of the server \"ftp.example.com:0\" is outside 1 to 65535.", "Host"},
        // A port text that is no number means port 21 for an FTP account.
        {Ftp, with(ftp, {{"Host", "ftp.example.com:ftp"}}), "", ""},
        {Ftp, with(ftp, {{"Name", "G"}, {"Host", "ftp.example.com:2121"}}), "", ""},
        {Flickr, {{"Name", "P"}}, "Username must be filled.", "Username"},
        {Flickr, {{"Name", "P"}, {"Username", "bob"}, {"Password", std::string(257, 'x')}},
         "Password cannot be longer than 256 characters.", "Password"},
        {Flickr, {{"Name", "P"}, {"Username", "bob"}}, "", ""},
    };
    for (const Case &c : cases) {
        // Maps the case's enum to the matching kind in the fixture.
        TAccountKind &kind = c.kind == Email ? static_cast<TAccountKind &>(kinds.email)
                             : c.kind == Ftp ? static_cast<TAccountKind &>(kinds.ftp)
                                             : static_cast<TAccountKind &>(kinds.flickr);
        // A fresh new-account dialog per case, so no typed text carries over from earlier cases.
        auto form = openDialog(kind, "");
        type(form.get(), c.texts);
        // A new prompts object per case; cases that must save expect no box at all.
        ScopedPrompts prompts;
        if (!c.message.empty())
            prompts.Expect(TMessageKind::Error, c.message);
        form->SaveButton->click();
        if (c.message.empty()) {
            // A saved case fills Id; the failure message shows the first typed value in field-name
            // order to tell the cases apart.
            EXPECT_FALSE(form->Id.empty()) << "not saved: " << c.texts.begin()->second;
            continue;
        }
        EXPECT_TRUE(form->Id.empty()) << c.message;
        EXPECT_TRUE(form->isVisible()) << c.message;
        EXPECT_EQ(form->focusWidget(), edit(form.get(), c.focus)) << c.message;
    }
}

TEST_F(AccountWindows, ANameIsUniqueWithinItsKindLetterCaseCounting)
{
    for (const KindCase &c : kindCases()) {
        TAccountKind &kind = c.kind(kinds);
        // An existing account holding the kind's full record; a new one is then typed with the
        // same name.
        writeRecord(kind.Key, "EXISTINGACCOUNTA", c.record);
        const std::string name = c.record.at("Name");
        {
            auto form = openDialog(kind, "");
            Values texts = c.record;
            // The type and mode fields are radio buttons and a check box, which type() cannot fill
            // because it looks only for line edits.
            texts.erase("ServerType");
            texts.erase("PassiveMode");
            type(form.get(), texts);
            ScopedPrompts prompts;
            prompts.Expect(TMessageKind::Error, "This name is already used.");
            form->SaveButton->click();
            EXPECT_TRUE(form->Id.empty()) << c.name;
            EXPECT_EQ(form->focusWidget(), edit(form.get(), "Name")) << c.name;

            // Upper case, e.g. "Office" becomes "OFFICE", counts as another name, so this save
            // must go through.
            edit(form.get(), "Name")->setText(QString::fromStdString(name).toUpper());
            form->SaveButton->click();
            EXPECT_FALSE(form->Id.empty()) << c.name << ": another letter case is another name";
        }
        // The account itself keeps its name.
        auto form = openDialog(kind, "EXISTINGACCOUNTA");
        // Saving the existing account under its own key and name is no clash; the save closes the
        // dialog and the stored name stays.
        edit(form.get(), c.secret.front())->setText("changed");
        form->SaveButton->click();
        EXPECT_FALSE(form->isVisible()) << c.name;
        EXPECT_EQ(readRecord(kind.Key, "EXISTINGACCOUNTA")["Name"], name) << c.name;
    }
}

TEST_F(AccountWindows, TheTestButtonIsOffOnlyInViewModeAndDoesNothingForFlickr)
{
    for (const KindCase &c : kindCases()) {
        TAccountKind &kind = c.kind(kinds);
        writeRecord(kind.Key, "VIEWEDACCOUNTKEY", c.record);
        for (bool viewMode : {false, true}) {
            auto form = openDialog(kind, "VIEWEDACCOUNTKEY", viewMode);
            // TestButton belongs to TAccountForm, so the generic form is cast to it.
            QPushButton *test = static_cast<TAccountForm &>(*form).TestButton();
            EXPECT_EQ(test->text(), "Test");
            // The button is enabled in edit mode and disabled in view mode, for every kind.
            EXPECT_EQ(test->isEnabled(), !viewMode) << c.name;
        }
    }
    // No window and no box: a modal one would fail the scripted prompts or hang.
    auto form = openDialog(kinds.flickr, "VIEWEDACCOUNTKEY");
    ScopedPrompts prompts;
    static_cast<TAccountForm &>(*form).TestButton()->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A user types each field, Tab between them, and Enter to save.
TEST_F(AccountWindows, TabRunsThroughTheFieldsInReadingOrderBeforeTheButtons)
{
    struct Case {
        std::function<TAccountKind &(Kinds &)> kind;
        std::vector<std::pair<std::string, std::string>> typed; // field, text, in Tab order
        std::vector<std::string> after; // what Tab reaches after the last typed field, round to the first
    };
    // The button bar's captions in Tab order, after the last field.
    const std::vector<std::string> bar = {"Test", "Save", "Cancel"};
    // Appends the button bar to a list of fields.
    const auto then = [&bar](std::vector<std::string> fields) {
        fields.insert(fields.end(), bar.begin(), bar.end());
        return fields;
    };
    const std::vector<Case> cases = {
        {[](Kinds &k) -> TAccountKind & { return k.email; },
         {{"Name", "Home"}, {"IncomingServer", "pop.example.com"}, {"IncomingUsername", "bob"},
          {"IncomingPassword", "s3cret"}},
         then({"ServerType_val_1", "OutgoingServer", "OutgoingUsername", "OutgoingPassword", "SenderEmailAddress",
               "SenderDisplayName"})},
        {[](Kinds &k) -> TAccountKind & { return k.ftp; },
         {{"Name", "Uploads"}, {"Host", "ftp.example.com"}, {"Username", "bob"}, {"Password", "s3cret"}},
         then({"PassiveMode"})},
        {[](Kinds &k) -> TAccountKind & { return k.flickr; },
         {{"Name", "Photos"}, {"Username", "bob"}, {"Password", "s3cret"}}, bar},
    };
    // A field by its bound name, a button by its caption.
    const auto focused = [] {
        QWidget *widget = QApplication::focusWidget();
        if (auto *button = qobject_cast<QPushButton *>(widget))
            return button->text().toStdString();
        // Field widgets are named "_col_" followed by the field, so removing the prefix gives
        // names like "ServerType_val_1".
        return widget->objectName().toStdString().substr(std::string("_col_").size());
    };
    for (const Case &c : cases) {
        TAccountKind &kind = c.kind(kinds);
        auto form = openDialog(kind, "");
        // Typing always goes to whatever has focus, starting from Name, with a Tab before each
        // later field, so the texts land in the right fields only if the Tab order matches the
        // list.
        for (size_t i = 0; i < c.typed.size(); ++i) {
            if (i > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(c.typed[i].second));
        }
        std::vector<std::string> reached;
        // One Tab more than after holds, so the last press must wrap round to Name.
        for (size_t i = 0; i <= c.after.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.push_back(focused());
        }
        std::vector<std::string> expected = c.after;
        expected.push_back("Name");
        EXPECT_EQ(reached, expected);
        // Focus goes back to a line edit so that Return saves the dialog instead of pressing a
        // focused button.
        edit(form.get(), c.typed.back().first)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog must close with ModalOk, and every typed text must be stored exactly as
        // typed.
        ASSERT_EQ(form->result(), ModalOk) << c.typed[0].second;
        Values stored = readRecord(kind.Key, form->Id);
        for (const auto &[field, text] : c.typed)
            EXPECT_EQ(stored[field], text) << c.typed[0].second;
    }
}
