// The file layer against plain system calls doing the same work, in the same
// process, in paired rounds (A B A B ...), medians; prints the ratios:
//   - listing a tree of 20,000 small files in 20 folders (ours also sorts each
//     folder by name, as the program needs): names only (readdir),
//     with details (+ fstatat), with attributes (+ the attribute read);
//   - copying 2,000 small files to new targets, and over existing ones (one by
//     one, and in batches as the copy action does), against open +
//     copy_file_range + fchmod + futimens, as `cp -p` does;
//   - copying one 64 MiB file to a new target.
// The tree lives in a fresh folder under the temporary folder, removed at the end.
//
//   build/bench/bench_file_layer [rounds (default 7)]
#include "platform/DirListing.h"
#include "platform/FileOperations.h"
#include "platform/ReplacementBatch.h"
#include "support/PairedRuns.h"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Folders = 20;
constexpr int FilesPerFolder = 1000;
constexpr int CopiedFiles = 2000;

void buildTree(const fs::path &root)
{
    fs::create_directory(root);
    for (int d = 0; d < Folders; ++d) {
        const fs::path dir = root / ("d" + std::to_string(d));
        fs::create_directory(dir);
        for (int f = 0; f < FilesPerFolder; ++f)
            std::ofstream(dir / ("file" + std::to_string(f) + ".txt")) << "some content";
    }
    std::ofstream(root / "big.bin", std::ios::binary) << std::string(64 << 20, 'x');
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

// What find does for the same fields: readdir, fstatat per entry, and the
// attribute read per entry when asked.
int64_t plainWalk(const std::string &dir, unsigned fields)
{
    DIR *handle = opendir(dir.c_str());
    if (!handle)
        throw std::runtime_error("cannot list " + dir);
    int64_t files = 0;
    char value[64];
    while (const dirent *d = readdir(handle)) {
        if (d->d_name[0] == '.')
            continue;
        struct stat st;
        if (fields != qv::ListNames)
            fstatat(dirfd(handle), d->d_name, &st, 0);
        if (fields == qv::ListAll)
            getxattr((dir + "/" + d->d_name).c_str(), "user.quorvix.attributes", value, sizeof value);
        if (d->d_type == DT_DIR)
            files += plainWalk(dir + "/" + d->d_name, fields);
        else
            ++files;
    }
    closedir(handle);
    return files;
}

void plainCopy(const std::string &source, const std::string &target)
{
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    fstat(in, &st);
    const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in < 0 || out < 0)
        throw std::runtime_error("cannot copy " + source);
    for (off_t left = st.st_size; left > 0;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (n <= 0)
            throw std::runtime_error("cannot copy " + source);
        left -= n;
    }
    fchmod(out, st.st_mode & 07777);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    close(out);
    close(in);
}

std::string sourceOf(const fs::path &root, int i)
{
    return (root / ("d" + std::to_string(i % Folders)) / ("file" + std::to_string(i / Folders) + ".txt")).string();
}

std::string targetOf(const fs::path &folder, int i)
{
    return (folder / ("copy" + std::to_string(i) + ".txt")).string();
}

int compare(int rounds)
{
    bench::startSpawner(); // while the benchmark is small
    const bench::WorkFolder work("quorvix-bench");
    const fs::path root = work.Path() / "tree";
    const fs::path ours = work.Path() / "ours";
    const fs::path peer = work.Path() / "peer";
    buildTree(root);
    const auto emptyTargets = [&] {
        fs::remove_all(ours);
        fs::remove_all(peer);
        fs::create_directories(ours);
        fs::create_directories(peer);
        bench::settle();
    };
    const auto timed = [](const std::function<void()> &work) { return bench::Run{bench::secondsOf(work), 0}; };

    std::printf("%d files in %d folders, %d paired rounds\n", Folders * FilesPerFolder, Folders, rounds);
    const struct {
        unsigned fields;
        const char *label, *peerName;
    } listings[] = {
        {qv::ListNames, "listing, names", "readdir"},
        {qv::ListDetails, "listing, details", "readdir + fstatat"},
        {qv::ListAll, "listing, attributes", "+ getxattr"},
    };
    for (const auto &listing : listings) {
        const bench::Paired paired = bench::runPaired(
            rounds, [] {}, [&] { return timed([&] { walk(root.string(), listing.fields); }); },
            [&] { return timed([&] { plainWalk(root.string(), listing.fields); }); });
        bench::printPaired(listing.label, listing.peerName, paired, "<= 1.2x");
    }

    const auto copyAll = [&](const fs::path &folder, qv::ReplaceRule rule) {
        return timed([&] {
            for (int i = 0; i < CopiedFiles; ++i)
                qv::CopyFile(sourceOf(root, i), targetOf(folder, i), rule);
        });
    };
    const auto plainCopyAll = [&](const fs::path &folder) {
        return timed([&] {
            for (int i = 0; i < CopiedFiles; ++i)
                plainCopy(sourceOf(root, i), targetOf(folder, i));
        });
    };
    const bench::Paired fresh = bench::runPaired(
        rounds, emptyTargets, [&] { return copyAll(ours, qv::ReplaceRule::Never); },
        [&] { return plainCopyAll(peer); });
    bench::printPaired("copy 2,000 files, new targets", "copy_file_range", fresh, "<= 1.2x");
    // The targets of the last round are there: every copy replaces one, one
    // by one with two flushes each (CopyFile), or a batch at a time as the
    // copy action does.
    const bench::Paired replace = bench::runPaired(
        rounds, bench::settle, [&] { return copyAll(ours, qv::ReplaceRule::Always); },
        [&] { return plainCopyAll(peer); });
    bench::printPaired("copy 2,000 files over, one by one", "in place, O_TRUNC", replace, "none");
    const auto batchedCopyAll = [&](const fs::path &folder) {
        return timed([&] {
            qv::ReplacementBatch batch;
            for (int i = 0; i < CopiedFiles; ++i)
                batch.Add(qv::CopyFileUnlessReplacing(sourceOf(root, i), targetOf(folder, i), qv::ReplaceRule::Always),
                          qv::ReplaceRule::Always, [](int error) {
                              if (error)
                                  throw std::runtime_error("a batched copy failed");
                          });
            batch.Flush();
        });
    };
    const bench::Paired batched = bench::runPaired(
        rounds, bench::settle, [&] { return batchedCopyAll(ours); }, [&] { return plainCopyAll(peer); });
    bench::printPaired("copy 2,000 files over, in batches", "in place, O_TRUNC", batched, "<= 1.5x");

    const bench::Paired big = bench::runPaired(
        rounds, emptyTargets,
        [&] { return timed([&] { qv::CopyFile((root / "big.bin").string(), (ours / "big.bin").string(),
                                              qv::ReplaceRule::Never); }); },
        [&] { return timed([&] { plainCopy((root / "big.bin").string(), (peer / "big.bin").string()); }); });
    bench::printPaired("copy 64 MiB, new target", "copy_file_range", big, "<= 1.1x");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return compare(argc > 1 ? std::atoi(argv[1]) : 7);
    } catch (const std::exception &e) { // the work folder goes on the way out
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
