#pragma once

#include "framework/store/RegistryObjectDescriptor.h"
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

// An account kind whose list window is titled caption instead of the kind's
// plural name (the e-mail accounts' list says which server the editor needs).
template <typename Kind> class TCaptionedAccountList : public Kind {
public:
    explicit TCaptionedAccountList(std::string caption = {}) : caption_(std::move(caption)) {}

    std::string GetPluralName() const override { return caption_.empty() ? Kind::GetPluralName() : caption_; }

private:
    std::string caption_;
};

// An item editor's choice of an account: a required combo box of the stored
// accounts of one kind that pass filter (its id is the account's key), and a
// "..." button that opens the kind's list in select mode with the current account selected. A chosen account goes into the combo;
// either way the combo is refilled from the stored accounts, so accounts
// added, changed or deleted in the list show at once.
class TAccountChooser {
public:
    TAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                    std::unique_ptr<TRegistryObjectDescriptor> kind, TFilterItems filter = {});
    ~TAccountChooser();
    TAccountChooser(const TAccountChooser &) = delete;
    TAccountChooser &operator=(const TAccountChooser &) = delete;

    TRegistryObjectDescriptor &Kind() const { return *kind_; }
    // The key of the chosen account; empty when none is chosen.
    std::string SelectedKey() const;
    // The "..." button's command.
    void Browse();

private:
    TBoundForm &form_;
    QComboBox *combo_;
    std::unique_ptr<TRegistryObjectDescriptor> kind_;
    TFilterItems filter_;
};

} // namespace qv
