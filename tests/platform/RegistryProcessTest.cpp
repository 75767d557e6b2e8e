// Several processes on one hive: the windowed program and runs started by cron
// save records at the same time, and any of them may die in the middle.
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using qv::Registry;
using qv::RegistryValue;

// Runs `body` in a child process; the child exits 0 when it returns, 1 when it
// throws. The caller must hold no open Registry: a connection never crosses fork.
pid_t spawnChild(const std::function<void()> &body)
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

int waitStatus(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The values one save of `record` writes in `generation`: 1 to 4 values of
// different lengths, so that a mix of two saves can never pass for either.
std::vector<RegistryValue> recordValues(int record, int generation)
{
    const int count = 1 + (record + generation) % 4;
    std::vector<RegistryValue> values;
    for (int i = 1; i <= count; ++i) {
        const std::string head = std::to_string(generation) + ":" + std::to_string(count) + ":";
        values.push_back(RegistryValue::Binary("data" + std::to_string(i),
                                               head + std::string(500 * i, static_cast<char>('a' + generation % 26))));
    }
    return values;
}

std::string recordKey(int record)
{
    return "SOFTWARE\\Tarnovell\\Quorvix\\Jobs\\R" + std::to_string(record);
}

// The generation of the whole save the record holds; -1 when it is not whole.
int wholeGeneration(Registry &reg, int record)
{
    const std::vector<RegistryValue> values = reg.ReadValues(recordKey(record));
    if (values.empty())
        return -1;
    const int generation = std::stoi(values.front().data);
    return values == recordValues(record, generation) ? generation : -1;
}

TEST(RegistryProcesses, AKilledSaveLeavesEveryRecordWhole)
{
    constexpr int Records = 8;
    constexpr int Rounds = 25;
    qvtest::TempDir dir;
    const auto file = dir / "registry.db";
    {
        Registry reg(file);
        for (int r = 0; r < Records; ++r)
            reg.ReplaceValues(recordKey(r), recordValues(r, 0));
    }
    std::mt19937 random(std::random_device{}());
    int newest = 0;
    for (int round = 0; round < Rounds; ++round) {
        const pid_t saver = spawnChild([&] {
            Registry reg(file);
            for (int generation = newest + 1;; ++generation)
                for (int r = 0; r < Records; ++r)
                    reg.ReplaceValues(recordKey(r), recordValues(r, generation));
        });
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(2000, 60000)(random)));
        kill(saver, SIGKILL);
        const int status = waitStatus(saver);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself";

        Registry reg(file);
        for (int r = 0; r < Records; ++r) {
            const int generation = wholeGeneration(reg, r);
            ASSERT_GE(generation, 0) << "record " << r << " torn in round " << round;
            newest = std::max(newest, generation);
        }
    }
    // The saver got far enough to be killed in mid-save, not only while opening.
    EXPECT_GT(newest, Rounds);
}

TEST(RegistryProcesses, TwoWritersLoseNoWrite)
{
    constexpr int Writes = 150;
    qvtest::TempDir dir;
    const auto file = dir / "registry.db";
    // Both start on a hive that does not exist yet, so creating it is contended too.
    auto writer = [&](int who) {
        return spawnChild([&, who] {
            Registry reg(file);
            const std::string me = std::to_string(who);
            for (int i = 0; i < Writes; ++i) {
                reg.WriteValue("Own" + me + "\\K" + std::to_string(i), RegistryValue::DWord("V", i));
                reg.WriteValue("Shared", RegistryValue::DWord("p" + me + "_" + std::to_string(i), i));
                reg.ReplaceValues(recordKey(0), recordValues(0, who * 1000 + i));
            }
        });
    };
    const pid_t first = writer(1), second = writer(2);
    EXPECT_EQ(waitStatus(first), 0);
    EXPECT_EQ(waitStatus(second), 0);

    Registry reg(file);
    EXPECT_EQ(reg.SubKeyNames("Own1").size(), std::size_t(Writes));
    EXPECT_EQ(reg.SubKeyNames("Own2").size(), std::size_t(Writes));
    EXPECT_EQ(reg.ReadValue("Own2\\K" + std::to_string(Writes - 1), "V")->AsDWord(), Writes - 1u);
    EXPECT_EQ(reg.ValueNames("Shared").size(), 2u * Writes);
    const int last = wholeGeneration(reg, 0);
    EXPECT_TRUE(last == 1000 + Writes - 1 || last == 2000 + Writes - 1) << last;
}

} // namespace
