/*
 * Finds the temporary folder from a non-empty TMPDIR or /tmp, and drops one trailing "/" from a
 * path longer than "/".
 */
#include "framework/files/TempFolder.h"

#include <cstdlib>

namespace qv {

std::string GetTempDir()
{
    const char *tmp = std::getenv("TMPDIR");
    return ExpandShortPath(tmp && *tmp ? tmp : "/tmp");
}

std::string ExpandShortPath(std::string_view path)
{
    std::string result(path);
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

} // namespace qv
