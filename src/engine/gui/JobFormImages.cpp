#include "engine/gui/JobFormImages.h"

#include "framework/gui/ThemeIcons.h"

#include <initializer_list>

namespace qv {

namespace {

TImageList themeIcons(std::initializer_list<const char *> names)
{
    TImageList images;
    for (const char *name : names)
        images.push_back(ThemeIcon(name));
    return images;
}

} // namespace

const TImageList &SourceTypeImages()
{
    // File, folder, e-mail, FTP, HTTP.
    static const TImageList images =
        themeIcons({"text-x-generic", "folder", "mail-unread", "folder-remote", "applications-internet"});
    return images;
}

const TImageList &ActionTypeImages()
{
    // Copy, move, rename, delete, attributes, dates, zip, unzip, command,
    // text, e-mail, FTP, encrypt, decrypt.
    static const TImageList images = themeIcons(
        {"edit-copy", "go-jump", "insert-text", "edit-delete", "document-properties", "x-office-calendar",
         "package-x-generic", "document-open", "utilities-terminal", "edit-find-replace", "mail-send",
         "document-send", "security-high", "security-low"});
    return images;
}

} // namespace qv
