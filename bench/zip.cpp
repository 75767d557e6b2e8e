// Compresses a generated tree of mixed files (text, binary noise, logs, many
// small files) with TZipFile, on all cores and on one, and with `zip -r -6`
// (single-threaded), and prints the times, sizes and ratios.
// Usage: bench_zip [megabytes, default 200]
#include "framework/zip/ZipFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sched.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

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

void Write(const fs::path &file, const std::string &data)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << data;
}

// About a third text, a quarter logs, a quarter noise, the rest small files.
void MakeTree(const fs::path &root, size_t totalBytes)
{
    std::mt19937 random(2024);
    size_t written = 0;
    for (unsigned n = 0; written < totalBytes; ++n) {
        const unsigned kind = n % 8;
        size_t size;
        std::string data;
        const fs::path folder = root / ("d" + std::to_string(n % 13)) / ("s" + std::to_string(n % 5));
        if (kind < 5) {
            size = 2000 + random() % 30000;
            data = random() % 3 ? Words(random, size) : LogLines(random, size);
        } else if (kind < 7) {
            size = 100000 + random() % 1500000;
            data = kind == 5 ? Words(random, size) : LogLines(random, size);
        } else {
            size = 50000 + random() % 2000000;
            data = Noise(random, size);
        }
        Write(folder / ("f" + std::to_string(n) + (kind == 7 ? ".bin" : ".txt")), data);
        written += data.size();
    }
}

std::vector<fs::path> FilesOf(const fs::path &root)
{
    std::vector<fs::path> files;
    for (const auto &item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file())
            files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadAll(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double ZipWithTZipFile(const fs::path &root, const fs::path &archive)
{
    const auto start = Clock::now();
    qv::TZipFile zip;
    const uint32_t jan1_2024 = 44u << 25 | 1u << 21 | 1u << 16;
    for (const fs::path &file : FilesOf(root))
        zip.AddFromFile(file.string(), fs::relative(file.parent_path(), root).string(), 0x20, jan1_2024);
    zip.SaveToFile(archive.string());
    return Seconds(start);
}

// Runs f pinned to the first CPU the process may use, or on all of them.
template <typename F> double OnCores(bool oneCore, F &&f)
{
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (oneCore) {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        sched_setaffinity(0, sizeof one, &one);
    }
    const double seconds = f();
    sched_setaffinity(0, sizeof all, &all);
    return seconds;
}

double ZipWithInfoZip(const fs::path &root, const fs::path &archive)
{
    fs::remove(archive);
    const auto start = Clock::now();
    const std::string command = "cd '" + root.string() + "' && zip -q -r -6 '" + archive.string() + "' .";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "zip failed\n");
    return Seconds(start);
}

} // namespace

int main(int argc, char **argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const char *tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-bench-zip-XXXXXX";
    if (!mkdtemp(base.data()))
        return 1;
    const fs::path work = base;
    const fs::path tree = work / "tree";
    MakeTree(tree, megabytes * 1000 * 1000);
    std::printf("tree: %zu files, %zu MB\n", FilesOf(tree).size(), megabytes);

    // Best of two runs each, so all read the tree from the page cache.
    double ours = 1e9, oursOneCore = 1e9, theirs = 1e9;
    for (int round = 0; round < 2; ++round) {
        ours = std::min(ours, OnCores(false, [&] { return ZipWithTZipFile(tree, work / "ours.zip"); }));
        oursOneCore = std::min(oursOneCore, OnCores(true, [&] { return ZipWithTZipFile(tree, work / "one.zip"); }));
        theirs = std::min(theirs, ZipWithInfoZip(tree, work / "infozip.zip"));
    }
    const double ourSize = static_cast<double>(fs::file_size(work / "ours.zip"));
    const double theirSize = static_cast<double>(fs::file_size(work / "infozip.zip"));
    const bool sameBytes = ReadAll(work / "one.zip") == ReadAll(work / "ours.zip");
    std::printf("TZipFile, all cores: %7.2f s  %12.0f bytes\n", ours, ourSize);
    std::printf("TZipFile, one core:  %7.2f s  %s\n", oursOneCore, sameBytes ? "same bytes" : "BYTES DIFFER");
    std::printf("zip -r -6:           %7.2f s  %12.0f bytes\n", theirs, theirSize);
    std::printf("time ratio TZipFile / zip: %.2f all cores, %.2f one core (below 1: faster)\n", ours / theirs,
                oursOneCore / theirs);
    std::printf("size ratio TZipFile / zip: %.3f\n", ourSize / theirSize);
    fs::remove_all(work);
    return 0;
}
