// Folder listings over a tree of 20,000 empty files (compare with
// `find DIR -type f -printf '%s %T@\n'`) and file copies (compare with `cp`).
#include "platform/DirListing.h"
#include "platform/FileOperations.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string &tree()
{
    static const std::string root = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "quorvix-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        for (int d = 0; d < 20; ++d) {
            const std::string dir = pattern + "/d" + std::to_string(d);
            std::filesystem::create_directory(dir);
            for (int f = 0; f < 1000; ++f)
                std::ofstream(dir + "/file" + std::to_string(f) + ".txt");
        }
        std::ofstream(pattern + "/big.bin", std::ios::binary) << std::string(64 << 20, 'x');
        std::atexit([] { std::filesystem::remove_all(tree()); });
        return pattern;
    }();
    return root;
}

int64_t walk(const std::string &dir, unsigned fields)
{
    int64_t files = 0;
    for (const qv::DirEntry &entry : qv::ListDirectory(dir, fields)) {
        if (entry.IsDirectory() && !entry.IsLink)
            files += walk(dir + "/" + entry.Name, fields);
        else if (entry.IsFile())
            ++files;
    }
    return files;
}

void BM_ListTree(benchmark::State &state)
{
    const std::string &root = tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(root, static_cast<unsigned>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ListTree)->Arg(qv::ListNames)->Arg(qv::ListDetails)->Arg(qv::ListAll)->Unit(benchmark::kMillisecond);

void BM_CopyFile(benchmark::State &state)
{
    const std::string &root = tree();
    for (auto _ : state)
        qv::CopyFile(root + "/big.bin", root + "/copy.bin", qv::ReplaceRule::Always);
    state.SetBytesProcessed(state.iterations() * (int64_t(64) << 20));
}
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
