#pragma once

namespace qv {

// Hands a start without parameters to the window program beside this file,
// replacing this process with it and passing argv on. It returns only by
// throwing qv::Exception "Cannot start the window program <path>: <reason>".
[[noreturn]] void StartWindowProgram(char **argv);

} // namespace qv
