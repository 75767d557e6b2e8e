#include "items/gui/AccountChooser.h"

#include "framework/gui/BoundForm.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/ControlValues.h"
#include "framework/gui/DescriptorWindows.h"

#include <QComboBox>
#include <QPushButton>

namespace qv {

TFilterItems AccountsWithField(const std::string &field)
{
    // Any text sorts after the empty one; hidden, so the list's filter window
    // cannot switch it off.
    return {TFilterItem(true, "", 0, TFieldType::String, field, field, TFilterItem::Greater, false)};
}

TAccountChooser::TAccountChooser(TBoundForm &form, QComboBox *combo, QPushButton *browse,
                                 std::unique_ptr<TRegistryObjectDescriptor> kind, TFilterItems filter)
    : form_(form), combo_(combo), kind_(std::move(kind)), filter_(std::move(filter))
{
    TComboBoxLong *extension = TComboBoxLong::Get(combo, true);
    extension->ListDescriptor = kind_.get();
    extension->FilterItems = filter_;
    extension->Required = true;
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
    const std::string chosen = ShowList(*kind_, form_.Window(), true, SelectedKey(), filter_);
    if (!chosen.empty())
        form_.SetControlValue(combo_, chosen, false);
    form_.RefillControl(combo_, chosen.empty());
}

} // namespace qv
