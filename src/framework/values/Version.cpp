/*
 * Parses a dotted four-part version into numbers and prints it back with trailing zero parts
 * dropped, but never below minParts parts. GetProgramVersionText applies this to the version fixed
 * by the build.
 */
#include "framework/values/Version.h"

#include <array>
#include <charconv>

#ifndef QUORVIX_VERSION
#error "QUORVIX_VERSION must be defined by the build"
#endif

namespace qv {

namespace {

bool parseParts(std::string_view text, std::array<unsigned, 4> &parts)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        const char *end = text.data() + text.size();
        const auto [next, ec] = std::from_chars(text.data(), end, parts[i]);
        // A part with no digits, or one greater than 0xFFFF, fails the whole text.
        if (ec != std::errc() || next == text.data() || parts[i] > 0xFFFF)
            return false;
        text.remove_prefix(static_cast<size_t>(next - text.data()));
        if (i + 1 < parts.size()) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
    }
    // Text left after the fourth part, such as a fifth part, fails too.
    return text.empty();
}

} // namespace

std::string FormatVersionText(std::string_view version, int minParts)
{
    std::array<unsigned, 4> parts{};
    if (!parseParts(version, parts))
        return {};
    std::string text;
    for (int number = 4; number >= 1; --number) {
        const unsigned value = parts[number - 1];
        if (text.empty() && value == 0 && number > minParts)
            continue;
        text = text.empty() ? std::to_string(value) : std::to_string(value) + "." + text;
    }
    return text;
}

std::string GetProgramVersionText(int minParts)
{
    return FormatVersionText(QUORVIX_VERSION, minParts);
}

} // namespace qv
