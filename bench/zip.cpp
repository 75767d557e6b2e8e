// Whole processes side by side on the same input: a job with a folder source
// and the zip action against `zip -q -r -6` on a generated tree of many small
// files (all cores, then everything pinned to one core), and a job with a file
// source and the unzip action against `unzip -q` on zip's archive of that tree.
// Runs are paired (ours, theirs, ours, theirs, ...), each after a sync so that
// neither side pays for the other's writes; medians of wall and CPU time, peak
// memory of each process and the ratios are printed. On a shared machine the
// wall-time ratio on all cores depends on the others' load; the CPU ratio and
// how much of its cores our side kept busy do not. --cores=N pins both sides
// of the all-core comparison to the same N usable cores. The work folder is
// removed at the end unless it was given (then its tree and jobs stay for
// profiling by hand).
//
//   build/bench/bench_zip [--cores=N] [megabytes, default 200] [runs, default 5] [work folder]
#include "support/StoredJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Words(std::mt19937 &random, size_t bytes)
{
    static const char *const words[] = {"file", "job", "archive", "the", "of", "report", "folder", "copy",
                                        "schedule", "quarterly", "figures", "and", "a", "to", "run", "action",
                                        "source", "filter", "log", "result", "message", "account", "server"};
    std::string text;
    while (text.size() < bytes) {
        text += words[random() % std::size(words)];
        text += random() % 12 == 0 ? ".\n" : " ";
    }
    text.resize(bytes);
    return text;
}

std::string Noise(std::mt19937 &random, size_t bytes)
{
    std::string data(bytes, '\0');
    for (char &c : data)
        c = static_cast<char>(random());
    return data;
}

std::string LogLines(std::mt19937 &random, size_t bytes)
{
    std::string text;
    char line[160];
    for (unsigned n = 0; text.size() < bytes; ++n) {
        std::snprintf(line, sizeof line, "2024-01-%02u 10:%02u:%02u.%03u INFO worker-%u processed item %u in %u ms\n",
                      1 + n % 28, n % 60, (n * 7) % 60, static_cast<unsigned>(random() % 1000),
                      static_cast<unsigned>(random() % 8), static_cast<unsigned>(random()),
                      static_cast<unsigned>(random() % 5000));
        text += line;
    }
    text.resize(bytes);
    return text;
}

// Many small files (text and logs, 1 to 24 KB), some larger ones (48 to
// 256 KB) and some that do not compress: about 6,000 files per 200 MB.
size_t MakeTree(const fs::path &root, size_t totalBytes)
{
    std::mt19937 random(2024);
    size_t written = 0, files = 0;
    for (unsigned n = 0; written < totalBytes; ++n, ++files) {
        const unsigned kind = n % 16;
        const fs::path folder = root / ("d" + std::to_string(n % 13)) / ("s" + std::to_string(n % 7));
        std::string data;
        if (kind < 13) {
            const size_t size = 1000 + random() % 23000;
            data = random() % 3 ? Words(random, size) : LogLines(random, size);
        } else if (kind < 15) {
            const size_t size = 48000 + random() % 208000;
            data = kind == 13 ? Words(random, size) : LogLines(random, size);
        } else {
            data = Noise(random, 16000 + random() % 112000);
        }
        fs::create_directories(folder);
        std::ofstream(folder / ("f" + std::to_string(n) + (kind == 15 ? ".bin" : ".txt")), std::ios::binary) << data;
        written += data.size();
    }
    return files;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // user and system, all threads
    long peakKiB = 0;
};

// The first count of the usable cores; all of them for 0.
cpu_set_t FirstCores(size_t count)
{
    cpu_set_t usable, first;
    sched_getaffinity(0, sizeof usable, &usable);
    if (count == 0)
        return usable;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<size_t>(CPU_COUNT(&first)) < count; ++cpu)
        if (CPU_ISSET(cpu, &usable))
            CPU_SET(cpu, &first);
    return first;
}

size_t UsableCores()
{
    const cpu_set_t usable = FirstCores(0);
    return static_cast<size_t>(CPU_COUNT(&usable));
}

// Runs the program to its end on the first cores usable cores (all for 0).
Run RunProgram(const std::vector<std::string> &args, size_t cores, const fs::path &folder = {})
{
    sync(); // the writes of the run before are not this run's cost
    const cpu_set_t pinned = FirstCores(cores);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof pinned, &pinned);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), status);
    const auto cpu = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One comparison: the runs of both sides, paired, on the given number of cores.
struct Pairs {
    explicit Pairs(size_t onCores) : cores(onCores) {}

    size_t cores;
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    long oursPeak = 0, theirsPeak = 0;

