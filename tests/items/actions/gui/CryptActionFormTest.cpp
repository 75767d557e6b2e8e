/*
 * Drives the crypt action dialog through the shared form helpers. editItem round-trips a stored
 * value list through the dialog, and shownForm builds a form for one action type from stored
 * values. validationMessage reports what the save check says, and runActionTest runs the action on
 * a temporary folder. One form class serves both encrypt and decrypt, and the action type picks
 * its title, group caption, checkbox wording and help context. The last test runs encrypt and then
 * decrypt on the same file, so the decrypt pass works on what the encrypt pass left behind.
 */
#include "support/TestSupport.h"
#include "support/gui/FormLint.h"
#include "items/actions/gui/ActionFormTesting.h"

#include "items/actions/gui/CryptActionForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace qv;

TEST(CryptActionForm, StoredValuesGoThroughTheDialogUnchanged)
{
    // The password has a leading and a trailing blank and an embedded constant reference, so the
    // round trip also shows that loading and saving neither trim the text nor expand the constant.
    const TStringList stored{"Type=13", "Password= s3cret%const_Pin% ", "AutoExtension=0"};
    TStringList values = stored;
    EXPECT_TRUE(qvtest::editItem<TfrmCryptAction>(values, TActionType::Decrypt, [](TfrmCryptAction &form) {
        // LintForm is given the field names the form should bind; an empty result means it found
        // nothing to report.
        EXPECT_EQ(qvtest::LintForm(form, {"Password", "AutoExtension"}), std::vector<std::string>{});
        EXPECT_EQ(form._col_Password->text(), " s3cret%const_Pin% ");
        // The confirmation edit is filled from the same stored password, so an unchanged item can
        // be saved without retyping it.
        EXPECT_EQ(form.edtConfirmPassword->text(), " s3cret%const_Pin% ");
        EXPECT_EQ(form._col_Password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.edtConfirmPassword->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(form._col_AutoExtension->isChecked());
        TStringList used;
        form.CollectUsedConstants(used);
        // Only the name between the %const_ and % markers is reported, so " s3cret%const_Pin% "
        // yields just Pin.
        EXPECT_EQ(used, TStringList{"Pin"});
        // Two clicks put the box back in its loaded state, and the save must still write exactly
        // the stored list, with AutoExtension=0 kept.
        form._col_AutoExtension->click();
        form._col_AutoExtension->click();
        form.SaveButton->click();
    }));
    EXPECT_EQ(values, stored);
}

TEST(CryptActionForm, EachTypeHasItsWording)
{
    struct Case {
        TActionType type;
        const char *title, *group, *box;
        int help;
    };
    for (const Case &c :
         {Case{TActionType::Encrypt, "New encrypt action", "Encryption",
               "Automatically add '.qvx' extension to encrypted files", 32},
          Case{TActionType::Decrypt, "New decrypt action", "Decryption",
               "Automatically remove '.qvx' extension from decrypted files", 33}}) {
        auto form = qvtest::shownForm<TfrmCryptAction>(c.type, {});
        EXPECT_EQ(form->windowTitle().toStdString(), c.title);
        EXPECT_EQ(form->gbxPassword->title().toStdString(), c.group);
        EXPECT_EQ(form->_col_AutoExtension->text().toStdString(), c.box);
        // With no stored value, both types start with the extension box ticked.
        EXPECT_TRUE(form->_col_AutoExtension->isChecked()) << c.title;
        EXPECT_EQ(form->HelpContext, c.help);
    }
}

TEST(CryptActionForm, Validation)
{
    struct Case {
        const char *password, *confirmation;
        const char *message; // "": accepted
    };
    for (const Case &c : {
             // A password made only of blanks counts as empty, and the match check is exact: case
             // differs in "secret" against "Secret", and a leading blank makes another mismatch.
             Case{"", "", "Encryption - Password must be filled."},
             Case{"a", "", "Encryption - Confirm password must be filled."},
             Case{"a", "b", "Password and confirmation don't match."},
             Case{"secret", "Secret", "Password and confirmation don't match."},
             // Blanks are part of the password.
             Case{" secret", "secret", "Password and confirmation don't match."},
             Case{"  ", "  ", "Encryption - Password must be filled."},
             Case{"secret", "secret", ""},
         }) {
        auto form = qvtest::shownForm<TfrmCryptAction>(TActionType::Encrypt, {});
        form->_col_Password->setText(c.password);
        form->edtConfirmPassword->setText(c.confirmation);
        EXPECT_EQ(qvtest::validationMessage(*form), c.message) << c.password << " " << c.confirmation;
    }
}

TEST(CryptActionForm, TestsEncryptAndDecryptWithTheNewNames)
{
    qvtest::TempDir dir;
    // 2500 bytes of one letter give a file whose encrypted form can be compared in size and
    // content with the plain text.
    const std::string plain(2500, 'p');
    qvtest::writeFile(dir / "in/a.txt", plain);
    for (TActionType type : {TActionType::Encrypt, TActionType::Decrypt}) {
        // Both passes share one folder: encrypt leaves only a.txt.qvx, which decrypt then turns
        // back into a.txt, so the loop order Encrypt then Decrypt matters.
        auto form = qvtest::shownForm<TfrmCryptAction>(type, {"Password=secret"});
        const qvtest::ActionTestRun run = qvtest::runActionTest(*form, (dir / "in").string());
        EXPECT_EQ(run.folderBoxes, std::vector<std::string>{"Include subfolders"});
        EXPECT_EQ(run.columns, (std::vector<std::string>{" ", "Folder", "Filename", "Size", "Date", "Attributes"}));
        ASSERT_EQ(run.rows.size(), 1u);
        EXPECT_EQ(run.rows[0].Values("ExecutionResult"), "1");
        const std::map<std::string, std::string> tree = qvtest::fileTree(dir / "in");
        // After either pass the folder holds a single entry, so the result replaces the source
        // file instead of sitting beside it.
        ASSERT_EQ(tree.size(), 1u);
        if (type == TActionType::Encrypt) {
            EXPECT_EQ(run.progressCaption, "Testing encrypt action");
            EXPECT_EQ(tree.begin()->first, "a.txt.qvx");
            // The encrypted copy has the plain size but different bytes.
            EXPECT_EQ(tree.begin()->second.size(), plain.size());
            EXPECT_NE(tree.begin()->second, plain);
        } else {
            EXPECT_EQ(tree, (std::map<std::string, std::string>{{"a.txt", plain}}));
        }
    }
}
