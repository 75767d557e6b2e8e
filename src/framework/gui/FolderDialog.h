#pragma once

#include <string>
#include <vector>

class QWidget;

namespace qv {

// The folder picker: a folder dialog (the platform's own, not the desktop's,
// so that it can hold them) with up to three check boxes under the folder
// view, one for each of the first three non-empty checkCaptions, each starting
// as checked says (false where checked is shorter).
//
// caption is the window title, title the text above the folder view; both are
// shown as given. The dialog starts at initialFolder. When the user chooses a
// folder: folder := its path, each entry of checked that has a box takes the
// box's state, and the result is true. When the user cancels: folder is
// empty, checked stays as it was, and the result is false.
bool BrowseForFolder(const std::string &initialFolder, const std::string &caption, const std::string &title,
                     QWidget *owner, std::string &folder, std::vector<bool> &checked,
                     const std::vector<std::string> &checkCaptions);

} // namespace qv
