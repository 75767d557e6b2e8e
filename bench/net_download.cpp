// Whole runs of the program (build/quorvix KEY) downloading from local servers
// against the tools a user would otherwise use, each side fetching the same
// files from the same server into a folder of its own, in paired runs (A B A B
// ...) with dirty pages written back before each, medians of the rounds:
//   - an FTP source over small files in ten folders (pyftpdlib) against
//     `lftp mirror` and `wget -m`;
//   - the same files in a hundred folders eight levels deep, where every
//     level the client changes through one at a time is a round trip;
//   - the same for a few large files;
//   - each FTP source run over the files of its last run against one into an
//     empty folder: the price of flushing each file before it replaces one;
//   - an HTTP source over one large file (python3 http.server) against
//     `curl -o`, into an empty folder and over the file of the last run
//     (ours then writes a new file, flushes it and renames it over the old
//     one; curl truncates the old one and writes into it);
//   - an FTP action uploading the small files, and the large ones, against
//     `lftp mirror -R` (each file under a name of its own first, its size
//     checked, then renamed; lftp stores it under its name at once).
//
//   build/bench/bench_net_download [small files (default 1000)] [rounds (default 5)]
//                                  [large MiB (default 500)]
//                                  [small|large|http|upload: that comparison alone]
#include "engine/Job.h"
#include "engine/QuorvixObjectDescriptor.h"
#include "items/accounts/FtpAccount.h"
#include "support/LoopbackServer.h"
#include "support/PairedRuns.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

const char *const User = "bench";
const char *const Password = "b3nch";
const std::string Account = "BENCHFTPACCOUNTA";

const char *const FtpServerScript = R"(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer
config_logging(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
# Ports of its own below the ephemeral range, bound with SO_REUSEADDR: the
# thousands of data connections of each run leave the server's ends waiting
# in TIME_WAIT, which would use up the ephemeral ports.
FTPHandler.passive_ports = range(int(sys.argv[4]), int(sys.argv[4]) + 4000)
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

const char *const HttpServerScript = R"(
import functools, sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
class Quiet(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
)";

// The machine's load (the first three numbers of /proc/loadavg).
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// files of size bytes, spread over ten folders; deeper, over a hundred
// folders depth levels below root (ten files each, for 1000), and the folders
// above them.
void buildTree(const fs::path &root, int files, std::size_t size, int depth = 1)
{
    const std::string content(size, 'x');
    for (int i = 0; i < files; ++i) {
        fs::path dir = root / ("dir" + std::to_string(i % 10));
        if (depth > 1)
            dir /= "sub" + std::to_string(i / 10 % 10);
        for (int level = 3; level <= depth; ++level)
            dir /= "level" + std::to_string(level);
        fs::create_directories(dir);
        std::ofstream(dir / ("file" + std::to_string(i) + ".bin")) << content;
    }
}

// The number of regular files below folder and their bytes together; wget's
// listing files do not count.
std::pair<int, std::uintmax_t> contentOf(const fs::path &folder)
{
    std::pair<int, std::uintmax_t> total{0, 0};
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() != ".listing") {
            ++total.first;
            total.second += entry.file_size();
        }
    return total;
}

// Both sides must have fetched every file whole: anything less is no comparison.
void checkSameWork(const fs::path &served, const fs::path &ours, const fs::path &peer)
{
    const auto expected = contentOf(served);
    for (const fs::path &side : {ours, peer})
        if (contentOf(side) != expected)
            throw std::runtime_error(side.string() + " does not hold the " + std::to_string(expected.first) +
                                     " files served");
}

void storeAccount(const std::string &address)
{
    qv::TQuorvixObjectDescriptor accounts(nullptr, "Ftp accounts", "Ftp account", qv::TFtpAccount::CollectionKey);
    qv::TStringList fields;
    for (const auto &[field, value] : {std::pair<const char *, std::string>{"Name", "Bench"}, {"Host", address},
                                       {"Username", User}, {"Password", Password}, {"PassiveMode", "1"}})
        accounts.SetField(field, value, fields);
    accounts.SaveFields(fields, Account);
}

void storeJob(const std::string &key, const qv::TStringList &source, const qv::TStringList &action = {})
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", key, fields);
    jobs.SetField("LogLevel", "1", fields);
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    if (!action.Empty())
        jobs.SetField("Actions", jobs.ListToString({action}), fields);
    jobs.SaveFields(fields, key);
}

// The FTP source over a remote folder and its subfolders, the folders kept.
void storeFtpJob(const std::string &key, const std::string &remote, const fs::path &into)
{
    storeJob(key, {"Type=3", "Account=" + Account, "Path=" + remote, "IncludeSubfolders=1",
                   "KeepFolderStructure=1", "KeepRootFolder=0", "DownloadFolder=" + into.string()});
}

