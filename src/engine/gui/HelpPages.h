#pragma once

#include <filesystem>

namespace qv {

// The help page of a help context: <data folder>/help/<context>.html.
std::filesystem::path HelpPageFile(int context);
// Opens the help page of a context in the desktop's browser; a page that is
// missing, or that nothing can open, is said so in a box.
void ShowHelp(int context);

} // namespace qv
