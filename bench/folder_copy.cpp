// Times a job with a folder source (mask filter) and a copy action over a tree
// of 100,000 small files in 1,000 folders against `cp -r` of the same tree, and
// the folder source alone against `find -type f -name`. Prints the ratios.
//
//   build/bench/bench_folder_copy [work folder]   (default: a new folder in /tmp)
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

constexpr int Folders = 1000;
constexpr int FilesPerFolder = 100;

void buildTree(const fs::path &root)
{
    if (fs::exists(root / "done"))
        return;
    const std::string content(200, 'x');
    for (int f = 0; f < Folders; ++f) {
        const fs::path folder = root / ("dir" + std::to_string(f / 100)) / ("sub" + std::to_string(f));
        fs::create_directories(folder);
        for (int i = 0; i < FilesPerFolder; ++i) {
            // Nine of ten files match the mask, as in a typical job.
            std::ofstream(folder / ("file" + std::to_string(i) + (i % 10 ? ".txt" : ".log"))) << content;
        }
    }
    std::ofstream(root / "done");
}

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void shell(const std::string &command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

void storeJob(const std::string &key, const fs::path &tree, const fs::path &target, bool withCopy)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", key, fields);
    jobs.SetField("LogLevel", "1", fields);
    qv::TStringList source{"Type=1", "Path=" + tree.string(), "IncludeSubfolders=1", "KeepFolderStructure=1",
                           "KeepRootFolder=0", "FilterFilenameEnabled=1", "FilterFilename=*.txt"};
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    if (withCopy) {
        qv::TStringList copy{"Type=0", "Path=" + target.string() + "/", "Overwrite=1"};
        jobs.SetField("Actions", jobs.ListToString({copy}), fields);
    }
    jobs.SaveFields(fields, key);
}

} // namespace

int main(int argc, char **argv)
{
    fs::path work;
    if (argc > 1) {
        work = argv[1];
    } else {
        std::string pattern = "/tmp/quorvix-bench-XXXXXX";
        work = mkdtemp(pattern.data());
    }
    const fs::path tree = work / "tree";
    const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix";
    setenv("QUORVIX_HOME", (work / "data").c_str(), 1);

    std::cout << "Building " << Folders * FilesPerFolder << " files in " << tree << "...\n";
    buildTree(tree);
    shell("sync");

    storeJob("COPYCOPYCOPYCOPY", tree, work / "job-out", true);
    storeJob("SCANSCANSCANSCAN", tree, work / "unused", false);

    fs::remove_all(work / "job-out");
    fs::remove_all(work / "cp-out");
    const double find = seconds([&] { shell("find '" + tree.string() + "' -type f -name '*.txt' > /dev/null"); });
    const double scan = seconds([&] { shell("'" + program.string() + "' SCANSCANSCANSCAN"); });
    const double cp = seconds([&] { shell("cp -r '" + tree.string() + "' '" + (work / "cp-out").string() + "'"); });
    const double job = seconds([&] { shell("'" + program.string() + "' COPYCOPYCOPYCOPY"); });

    std::printf("find -type f -name:       %7.2f s\n", find);
    std::printf("folder source alone:      %7.2f s  (%.2fx find; goal <= 2x)\n", scan, scan / find);
    std::printf("cp -r:                    %7.2f s\n", cp);
    std::printf("folder source + copy job: %7.2f s  (%.2fx cp -r; goal <= 1.5x)\n", job, job / cp);
    if (argc <= 1)
        fs::remove_all(work);
    return 0;
}
