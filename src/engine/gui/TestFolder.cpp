#include "engine/gui/TestFolder.h"

#include "framework/text/Translation.h"
#include "platform/DataFolder.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace qv {

namespace {

std::string &remembered()
{
    static std::string folder = QDir::homePath().toStdString();
    return folder;
}

// The path with links and "..", "." resolved as far as it exists.
std::filesystem::path resolved(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path result = std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    return error ? path.lexically_normal() : result;
}

// Whether inner is outer or lies below it.
bool isWithin(const std::filesystem::path &inner, const std::filesystem::path &outer)
{
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        // A trailing separator gives an empty last component.
        if (o->empty() && std::next(o) == outer.end())
            return true;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

} // namespace

std::string RememberedTestFolder()
{
    return remembered();
}

void SetRememberedTestFolder(const std::string &folder)
{
    remembered() = folder;
}

std::string TestFolderRefusal(const std::string &folder)
{
    if (!isWithin(resolved(DataFolder()), resolved(folder)))
        return {};
    // The folder is user data: never part of the text that is translated.
    return Translate("A test works on the files of its folder for real, and this folder holds the program's data "
                     "folder. Please choose another folder:") +
           " " + folder;
}

} // namespace qv
