#pragma once

#include <filesystem>

namespace qv {

// The program's folder: registry.db, job logs and locks live here.
// $QUORVIX_HOME, else $XDG_DATA_HOME/quorvix, else ~/.local/share/quorvix.
// Created (with its parents, each for the user alone) on first use; throws
// std::runtime_error naming the folder when it cannot be created.
std::filesystem::path DataFolder();

// The same folder, chosen the same way, without creating anything: for
// looking whether something is stored there at all.
std::filesystem::path DataFolderPath();

} // namespace qv
