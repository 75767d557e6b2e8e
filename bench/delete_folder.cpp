// Times a job with a folder source and a delete action over one flat folder of
// 100,000 small files (and a few empty subfolders), with and without removing
// the emptied folders, against `find -delete` of the same folder. Prints the
// ratios.
//
//   build/bench/bench_delete_folder [files]   (default 100000)
#include "engine/Job.h"
#include "framework/store/RegistryObjectDescriptor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes `files` one-byte .txt files and ten emptyN/inner folder chains. The filter *.txt and `find
// -name` both leave those chains alone. It is called again before each run, and create_directories
// rebuilds the folder if the removing job took it away.
void buildFolder(const fs::path &folder, int files)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i)
        std::ofstream(folder / ("file" + std::to_string(i) + ".txt")) << "x";
    for (int i = 0; i < 10; ++i)
        fs::create_directories(folder / ("empty" + std::to_string(i)) / "inner");
}

// Measures wall time with steady_clock, so a change to the system clock cannot distort it.
double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// std::system gives nonzero for a command that could not run or that exited with a failure.
// Throwing then means no time is printed for a failed run.
void shell(const std::string &command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Stores a job under `key` with one folder source limited to *.txt and one Type=3 action. When
// removeFolders is set, the action also gets the three folder-removal flags. That key is what the
// program is later given on its command line.
void storeJob(const std::string &key, const fs::path &folder, bool removeFolders)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", key, fields);
    jobs.SetField("LogLevel", "1", fields);
    qv::TStringList source{"Type=1", "Path=" + folder.string(), "FilterFilenameEnabled=1", "FilterFilename=*.txt"};
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    qv::TStringList remove{"Type=3"};
    if (removeFolders)
        for (const char *flag : {"RemoveCurrent=1", "RemoveParent=1", "RemoveEmptySubfolders=1"})
            remove.Add(flag);
    jobs.SetField("Actions", jobs.ListToString({remove}), fields);
    jobs.SaveFields(fields, key);
}

} // namespace

int main(int argc, char **argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string pattern = "/tmp/quorvix-bench-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable string.
    const fs::path work = mkdtemp(pattern.data());
    const fs::path folder = work / "flat";
    // Turns the path of this bench executable, e.g. build/bench/bench_delete_folder, into
    // build/quorvix.
    const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix";
    // This is set before the jobs are stored, so they land under work/data, and the child runs
    // inherit it.
    setenv("QUORVIX_HOME", (work / "data").c_str(), 1);
    storeJob("DELETEDELETEDELE", folder, false);
    storeJob("REMOVEREMOVEREMO", folder, true);

    std::cout << "Deleting " << files << " files in " << folder << ", three times...\n";
    buildFolder(folder, files);
    // Written-back dirty pages from the build would otherwise be flushed during the timed delete.
    shell("sync");
    // The single quotes keep the path as one shell word.
    const double find = seconds([&] { shell("find '" + folder.string() + "' -type f -name '*.txt' -delete"); });
    buildFolder(folder, files);
    shell("sync");
    const double job = seconds([&] { shell("'" + program.string() + "' DELETEDELETEDELE"); });
    buildFolder(folder, files);
    shell("sync");
    const double removing = seconds([&] { shell("'" + program.string() + "' REMOVEREMOVEREMO"); });

    std::printf("find -delete:                   %7.2f s\n", find);
    // For example, a job taking 3.0 s against find taking 2.0 s prints 1.50x.
    std::printf("folder source + delete job:     %7.2f s  (%.2fx find)\n", job, job / find);
    std::printf("  removing the emptied folders: %7.2f s  (%.2fx find)\n", removing, removing / find);
    fs::remove_all(work);
    return 0;
}
