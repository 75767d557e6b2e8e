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

} // namespace
