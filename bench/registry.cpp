// Registry throughput: saves 10,000 keys of 5 binary values each the way the
// record store does (one replace-all-values per key), then reads them back one
// key at a time, and prints the rates. Works in a fresh temporary folder, or in
// the folder given as the only argument.
#include "platform/Registry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Keys = 10'000;
constexpr int ValuesPerKey = 5;
constexpr std::size_t ValueBytes = 1000;
const std::string Collection = "SOFTWARE\\Tarnovell\\Quorvix\\Jobs";

std::string keyPath(int key)
{
    // "K" plus fifteen zero-padded digits plus the terminator fill the 17 bytes: key 42 gives
    // K000000000000042, so every name has one length and text order follows key order.
    char name[17];
    std::snprintf(name, sizeof name, "K%015d", key);
    return Collection + "\\" + name;
}

std::vector<qv::RegistryValue> keyValues(int key)
{
    std::vector<qv::RegistryValue> values;
    // Each value is 1000 copies of one byte, key + i kept to its low eight bits, so the byte
    // pattern repeats every 256 keys.
    for (int i = 1; i <= ValuesPerKey; ++i)
        values.push_back(qv::RegistryValue::Binary("data" + std::to_string(i),
                                                   std::string(ValueBytes, static_cast<char>(key + i))));
    return values;
}

template <typename Work>
double seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char *what, double elapsed)
{
    // Payload only, names not counted: 10,000 × 5 × 1000 = 50,000,000 bytes, about 47.7 MiB.
    const double mib = double(Keys) * ValuesPerKey * ValueBytes / (1024 * 1024);
    std::printf("%-28s %8.3f s  %10.0f keys/s  %10.0f values/s  %7.1f MiB/s\n", what, elapsed, Keys / elapsed,
                Keys * ValuesPerKey / elapsed, mib / elapsed);
}

std::filesystem::path workFolder(int argc, char **argv)
{
    // A folder given as an argument is used as it is and is not removed at the end.
    if (argc > 1)
        return argv[1];
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvix-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

} // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path folder = workFolder(argc, argv);
    const std::filesystem::path file = folder / "registry.db";
    // Starts the store empty, so the writes do not land on a previous run's keys.
    std::filesystem::remove(file);
    int failures = 0;
    {
        qv::Registry reg(file);
        std::printf("%d keys x %d binary values of %zu bytes in %s\n", Keys, ValuesPerKey, ValueBytes,
                    file.c_str());
        report("write (replace all values)", seconds([&] {
                   for (int k = 0; k < Keys; ++k)
                       reg.ReplaceValues(keyPath(k), keyValues(k));
               }));
        report("read (all values of a key)", seconds([&] {
                   // Rebuilding keyPath and keyValues and comparing them falls inside the timed
                   // span; failures counts keys whose values do not compare equal.
                   for (int k = 0; k < Keys; ++k)
                       failures += reg.ReadValues(keyPath(k)) != keyValues(k);
               }));
        std::size_t listed = 0;
        const double listing = seconds([&] { listed = reg.SubKeyNames(Collection).size(); });
        std::printf("%-28s %8.3f s  %zu sub-keys\n", "list the sub-keys", listing, listed);
    }
    if (argc <= 1)
        std::filesystem::remove_all(folder);
    if (failures) {
        std::printf("%d keys read back wrong\n", failures);
        return 1;
    }
    return 0;
}
