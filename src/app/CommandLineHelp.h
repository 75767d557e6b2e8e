#pragma once

#include <string>

namespace qv {

// The command forms the program takes, as --help prints them.
std::string CommandLineHelp();

// The program's name and version, as --version prints them.
std::string ProgramNameAndVersion();

} // namespace qv
