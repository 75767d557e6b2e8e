/*
 * Exercises ReplacementBatch, which holds copies prepared by CopyFileUnlessReplacing until they
 * are put in place. It reports each outcome through the callback given to Add, in the order of the
 * Add calls, as an errno value with 0 for success. Flush puts everything waiting in place,
 * reaching Capacity does so on its own, and destroying the batch drops whatever still waits.
 * Fixture writes n targets holding "old i" and n sources holding "new i", and copy(i) prepares the
 * copy of source i onto target i.
 */
#include "platform/DirListing.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "platform/FileOperations.h"
#include "platform/ReplacementBatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace qv;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

Names namesIn(const fs::path &dir)
{
    Names names;
    for (const DirEntry &e : ListDirectory(dir, ListNames))
        names.push_back(e.Name);
    return names;
}

// Targets t0.txt ... with "old i", sources s0.txt ... with "new i".
struct Fixture {
    qvtest::TempDir dir;
    explicit Fixture(int files)
    {
        for (int i = 0; i < files; ++i) {
            qvtest::writeFile(dir / ("t" + std::to_string(i) + ".txt"), "old " + std::to_string(i));
            qvtest::writeFile(dir / ("s" + std::to_string(i) + ".txt"), "new " + std::to_string(i));
        }
    }
    std::string source(int i) const { return (dir / ("s" + std::to_string(i) + ".txt")).string(); }
    std::string target(int i) const { return (dir / ("t" + std::to_string(i) + ".txt")).string(); }
    std::unique_ptr<FileReplacement> copy(int i, ReplaceRule rule = ReplaceRule::Always) const
    {
        return CopyFileUnlessReplacing(source(i), target(i), rule);
    }
};

TEST(ReplacementBatch, CopiesWaitUntilFlushAndOutcomesComeInOrder)
{
    Fixture f(3);
    ReplacementBatch batch;
    std::vector<std::string> told;
    // note(label) makes a callback that records "label:error". The callback keeps its own copy of
    // the label and refers to told.
    const auto note = [&](const std::string &what) { return [&, what](int error) { told.push_back(what + ":" + std::to_string(error)); }; };

    // A null replacement with nothing waiting ahead of it is reported at once with 0.
    batch.Add(nullptr, ReplaceRule::Always, note("nothing waits")); // told at once
    EXPECT_EQ(told, Names{"nothing waits:0"});
    batch.Add(f.copy(0), ReplaceRule::Always, note("t0"));
    // A null replacement added behind a waiting copy is held back, so reports keep the order of
    // the Add calls.
    batch.Add(nullptr, ReplaceRule::Always, note("after t0")); // waits its turn
    batch.Add(f.copy(1), ReplaceRule::Always, note("t1"));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(qvtest::readFile(f.target(0)), "old 0");
    // The folder holds three sources and three targets; the prepared copy of source 0 adds no
    // entry.
    EXPECT_EQ(namesIn(f.dir.path()).size(), 6u) << "a waiting copy has no name";

    batch.Flush();
    EXPECT_EQ(told, (Names{"nothing waits:0", "t0:0", "after t0:0", "t1:0"}));
    EXPECT_EQ(qvtest::readFile(f.target(0)), "new 0");
    EXPECT_EQ(qvtest::readFile(f.target(1)), "new 1");
    EXPECT_EQ(qvtest::readFile(f.target(2)), "old 2");
    EXPECT_EQ(namesIn(f.dir.path()).size(), 6u) << "no temporary file stays";
}

TEST(ReplacementBatch, AFullBatchGoesInPlaceByItself)
{
    const int files = static_cast<int>(ReplacementBatch::Capacity) + 1;
    Fixture f(files);
    ReplacementBatch batch;
    int done = 0;
    for (int i = 0; i < files; ++i)
        batch.Add(f.copy(i), ReplaceRule::Always, [&](int error) { done += error == 0; });
    // Adding the copy that filled the batch put all Capacity copies in place. The last one added
    // still waits for Flush.
    EXPECT_EQ(done, files - 1);
    EXPECT_EQ(qvtest::readFile(f.target(0)), "new 0");
    EXPECT_EQ(qvtest::readFile(f.target(files - 1)), "old " + std::to_string(files - 1));
    batch.Flush();
    EXPECT_EQ(done, files);
}

// A flush that fails fails the whole batch; a target that cannot be replaced
// fails alone. Every failed target keeps its old content, and nothing is left
// beside it.
TEST(ReplacementBatch, FailuresKeepTheOldContent)
{
    {
        Fixture f(2);
        ReplacementBatch batch;
        std::vector<int> errors;
        batch.Add(f.copy(0), ReplaceRule::Always, [&](int error) { errors.push_back(error); });
        batch.Add(f.copy(1), ReplaceRule::Always, [&](int error) { errors.push_back(error); });
        // The fault makes the sync inside Flush fail with EIO. Both copies in the batch report it,
        // and both targets keep their old content.
        ScopedFileFault fault(FileFault::Sync, EIO);
        batch.Flush();
        EXPECT_EQ(errors, (std::vector<int>{EIO, EIO}));
        EXPECT_EQ(qvtest::readFile(f.target(0)), "old 0");
        EXPECT_EQ(qvtest::readFile(f.target(1)), "old 1");
        EXPECT_EQ(namesIn(f.dir.path()).size(), 4u);
    }
    {
        Fixture f(2);
        ReplacementBatch batch;
        std::vector<int> errors;
        batch.Add(f.copy(0, ReplaceRule::UnlessReadOnly), ReplaceRule::UnlessReadOnly,
                  [&](int error) { errors.push_back(error); });
        batch.Add(f.copy(1), ReplaceRule::Always, [&](int error) { errors.push_back(error); });
        // The target is made read-only after its copy was prepared, so the UnlessReadOnly rule is
        // applied again at Flush. That target alone fails with EACCES while the other copy goes
        // in.
        chmod(f.target(0).c_str(), 0444); // made read-only while the copy waited
        batch.Flush();
        EXPECT_EQ(errors, (std::vector<int>{EACCES, 0}));
        EXPECT_EQ(qvtest::readFile(f.target(0)), "old 0");
        EXPECT_EQ(qvtest::readFile(f.target(1)), "new 1");
        EXPECT_EQ(namesIn(f.dir.path()).size(), 4u);
    }
}

TEST(ReplacementBatch, WhatStillWaitsAtTheEndIsDiscarded)
{
    Fixture f(1);
    bool told = false;
    {
        ReplacementBatch batch;
        batch.Add(f.copy(0), ReplaceRule::Always, [&](int) { told = true; });
    }
    EXPECT_FALSE(told);
    EXPECT_EQ(qvtest::readFile(f.target(0)), "old 0");
    EXPECT_EQ(namesIn(f.dir.path()), (Names{"s0.txt", "t0.txt"}));
}

TEST(ReplacementBatch, ACopyToAMissingTargetIsInPlaceAtOnce)
{
    Fixture f(1);
    const std::string fresh = (f.dir / "fresh.txt").string();
    // With no existing target, the copy is made in place at once and nullptr is returned, so
    // nothing has to wait in a batch.
    EXPECT_EQ(CopyFileUnlessReplacing(f.source(0), fresh, ReplaceRule::Never), nullptr);
    EXPECT_EQ(qvtest::readFile(fresh), "new 0");
    // With ReplaceRule::Never, an existing target makes the call throw, and the target keeps its
    // content.
    EXPECT_THROW(CopyFileUnlessReplacing(f.source(0), f.target(0), ReplaceRule::Never), FileError);
    EXPECT_EQ(qvtest::readFile(f.target(0)), "old 0");
}

} // namespace
