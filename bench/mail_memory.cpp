// Peak memory of a job run whose e-mail source fetches one message with one
// large attachment, over POP3 and over IMAP, for a 5 MB and a 500 MB
// attachment. The run is the program itself (build/quorvix KEY) in a child
// process; its peak resident memory is the kernel's count for that process.
// The messages come from the tests' scripted mail server in this process, so
// neither side stores the message beforehand. Each saved attachment is
// checked byte for byte.
//
//   build/bench/bench_mail_memory [small MB] [large MB]   (default 5 500)
#include "engine/Job.h"
#include "support/EmailAccountRecord.h"
#include "support/NetServerScriptedMail.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Scripted = qvtest::ScriptedMailServer;

constexpr const char *JobKey = "MAILMEMORYBENCHA";
constexpr const char *AccountKey = "MAILMEMORYACCOUN";

struct Figures {
    long peakKiB = 0;
    double seconds = 0;
};

Figures runProgram(const fs::path &program)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), JobKey, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the job run failed");
    return {usage.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

void storeJob(const fs::path &down)
{
    qv::TJob jobs;
    qv::TStringList fields;
    jobs.SetField("Name", "Mail memory", fields);
    jobs.SetField("LogLevel", "1", fields);
    const qv::TStringList source{"Type=2", std::string("Account=") + AccountKey, "Path=INBOX",
                                 "DownloadFolder=" + down.string()};
    jobs.SetField("Sources", jobs.ListToString({source}), fields);
    jobs.SaveFields(fields, JobKey);
}

Figures fetchOnce(Scripted::Protocol protocol, std::uint64_t bytes, const fs::path &program, const fs::path &down)
{
    Scripted server({.protocol = protocol, .messages = {{.attachmentBytes = bytes}}});
    qvtest::storeEmailAccount(AccountKey, {"Name=Bench", "IncomingServer=" + server.address(), "IncomingUsername=bob",
                                           "IncomingPassword=s3cret",
                                           std::string("ServerType=") +
                                               (protocol == Scripted::Protocol::Imap ? "2" : "1")});
    fs::remove_all(down);
    const Figures figures = runProgram(program);
    if (qvtest::patternMismatch(down / "large.bin", bytes) != -1)
        throw std::runtime_error("the attachment did not arrive byte for byte");
    fs::remove_all(down);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint64_t MB = 1000 * 1000;
    const std::uint64_t sizes[] = {(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5) * MB,
                                   (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500) * MB};
    std::string pattern = "/tmp/quorvix-bench-XXXXXX";
    const fs::path work = mkdtemp(pattern.data());
    const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix";
    const fs::path down = work / "down";
    fs::create_directories(work / "tmp");
    setenv("QUORVIX_HOME", (work / "data").c_str(), 1);
    setenv("TMPDIR", (work / "tmp").c_str(), 1);
    storeJob(down);

    std::printf("Peak memory of a job run fetching one message with one attachment:\n");
    try {
        for (const auto protocol : {Scripted::Protocol::Pop3, Scripted::Protocol::Imap}) {
            const char *name = protocol == Scripted::Protocol::Pop3 ? "POP3" : "IMAP";
            long peaks[2] = {};
            for (int i = 0; i < 2; ++i) {
                const Figures f = fetchOnce(protocol, sizes[i], program, down);
                peaks[i] = f.peakKiB;
                std::printf("  %s, %4llu MB attachment: peak %6.1f MiB, %6.2f s\n", name,
                            static_cast<unsigned long long>(sizes[i] / MB), f.peakKiB / 1024.0, f.seconds);
            }
            std::printf("  %s: the large message takes %.2fx the small one's peak\n", name,
                        double(peaks[1]) / double(peaks[0]));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_mail_memory: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
