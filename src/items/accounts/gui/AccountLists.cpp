#include "items/accounts/gui/AccountLists.h"

#include "engine/gui/MainWindow.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/FormClass.h"
#include "items/accounts/EmailAccount.h"
#include "items/accounts/FlickrAccount.h"
#include "items/accounts/FtpAccount.h"
#include "items/accounts/gui/EmailAccountForm.h"
#include "items/accounts/gui/FlickrAccountForm.h"
#include "items/accounts/gui/FtpAccountForm.h"

namespace qv {

const TFormClass &EmailAccountFormClass()
{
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
    ShowList(accounts, owner, false, "");
}

void ShowFtpAccounts(QWidget *owner)
{
    TFtpAccount accounts(&FtpAccountFormClass());
    ShowList(accounts, owner, false, "");
}

void ShowFlickrAccounts(QWidget *owner)
{
    TFlickrAccount accounts(&FlickrAccountFormClass());
    ShowList(accounts, owner, false, "");
}

void AttachAccountLists(TfrmQuorVixMain &window)
{
    window.OpenEmailAccounts = ShowEmailAccounts;
    window.OpenFtpAccounts = ShowFtpAccounts;
}

} // namespace qv
