#include "engine/gui/HelpPages.h"

#include "framework/gui/DesktopServices.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "platform/DataFolder.h"

#include <string>

namespace qv {

std::filesystem::path HelpPageFile(int context)
{
    return DataFolder() / "help" / (std::to_string(context) + ".html");
}

void ShowHelp(int context)
{
    const std::filesystem::path page = HelpPageFile(context);
    std::error_code error;
    if (!std::filesystem::is_regular_file(page, error)) {
        ShowErrorMessage(TranslateFmt("The help page %file% is missing.", {{"file", page.string()}}));
        return;
    }
    if (!DesktopServices().OpenFile(page.string()))
        ShowErrorMessage(TranslateFmt("No program could open the help page %file%.", {{"file", page.string()}}));
}

} // namespace qv
