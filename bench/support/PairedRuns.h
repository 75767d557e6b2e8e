#pragma once
// What every comparison in bench/ shares: the two sides run in turns (A B A B
// ...) so that both meet the same load of a shared machine, each side is
// quoted by its median, whole processes are timed with their peak memory, and
// the work folder is removed however the program ends.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace detail {

// Runs a program without a shell, its output thrown away, and waits for it.
inline Run forkAndWait(char *const *argv, int &status)
{
    Run run;
    run.seconds = secondsOf([&] {
        const pid_t pid = fork();
        if (pid < 0) {
            status = -1;
            return;
        }
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execvp(argv[0], argv);
            _exit(127);
        }
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid)
            run.peakKiB = usage.ru_maxrss;
        else
            status = -1;
    });
    return run;
}

inline bool readAll(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A small process forked before the benchmark grows, which starts every timed
// program. A forked child counts the memory it inherits towards its peak, so
// a program forked from the grown benchmark would report the benchmark's
// memory as its own; from the spawner it inherits next to nothing.
class Spawner {
public:
    Spawner()
    {
        int toSpawner[2], fromSpawner[2];
        if (pipe(toSpawner) != 0 || pipe(fromSpawner) != 0)
            throw std::runtime_error("no pipe for the spawner");
        pid_ = fork();
        if (pid_ == 0) {
            close(toSpawner[1]);
            close(fromSpawner[0]);
            serve(toSpawner[0], fromSpawner[1]);
            _exit(0);
        }
        close(toSpawner[0]);
        close(fromSpawner[1]);
        requests_ = toSpawner[1];
        replies_ = fromSpawner[0];
    }
    ~Spawner()
    {
        close(requests_);
        close(replies_);
        waitpid(pid_, nullptr, 0);
    }

    Run Start(const std::vector<std::string> &argv, int &status)
    {
        std::string request;
        for (const std::string &arg : argv)
            request.append(arg).append(1, '\0');
        const size_t size = request.size();
        Reply reply{};
        if (write(requests_, &size, sizeof size) != sizeof size ||
            write(requests_, request.data(), size) != static_cast<ssize_t>(size) ||
            !readAll(replies_, &reply, sizeof reply))
            throw std::runtime_error("the spawner is gone");
        status = reply.status;
        return reply.run;
    }

private:
    struct Reply {
        Run run;
        int status;
    };

    static void serve(int requests, int replies)
    {
        size_t size = 0;
        while (readAll(requests, &size, sizeof size)) {
            std::string request(size, '\0');
            if (!readAll(requests, request.data(), size))
                return;
            std::vector<char *> args;
            for (size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                args.push_back(request.data() + at);
            args.push_back(nullptr);
            Reply reply{};
            reply.run = forkAndWait(args.data(), reply.status);
            if (write(replies, &reply, sizeof reply) != sizeof reply)
                return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1, replies_ = -1;
};

inline Spawner &spawner()
{
    static Spawner instance;
    return instance;
}

} // namespace detail

// Starts the process that runs the timed programs; call it first thing, while
// the benchmark is still small (runProcess starts it otherwise). The
// environment it passes on is the one at this moment.
inline void startSpawner()
{
    detail::spawner();
}

// Runs a program without a shell, its output thrown away, and waits for it;
// throws when it fails. Its peak memory is its own (see detail::Spawner).
inline Run runProcess(const std::vector<std::string> &argv)
{
    int status = 0;
    const Run run = detail::spawner().Start(argv, status);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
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

namespace detail {

// The work folder to remove when a signal ends the benchmark: only calls a
// signal handler may make (fork, exec, wait, _exit).
inline char folderToRemove[4096];

inline void removeFolderAndExit(int signal)
{
    if (folderToRemove[0]) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/rm", "rm", "-rf", "--", folderToRemove, static_cast<char *>(nullptr));
            _exit(127);
        }
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    _exit(128 + signal);
}

} // namespace detail

// A fresh folder under the temporary folder, removed with everything in it
// when the object goes, also when a comparison throws or an interrupt, a
// hang-up or a kill request ends the benchmark.
class WorkFolder {
public:
    explicit WorkFolder(const std::string &stem)
    {
        std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a folder in " + fs::temp_directory_path().string());
        path_ = pattern;
        if (pattern.size() < sizeof detail::folderToRemove) {
            std::strcpy(detail::folderToRemove, pattern.c_str());
            for (const int signal : {SIGINT, SIGTERM, SIGHUP})
                std::signal(signal, detail::removeFolderAndExit);
        }
    }
    ~WorkFolder()
    {
        detail::folderToRemove[0] = 0;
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