// Each side's run starts from its own folder emptied and the dirty pages
// written back, untimed; what it fetched stays for checkSameWork.
class Comparison {
public:
    Comparison(const fs::path &work, int rounds) : work_(work), rounds_(rounds)
    {
        program_ = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix").string();
    }

    // Our job against lftp mirror and wget -m over one remote folder and its subfolders.
    void Ftp(const char *label, const std::string &address, const fs::path &served, const std::string &remote,
             const std::string &job, const char *wgetGoal = "none")
    {
        const fs::path ours = work_ / "ours", lftp = work_ / "lftp", wget = work_ / "wget";
        const bench::Paired mirror = compare(ours, job, lftp, [&] {
            return bench::runProcess({"lftp", "-u", std::string(User) + "," + Password, "-e",
                                      "mirror '" + remote + "' '" + lftp.string() + "'; quit", "ftp://" + address});
        });
        checkSameWork(served, ours, lftp);
        bench::printPaired(label, "lftp mirror", mirror, "<= 1.1x");
        const bench::Paired wgetRuns = compare(ours, job, wget, [&] {
            return bench::runProcess({"wget", "-m", "-q", "-nH", "--cut-dirs=1", "-P", wget.string(), "--user", User,
                                      "--password", Password, "ftp://" + address + remote + "/"});
        });
        checkSameWork(served, ours, wget);
        bench::printPaired(label, "wget -m", wgetRuns, wgetGoal);
        // What the safety of replacing costs: every file flushed before it is
        // renamed over the last run's, against new files that need no flush.
        const bench::Paired replacing =
            bench::runPaired(rounds_, [] {}, [&] { return settled(runJob(job)); },
                             [&] {
                                 fs::remove_all(ours);
                                 return settled(runJob(job));
                             });
        checkSameWork(served, ours, wget);
        bench::printPaired("  replacing the last run's files", "new files", replacing, "none");
    }

    // Our upload job against lftp mirror -R, each into its emptied remote
    // folder (served / "up" / side).
    void Upload(const char *label, const std::string &address, const fs::path &local, const fs::path &served,
                const std::string &job)
    {
        const fs::path ours = served / "up/ours", lftp = served / "up/lftp";
        const auto emptied = [](const fs::path &folder, const std::function<bench::Run()> &run) {
            return [folder, run] {
                fs::remove_all(folder);
                fs::create_directories(folder);
                return settled(run);
            };
        };
        const bench::Paired runs = bench::runPaired(
            rounds_, [] {}, emptied(ours, runJob(job)), emptied(lftp, [&] {
                return bench::runProcess({"lftp", "-u", std::string(User) + "," + Password, "-e",
                                          "mirror -R '" + local.string() + "' /up/lftp; quit", "ftp://" + address});
            }));
        checkSameWork(local, ours, lftp);
        bench::printPaired(label, "lftp mirror -R", runs, "none");
    }

    // Our job against curl -o, into an empty folder and over the last run's file.
    void Http(const std::string &url, const fs::path &served, const std::string &job, const std::string &name)
    {
        const fs::path ours = work_ / "ours", curl = work_ / "curl";
        const auto curlRun = [&] {
            fs::create_directories(curl);
            return bench::runProcess({"curl", "-s", "-f", "-o", (curl / name).string(), url});
        };
        const bench::Paired fresh = compare(ours, job, curl, curlRun);
        checkSameWork(served, ours, curl);
        bench::printPaired("http source, new file", "curl -o", fresh, "<= 1.2x", true);
        const bench::Paired replacing = bench::runPaired(rounds_, bench::settle, runJob(job), curlRun);
        checkSameWork(served, ours, curl);
        bench::printPaired("http source, replacing the file", "curl -o (in place)", replacing, "none", true);
    }

private:
    std::function<bench::Run()> runJob(const std::string &key) const
    {
        return [this, key] { return bench::runProcess({program_, key}); };
    }

    static bench::Run settled(const std::function<bench::Run()> &run)
    {
        bench::settle();
        return run();
    }

    // Paired runs of our job and the peer, each into its emptied folder.
    bench::Paired compare(const fs::path &ours, const std::string &job, const fs::path &peerFolder,
                          const std::function<bench::Run()> &peer) const
    {
        const auto emptied = [](const fs::path &folder, const std::function<bench::Run()> &run) {
            return [folder, run] {
                fs::remove_all(folder);
                return settled(run);
            };
        };
        return bench::runPaired(rounds_, [] {}, emptied(ours, runJob(job)), emptied(peerFolder, peer));
    }

