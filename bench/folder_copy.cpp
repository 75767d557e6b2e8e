// Whole runs of the program (build/quorvix KEY) against the tools a user would
// otherwise use, each side doing the same work, in paired runs (A B A B ...)
// with dirty pages written back before each, medians of the rounds, peak
// memory where memory is a goal:
//   - the folder source alone (mask *.txt, every file matching) against
//     `find -type f -name '*.txt'`;
//   - the folder source with a copy action into a missing folder against `cp -r`;
//   - the same copy over existing targets (Overwrite 1) against `cp -r in/. out`;
//   - a move of the files of one folder within the file system against `mv`;
//   - the copy with LogLevel 2 against the copy with LogLevel 1.
//
//   build/bench/bench_folder_copy [files (default 100000)] [rounds (default 5)]
//                                 [scan|copy|replace|log|move: that comparison alone]
#include "engine/Job.h"
#include "framework/store/RegistryObjectDescriptor.h"
#include "support/PairedRuns.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int FilesPerFolder = 100;

// files small files of 200 bytes, FilesPerFolder to a folder, ten folders to a parent.
void buildTree(const fs::path &root, int files)
{
    const std::string content(200, 'x');
    for (int i = 0; i < files; ++i) {
        const int folder = i / FilesPerFolder;
        const fs::path dir = root / ("dir" + std::to_string(folder / 10)) / ("sub" + std::to_string(folder));
        if (i % FilesPerFolder == 0)
            fs::create_directories(dir);
        std::ofstream(dir / ("file" + std::to_string(i) + ".txt")) << content;
    }
}

void buildFlat(const fs::path &folder, int files)
{
    fs::create_directories(folder);
    for (int i = 0; i < files; ++i)
        std::ofstream(folder / ("file" + std::to_string(i) + ".txt")) << "x";
}

void storeJob(const std::string &key, const fs::path &source, bool recursive, const std::string &action,
              const fs::path &target, int logLevel)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", key, fields);
    jobs.SetField("LogLevel", std::to_string(logLevel), fields);
    qv::TStringList folderSource{"Type=1", "Path=" + source.string(), "FilterFilenameEnabled=1",
                                 "FilterFilename=*.txt"};
    if (recursive)
        for (const char *flag : {"IncludeSubfolders=1", "KeepFolderStructure=1", "KeepRootFolder=0"})
            folderSource.Add(flag);
    jobs.SetField("Sources", jobs.ListToString({folderSource}), fields);
    if (!action.empty())
        jobs.SetField("Actions",
                      jobs.ListToString({{"Type=" + action, "Path=" + target.string() + "/", "Overwrite=1"}}),
                      fields);
    jobs.SaveFields(fields, key);
}

void removeAll(const fs::path &path)
{
    fs::remove_all(path);
}

