// The window program, quorvix-window: the main window until the user quits.
// quorvix starts it for a start without parameters; it is kept apart so that
// the command-line runs never load the window libraries.
#include "app/PlatformChecks.h"
#include "app/gui/WindowedStart.h"
#include "engine/ProgramLanguage.h"
#include "engine/RunStop.h"
#include "platform/StandardStreams.h"
#include "platform/StopSignals.h"

#include <csignal>
#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
    qv::OpenMissingStandardStreams();
    // Past a file size limit (ulimit -f, a service's limit) a write then fails
    // with EFBIG and takes the way of a full disk, logged and recorded,
    // instead of the signal ending the program with nothing said.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before any thread starts. A log-out or a shutdown (SIGTERM, SIGHUP)
    // aborts the run in progress, which records its end before the program
    // goes; with no run it goes at once, as without the watch.
    qv::WatchStopSignals({SIGTERM, SIGHUP}, [](int signal) { qv::StopRunsThenEnd(signal, qv::EndBySignal); });
    try {
        qv::CheckPlatform();
        qv::SetupProgramLanguage();
        return qv::RunWindowed(argc, argv);
    } catch (const std::exception &e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
