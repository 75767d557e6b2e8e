// Parsing a 100,000-entry remote folder listing in each format.
#include "platform/net/FtpListing.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int Entries = 100000;

// Builds 100,000 CRLF-ended lines in one of three formats: 0 gives MLSD facts, 1 a Unix long
// listing, and 2 a DOS listing. Every name holds a space, and the sizes run from 1000 upward.
std::string listing(int format)
{
    std::string out;
    for (int i = 0; i < Entries; ++i) {
        const std::string name = "file " + std::to_string(i) + ".csv";
        if (format == 0)
            out += "type=file;size=" + std::to_string(1000 + i) + ";modify=20240131120000;unique=801U" +
                   std::to_string(i) + "; " + name + "\r\n";
        else if (format == 1)
            out += "-rw-r--r--   1 bob  staff   " + std::to_string(1000 + i) + " Jan 31 12:00 " + name + "\r\n";
        else
            out += "01-31-24  12:00PM   " + std::to_string(1000 + i) + " " + name + "\r\n";
    }
    return out;
}

void BM_ParseListing(benchmark::State &state)
{
    const int format = int(state.range(0));
    const std::string data = listing(format);
    for (auto _ : state) {
        const qv::FtpListing parsed = format == 0 ? qv::ParseMlsdListing(data) : qv::ParseListListing(data, 1710496800);
        // Keeping the parsed entries live stops the parse from being optimized away.
        benchmark::DoNotOptimize(parsed.Entries.data());
    }
    // Items are counted as entries, which is iterations × 100,000.
    state.SetItemsProcessed(int64_t(state.iterations()) * Entries);
    state.SetLabel(format == 0 ? "MLSD" : format == 1 ? "Unix LIST" : "DOS LIST");
}

} // namespace

// Gives one run per format, reported in milliseconds.
BENCHMARK(BM_ParseListing)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