    void Add(const Run &our, const Run &their)
    {
        ours.push_back(our.seconds);
        theirs.push_back(their.seconds);
        oursCpu.push_back(our.cpuSeconds);
        theirsCpu.push_back(their.cpuSeconds);
        oursPeak = std::max(oursPeak, our.peakKiB);
        theirsPeak = std::max(theirsPeak, their.peakKiB);
    }
    void Print(const char *what, const char *peer, double goal) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size(); ++i)
            ratios.push_back(ours[i] / theirs[i]);
        std::printf("%-20s %6.2f s (cpu %6.2f s) %6.1f MiB peak | %-10s %6.2f s (cpu %6.2f s) %5.1f MiB peak | "
                    "ratio %.2fx, median of pairs %.2fx, goal <= %.1fx\n",
                    what, Median(ours), Median(oursCpu), oursPeak / 1024.0, peer, Median(theirs), Median(theirsCpu),
                    theirsPeak / 1024.0, Median(ours) / Median(theirs), Median(ratios), goal);
        std::printf("%-20s cpu ratio %.2fx; ours kept %.0f%% of its %zu cores busy\n", "", Median(oursCpu) / Median(theirsCpu),
                    100 * Median(oursCpu) / (Median(ours) * static_cast<double>(cores)), cores);
    }
};

// The machine's load (the first three numbers of /proc/loadavg): on a shared
// machine the ratios on all cores depend on it.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Removes the work folder however main ends, unless it is to be kept.
struct WorkFolder {
    fs::path path;
    bool keep;
    ~WorkFolder()
    {
        if (!keep)
            fs::remove_all(path);
    }
};

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0); // lines show as they come, also into a file
    size_t cores = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--cores="))
            cores = std::min(UsableCores(), std::strtoul(arg.c_str() + 8, nullptr, 10));
        else
            positional.push_back(arg);
    }
    const size_t megabytes = positional.size() > 0 ? std::strtoul(positional[0].c_str(), nullptr, 10) : 200;
    const int runs = positional.size() > 1 ? std::atoi(positional[1].c_str()) : 5;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-bench-zip-XXXXXX";
    if (positional.size() <= 2 && !mkdtemp(pattern.data()))
        return 1;
    const WorkFolder work{positional.size() > 2 ? fs::path(positional[2]) : fs::path(pattern), positional.size() > 2};
    fs::remove_all(work.path / "tree");
    const fs::path tree = work.path / "tree";
    const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix";
    setenv("QUORVIX_HOME", (work.path / "data").c_str(), 1);

    const size_t files = MakeTree(tree, megabytes * 1000 * 1000);
    const size_t allCores = cores == 0 ? UsableCores() : cores;
    std::printf("tree: %zu files, %zu MB; %d paired runs each; %zu usable cores%s, load average %s\n", files, megabytes,
                runs, UsableCores(), cores == 0 ? "" : (", pinned to " + std::to_string(cores)).c_str(),
                LoadAverage().c_str());
    const fs::path ours = work.path / "ours.zip", theirs = work.path / "theirs.zip";
    const fs::path oursOut = work.path / "ours-out", theirsOut = work.path / "theirs-out";
    bench::storeJob(
        "ZIPBENCHZIPBENCH",
        {"Type=1", "Path=" + tree.string(), "IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0"},
        {"Type=6", "Path=" + ours.string()});
    bench::storeJob("UNZIPBENCHUNZIPB", {"Type=0", "Path=" + work.path.string(), "Filename=theirs.zip"},
                    {"Type=7", "Path=" + oursOut.string(), "KeepFolderStructure=1"});

    Pairs zipAll{allCores}, zipOne{1}, unzip{allCores};
    for (int round = 0; round < runs; ++round) {
        for (Pairs *pairs : {&zipAll, &zipOne}) {
            fs::remove(ours);
            const Run our = RunProgram({program.string(), "ZIPBENCHZIPBENCH"}, pairs->cores);
            fs::remove(theirs);
            const Run their = RunProgram({"zip", "-q", "-r", "-6", theirs.string(), "."}, pairs->cores, tree);
            pairs->Add(our, their);
        }
        fs::remove_all(oursOut);
        const Run our = RunProgram({program.string(), "UNZIPBENCHUNZIPB"}, cores);
        fs::remove_all(theirsOut);
        const Run their = RunProgram({"unzip", "-q", theirs.string(), "-d", theirsOut.string()}, cores);
        unzip.Add(our, their);
    }
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    zipAll.Print("zip job, all cores", "zip -r -6", 0.3);
    zipOne.Print("zip job, one core", "zip -r -6", 0.8);
    unzip.Print("unzip job", "unzip -q", 1.0);
    std::printf("archive size ours / zip's: %.3f\n",
                static_cast<double>(fs::file_size(ours)) / static_cast<double>(fs::file_size(theirs)));
    const bool same = std::system(("unzip -tqq '" + ours.string() + "' && diff -r '" + tree.string() + "' '" +
                                   oursOut.string() + "' > /dev/null")
                                      .c_str()) == 0;
    std::printf("our archive tests clean and our extraction equals the tree: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
