// Peak memory of a job run whose e-mail source fetches one message with one
// large part, over POP3 and over IMAP, for a 5 MB and a 500 MB part: first a
// large attachment, then a large text body followed by a small attachment. The run is the program itself (build/quorvix KEY) in a child
// process; its peak resident memory is the kernel's count for that process.
// The messages come from the tests' scripted mail server in this process, so
// neither side stores the message beforehand. Each saved attachment is
// checked byte for byte.
//
//   build/bench/bench_mail_memory [small MB] [large MB]   (default 5 500)
#include "engine/Job.h"
#include "support/EmailAccountRecord.h"
#include "support/NetServerScriptedMail.h"
#include "support/PairedRuns.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

using Scripted = qvtest::ScriptedMailServer;

constexpr const char *JobKey = "MAILMEMORYBENCHA";
constexpr const char *AccountKey = "MAILMEMORYACCOUN";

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

// The attachment that follows a large text body.
constexpr std::uint64_t SmallAttachment = 100 * 1000;

Scripted::Message largeMessage(bool textBody, std::uint64_t bytes)
{
    if (textBody)
        return {.attachmentBytes = SmallAttachment, .textBytes = bytes};
    return {.attachmentBytes = bytes};
}

bench::Run fetchOnce(Scripted::Protocol protocol, const Scripted::Message &message, const fs::path &program,
                     const fs::path &down)
{
    Scripted server({.protocol = protocol, .messages = {message}});
    qvtest::storeEmailAccount(AccountKey, {"Name=Bench", "IncomingServer=" + server.address(), "IncomingUsername=bob",
                                           "IncomingPassword=s3cret",
                                           std::string("ServerType=") +
                                               (protocol == Scripted::Protocol::Imap ? "2" : "1")});
    fs::remove_all(down);
    const bench::Run run = bench::runProcess({program.string(), JobKey});
    if (qvtest::patternMismatch(down / "large.bin", message.attachmentBytes) != -1)
        throw std::runtime_error("the attachment did not arrive byte for byte");
    fs::remove_all(down);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    const std::uint64_t MB = 1000 * 1000;
    const std::uint64_t sizes[] = {(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5) * MB,
                                   (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500) * MB};
    const bench::WorkFolder workFolder("quorvix-bench");
    const fs::path &work = workFolder.Path();
    const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvix";
    const fs::path down = work / "down";
    fs::create_directories(work / "tmp");
    setenv("QUORVIX_HOME", (work / "data").c_str(), 1);
    setenv("TMPDIR", (work / "tmp").c_str(), 1);
    bench::startSpawner(); // with the data and temporary folders set
    storeJob(down);

    std::printf("Peak memory of a job run fetching one message with one large part:\n");
    try {
        for (const bool textBody : {false, true}) {
            const char *part = textBody ? "text body" : "attachment";
            for (const auto protocol : {Scripted::Protocol::Pop3, Scripted::Protocol::Imap}) {
                const char *name = protocol == Scripted::Protocol::Pop3 ? "POP3" : "IMAP";
                long peaks[2] = {};
                for (int i = 0; i < 2; ++i) {
                    const bench::Run f = fetchOnce(protocol, largeMessage(textBody, sizes[i]), program, down);
                    peaks[i] = f.peakKiB;
                    std::printf("  %s, %4llu MB %s: peak %6.1f MiB, %6.2f s\n", name,
                                static_cast<unsigned long long>(sizes[i] / MB), part, f.peakKiB / 1024.0,
                                f.seconds);
                }
                std::printf("  %s, %s: the large message takes %.2fx the small one's peak\n", name, part,
                            double(peaks[1]) / double(peaks[0]));
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_mail_memory: %s\n", e.what());
        return 1;
    }
    return 0;
}
