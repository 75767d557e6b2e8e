// The window program, quorvix-window: the main window until the user quits.
// quorvix starts it for a start without parameters; it is kept apart so that
// the command-line runs never load the window libraries.
#include "app/PlatformChecks.h"
#include "app/gui/WindowedStart.h"
#include "engine/ProgramLanguage.h"

#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    try {
        qv::CheckPlatform();
        qv::SetupProgramLanguage();
        return qv::RunWindowed(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
