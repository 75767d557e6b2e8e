/*
 * Checks the help pages kept in the source tree's help folder against the program. Every context a
 * window uses must have a numbered page, the contents page must link every other page, and every
 * local link and anchor must resolve. It also checks how a context is found on disk, with the
 * folder beside the program searched before the data folder. The last test checks that F1 reports
 * a page the desktop's opener cannot open. It puts a failing xdg-open script first on PATH and
 * turns off the recording desktop services, and restores both when it ends.
 */
#include "engine/gui/HelpPages.h"
#include "engine/gui/CredentialsForm.h"
#include "engine/gui/CustomConstantsForm.h"
#include "engine/gui/FileFilterForm.h"
#include "platform/DataFolder.h"
#include "framework/gui/DesktopServices.h"
#include "support/TestSupport.h"
#include "support/gui/GuiHarness.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace qv;

namespace {

// The pages as kept in the source tree, named by the QUORVIX_SOURCE_DIR definition, rather than
// the copies found through HelpFolders.
const std::filesystem::path helpSource = std::filesystem::path(QUORVIX_SOURCE_DIR) / "help";

// Every help context a window of the program opens with F1 or the Help menu.
// A window that gains a context needs a page and a line here.
const struct {
    // Each context names the page <context>.html; the entries that use form constants stay in step
    // with those forms.
    int context;
    const char *window;
} usedContexts[] = {
    {1, "Help menu: contents"},
    {2, "main window"},
    {3, "job editor, General page"},
    {4, "job editor, Sources page"},
    {5, "job editor, Actions page"},
    {6, "job editor, Schedule page"},
    {7, "job editor, Advanced page"},
    {TfrmFileFilter::HelpContext, "file filter"},
    {9, "e-mail account list"},
    {10, "FTP account list"},
    {14, "folder source"},
    {15, "e-mail source"},
    {16, "FTP source"},
    {17, "HTTP source"},
    {18, "e-mail account"},
    {19, "FTP account"},
    {20, "copy action"},
    {21, "move action"},
    {22, "rename action"},
    {23, "delete action"},
    {24, "attribute action"},
    {25, "date action"},
    {26, "zip action"},
    {27, "unzip action"},
    {28, "command line action"},
    {29, "text action"},
    {30, "e-mail action"},
    {31, "FTP action"},
    {32, "encrypt action"},
    {33, "decrypt action"},
    {TfrmCredentials::HelpContext, "scheduling information"},
    {TfrmCustomConstants::HelpContext, "custom constants"},
};

// Only .html files directly in the folder count, in the directory iterator's order; subfolders and
// other files are skipped.
std::vector<std::filesystem::path> helpPages()
{
    std::vector<std::filesystem::path> pages;
    for (const auto &entry : std::filesystem::directory_iterator(helpSource))
        if (entry.path().extension() == ".html")
            pages.push_back(entry.path());
    return pages;
}

// The targets of a page's href and src attributes.
std::vector<std::string> linksOf(const std::string &html)
{
    // Only double-quoted values are matched, and the attribute names match in any letter case; for
    // example, HREF = "4.html#top" yields 4.html#top.
    static const std::regex link(R"re((?:href|src)\s*=\s*"([^"]*)")re", std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
        links.push_back((*it)[1]);
    return links;
}

bool isExternal(const std::string &link)
{
    // Links with these schemes are not checked on disk; any other link, with any other scheme, is
    // treated as a file path relative to its page.
    return link.starts_with("http:") || link.starts_with("https:") || link.starts_with("mailto:");
}

bool hasAnchor(const std::string &html, const std::string &anchor)
{
    // Matches only the exact text id="x" or name="x", with double quotes and no spaces around the
    // equals sign.
    return html.find("id=\"" + anchor + "\"") != std::string::npos ||
           html.find("name=\"" + anchor + "\"") != std::string::npos;
}

} // namespace

TEST(HelpPages, EveryContextTheWindowsUseHasAPage)
{
    // The page must be a regular file; a folder with the page's name does not count.
    for (const auto &used : usedContexts)
        EXPECT_TRUE(std::filesystem::is_regular_file(helpSource / (std::to_string(used.context) + ".html")))
            << "no page for context " << used.context << " (" << used.window << ")";
}

TEST(HelpPages, TheContentsLinkEveryPage)
{
    const std::vector<std::string> links = linksOf(qvtest::readFile(helpSource / "1.html"));
    const std::set<std::string> linked(links.begin(), links.end());
    for (const std::filesystem::path &page : helpPages()) {
        // The contents page need not link itself; links are compared whole, so 2.html#part does
        // not count as linking 2.html.
        if (page.filename() != "1.html") {
            EXPECT_TRUE(linked.contains(page.filename().string())) << page.filename() << " is not in the contents";
        }
    }
}

TEST(HelpPages, EveryLinkResolves)
{
    for (const std::filesystem::path &page : helpPages()) {
        const std::string html = qvtest::readFile(page);
        for (const std::string &link : linksOf(html)) {
            if (isExternal(link))
                continue;
            // For example, 4.html#top gives file 4.html and anchor top, while #top alone gives an
            // empty file name, which means the page itself.
            const size_t hash = link.find('#');
            const std::string file = link.substr(0, hash);
            const std::filesystem::path target = file.empty() ? page : page.parent_path() / file;
            // ASSERT ends the test at the first missing file, because the anchor check below would
            // read a file that is not there.
            ASSERT_TRUE(std::filesystem::is_regular_file(target)) << page.filename() << " links to " << link;
            if (hash != std::string::npos) {
                EXPECT_TRUE(hasAnchor(qvtest::readFile(target), link.substr(hash + 1)))
                    << page.filename() << " links to " << link;
            }
        }
    }
}

TEST(HelpPages, ThePagesBesideTheProgramComeBeforeTheDataFolder)
{
    const std::vector<std::filesystem::path> folders = HelpFolders();
    // Exactly two folders are searched: the help folder beside the executable first, then the one
    // in the data folder.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders.front(), std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "help");
    EXPECT_EQ(folders.back(), DataFolder() / "help");

    qvtest::TempDir program;
    qvtest::TempDir data;
    // FindHelpPage is given these temporary folders, so the cases below do not depend on the real
    // help folders.
    const std::vector<std::filesystem::path> searched = {program.path(), data.path()};
    qvtest::writeFile(program / "2.html", "<html></html>");
    qvtest::writeFile(data / "2.html", "<html></html>");
    qvtest::writeFile(data / "3.html", "<html></html>");
    const struct {
        int context;
        std::filesystem::path expected;
    } cases[] = {
        {2, program / "2.html"}, // both have it: the program's own
        {3, data / "3.html"},    // only the data folder has it
        {4, data / "4.html"},    // nobody has it: named where the user may put one
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindHelpPage(c.context, searched), c.expected) << "context " << c.context;
}

// F1 and "View file" go through the desktop's own services, which hand pages and
// files to xdg-open: without it every help page says no program could open it.
TEST(HelpPages, TheDesktopsOpenerIsInstalled)
{
    EXPECT_FALSE(QStandardPaths::findExecutable("xdg-open").isEmpty()) << "scripts/setup installs xdg-utils";
}

// F1 with the desktop's own services on a desktop where xdg-open knows no
// program for the page: before, xdg-open's failure reached only the terminal.
TEST(HelpPages, APageTheDesktopCannotOpenIsSaidSoWithTheReason)
{
    qvtest::TempDir bin;
    qvtest::writeFile(bin / "xdg-open", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    // The script must be executable to be found and run; owner_all replaces the file's permissions
    // rather than adding to them.
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH");
    // Prepended, so this script is found before any xdg-open installed on the machine.
    setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
    // Null selects the desktop's own services, as named in the comment above, instead of the
    // recording ones the harness normally installs.
    SetDesktopServices(nullptr);
    // Restores PATH and the recording services even when a failed assertion below ends the test
    // early.
    const auto restore = qScopeGuard([&] {
        setenv("PATH", path.c_str(), 1);
        SetDesktopServices(&qvtest::desktop());
    });

    // The page exists in the data folder, so the expected error is about opening the page, not
    // about the page being absent.
    const std::filesystem::path page = DataFolder() / "help/2.html";
    qvtest::writeFile(page, "<html></html>");
    qvtest::ScopedPrompts prompts;
    prompts.Expect(TMessageKind::Error, "The help page " + page.string() +
                                            " could not be opened: no program is set to open this kind of file.");
    ShowHelp(2);
    // ShowHelp may return before the prompt appears, so the test waits up to five seconds for the
    // expected error to be answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return prompts.Done(); }, 5000));
}
