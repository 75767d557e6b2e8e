/*
 * Finds and opens the HTML help page of a context number. HelpPageFile searches HelpFolders in
 * order. ShowHelp checks the resulting path before handing it to DesktopServices, and reports both
 * a missing page and a failed open in an error box.
 */
#include "engine/gui/HelpPages.h"

#include "framework/gui/DesktopServices.h"
#include "framework/gui/MessageService.h"
#include "framework/text/Translation.h"
#include "platform/DataFolder.h"

#include <QCoreApplication>

#include <string>

namespace qv {

std::vector<std::filesystem::path> HelpFolders()
{
    const std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
    return {program / "help", DataFolder() / "help"};
}

std::filesystem::path FindHelpPage(int context, const std::vector<std::filesystem::path> &folders)
{
    // For example, context 8 looks for "8.html".
    const std::string name = std::to_string(context) + ".html";
    for (const std::filesystem::path &folder : folders) {
        // Using the error_code overload means an unreadable folder counts as not holding the page,
        // rather than throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / name, error))
            return folder / name;
    }
    // An empty folder list yields the bare file name.
    return folders.empty() ? std::filesystem::path(name) : folders.back() / name;
}

std::filesystem::path HelpPageFile(int context)
{
    return FindHelpPage(context, HelpFolders());
}

void ShowHelp(int context)
{
    const std::filesystem::path page = HelpPageFile(context);
    std::error_code error;
    // FindHelpPage returns a fallback path even when no folder holds the page, so existence is
    // checked again here.
    if (!std::filesystem::is_regular_file(page, error)) {
        ShowErrorMessage(TranslateFmt("The help page %file% is missing.", {DataParam("file", page.string())}));
        return;
    }
    // The lambda captures the name by value, so the callback does not depend on the lifetime of
    // page.
    DesktopServices().OpenFile(page.string(), [file = page.string()](const std::string &reason) {
        ShowErrorMessage(TranslateFmt("The help page %file% could not be opened: %reason%.",
                                      {DataParam("file", file), DataParam("reason", reason)}));
    });
}

} // namespace qv
