/*
 * Builds the Flickr account dialog with a user-name field and a password field, under help context
 * 0.
 */
#include "items/accounts/gui/FlickrAccountForm.h"

#include "framework/gui/ControlExtension.h"

#include <QLineEdit>

namespace qv {

TfrmFlickrAccount::TfrmFlickrAccount(QWidget *owner) : TAccountForm(owner, 0)
{
    QLineEdit *username = AddEdit(Rows(), "Username", "Username");
    AddEdit(Rows(), "Password", "Password", true);
    // Only the user name is required; the password may stay empty.
    TWinControlLong::Get(username, true)->Required = true;
}

} // namespace qv
