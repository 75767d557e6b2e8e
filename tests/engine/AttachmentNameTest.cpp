#include "engine/ThreadWithFileFilter.h"

#include <gtest/gtest.h>

namespace {

using qv::SafeAttachmentName;

TEST(SafeAttachmentName, KeepsOnlyAPlainNameOfTheFolder)
{
    struct Case {
        std::string given, saved;
    };
    const Case cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../evil.txt", "evil.txt"},
        {"C:\\x\\evil.txt", "evil.txt"},
        {"/etc/passwd", "passwd"},
        {"dir/", "attachment"},
        {"", "attachment"},
        {".", "attachment"},
        {"..", "attachment"},
        {"a\\..", "attachment"},
        {"tab\there\r\n.txt", "tab_here__.txt"},
        {"del\x7F.txt", "del_.txt"},
        {".profile", "profile"}, // never a hidden file
        {"...bashrc", "bashrc"},
        {"...", "attachment"},
        {"a/.bashrc", "bashrc"},
        {"Übersicht März.txt", "Übersicht März.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeAttachmentName(c.given), c.saved) << c.given;
}

TEST(SafeAttachmentName, CutsLongNamesBeforeTheExtension)
{
    const std::string longStem(300, 'x');
    EXPECT_EQ(SafeAttachmentName(longStem + ".pdf"), std::string(251, 'x') + ".pdf");
    EXPECT_EQ(SafeAttachmentName(longStem), std::string(255, 'x'));

    // Never inside a character: "ä" is two bytes, and the cut would fall between them.
    std::string umlauts;
    for (int i = 0; i < 200; ++i)
        umlauts += "ä";
    const std::string saved = SafeAttachmentName(umlauts + ".txt");
    EXPECT_EQ(saved, umlauts.substr(0, 250) + ".txt");
    EXPECT_LE(saved.size(), 255u);
}

// A sender's name made of bytes that only look like the middle of characters:
// stepping back over all of them once left "" or "..", which no file can be named.
TEST(SafeAttachmentName, ACutNeverLeavesANameNoFileCanHave)
{
    const std::string continuation = "\x80";
    auto run = [&](std::size_t count) {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i)
            bytes += continuation;
        return bytes;
    };
    struct Case {
        std::string given, saved;
    };
    const Case cases[] = {
        {"x" + run(300), "x" + run(251)},
        {".." + run(300), run(252)},
        // A real character is still never cut: four bytes, three of them continuation bytes.
        {std::string(250, 'x') + "\xF0\x9F\x98\x80.txt", std::string(250, 'x') + ".txt"},
        {std::string(252, 'x') + "\xF0\x9F\x98\x80", std::string(252, 'x')},
    };
    for (const Case &c : cases) {
        const std::string saved = SafeAttachmentName(c.given);
        EXPECT_EQ(saved, c.saved) << c.given.size() << " bytes, saved " << saved.size();
        EXPECT_LE(saved.size(), 255u);
    }
}

} // namespace
