/*
 * Builds the account kinds' list windows and wires them to the main window. Each Show function
 * makes a kind object that points at its dialog's form class and hands it to browse, which runs
 * form.exec() and returns when the window closes. The form classes are built once, on first use.
 */
#include "items/accounts/gui/AccountLists.h"

#include "engine/gui/MainWindow.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/FormClass.h"
#include "framework/gui/ListForm.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/FlickrAccount.h"
#include "items/accounts/FtpAccount.h"
#include "items/accounts/gui/EmailAccountForm.h"
#include "items/accounts/gui/FlickrAccountForm.h"
#include "items/accounts/gui/FtpAccountForm.h"
#include "items/accounts/gui/HelpKey.h"

namespace qv {

namespace {

constexpr int EmailAccountsHelp = 9;
constexpr int FtpAccountsHelp = 10;

// The kind's list window for browsing; helpContext 0: no help page.
void browse(TObjectDescriptor &kind, QWidget *owner, int helpContext)
{
    TXListForm form(owner, &kind, false);
    AddListButtons(kind, form);
    form.CancelCaption = "Close";
    // With the save caption cleared and cancel renamed Close, the window serves for browsing only.
    form.SaveCaption.clear();
    if (helpContext)
        AddHelpKey(&form, helpContext);
    form.exec();
}

} // namespace

const TFormClass &EmailAccountFormClass()
{
    // A function-local static, built on the first call and shared after that.
    static const TFormClass formClass = FormClassOf<TfrmEmailAccount>();
    return formClass;
}

const TFormClass &FtpAccountFormClass()
{
    static const TFormClass formClass = FormClassOf<TfrmFtpAccount>();
    return formClass;
}

const TFormClass &FlickrAccountFormClass()
{
    static const TFormClass formClass = FormClassOf<TfrmFlickrAccount>();
    return formClass;
}

void ShowEmailAccounts(QWidget *owner)
{
    TEmailAccount accounts(&EmailAccountFormClass());
    browse(accounts, owner, EmailAccountsHelp);
}

void ShowFtpAccounts(QWidget *owner)
{
    TFtpAccount accounts(&FtpAccountFormClass());
    browse(accounts, owner, FtpAccountsHelp);
}

void ShowFlickrAccounts(QWidget *owner)
{
    TFlickrAccount accounts(&FlickrAccountFormClass());
    browse(accounts, owner, 0);
}

void AttachAccountLists(TfrmQuorVixMain &window)
{
    // Only the e-mail and FTP lists are attached; ShowFlickrAccounts is not hooked in here.
    window.OpenEmailAccounts = ShowEmailAccounts;
    window.OpenFtpAccounts = ShowFtpAccounts;
}

} // namespace qv
