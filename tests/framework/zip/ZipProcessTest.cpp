// Saves and extractions killed at any moment: an archive or an extracted file
// is always the old one or the new one, whole. At most the one file that was
// being renamed over its target is left under its temporary name.
#include "framework/zip/ZipExtraction.h"
#include "framework/zip/ZipFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qv::TZipFile;

constexpr int Files = 40;
constexpr int Rounds = 15;

// A pipe through which a child tells each piece of work it has finished, so
// that a kill can follow the first one instead of guessing, on a machine of
// unknown load, how long a piece takes.
class WorkDone {
public:
    WorkDone()
    {
        if (pipe(fds_) != 0)
            throw std::runtime_error("no pipe");
        fcntl(fds_[1], F_SETFL, O_NONBLOCK); // a child never waits for the parent to read
    }
    ~WorkDone()
    {
        close(fds_[0]);
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    WorkDone(const WorkDone &) = delete;
    WorkDone &operator=(const WorkDone &) = delete;

    void Tell() { [[maybe_unused]] const ssize_t ignored = write(fds_[1], "+", 1); }
    // In the parent, after the fork: false when the child ended without a word.
    bool WaitForFirst()
    {
        if (fds_[1] >= 0) {
            close(fds_[1]);
            fds_[1] = -1;
        }
        char byte = 0;
        return read(fds_[0], &byte, 1) == 1;
    }

private:
    int fds_[2] = {-1, -1};
};

pid_t SpawnChild(const std::function<void()> &body)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    try {
        body();
        _exit(0);
    } catch (const std::exception &e) {
        std::cerr << "child " << getpid() << ": " << e.what() << std::endl;
        _exit(1);
    }
}

// File i as generation g writes it: sizes differ, so no mix passes for either.
std::string Content(int file, int generation)
{
    const std::string head = std::to_string(generation) + ":" + std::to_string(file) + ":";
    return head + std::string(3000 + 997 * ((file + generation) % 50), static_cast<char>('a' + generation % 26));
}

TZipFile Generation(int generation, const std::string &spoolBeside = "")
{
    TZipFile zip;
    zip.SpoolBeside(spoolBeside);
    for (int i = 0; i < Files; ++i)
        zip.SetData(zip.AddFile("f" + std::to_string(i), 0x20), Content(i, generation));
    return zip;
}

// The generation of a whole file i, or -1.
int WholeGeneration(const fs::path &file, int i)
{
    const std::string content = qvtest::readFile(file);
    const int generation = std::stoi(content);
    return content == Content(i, generation) ? generation : -1;
}

// Removes the temporary names left in folder and returns how many there were.
size_t RemoveTemporaryNames(const fs::path &folder)
{
    std::vector<fs::path> left;
    for (const auto &item : fs::directory_iterator(folder))
        if (item.path().filename().string().find(".qvtmp-") != std::string::npos)
            left.push_back(item.path());
    for (const fs::path &path : left)
        fs::remove(path);
    return left.size();
}

// Kills child at a random moment once it has finished its first piece of work.
void KillAtRandom(pid_t child, WorkDone &done, std::mt19937 &random)
{
    done.WaitForFirst();
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(2000, 40000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself";
}

TEST(ZipProcesses, AKilledSaveLeavesTheOldArchiveOrTheNewOne)
{
    qvtest::TempDir dir;
    const std::string target = (dir / "a.zip").string();
    Generation(0).SaveToFile(target);
    std::mt19937 random(std::random_device{}());
    int newest = 0;
    for (int round = 0; round < Rounds; ++round) {
        WorkDone saved;
        const pid_t saver = SpawnChild([&] {
            for (int generation = newest + 1;; ++generation) {
                Generation(generation, target).SaveToFile(target);
                saved.Tell();
            }
        });
        KillAtRandom(saver, saved, random);
        TZipFile zip;
        ASSERT_TRUE(zip.LoadFromFile(target)) << "round " << round;
        ASSERT_EQ(zip.Count(), Files);
        const int generation = std::stoi(zip.GetData(0));
        for (int i = 0; i < Files; ++i)
            ASSERT_EQ(zip.GetData(i), Content(i, generation)) << "round " << round;
        newest = std::max(newest, generation);
        EXPECT_LE(RemoveTemporaryNames(dir.path()), 1u);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    EXPECT_GT(newest, 0);
}

TEST(ZipProcesses, AKilledExtractionLeavesEveryFileWhole)
{
    qvtest::TempDir dir;
    for (int generation : {1, 2})
        Generation(generation).SaveToFile((dir / ("g" + std::to_string(generation) + ".zip")).string());
    const fs::path out = dir / "out";
    std::mt19937 random(std::random_device{}());
    std::set<int> seen;
    for (int round = 0; round < Rounds; ++round) {
        WorkDone extracted;
        const pid_t extractor = SpawnChild([&] {
            for (int n = round;; ++n) {
                TZipFile zip;
                zip.LoadFromFile((dir / ("g" + std::to_string(1 + n % 2) + ".zip")).string());
                for (int i = 0; i < zip.Count(); ++i)
                    zip.ExtractToFolder(i, out.string(), true);
                extracted.Tell();
            }
        });
        KillAtRandom(extractor, extracted, random);
        EXPECT_LE(RemoveTemporaryNames(out), 1u);
        for (const auto &item : fs::directory_iterator(out)) {
            const std::string name = item.path().filename().string();
            ASSERT_EQ(name[0], 'f') << "left behind: " << name;
            const int generation = WholeGeneration(item.path(), std::stoi(name.substr(1)));
            ASSERT_GE(generation, 1) << name << " torn in round " << round;
            seen.insert(generation);
        }
    }
    EXPECT_FALSE(seen.empty());
}

} // namespace
