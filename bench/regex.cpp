// RegExMatch calls per second for the kind of pattern a file filter builds from a
// name mask ("*.txt", anchored), against a spread of file paths. A file filter
// calls it once per file with the same pattern.
#include "regex/Regex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> samplePaths()
{
    std::vector<std::string> paths;
    const char *folders[] = {"/home/ann/documents/reports/2024/", "/srv/share/in/", "/tmp/",
                             "/home/ann/projects/quorvix/build/tests/output/"};
    const char *names[] = {"report-0042.txt", "Invoice 2024-03.PDF", "notes.TXT", "archive.tar.gz",
                           "photo_0001.jpeg", "readme", "data.txt.bak", "a.txt"};
    for (const char *folder : folders)
        for (const char *name : names)
            paths.push_back(std::string(folder) + name);
    return paths;
}

void BM_RegExMatchMask(benchmark::State &state, const std::string &pattern)
{
    const std::vector<std::string> paths = samplePaths();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::RegExMatch(pattern, paths[i], true));
        i = (i + 1) % paths.size();
    }
    state.SetItemsProcessed(state.iterations());
}
// What the masks "*.txt" and "*report-?*.txt" become.
BENCHMARK_CAPTURE(BM_RegExMatchMask, star_dot_txt, "^(.*)\\.txt$");
BENCHMARK_CAPTURE(BM_RegExMatchMask, three_wildcards, "^(.*)report\\-([^\\x80-\\xBF][\\x80-\\xBF]*)(.*)\\.txt$");

} // namespace

BENCHMARK_MAIN();
