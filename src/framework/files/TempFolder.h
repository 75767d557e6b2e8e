#pragma once

#include <string>
#include <string_view>

namespace qv {

// The system's temporary folder: $TMPDIR when set, else /tmp; no trailing "/".
std::string GetTempDir();

// Path rebuilt component by component (empty components kept) without a
// trailing separator. Linux has no short "~1" names to expand, so every
// component stays as it is; a "~" is an ordinary character, never home.
std::string ExpandShortPath(std::string_view path);

} // namespace qv
