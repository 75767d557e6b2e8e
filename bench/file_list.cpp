// Adding files to a run's file list, as a folder scan does (folder by folder,
// names the list has not seen), and adding them again (every one found), per file.
//
//   build/bench/bench_file_list [--benchmark_filter=...]
// For instruction counts that the machine's load does not change:
//   valgrind --tool=callgrind build/bench/bench_file_list --benchmark_filter=NewFiles/100000
#include "engine/FileList.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int FilesPerFolder = 100;

struct ScannedFile {
    std::string folder, name;
};

// A scan's files: folders of FilesPerFolder, the names a folder source sees.
std::vector<ScannedFile> scannedFiles(int count)
{
    std::vector<ScannedFile> files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int folder = i / FilesPerFolder;
        files.push_back({"/srv/data/dir" + std::to_string(folder / 10) + "/sub" + std::to_string(folder) + "/",
                         "file" + std::to_string(i) + ".txt"});
    }
    return files;
}

void fill(qv::TFileList &list, const std::vector<ScannedFile> &files)
{
    for (const ScannedFile &file : files)
        benchmark::DoNotOptimize(list.AddFile(file.folder, file.name, ""));
}

void BM_AddFileNewFiles(benchmark::State &state)
{
    const std::vector<ScannedFile> files = scannedFiles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qv::TFileList list;
        fill(list, files);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddFileNewFiles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AddFileListedFiles(benchmark::State &state)
{
    const std::vector<ScannedFile> files = scannedFiles(static_cast<int>(state.range(0)));
    qv::TFileList list;
    fill(list, files);
    for (auto _ : state)
        fill(list, files);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddFileListedFiles)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
