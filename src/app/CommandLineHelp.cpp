/*
 * Builds the two texts the program prints for --help and --version: the command forms with the
 * exit statuses of a job run, and the program's name followed by its version text.
 */
#include "app/CommandLineHelp.h"

#include "framework/values/Version.h"

namespace qv {

std::string CommandLineHelp()
{
    // One string made from adjacent literals; the continuation lines are indented to the column of
    // the descriptions so that the text lines up in a terminal.
    return "Usage:\n"
           "  quorvix                     opens the main window\n"
           "  quorvix KEY                 runs the job stored under KEY (16 letters) and its follow-up jobs,\n"
           "                              without a window, as the scheduler does\n"
           "  quorvix UNSCHEDULEALLTASKS  removes every scheduled task of Quorvix\n"
           "  quorvix --help              shows these forms and exit statuses\n"
           "  quorvix --version           shows the program's name and version\n"
           "\n"
           "Exit status of quorvix KEY:\n"
           "  0  every job ended without an error, or the job was already running\n"
           "  1  a job ended with an error that stopped it, a job record exists but cannot be read, a job's\n"
           "     lock file cannot be opened, a result or a log could not be written, no job is stored under\n"
           "     KEY (the line names the key and the data folder looked in), or SIGTERM, SIGINT or SIGHUP\n"
           "     stopped the run (it is recorded as aborted; a second signal ends the program at once) or\n"
           "     kept a follow-up job from starting\n"
           "  2  no job was stopped, but an item logged an error line (the line on stderr names the log\n"
           "     file)\n";
}

std::string ProgramNameAndVersion()
{
    // Only the name is fixed here; the version text comes from GetProgramVersionText.
    return "Quorvix " + GetProgramVersionText();
}

} // namespace qv
