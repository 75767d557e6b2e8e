#include "app/CommandLineHelp.h"

#include "framework/values/Version.h"

namespace qv {

std::string CommandLineHelp()
{
    return "Usage:\n"
           "  quorvix                     opens the main window\n"
           "  quorvix KEY                 runs the job stored under KEY (16 letters) and its follow-up jobs,\n"
           "                              without a window, as the scheduler does\n"
           "  quorvix UNSCHEDULEALLTASKS  removes every scheduled task of Quorvix\n"
           "  quorvix --help              shows these forms\n"
           "  quorvix --version           shows the program's name and version\n";
}

std::string ProgramNameAndVersion()
{
    return "Quorvix " + GetProgramVersionText();
}

} // namespace qv
