/*
 * Splits a path at "/" into its non-empty names.
 */
#include "platform/PathComponents.h"

namespace qv {

std::vector<std::string> PathComponents(std::string_view path)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    // "<=" reads the piece after the last "/": "a//b/" yields "a", skips the empty piece, yields
    // "b", then stops.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

} // namespace qv
