/*
 * Builds the account choosers of item editors. The constructor hands a combo box's extension the
 * descriptor of one account kind, a filter and a required flag, and ties the browse button to
 * Browse. Browse opens the kind's list window in select mode, puts a chosen key into the combo
 * through the bound form, and then refills the combo. Two factory functions choose the kind, help
 * context and filter: e-mail accounts filtered on the server field the owner needs, and FTP
 * accounts with no filter. The chooser owns the descriptor and the combo's extension only points
 * at it, so the destructor clears that pointer.
 */
#include "items/gui/AccountChooser.h"

#include "framework/gui/BoundForm.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/DescriptorWindows.h"
#include "framework/gui/ListForm.h"
#include "framework/gui/ListViewLong.h"
#include "items/accounts/FtpAccount.h"
#include "items/accounts/gui/AccountLists.h"
#include "items/accounts/gui/HelpKey.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeView>

namespace qv {

namespace {

// Help contexts of the two account lists, handed to AddHelpKey when the list window opens.
constexpr int EmailAccountsHelp = 9;
constexpr int FtpAccountsHelp = 10;

// The e-mail accounts, their list titled by the server the owner needs.
class TEmailAccountsFor : public TEmailAccount {
public:
    explicit TEmailAccountsFor(TEmailAccountListOwner owner)
        : TEmailAccount(&EmailAccountFormClass()), caption_(TEmailAccount().GetListCaption(owner))
    {
    }

    // Only the plural name is overridden, and it returns the caption computed once in the
    // constructor.
    std::string GetPluralName() const override { return caption_; }

private:
    std::string caption_;
};

} // namespace

TFilterItems AccountsWithField(const std::string &field)
{
    // Any text sorts after the empty one; hidden, so the list's filter window
    // cannot switch it off.
    return {TFilterItem(true, "", 0, TFieldType::String, field, field, TFilterItem::Greater, false)};
}

TAccountChooser::TAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                                 std::unique_ptr<TRegistryObjectDescriptor> kind, int listHelpContext,
                                 TFilterItems filter)
    : form_(form), combo_(combo), kind_(std::move(kind)), listHelpContext_(listHelpContext),
      filter_(std::move(filter))
{
    TComboBoxLong *extension = TComboBoxLong::Get(combo, true);
    // A raw pointer to kind_, which this chooser owns; the destructor resets it.
    extension->ListDescriptor = kind_.get();
    extension->FilterItems = filter_;
    extension->Required = true;
    // The combo is the connection's context, so the link goes when the combo does; the lambda
    // captures this, so the chooser must outlive every click that can still arrive.
    QObject::connect(browse, &QPushButton::clicked, combo, [this] { Browse(); });
}

TAccountChooser::~TAccountChooser()
{
    // The combo may outlive this chooser for a moment; it must not reach a
    // kind that is gone.
    if (TComboBoxLong *extension = TComboBoxLong::Get(combo_))
        extension->ListDescriptor = nullptr;
}

std::string TAccountChooser::SelectedKey() const
{
    return ReadControlValue(combo_);
}

void TAccountChooser::Browse()
{
    const std::string chosen = chooseInList();
    if (!chosen.empty())
        form_.SetControlValue(combo_, chosen, false);
    // Runs after a choice and after a cancel alike, so accounts edited in the list show in the
    // combo; chosen.empty() is true exactly when the list was cancelled.
    form_.RefillControl(combo_, chosen.empty());
}

std::string TAccountChooser::chooseInList()
{
    TXListForm list(form_.Window(), kind_.get(), true);
    // The current key is passed as a wanted id, so the list opens with that account selected.
    if (const std::string current = SelectedKey(); !current.empty())
        list.List()->WantedIds.Add(current);
    // Appended to the list's own filter items, so the list offers the same accounts as the combo.
    list.List()->FilterItems.insert(list.List()->FilterItems.end(), filter_.begin(), filter_.end());
    AddListButtons(*kind_, list);
    list.SaveCaption = "Select";
    AddHelpKey(&list, listHelpContext_);
    // Any result other than ModalOk gives the empty string, which Browse treats as a cancel.
    return list.exec() == ModalOk ? ReadControlValue(list.ListView()) : std::string();
}

std::unique_ptr<TAccountChooser> EmailAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                                                     TEmailAccountListOwner owner)
{
    // For example, an owner of EmailAction filters on OutgoingServer, and every other owner
    // filters on IncomingServer.
    return std::make_unique<TAccountChooser>(
        form, combo, browse, std::make_unique<TEmailAccountsFor>(owner), EmailAccountsHelp,
        AccountsWithField(owner == TEmailAccountListOwner::EmailAction ? "OutgoingServer" : "IncomingServer"));
}

std::unique_ptr<TAccountChooser> FtpAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse)
{
    // No filter is passed, so the default empty filter applies and every stored FTP account is
    // offered.
    return std::make_unique<TAccountChooser>(form, combo, browse, std::make_unique<TFtpAccount>(&FtpAccountFormClass()),
                                             FtpAccountsHelp);
}

} // namespace qv
