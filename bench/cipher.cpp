// Throughput of the file cipher and of CRC-32 over file-sized buffers.
#include "framework/store/NibbleCipher.h"

#include <benchmark/benchmark.h>

#include <string>

// Ciphers the whole buffer in one call per iteration, at 1 KiB and at 1 MiB. The buffer is never
// refilled, so each iteration gets whatever the previous one left in it.
static void BM_CipherBuffer(benchmark::State &state)
{
    std::string buffer(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        qv::CipherBuffer(buffer.data(), static_cast<std::ptrdiff_t>(buffer.size()), "password", "", true);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Each iteration counts as the whole buffer. For example, 1000 iterations over 1 MiB give
    // 1,048,576,000 bytes, which the library reports as a rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CipherBuffer)->Arg(1024)->Arg(1 << 20);

// A file's way: 1 KiB blocks, each from the keyed state.
static void BM_CipherBlocks(benchmark::State &state)
{
    std::string buffer(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        // With 1 MiB and a block size of 1024, this is 1024 blocks per call.
        qv::CipherBlocks(buffer.data(), buffer.size(), 1024, "drowssap", "SOFTWARE\\Tarnovell\\Quorvix", true);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CipherBlocks)->Arg(1 << 20);

static void BM_Crc32(benchmark::State &state)
{
    std::string buffer(static_cast<size_t>(state.range(0)), 'x');
    // Keeping the returned CRC stops the compiler from dropping the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::Crc32OfString(buffer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(1 << 20);

BENCHMARK_MAIN();
