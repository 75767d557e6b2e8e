#pragma once

#include <string>
#include <string_view>

namespace qv {

// Version texts as the program shows them: "major.minor.release.build", where
// trailing zero parts after part number minParts are left out ("1.2.0.0" gives
// "1.2" with minParts 2 and "1.2.0" with minParts 3). Text that is not four
// decimal parts gives the empty text.
std::string FormatVersionText(std::string_view version, int minParts);

// The program's own version (set by the build) in that form.
std::string GetProgramVersionText(int minParts = 2);

} // namespace qv