    fs::path work_;
    int rounds_;
    std::string program_;
};

int compare(int smallFiles, int rounds, int largeMiB, const std::string &only)
{
    const bench::WorkFolder work("quorvix-bench-net");
    setenv("QUORVIX_HOME", (work.Path() / "data").c_str(), 1);
    bench::startSpawner(); // before the benchmark grows, with the data folder set
    const auto wanted = [&](const char *name) { return only.empty() || only == name; };
    std::printf("load before: %s; %d paired rounds\n", loadAverage().c_str(), rounds);
    Comparison comparison(work.Path(), rounds);

    if (wanted("upload")) {
        const fs::path served = work.Path() / "ftp-up", local = work.Path() / "local";
        buildTree(local / "small", smallFiles, 2048);
        buildTree(local / "large", 20, std::size_t(largeMiB) * 1024 * 1024 / 50);
        fs::create_directories(served / "up");
        const bench::LoopbackServer ftp(FtpServerScript, {served.string(), User, Password, "24000"});
        storeAccount(ftp.Address());
        for (const char *size : {"small", "large"}) {
            const std::string job = size[0] == 's' ? "UPLOADSMALLFILES" : "UPLOADLARGEFILES";
            storeJob(job,
                     {"Type=1", "Path=" + (local / size).string(), "IncludeSubfolders=1", "KeepFolderStructure=1",
                      "KeepRootFolder=0"},
                     {"Type=11", "Account=" + Account, "Path=/up/ours"});
            comparison.Upload(size[0] == 's' ? "ftp action, small files" : "ftp action, large files",
                              ftp.Address(), local / size, served, job);
        }
    }

    if (wanted("small") || wanted("deep") || wanted("large")) {
        const fs::path served = work.Path() / "ftp";
        const fs::path small = served / "small", deep = served / "deep", large = served / "large";
        if (wanted("small"))
            buildTree(small, smallFiles, 2048);
        if (wanted("deep"))
            buildTree(deep, smallFiles, 2048, 8);
        if (wanted("large"))
            buildTree(large, 20, std::size_t(largeMiB) * 1024 * 1024 / 50); // together largeMiB / 2.5
        const bench::LoopbackServer ftp(FtpServerScript, {served.string(), User, Password, "20000"});
        storeAccount(ftp.Address());
        if (wanted("small")) {
            storeFtpJob("FTPSMALLFILESJOB", "/small", work.Path() / "ours");
            std::printf("(ftp: %d files of 2 KiB in 10 folders)\n", smallFiles);
            comparison.Ftp("ftp source, small files", ftp.Address(), small, "/small", "FTPSMALLFILESJOB");
        }
        if (wanted("deep")) {
            storeFtpJob("FTPDEEPFOLDERJOB", "/deep", work.Path() / "ours");
            std::printf("(ftp: %d files of 2 KiB in 100 folders 8 levels deep)\n", smallFiles);
            comparison.Ftp("ftp source, small files 8 levels deep", ftp.Address(), deep, "/deep",
                           "FTPDEEPFOLDERJOB", "<= 1.3x");
        }
        if (wanted("large")) {
            storeFtpJob("FTPLARGEFILESJOB", "/large", work.Path() / "ours");
            std::printf("(ftp: 20 files of %.1f MiB in 10 folders)\n", largeMiB / 50.0);
            comparison.Ftp("ftp source, large files", ftp.Address(), large, "/large", "FTPLARGEFILESJOB");
        }
    }

    if (wanted("http")) {
        const fs::path served = work.Path() / "http";
        fs::create_directories(served);
        {
            std::ofstream big(served / "big.bin", std::ios::binary);
            const std::string block(1024 * 1024, 'x');
            for (int i = 0; i < largeMiB; ++i)
                big << block;
        }
        const bench::LoopbackServer http(HttpServerScript, {served.string()});
        const std::string url = "http://" + http.Address() + "/big.bin";
        storeJob("HTTPLARGEFILEJOB", {"Type=4", "Path=http://" + http.Address() + "/", "Filename=big.bin",
                                      "DownloadFolder=" + (work.Path() / "ours").string()});
        std::printf("(http: one file of %d MiB)\n", largeMiB);
        comparison.Http(url, served, "HTTPLARGEFILEJOB", "big.bin");
    }
    std::printf("load after: %s\n", loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0); // lines show as they come, also into a file
    try {
        return compare(argc > 1 ? std::atoi(argv[1]) : 1000, argc > 2 ? std::atoi(argv[2]) : 5,
                       argc > 3 ? std::atoi(argv[3]) : 500, argc > 4 ? argv[4] : "");
    } catch (const std::exception &e) { // the work folder and the servers go on the way out
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
