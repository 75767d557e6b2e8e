#pragma once
// What every comparison in bench/ shares: the two sides run in turns (A B A B
// ...) so that both meet the same load of a shared machine, each side is
// quoted by its median, whole processes are timed with their peak memory, and
// the work folder is removed however the program ends.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// One timed run: wall seconds and, for a process, its peak resident memory.
struct Run {
    double seconds = 0;
    long peakKiB = 0;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a program without a shell, its output thrown away, and waits for it;
// throws when it fails. Started by fork, not vfork: a child sharing this
// process's memory would inherit its peak as its own.
inline Run runProcess(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    Run run;
    int status = 0;
    run.seconds = secondsOf([&] {
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("cannot start " + argv[0]);
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execvp(args[0], args.data());
            _exit(127);
        }
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid)
            throw std::runtime_error("cannot wait for " + argv[0]);
        run.peakKiB = usage.ru_maxrss;
    });
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + argv[0] + (argv.size() > 1 ? " " + argv[1] : ""));
    return run;
}

// Writes dirty pages back, so that no side pays for the other's output.
inline void settle()
{
    runProcess({"sync"});
}

// Medians of both sides over rounds paired runs; prepare runs before every
// single run, untimed.
struct Paired {
    std::vector<Run> ours, peer;

    double OurSeconds() const { return medianOf(ours, &Run::seconds); }
    double PeerSeconds() const { return medianOf(peer, &Run::seconds); }
    double OurPeakKiB() const { return medianOf(ours, &Run::peakKiB); }
    double PeerPeakKiB() const { return medianOf(peer, &Run::peakKiB); }
    double Ratio() const { return OurSeconds() / PeerSeconds(); }

private:
    template <typename Field>
    static double medianOf(const std::vector<Run> &runs, Field field)
    {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(static_cast<double>(run.*field));
        return median(values);
    }
};

inline Paired runPaired(int rounds, const std::function<void()> &prepare, const std::function<Run()> &ours,
                        const std::function<Run()> &peer)
{
    Paired paired;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        paired.ours.push_back(ours());
        prepare();
        paired.peer.push_back(peer());
    }
    return paired;
}

// "label: ours s vs peer s = ratio (goal)", with memory when asked.
inline void printPaired(const char *label, const char *peerName, const Paired &paired, const char *goal,
                        bool withMemory = false)
{
    std::printf("%-34s %8.3f s  %-22s %8.3f s  ratio %5.2fx  (goal %s, medians of %zu)\n", label,
                paired.OurSeconds(), peerName, paired.PeerSeconds(), paired.Ratio(), goal, paired.ours.size());
    if (withMemory)
        std::printf("%-34s %8.1f MiB %-22s %8.1f MiB\n", "  peak memory", paired.OurPeakKiB() / 1024, peerName,
                    paired.PeerPeakKiB() / 1024);
}

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes, also when a comparison throws.
class WorkFolder {
public:
    explicit WorkFolder(const std::string &stem)
    {
        std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a folder in " + fs::temp_directory_path().string());
        path_ = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

} // namespace bench
