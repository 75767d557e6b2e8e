/*
 * Builds the dialog shared by the encrypt and decrypt actions, and carries the password and the
 * extension flag between form, stored values and worker. The constructor makes neutral controls;
 * InitForm then reads ItemType to pick the titles, so ItemType has to be set before InitForm runs.
 * The password is entered twice, but only the first edit is stored: LoadFromValues fills both
 * edits from the one Password value, and pass 2 of the validation checks that they agree.
 */
#include "items/actions/gui/CryptActionForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/text/Translation.h"
#include "items/actions/CryptAction.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

// Adds one labelled, masked password row to the grid; the password and its confirmation both go
// through it, so both are required.
QLineEdit *passwordEdit(const char *name, const char *caption, QGridLayout *grid, int row, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    label->setBuddy(edit);
    TWinControlLong *extension = TWinControlLong::Get(edit, true);
    extension->Required = true;
    // The key is the password as typed, blanks included.
    extension->KeepBlanks = true;
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

TfrmCryptAction::TfrmCryptAction(QWidget *parent) : TActionForm(parent)
{
    gbxPassword = new QGroupBox("Encryption", this);
    gbxPassword->setObjectName("gbxPassword");
    auto *grid = new QGridLayout(gbxPassword);
    _col_Password = passwordEdit("_col_Password", "Password", grid, 0, gbxPassword);
    edtConfirmPassword = passwordEdit("edtConfirmPassword", "Confirm password", grid, 1, gbxPassword);
    // Its caption depends on the direction and is set in InitForm.
    _col_AutoExtension = new QCheckBox(gbxPassword);
    _col_AutoExtension->setObjectName("_col_AutoExtension");
    grid->addWidget(_col_AutoExtension, 2, 0, 1, 2);
    // Column 1 takes the spare width, so the edits grow with the dialog while the labels keep
    // their size.
    grid->setColumnStretch(1, 1);

    auto *column = new QVBoxLayout(this);
    column->addWidget(gbxPassword);
    column->addWidget(addFileFilterGroup(this));
    resize(460, 260);
}

void TfrmCryptAction::InitForm()
{
    TActionForm::InitForm();
    ThreadClass = WorkerMaker<TCryptActionThread>();
    // The prefix gives "Encrypt action" and "Encryption", or "Decrypt action" and "Decryption".
    const std::string prefix = encrypting() ? "En" : "De";
    ObjectName = prefix + "crypt action";
    gbxPassword->setTitle(QString::fromStdString(prefix + "cryption"));
    _col_AutoExtension->setText(encrypting() ? "Automatically add '.qvx' extension to encrypted files"
                                             : "Automatically remove '.qvx' extension from decrypted files");
    HelpContext = ItemType + 20;
    OfferFolderStructure = false;
}

void TfrmCryptAction::LoadFromValues(const TStringList &values)
{
    TActionForm::LoadFromValues(values);
    SetControlValue(_col_Password, values.Values("Password"), true);
    // The confirmation is loaded from the same stored password, so a saved item passes the match
    // check without retyping.
    SetControlValue(edtConfirmPassword, values.Values("Password"), true);
    SetControlValueDef(_col_AutoExtension, values.Values("AutoExtension"), true, "1");
}

void TfrmCryptAction::SaveToValues(TStringList &values)
{
    TActionForm::SaveToValues(values);
    values.SetValue("Password", GetControlValue(_col_Password));
    values.SetValue("AutoExtension", GetControlValue(_col_AutoExtension));
}

void TfrmCryptAction::CollectUsedConstants(TStringList &names)
{
    TActionForm::CollectUsedConstants(names);
    // The password text may name constants, so it is scanned like any other text.
    ExtractConstantNames(GetControlValue(_col_Password), names, false);
}

void TfrmCryptAction::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    TStringList values;
    // Built from the values SaveToValues stores; the cast holds only for a worker made as a
    // TCryptActionThread, the type InitForm names in ThreadClass.
    SaveToValues(values);
    static_cast<TCryptActionThread &>(worker).Setup(TestFolder, FilterValues, constants, false, ItemType,
                                                    IncludeSubfolders, KeepFolderStructure, KeepRootFolder,
                                                    TCryptSettings::FromValues(values));
}

void TfrmCryptAction::ValidateControlExtra(QWidget *control, int pass)
{
    TActionForm::ValidateControlExtra(control, pass);
    // Compared only in pass 2 and only for the confirmation control, so a mismatch is reported
    // once, on the confirmation edit. The comparison is on the exact text, blanks included, in
    // line with KeepBlanks.
    if (pass == 2 && control == edtConfirmPassword && edtConfirmPassword->text() != _col_Password->text())
        RaiseControlError(edtConfirmPassword, Translate("Password and confirmation don't match."));
}

} // namespace qv
