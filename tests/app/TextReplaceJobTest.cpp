// The text action's regular-expression replace, run as cron runs it, checked
// byte for byte in the files it rewrites.
#include "QuorvixRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

using qv::TStringList;

const std::string Job = "TEXTREPLACEJOBAA";

// A file with CR LF line ends keeps them whole, one with LF keeps LF.
TEST(TextReplaceJob, LineEndsOfEachFileStayWhole)
{
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
    qvtest::writeFile(dir / "In/crlf.txt", "a\r\nb\r\n");
    qvtest::writeFile(dir / "In/lf.txt", "a\nb\n");
    qvtest::storeJob(Job, {"Name=Text"}, {TStringList{"Type=1", "Path=" + in}},
                     {TStringList{"Type=9", "Path=(?m)$", "PathReplace=;", "PathMatchType=3"}});
    qvtest::runJob(Job);

    EXPECT_EQ(qvtest::readFile(dir / "In/crlf.txt"), "a;\r\nb;\r\n;");
    EXPECT_EQ(qvtest::readFile(dir / "In/lf.txt"), "a;\nb;\n;");
    EXPECT_TRUE(qvtest::logHasLine(Job, "Done 3 replacements in " + in + "/crlf.txt"));
    EXPECT_TRUE(qvtest::logHasLine(Job, "Done 3 replacements in " + in + "/lf.txt"));
}

std::string utf16le(std::u16string_view units)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Text that is not ASCII: a match never takes part of a character, a name
// no variable fills stays in the new text, and a file that cannot get its
// whole new text fails with the reason and keeps its content.
TEST(TextReplaceJob, CharactersStayWholeOrTheFileFails)
{
    const std::string token = "x=" + [] {
        std::string run;
        for (int i = 0; i < 500000; ++i)
            run += "a-";
        return run;
    }() + ";";
    struct Case {
        const char *what;
        std::string content;
        TStringList action;
        std::string expected; // empty: the file fails and keeps its content
        std::string line;
    } cases[] = {
        {"UTF-16, wildcard", utf16le(u"caf\u00E9!"), {"Path=caf?", "PathReplace=X", "PathMatchType=2"},
         utf16le(u"X!"), "Done 1 replacements in "},
        {"UTF-8 with a mark, regex", "\xEF\xBB\xBF" "café!", {"Path=caf.", "PathReplace=X", "PathMatchType=3"},
         "\xEF\xBB\xBF" "X!", "Done 1 replacements in "},
        {"UTF-16, regex class", utf16le(u"\u00E9 \u0151 \u00FC"), {"Path=[éő]", "PathReplace=e", "PathMatchType=3"},
         utf16le(u"e e \u00FC"), "Done 2 replacements in "},
        {"a name no variable fills", "price 5", {"Path=price", "PathReplace=$USD", "PathMatchType=3"}, "$USD 5",
         "Done 1 replacements in "},
        {"UTF-16, a byte that is no character", utf16le(u"\u00E9"), {"Path=é", "PathReplace=\\xE9", "PathMatchType=3"},
         "", "ERROR! Failed to do replacements in "},
        {"the engine's memory limit", token, {"Path=(\\w|-)+", "PathReplace=Y", "PathMatchType=3"}, "",
         "ERROR! Failed to do replacements in "},
    };
    const std::string noUtf8 = " the new text is no valid UTF-8 and cannot be written in the file's encoding";
    const std::string memory = " the regular expression reached the memory limit of 256 MiB";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        const std::string file = (dir / "In/t.txt").string();
        qvtest::writeFile(file, c.content);
        TStringList action = c.action;
        action.SetValue("Type", "9");
        qvtest::storeJob(Job, {"Name=Text"}, {TStringList{"Type=1", "Path=" + (dir / "In").string()}}, {action});
        qvtest::runJob(Job, c.expected.empty() ? 2 : 0);
        EXPECT_EQ(qvtest::readFile(file), c.expected.empty() ? c.content : c.expected);
        const std::string reason = c.expected.empty() ? (c.content == token ? memory : noUtf8) : "";
        EXPECT_TRUE(qvtest::logHasLine(Job, c.line + file + reason));
    }
}

} // namespace
