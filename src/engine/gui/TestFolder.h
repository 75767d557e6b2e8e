#pragma once

#include <string>

namespace qv {

// The folder an action test runs in: the user's home folder until an action
// test chose another, then the folder chosen last (for the whole session).
std::string RememberedTestFolder();
void SetRememberedTestFolder(const std::string &folder);

// Why folder cannot be an action test's folder, empty when it can. A test
// really copies, moves and deletes there, so a folder that is or holds the
// data folder (registry.db, the job logs) is refused.
std::string TestFolderRefusal(const std::string &folder);

} // namespace qv
