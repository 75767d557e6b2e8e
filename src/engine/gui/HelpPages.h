#pragma once

#include <filesystem>
#include <vector>

namespace qv {

// The folders searched for help pages, in order: help/ beside the program
// (the pages the build puts there), then help/ in the data folder.
std::vector<std::filesystem::path> HelpFolders();
// <context>.html in the first of folders that holds it; when none does, its
// place in the last folder, so that a message can name it.
std::filesystem::path FindHelpPage(int context, const std::vector<std::filesystem::path> &folders);
// The help page of a context, searched in HelpFolders().
std::filesystem::path HelpPageFile(int context);
// Opens the help page of a context in the desktop's browser; a page that is
// missing, or that could not be opened, is said so in a box with the reason.
void ShowHelp(int context);

} // namespace qv
