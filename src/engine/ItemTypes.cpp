/*
 * Maps stored item type numbers to the names the run's log shows, with one array for each list.
 */
#include "engine/ItemTypes.h"

#include <array>

namespace qv {

namespace {

// The position in each array is the enum's stored number, so the arrays must grow only at the end,
// just as the enums do.
constexpr std::array<const char *, 5> SourceTypeNames{"File", "Folder", "Mail", "Ftp", "Http"};
constexpr std::array<const char *, 14> ActionTypeNames{
    "Copy", "Move", "Rename", "Delete", "Set attribute", "Set date", "Zip",
    "Unzip", "Command", "Text", "E-mail", "Ftp", "Encrypt", "Decrypt"};

template <std::size_t N> std::string nameAt(const std::array<const char *, N> &names, int index)
{
    // Negative and too-large indexes give "" rather than reading past the array.
    return index >= 0 && index < static_cast<int>(N) ? names[index] : "";
}

} // namespace

std::string ItemTypeName(TItemKind kind, int type)
{
    return kind == TItemKind::Source ? nameAt(SourceTypeNames, type) : nameAt(ActionTypeNames, type);
}

} // namespace qv
