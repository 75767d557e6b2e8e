// The file filter's name test per file against PCRE2's JIT doing the same
// work: the whole-path pattern the filter builds for the mask "*.txt" when it
// matches folder and name, on folder + name joined per file, over a spread of
// paths. Paired rounds, medians; prints nanoseconds per file and the ratio.
//
//   build/bench/bench_regex
#include "engine/FileFilter.h"
#include "framework/text/Wildcard.h"
#include "regex/CompiledPattern.h"
#include "regex/Regex.h"
#include "support/PairedRuns.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Path = std::pair<std::string, std::string>; // folder, name

std::vector<Path> samplePaths()
{
    std::vector<Path> paths;
    const char *folders[] = {"/home/ann/documents/reports/2024/", "/srv/share/in/", "/tmp/",
                             "/home/ann/projects/quorvix/build/tests/output/"};
    const char *names[] = {"report-0042.txt", "Invoice 2024-03.PDF", "notes.TXT", "archive.tar.gz",
                           "photo_0001.jpeg", "readme", "data.txt.bak", "a.txt"};
    for (const char *folder : folders)
        for (const char *name : names)
            paths.emplace_back(folder, name);
    return paths;
}

constexpr int Passes = 20000;

// Nanoseconds per path of one timed loop over all paths.
template <typename Test>
bench::Run perPath(const std::vector<Path> &paths, Test &&test)
{
    size_t found = 0;
    const double seconds = bench::secondsOf([&] {
        for (int pass = 0; pass < Passes; ++pass)
            for (const Path &path : paths)
                found += test(path);
    });
    if (found != static_cast<size_t>(Passes) * 12) // a.txt, notes.TXT and report-0042.txt in each folder
        throw std::runtime_error("the two sides disagree: " + std::to_string(found));
    return {seconds * 1e9 / (static_cast<double>(Passes) * paths.size()), 0};
}

// The peer: the pattern compiled and JIT-compiled once, matched with the JIT
// directly, the subject joined per file as the filter joins it.
struct PlainJit {
    pcre2_code *code;
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    std::string subject;

    PlainJit(const PlainJit &) = delete;
    explicit PlainJit(const std::string &pattern)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                             PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset, nullptr);
        if (!code || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
            throw std::runtime_error("no JIT for " + pattern);
    }
    ~PlainJit()
    {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    bool operator()(const Path &path)
    {
        subject.assign(path.first).append(path.second);
        return pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                               nullptr) >= 0;
    }
};

} // namespace

int main()
{
    const std::vector<Path> paths = samplePaths();
    const std::string pattern = qv::WildcardMatchRegEx("*/*.txt");
    const qv::TStringList values{"FilterFilenameEnabled=1", "FilterFilename=*.txt"};
    const qv::TPreparedFileFilter filter(values, true, false, false);
    PlainJit jit(pattern);
    const auto ours = [&] {
        return perPath(paths, [&](const Path &path) { return filter.Matches(path.first, path.second, 0, 0, 0); });
    };
    const auto peer = [&] { return perPath(paths, jit); };

    std::printf("pattern %s, %zu paths x %d passes\n", pattern.c_str(), paths.size(), Passes);
    const bench::Paired withJit = bench::runPaired(7, [] {}, ours, peer);
    std::printf("file filter name test  %7.1f ns/file   PCRE2 JIT %7.1f ns/file   ratio %.2fx (goal <= 1.2x, "
                "medians of 7)\n",
                withJit.OurSeconds(), withJit.PeerSeconds(), withJit.Ratio());
    qv::SetRegExJitEnabled(false);
    const bench::Paired interpreted = bench::runPaired(5, [] {}, ours, peer);
    std::printf("the same on the interpreter alone %7.1f ns/file (%.1fx the JIT)\n", interpreted.OurSeconds(),
                interpreted.Ratio());
    return 0;
}
