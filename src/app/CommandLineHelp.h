#pragma once

#include <string>

namespace qv {

// The command forms the program takes and the exit statuses of a job run,
// as --help prints them.
std::string CommandLineHelp();

// The program's name and version, as --version prints them.
std::string ProgramNameAndVersion();

} // namespace qv
