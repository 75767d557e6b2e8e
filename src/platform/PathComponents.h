#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The names between the "/" of path, in order, without empty ones: a leading,
// trailing or doubled "/" adds none. "." and ".." are kept as they stand; the
// caller decides what they mean.
std::vector<std::string> PathComponents(std::string_view path);

} // namespace qv
