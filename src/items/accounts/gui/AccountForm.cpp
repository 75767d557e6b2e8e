/*
 * Implements the base edit dialog shared by the account kinds. The constructor lays out the Name
 * row and the Test button, and AddEdit adds the kind's line edits with their save-time rules.
 * CheckServer turns a parser's refusal of a server text into a control error, and RunTest shows a
 * test thread under a bare progress window.
 */
#include "items/accounts/gui/AccountForm.h"

#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlHelpers.h"
#include "framework/gui/ExecuteWithProgress.h"
#include "framework/text/Translation.h"
#include "items/accounts/gui/HelpKey.h"
#include "platform/Exception.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int MaxTextLength = 256;

} // namespace

TAccountForm::TAccountForm(QWidget *owner, int helpContext)
    : TRegistryForm(owner), groups_(new QVBoxLayout(this)), rows_(new QFormLayout)
{
    // The form layout sits first in the vertical layout, so the groups a kind adds later go below
    // the rows.
    groups_->addLayout(rows_);
    TWinControlLong *name = TWinControlLong::Get(AddEdit(rows_, "Name", "Name"));
    name->Required = true;
    name->Unique = true;
    testButton_ = AddButton("Test", false, [this] { TestAccount(); });
    if (helpContext)
        AddHelpKey(this, helpContext);
}

QLineEdit *TAccountForm::AddEdit(QFormLayout *layout, const char *field, const char *caption, bool secret)
{
    auto *edit = new QLineEdit(this);
    // The object name carries the field name after "_col_"; the e-mail dialog's radio buttons use
    // the same prefix.
    edit->setObjectName(QString("_col_") + field);
    auto *label = new QLabel(caption, this);
    label->setBuddy(edit);
    layout->addRow(label, edit);
    // Checked on save rather than cut while typing: a line edit's own limit
    // would also cut a longer stored value as it is loaded.
    TWinControlLong *extension = TWinControlLong::Get(edit, true);
    extension->MaxLength = MaxTextLength;
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
        // A password is stored as typed, blanks included.
        extension->KeepBlanks = true;
    }
    return edit;
}

void TAccountForm::CheckServer(QLineEdit *server, int defaultPort, PortText noNumber)
{
    const std::string text = server->text().toStdString();
    if (text.empty())
        return;
    try {
        // Only the refusal matters; the parsed host and port are discarded.
        ParseHostPort(text, defaultPort, noNumber);
    } catch (const Exception &e) {
        RaiseControlError(server, e.what());
    }
}

void TAccountForm::RunTest(const std::string &caption, TXProgressThread &test, const std::vector<std::string> &steps)
{
    TProgressOptions options;
    options.Steps = steps;
    // Clearing these captions removes those options from the progress window.
    options.SuspendLoggingCaption.clear();
    options.AutoCloseCaption.clear();
    options.ShowLogList = false;
    options.CloseOnSuccess = false;
    XExecuteWithProgress(Translate(caption), test, options, this);
}

} // namespace qv
