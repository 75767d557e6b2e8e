/*
 * Builds the new full path of each file of a copy, move or rename. The constructor either compiles
 * the regular expression once or cuts both masks into folder, base and extension pieces; each
 * piece is a Piece that holds its own WildcardReplacer only when its target is not simple. Make
 * takes one of these two routes and then puts in the subfolder, while byMasks takes the folder
 * from newFolder's cache before it appends the base and the extension. stoppedBy_ is reset or
 * overwritten on each Make, so StoppedBy speaks of the last Make only.
 */
#include "engine/MakeNewName.h"

#include "framework/text/StringUtils.h"
#include "framework/text/Wildcard.h"

#include <algorithm>

namespace qv {

namespace {

// Up to and including the last "/"; empty when there is none.
std::string_view folderPart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view fileNamePart(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view withoutTrailingSlash(std::string_view path)
{
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// A name split into its base and its extension (the extension with its ".").
struct NameParts {
    std::string_view base, extension;
};

NameParts splitExtension(std::string_view fileName)
{
    // A dot at position 0 is no extension separator: ".profile" stays whole as the base, while
    // "a.tar.gz" splits into "a.tar" and ".gz".
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {fileName, ""};
    return {fileName.substr(0, dot), fileName.substr(dot)};
}

std::string_view withoutLeadingDot(std::string_view extension)
{
    return extension.empty() || extension[0] != '.' ? extension : extension.substr(1);
}

std::string_view orStar(std::string_view piece)
{
    return piece.empty() ? "*" : piece;
}

} // namespace

NewNameMaker::Piece::Piece(std::string sourceMask, std::string targetMask, bool caseSensitive)
    : SourceMask(std::move(sourceMask)), TargetMask(std::move(targetMask))
{
    // A target such as "*_old" takes the whole source piece, so "report" becomes "report_old"
    // without a pattern; "x?" or "*-*" needs the replacer. A target with no "*" leaves Star at
    // npos and replaces the piece outright.
    Simple = std::count(TargetMask.begin(), TargetMask.end(), '*') <= 1 && TargetMask.find('?') == std::string::npos;
    Star = TargetMask.find('*');
    if (!Simple)
        Replacer.emplace(SourceMask, TargetMask, caseSensitive, true, false);
}

bool NewNameMaker::Piece::AppendTo(std::string &out, std::string_view actual)
{
    if (Simple) {
        if (Star == std::string::npos) {
            out += TargetMask;
        } else {
            // For TargetMask "bak_*" and actual "report": "bak_" is appended, then "report", then
            // the empty rest after the star, giving "bak_report".
            out.append(TargetMask, 0, Star);
            out += actual;
            out.append(TargetMask, Star + 1);
        }
        return true;
    }
    int count = 0;
    const std::string piece = Replacer->Replace(actual, count);
    // A replace that matched nothing means the source mask does not fit this piece. A replace that
    // a limit cut short is refused rather than used as a partial piece.
    if (count == 0 || Replacer->StoppedBy() != 0)
        return false;
    out += piece;
    return true;
}

NewNameMaker::NewNameMaker(const std::string &sourceMask, const std::string &targetMask, bool caseSensitive,
                           bool isRegex, bool folderTarget)
{
    if (isRegex) {
        regex_.emplace(sourceMask, targetMask, !caseSensitive, false);
        return;
    }
    std::string target = targetMask;
    // With folderTarget, a target such as "backup" becomes "backup/". Its file-name part is then
    // empty, so base and extension fall back to "*" and keep the source's.
    if (folderTarget && splitExtension(fileNamePart(target)).extension.empty())
        target = EnsureSuffix(target, "/");
    const NameParts targetName = splitExtension(fileNamePart(target));
    const NameParts sourceMaskName = splitExtension(fileNamePart(sourceMask));
    // Folder pieces are compared without their trailing "/". A target with no folder part becomes
    // "*" and keeps the source folder: "*.bak" splits into folder "*", base "*" and extension
    // "bak".
    folder_.emplace(std::string(withoutTrailingSlash(folderPart(sourceMask))),
                    std::string(withoutTrailingSlash(orStar(folderPart(target)))), caseSensitive);
    base_.emplace(std::string(sourceMaskName.base), std::string(orStar(targetName.base)), caseSensitive);
    extension_.emplace(std::string(withoutLeadingDot(sourceMaskName.extension)),
                       std::string(withoutLeadingDot(orStar(targetName.extension))), caseSensitive);
}

bool NewNameMaker::newFolder(std::string_view sourceFolder)
{
    // The folder piece is matched once per run of files from the same folder. The cached answer
    // includes whether the masks fit, so a folder that did not fit is refused again without a new
    // match.
    if (haveLastFolder_ && sourceFolder == lastSourceFolder_)
        return lastFolderFits_;
    lastSourceFolder_ = sourceFolder;
    lastNewFolder_.clear();
    lastFolderFits_ = folder_->AppendTo(lastNewFolder_, sourceFolder);
    // The trailing "/" is added even when the folder target produced none, so the base can be
    // appended directly after it.
    if (!lastNewFolder_.ends_with('/'))
        lastNewFolder_ += '/';
    haveLastFolder_ = true;
    return lastFolderFits_;
}

std::nullopt_t NewNameMaker::didNotFit(const Piece &piece)
{
    stoppedBy_ = piece.StoppedBy();
    return std::nullopt;
}

std::optional<std::string> NewNameMaker::byMasks(std::string_view sourceName)
{
    stoppedBy_ = 0;
    // The folder piece replaces only for a new folder: its StoppedBy is that of the last one.
    if (!newFolder(withoutTrailingSlash(folderPart(sourceName))))
        return didNotFit(*folder_);
    const NameParts source = splitExtension(fileNamePart(sourceName));
    std::string newName;
    // Room for the masks' text, the source name and the extension's dot: one allocation.
    newName.reserve(lastNewFolder_.size() + base_->TargetMask.size() + extension_->TargetMask.size() +
                    sourceName.size() + 1);
    newName = lastNewFolder_;
    if (!base_->AppendTo(newName, source.base))
        return didNotFit(*base_);
    const size_t extensionStart = newName.size();
    if (!extension_->AppendTo(newName, withoutLeadingDot(source.extension)))
        return didNotFit(*extension_);
    // An extension that the masks left empty still gets its dot ("README.").
    if (newName.size() == extensionStart || newName[extensionStart] != '.')
        newName.insert(extensionStart, 1, '.');
    return newName;
}

std::optional<std::string> NewNameMaker::Make(std::string_view sourceName, std::string_view subfolder)
{
    std::optional<std::string> newName;
    if (regex_) {
        int count = 0;
        newName = regex_->Replace(sourceName, count);
        // The replacements before the limit are no answer for the whole path.
        stoppedBy_ = regex_->StoppedBy();
        if (count == 0 || stoppedBy_ != 0)
            return std::nullopt;
    } else {
        newName = byMasks(sourceName);
        if (!newName)
            return std::nullopt;
    }
    const std::string_view newFolder = folderPart(*newName);
    // The subfolder goes in only when the folder changed. For example, "/a/x.txt" renamed to
    // "/b/x.txt" with subfolder "sub" gives "/b/sub/x.txt", while a rename that stays in "/a/"
    // ignores the subfolder.
    if (subfolder.empty() || newFolder == folderPart(sourceName))
        return newName;
    std::string withSubfolder(newFolder);
    withSubfolder += subfolder;
    if (!subfolder.ends_with('/'))
        withSubfolder += '/';
    withSubfolder += fileNamePart(*newName);
    return withSubfolder;
}

std::optional<std::string> MakeNewName(const std::string &sourceMask, const std::string &targetMask,
                                       const std::string &sourceName, const std::string &subfolder,
                                       bool caseSensitive, bool isRegex, bool folderTarget)
{
    // Each call takes the masks apart and compiles them anew, and no folder cache carries over
    // from one call to the next.
    return NewNameMaker(sourceMask, targetMask, caseSensitive, isRegex, folderTarget).Make(sourceName, subfolder);
}

} // namespace qv
