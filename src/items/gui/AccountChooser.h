#pragma once

#include "framework/store/RegistryObjectDescriptor.h"
#include "items/accounts/EmailAccount.h"
#include "framework/values/FilterItem.h"

#include <memory>
#include <string>
#include <utility>

class QComboBox;
class QPushButton;

namespace qv {

class TBoundForm;

// The filter that keeps the accounts whose field (IncomingServer,
// OutgoingServer) is not empty.
TFilterItems AccountsWithField(const std::string &field);

// An item editor's choice of an account: a required combo box of the stored
// accounts of one kind that pass filter (its id is the account's key), and a
// "..." button that opens the kind's list in select mode (F1: the help page
// listHelpContext) with the current account selected. A chosen account goes into the combo;
// either way the combo is refilled from the stored accounts, so accounts
// added, changed or deleted in the list show at once.
class TAccountChooser {
public:
    TAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                    std::unique_ptr<TRegistryObjectDescriptor> kind, int listHelpContext, TFilterItems filter = {});
    ~TAccountChooser();
    TAccountChooser(const TAccountChooser &) = delete;
    TAccountChooser &operator=(const TAccountChooser &) = delete;

    TRegistryObjectDescriptor &Kind() const { return *kind_; }
    // The key of the chosen account; empty when none is chosen.
    std::string SelectedKey() const;
    // The "..." button's command.
    void Browse();

private:
    // The ids chosen in the kind's list; empty when the list was cancelled.
    std::string chooseInList();

    TBoundForm &form_;
    QComboBox *combo_;
    std::unique_ptr<TRegistryObjectDescriptor> kind_;
    int listHelpContext_;
    TFilterItems filter_;
};

// The chooser of an e-mail account whose server the owner needs: the
// incoming one for a source, the outgoing one for an action.
std::unique_ptr<TAccountChooser> EmailAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                                                     TEmailAccountListOwner owner);
// The chooser of an FTP account.
std::unique_ptr<TAccountChooser> FtpAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse);

} // namespace qv
