#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The names between the "/" of path, in order, without empty ones: a leading,
// trailing or doubled "/" adds none. "." and ".." are kept as they stand; the
// caller decides what they mean.
std::vector<std::string> PathComponents(std::string_view path);

// The folder of a path up to and including its last "/" ("" for a bare
// name), and the name after it.
inline std::string_view FolderPart(std::string_view path)
{
    return path.substr(0, path.rfind('/') + 1);
}
inline std::string_view NamePart(std::string_view path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace qv
