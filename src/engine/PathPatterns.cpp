#include "engine/PathPatterns.h"

#include "engine/CustomConstants.h"

namespace qv {

std::string PathPattern(TPathKind kind)
{
    // \z rather than $: "$" would let a final line break through.
    switch (kind) {
    case TPathKind::Folder:
        return "^[^\\x00-\\x1F\\x7F*?]*\\z";
    case TPathKind::FolderAndFileMask:
        return "^[^\\x00-\\x1F\\x7F]*\\z";
    case TPathKind::FileMask:
        return "^[^/]*\\z";
    }
    return {};
}

std::string PathPatternFor(TPathKind kind, const std::string &text)
{
    return ContainsConstant(text) ? std::string() : PathPattern(kind);
}

} // namespace qv
