// What --help, the README and the help pages say of the program, compared
// with each other: the three are written by hand and drift apart unnoticed.
#include "QuorvixRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

namespace {

const std::filesystem::path source = QUORVIX_SOURCE_DIR;

// Text as a reader sees it: without markup (HTML tags and entities, Markdown
// code quotes), blanks and line breaks as single blanks, and without the
// ";" or "." that ends a list item.
std::string plain(std::string text)
{
    text = std::regex_replace(text, std::regex("<[^>]*>"), "");
    for (const auto &[entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        text = std::regex_replace(text, std::regex(entity), character);
    text = std::regex_replace(text, std::regex("`"), "");
    text = std::regex_replace(text, std::regex("\\s+"), " ");
    text = std::regex_replace(text, std::regex("^ | $"), "");
    if (!text.empty() && (text.back() == ';' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// The items of a plain-text list that follows the line ending in heading
// (blank lines before it aside): an item's first line matches item (its
// text in the group, or "first: second" of two groups), the lines matching
// more continue it, anything else ends the list.
std::vector<std::string> textList(const std::string &text, const std::string &heading, const std::regex &item,
                                  const std::regex &more)
{
    std::vector<std::string> items;
    bool inList = false;
    for (const std::string &line : lines(text)) {
        std::smatch match;
        if (!inList) {
            inList = line.ends_with(heading);
        } else if (items.empty() && line.empty()) {
            continue;
        } else if (std::regex_match(line, match, item)) {
            items.push_back(match.size() == 3 ? match[1].str() + ": " + match[2].str() : match[1].str());
        } else if (!items.empty() && std::regex_match(line, match, more)) {
            items.back() += " " + match[1].str();
        } else {
            break;
        }
    }
    for (std::string &i : items)
        i = plain(i);
    return items;
}

// The items of the first <ul> after the element with the id.
std::vector<std::string> htmlList(const std::string &html, const std::string &id)
{
    const size_t at = html.find("id=\"" + id + "\"");
    const size_t begin = html.find("<ul>", at);
    const size_t end = html.find("</ul>", begin);
    if (at == std::string::npos || begin == std::string::npos || end == std::string::npos)
        return {};
    const std::string list = html.substr(begin, end - begin);
    std::vector<std::string> items;
    static const std::regex item("<li>([\\s\\S]*?)</li>");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
        items.push_back(plain((*it)[1]));
    return items;
}

} // namespace

TEST(Documentation, HelpTheReadmeAndTheHelpPagesListTheSameExitStatuses)
{
    const qvtest::ProgramResult help = qvtest::runQuorvix({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // "  1  text" in --help, "  - 1: text" in the README, "<li>1: text</li>" on the page: "1: text".
    const std::vector<std::string> fromHelp =
        textList(help.out, "Exit status of quorvix KEY:", std::regex("  (\\d)  (.*)"), std::regex("     (\\S.*)"));
    const std::vector<std::string> fromReadme = textList(qvtest::readFile(source / "README.md"), "The exit status:",
                                                         std::regex("  - (\\d): (.*)"), std::regex("    (\\S.*)"));
    const std::vector<std::string> fromPages = htmlList(qvtest::readFile(source / "help/1.html"), "exit-status");

    ASSERT_FALSE(fromHelp.empty()) << help.out;
    EXPECT_EQ(fromReadme, fromHelp);
    EXPECT_EQ(fromPages, fromHelp);
}

TEST(Documentation, TheReadmeAndTheHelpPagesListTheSameLimits)
{
    const std::vector<std::string> fromReadme = textList(qvtest::readFile(source / "README.md"), "## Not supported",
                                                         std::regex("- (.*)"), std::regex("  (\\S.*)"));
    const std::vector<std::string> fromPages = htmlList(qvtest::readFile(source / "help/1.html"), "not-supported");
    ASSERT_FALSE(fromReadme.empty());
    EXPECT_EQ(fromPages, fromReadme);
}
