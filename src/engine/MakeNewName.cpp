#include "engine/MakeNewName.h"

#include "framework/text/StringUtils.h"
#include "framework/text/Wildcard.h"
#include "regex/Regex.h"

#include <algorithm>

namespace qv {

namespace {

// Up to and including the last "/"; empty when there is none.
std::string folderPart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNamePart(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutTrailingSlash(std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// A name split into its base and its extension (the extension with its ".").
struct NameParts {
    std::string base, extension;
};

NameParts splitExtension(const std::string &fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {fileName, ""};
    return {fileName.substr(0, dot), fileName.substr(dot)};
}

std::string withoutLeadingDot(const std::string &extension)
{
    return extension.empty() || extension[0] != '.' ? extension : extension.substr(1);
}

// One piece of the new name from the matching pieces of the masks and the name.
std::optional<std::string> newPiece(const std::string &sourceMask, const std::string &targetMask,
                                    const std::string &actual, bool caseSensitive)
{
    if (std::count(targetMask.begin(), targetMask.end(), '*') <= 1 &&
        targetMask.find('?') == std::string::npos) {
        std::string piece = targetMask;
        if (const size_t star = piece.find('*'); star != std::string::npos)
            piece.replace(star, 1, actual);
        return piece;
    }
    int count = 0;
    std::string piece = WildcardReplace(sourceMask, targetMask, actual, caseSensitive, true, false, count);
    if (count == 0)
        return std::nullopt;
    return piece;
}

std::optional<std::string> newNameByMasks(const std::string &sourceMask, std::string targetMask,
                                          const std::string &sourceName, bool caseSensitive, bool folderTarget)
{
    if (folderTarget && splitExtension(fileNamePart(targetMask)).extension.empty())
        targetMask = EnsureSuffix(targetMask, "/");
    const NameParts targetName = splitExtension(fileNamePart(targetMask));
    const NameParts sourceMaskName = splitExtension(fileNamePart(sourceMask));
    const NameParts source = splitExtension(fileNamePart(sourceName));

    std::string targetFolder = folderPart(targetMask);
    const auto folder = newPiece(withoutTrailingSlash(folderPart(sourceMask)),
                                 withoutTrailingSlash(targetFolder.empty() ? "*" : targetFolder),
                                 withoutTrailingSlash(folderPart(sourceName)), caseSensitive);
    const auto base = newPiece(sourceMaskName.base, targetName.base.empty() ? "*" : targetName.base,
                               source.base, caseSensitive);
    const auto extension = newPiece(withoutLeadingDot(sourceMaskName.extension),
                                    withoutLeadingDot(targetName.extension.empty() ? "*" : targetName.extension),
                                    withoutLeadingDot(source.extension), caseSensitive);
    if (!folder || !base || !extension)
        return std::nullopt;
    // An extension that the masks left empty still gets its dot ("README.").
    return EnsureSuffix(*folder, "/") + *base + (extension->starts_with('.') ? "" : ".") + *extension;
}

} // namespace

std::optional<std::string> MakeNewName(const std::string &sourceMask, const std::string &targetMask,
                                       const std::string &sourceName, const std::string &subfolder,
                                       bool caseSensitive, bool isRegex, bool folderTarget)
{
    std::optional<std::string> newName;
    if (isRegex) {
        int count = 0;
        newName = RegExReplace(sourceMask, sourceName, targetMask, count, !caseSensitive, false);
        if (count == 0)
            return std::nullopt;
    } else {
        newName = newNameByMasks(sourceMask, targetMask, sourceName, caseSensitive, folderTarget);
        if (!newName)
            return std::nullopt;
    }
    const std::string newFolder = folderPart(*newName);
    if (subfolder.empty() || newFolder == folderPart(sourceName))
        return newName;
    return newFolder + EnsureSuffix(subfolder, "/") + fileNamePart(*newName);
}

} // namespace qv
