#pragma once

namespace qv {

// The windowed program: the main window until the user quits. Returns the
// process's exit status; without a display it says so on stderr and gives 1.
int RunWindowed(int &argc, char **argv);

} // namespace qv
