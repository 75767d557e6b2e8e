#include "framework/gui/DesktopServices.h"
#include "support/TestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace std::chrono_literals;

namespace {

// A stand-in for xdg-open: records its arguments, runs body, and leaves a
// mark once body is through.
std::filesystem::path fakeOpener(const qvtest::TempDir &dir, const std::string &body)
{
    const std::filesystem::path opener = dir / "xdg-open";
    qvtest::writeFile(opener, "#!/bin/sh\necho \"$#:$1\" > '" + (dir / "args").string() + "'\n(" + body +
                                  ")\nstatus=$?\ntouch '" + (dir / "ended").string() + "'\nexit $status\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    return opener;
}

struct Outcome {
    std::vector<std::string> failures;
    std::string args;
};

// Opens target through an opener running body; waits until the opener has
// ended and a failure it caused had time to arrive.
Outcome openWith(const std::string &body, bool isFile, const std::string &target,
                 std::chrono::milliseconds reportWithin = 10s)
{
    qvtest::TempDir dir;
    TOpenerDesktopServices services(fakeOpener(dir, body).string(), reportWithin);
    Outcome outcome;
    const auto failed = [&outcome](const std::string &reason) { outcome.failures.push_back(reason); };
    isFile ? services.OpenFile(target, failed) : services.OpenAddress(target, failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "ended"); }, 5000)) << body;
    // Most cases expect a failure; the others wait the time it would take.
    static_cast<void>(QTest::qWaitFor([&] { return !outcome.failures.empty(); }, 300));
    outcome.args = std::filesystem::exists(dir / "args") ? qvtest::readFile(dir / "args") : "";
    return outcome;
}

} // namespace

TEST(DesktopServices, TheOpenersExitStatusAndErrorsTellWhyItFailed)
{
    const std::string page = "/usr/share/quorvix help/2.html";
    const struct {
        const char *name;
        const char *body;
        bool isFile;
        std::string reason; // empty: opened
    } cases[] = {
        {"opened", "true", true, ""},
        {"no program for the type", "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3", true,
         "no program is set to open this kind of file"},
        {"no program for the address", "exit 3", false, "no program is set to open this kind of address"},
        {"the opener's own error", "echo \"xdg-open: file '$1' does not exist\" >&2; exit 2", true,
         "xdg-open: file '" + page + "' does not exist"},
        {"the viewer's last word", "printf 'viewer: starting\\n  viewer: cannot read it  \\n\\n' >&2; exit 4", true,
         "viewer: cannot read it"},
        {"a failure without a word", "exit 5", true, "xdg-open ended with exit status 5"},
        {"a viewer's flood of a line", "printf '%2000s' '' | tr ' ' x >&2; exit 4", true, std::string(500, 'x') + "..."},
    };
    for (const auto &c : cases) {
        const Outcome outcome = openWith(c.body, c.isFile, page);
        EXPECT_EQ(outcome.args, "1:" + page + "\n") << c.name << ": the target is one argument";
        EXPECT_EQ(outcome.failures, c.reason.empty() ? std::vector<std::string>{} : std::vector{c.reason}) << c.name;
    }
}

// xdg-open runs the viewer itself on desktops it does not know, and the
// viewer inherits its stderr.
TEST(DesktopServices, TheViewerTheOpenerStartedNeitherDelaysNorMakesAFailure)
{
    // A viewer that keeps stderr open: the failure comes when the opener ends.
    const auto started = std::chrono::steady_clock::now();
    const Outcome early = openWith("sleep 5 >/dev/null & echo 'no method' >&2; exit 3", true, "/in/a.txt");
    EXPECT_EQ(early.failures, std::vector<std::string>{"no program is set to open this kind of file"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);

    // An opener that ran the viewer for a while has shown the file: how the
    // viewer ends later is no failure to open it.
    const Outcome late = openWith("sleep 1; exit 4", true, "/in/a.txt", 300ms);
    EXPECT_TRUE(late.failures.empty());
}

TEST(DesktopServices, AnOpenerThatCannotBeStartedIsSaidAtOnce)
{
    TOpenerDesktopServices services("/nonexistent/xdg-open");
    std::vector<std::string> failures;
    services.OpenFile("/in/a.txt", [&](const std::string &reason) { failures.push_back(reason); });
    EXPECT_EQ(failures, std::vector<std::string>{"xdg-open could not be started: No such file or directory"});
}