int compare(int files, int rounds, const std::string &only)
{
    const int moved = std::min(files, 10000);
    const bench::WorkFolder work("quorvix-bench");
    const fs::path tree = work.Path() / "tree";
    const fs::path jobOut = work.Path() / "job-out";
    const fs::path cpOut = work.Path() / "cp-out";
    const fs::path moveIn = work.Path() / "move-in";
    const fs::path moveOut = work.Path() / "move-out";
    const std::string program = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix").string();
    setenv("QUORVIX_HOME", (work.Path() / "data").c_str(), 1);
    bench::startSpawner(); // before the benchmark grows, with the data folder set

    std::printf("%d files of 200 bytes in %s, %d paired rounds\n", files, tree.c_str(), rounds);
    buildTree(tree, files);
    fs::create_directories(work.Path() / "empty");
    storeJob("EMPTYEMPTYEMPTYE", work.Path() / "empty", true, "0", jobOut, 1);
    storeJob("SCANSCANSCANSCAN", tree, true, "", "", 1);
    storeJob("COPYCOPYCOPYCOPY", tree, true, "0", jobOut, 1);
    storeJob("COPYLOGGINGEVERY", tree, true, "0", jobOut, 2);
    storeJob("MOVEMOVEMOVEMOVE", moveIn, false, "1", moveOut, 1);
    const auto job = [&](const char *key) { return [&program, key] { return bench::runProcess({program, key}); }; };

    const auto wanted = [&](const char *name) { return only.empty() || only == name; };

    // What the program takes with no file at all: the rest is memory per file.
    const bench::Paired empty = bench::runPaired(rounds, [] {}, job("EMPTYEMPTYEMPTYE"), job("EMPTYEMPTYEMPTYE"));
    const double perFile = 1024.0 / files;
    std::printf("%-34s %8.3f s  %.1f MiB (start-up; goal <= 20 ms)\n", "a job without files", empty.OurSeconds(),
                empty.OurPeakKiB() / 1024);

    if (wanted("scan")) {
        const bench::Paired scan = bench::runPaired(rounds, bench::settle, job("SCANSCANSCANSCAN"), [&] {
            return bench::runProcess({"find", tree.string(), "-type", "f", "-name", "*.txt"});
        });
        bench::printPaired("folder source alone", "find -name", scan, "<= 1.2x", true);
        std::printf("%-34s %8.0f bytes per file above the %.1f MiB of a job without files (goal <= 150)\n", "",
                    (scan.OurPeakKiB() - empty.OurPeakKiB()) * perFile, empty.OurPeakKiB() / 1024);
    }

    const auto fresh = [&] {
        removeAll(jobOut);
        removeAll(cpOut);
        bench::settle();
    };
    if (wanted("copy")) {
        const bench::Paired copy = bench::runPaired(rounds, fresh, job("COPYCOPYCOPYCOPY"), [&] {
            return bench::runProcess({"cp", "-r", tree.string(), cpOut.string()});
        });
        bench::printPaired("folder source + copy", "cp -r", copy, "<= 1.0x", true);
        std::printf("%-34s %8.0f bytes per file above the job without files (goal <= 300)\n", "",
                    (copy.OurPeakKiB() - empty.OurPeakKiB()) * perFile);
    }

    if (wanted("replace")) {
        // Both outputs made first, untimed: every target of the timed runs is replaced.
        fresh();
        job("COPYCOPYCOPYCOPY")();
        bench::runProcess({"cp", "-r", tree.string(), cpOut.string()});
        const bench::Paired replace = bench::runPaired(rounds, bench::settle, job("COPYCOPYCOPYCOPY"), [&] {
            return bench::runProcess({"cp", "-r", tree.string() + "/.", cpOut.string()});
        });
        bench::printPaired("copy over existing targets", "cp -r in/. out", replace, "<= 1.5x");
    }

    if (wanted("log")) {
        const bench::Paired logging =
            bench::runPaired(rounds, fresh, job("COPYLOGGINGEVERY"), job("COPYCOPYCOPYCOPY"));
        bench::printPaired("copy, LogLevel 2", "LogLevel 1", logging, "<= 1.05x");
    }

    if (wanted("move")) {
        const auto freshMove = [&] {
            removeAll(moveIn);
            removeAll(moveOut);
            buildFlat(moveIn, moved);
            fs::create_directories(moveOut);
            bench::settle();
        };
        const bench::Paired move = bench::runPaired(rounds, freshMove, job("MOVEMOVEMOVEMOVE"), [&] {
            return bench::runProcess({"sh", "-c", "exec mv \"$0\"/* \"$1\"/", moveIn.string(), moveOut.string()});
        });
        std::printf("(move: %d files of one folder)\n", moved);
        bench::printPaired("move in one file system", "mv", move, "<= 1.1x");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return compare(argc > 1 ? std::atoi(argv[1]) : 100000, argc > 2 ? std::atoi(argv[2]) : 5,
                       argc > 3 ? argv[3] : "");
    } catch (const std::exception &e) { // the work folder goes on the way out
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
