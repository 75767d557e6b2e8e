#pragma once

class QWidget;

namespace qv {

class TfrmQuorVixMain;
struct TFormClass;

// The edit dialogs of the account kinds, for descriptors that open them:
// TEmailAccount accounts(&EmailAccountFormClass());
const TFormClass &EmailAccountFormClass();
const TFormClass &FtpAccountFormClass();
const TFormClass &FlickrAccountFormClass();

// The list window of each kind, for browsing (Insert, View, Modify, Delete,
// Filter; Close), on behalf of owner. The main window's Tools menu opens the
// e-mail and FTP lists; nothing opens the Flickr list yet.
void ShowEmailAccounts(QWidget *owner);
void ShowFtpAccounts(QWidget *owner);
void ShowFlickrAccounts(QWidget *owner);

// Gives the main window's Tools menu its account lists.
void AttachAccountLists(TfrmQuorVixMain &window);

} // namespace qv
