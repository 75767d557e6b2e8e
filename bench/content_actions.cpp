// Whole runs of the program (build/quorvix KEY) with the actions that change
// files in place, against the tools a user would otherwise use, each side
// doing the same work, in paired runs (A B A B ...) with the files made afresh
// and dirty pages written back before each, medians of the rounds, peak
// memory where memory is a goal:
//   - text replace over small text files, plain text and a regular
//     expression, against `find -type f -exec sed -i 's/.../thread/g' {} +`;
//   - encryption of one large file against `cp` of the same bytes, to a new
//     file and over an existing copy (as the job, it then frees the old content).
//
//   build/bench/bench_content_actions [files (default 10000)] [MiB (default 500)]
//                                     [rounds (default 5)] [text|regex|encrypt: that comparison alone]
#include "support/PairedRuns.h"
#include "support/StoredJob.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int FilesPerFolder = 100;

// files small text files, FilesPerFolder to a folder, each with a few needles.
void buildTexts(const fs::path &root, int files)
{
    fs::remove_all(root);
    std::string content;
    for (int line = 0; line < 6; ++line)
        content += "a line of text with a needle in it and some more words after the needle\n";
    for (int i = 0; i < files; ++i) {
        const fs::path dir = root / ("dir" + std::to_string(i / FilesPerFolder));
        if (i % FilesPerFolder == 0)
            fs::create_directories(dir);
        std::ofstream(dir / ("file" + std::to_string(i) + ".txt")) << content;
    }
}

// One file of mib MiB whose bytes are not all alike.
void buildLarge(const fs::path &file, int mib)
{
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>(i * 131 + (i >> 9));
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < mib; ++i)
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

int compare(int files, int mib, int rounds, const std::string &only)
{
    const bench::WorkFolder work("quorvix-bench-content");
    const fs::path texts = work.Path() / "texts";
    const fs::path large = work.Path() / "large.bin";
    const fs::path copy = work.Path() / "large.copy";
    const std::string program = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix").string();
    setenv("QUORVIX_HOME", (work.Path() / "data").c_str(), 1);
    bench::startSpawner(); // before the benchmark grows, with the data folder set

    const qv::TStringList textSource{"Type=1", "Path=" + texts.string(), "IncludeSubfolders=1"};
    bench::storeJob("TEXTTEXTTEXTTEXT", textSource, {"Type=9", "Path=needle", "PathReplace=thread", "PathMatchType=1"});
    bench::storeJob("REGEXREGEXREGEXR", textSource,
                    {"Type=9", "Path=ne+dle", "PathReplace=thread", "PathMatchType=3", "PathCaseSensitive=1"});
    bench::storeJob("ENCRYPTENCRYPTEN",
                    {"Type=0", "Path=" + work.Path().string(), "Filename=" + large.filename().string()},
                    {"Type=12", "Password=secret", "AutoExtension=0"});
    const auto job = [&](const char *key) { return [&program, key] { return bench::runProcess({program, key}); }; };
    const auto wanted = [&](const char *name) { return only.empty() || only == name; };
    const auto freshTexts = [&] {
        buildTexts(texts, files);
        bench::settle();
    };
    const auto sed = [&](const char *expression) {
        return [&texts, expression] {
            return bench::runProcess(
                {"find", texts.string(), "-type", "f", "-exec", "sed", "-i", expression, "{}", "+"});
        };
    };

    std::printf("%d text files of 438 bytes, %d paired rounds\n", files, rounds);
    if (wanted("text")) {
        const bench::Paired text =
            bench::runPaired(rounds, freshTexts, job("TEXTTEXTTEXTTEXT"), sed("s/needle/thread/g"));
        bench::printPaired("text replace, plain text", "find -exec sed -i", text, "<= 1.2x");
    }
    if (wanted("regex")) {
        const bench::Paired regex =
            bench::runPaired(rounds, freshTexts, job("REGEXREGEXREGEXR"), sed("s/ne\\+dle/thread/g"));
        bench::printPaired("text replace, regular expression", "find -exec sed -i", regex, "<= 1.2x");
    }
    if (wanted("encrypt")) {
        std::printf("one file of %d MiB\n", mib);
        buildLarge(large, mib);
        const auto cp = [&] { return bench::runProcess({"cp", large.string(), copy.string()}); };
        // cp to a new file writes the same bytes; the job also gives up the
        // old content, as cp over an existing copy does.
        const auto fresh = [&] {
            fs::remove(copy);
            bench::settle();
        };
        bench::printPaired("encryption of one large file", "cp to a new file",
                           bench::runPaired(rounds, fresh, job("ENCRYPTENCRYPTEN"), cp), "<= 3x", true);
        cp();
        bench::printPaired("encryption of one large file", "cp over a copy",
                           bench::runPaired(rounds, bench::settle, job("ENCRYPTENCRYPTEN"), cp), "<= 3x", true);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return compare(argc > 1 ? std::atoi(argv[1]) : 10000, argc > 2 ? std::atoi(argv[2]) : 500,
                       argc > 3 ? std::atoi(argv[3]) : 5, argc > 4 ? argv[4] : "");
    } catch (const std::exception &e) { // the work folder goes on the way out
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
