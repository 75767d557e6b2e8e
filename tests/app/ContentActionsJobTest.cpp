// Jobs that rewrite the content of files and run commands on them, run as
// cron runs them, checked through their log and the files.
#include "QuorvixRunner.h"

#include "items/actions/CryptAction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qv::TStringList;
using qvtest::logLines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

const std::string JobA = "CONTENTJOBAAAAAA";

class ContentActionsJob : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    const std::string in = (dir / "In").string();
};

TEST_F(ContentActionsJob, ReplaceEncryptRunACommandAndDecrypt)
{
    qvtest::writeFile(dir / "In/a b.txt", "old text, old");
    const std::string record = (dir / "record").string();
    qvtest::storeJob(
        JobA, {"Name=Content", "CustomConstants=Key=s3cret"},
        {TStringList{"Type=1", "Path=" + in, "FilterFilenameEnabled=1", "FilterFilename=*.txt"}},
        {TStringList{"Type=9", "Path=old", "PathReplace=new", "PathMatchType=1"},
         TStringList{"Type=12", "Password=%const_Key%"},
         TStringList{"Type=8", R"(Path=sh -c 'cat "$1" > "$0"' )" + record + " %FILENAME%"},
         TStringList{"Type=13", "Password=%const_Key%"}});
    qvtest::runJob(JobA);

    const std::string file = in + "/a b.txt";
    EXPECT_EQ(logLines(JobA), (Lines{
                                  "+ + + Job started + + +",
                                  "+ + Folder source started + +",
                                  "Scanning " + in,
                                  "Using " + file,
                                  "- - Folder source completed - -",
                                  "+ + Text action started + +",
                                  "Done 2 replacements in " + file,
                                  "- - Text action completed - -",
                                  "+ + Encrypt action started + +",
                                  "Encrypted and renamed " + file,
                                  "- - Encrypt action completed - -",
                                  "+ + Command action started + +",
                                  R"(Executed sh -c 'cat "$1" > "$0"' )" + record + " \"" + file + ".qvx\"",
                                  "- - Command action completed - -",
                                  "+ + Decrypt action started + +",
                                  "Decrypted and renamed " + file + ".qvx",
                                  "- - Decrypt action completed - -",
                                  "- - - Job completed - - -",
                                  "",
                              }));
    std::string encrypted = "new text, new";
    qv::CipherFileBlock(encrypted.data(), encrypted.size(), "s3cret", true);
    EXPECT_EQ(qvtest::readFile(record), encrypted);
    EXPECT_EQ(qvtest::readFile(file), "new text, new");
    EXPECT_FALSE(fs::exists(file + ".qvx"));
    EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
}

// The size of the file that pid writes below folder (not the one it reads,
// source); nothing while it writes none.
std::optional<off_t> sizeBeingWritten(pid_t pid, const std::string &folder, const std::string &source)
{
    std::error_code ec;
    for (const auto &fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = fs::read_symlink(fd.path(), ec).string();
        struct stat st;
        if (!ec && target.starts_with(folder + "/") && target != source && stat(fd.path().c_str(), &st) == 0)
            return st.st_size;
    }
    return std::nullopt;
}

// Which whole content a file of zero bytes has: "old" (all zero), "new" (all
// encrypted), anything else is a mix.
std::string contentOf(const std::string &file, const std::string &encryptedBlock)
{
    std::ifstream stream(file, std::ios::binary);
    const std::string zeroBlock(qv::CryptBlockSize, '\0');
    std::string block(qv::CryptBlockSize, '\0');
    std::string kind;
    while (stream.read(block.data(), static_cast<std::streamsize>(block.size()))) {
        const std::string blockKind = block == zeroBlock ? "old" : block == encryptedBlock ? "new" : "mix";
        if (kind.empty())
            kind = blockKind;
        if (blockKind != kind)
            return "mix";
    }
    return stream.gcount() == 0 ? kind : "mix";
}

TEST_F(ContentActionsJob, AKilledEncryptionLeavesTheOldOrTheNewContentWhole)
{
    const std::string file = (dir / "big.bin").string();
    constexpr off_t size = 200 * 1024 * 1024;
    {
        std::ofstream out(file, std::ios::binary);
        out.seekp(size - 1);
        out.put('\0');
    }
    qvtest::storeJob(JobA, {"Name=Big"},
                     {TStringList{"Type=0", "Path=" + dir.path().string(), "Filename=big.bin"}},
                     {TStringList{"Type=12", "Password=pw", "AutoExtension=0"}});
    // Killed once a quarter of the new content is written.
    const bool seen = qvtest::killQuorvixWhen(
        {JobA},
        [&](pid_t pid) {
            const std::optional<off_t> written = sizeBeingWritten(pid, dir.path().string(), file);
            return written && *written >= size / 4;
        },
        std::chrono::milliseconds(1));
    EXPECT_TRUE(seen) << "the encryption ended before it could be killed";

    std::string encryptedBlock(qv::CryptBlockSize, '\0');
    qv::CipherFileBlock(encryptedBlock.data(), encryptedBlock.size(), "pw", true);
    EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(size));
    EXPECT_EQ(contentOf(file, encryptedBlock), "old");
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, Lines{"big.bin"}) << "the unfinished new content was left behind";
}

// The distinct plain content of the i-th file of a kill trial.
std::string plainContent(int i)
{
    std::string content(3000 + i, '\0');
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = static_cast<char>(k * 31 + i);
    return content;
}

std::string ciphered(std::string bytes, bool encipher)
{
    for (size_t at = 0; at < bytes.size(); at += qv::CryptBlockSize)
        qv::CipherFileBlock(bytes.data() + at, std::min(qv::CryptBlockSize, bytes.size() - at), "pw", encipher);
    return bytes;
}

size_t namesEndingIn(const fs::path &folder, const std::string &suffix)
{
    size_t count = 0;
    for (const auto &entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().ends_with(suffix);
    return count;
}

// Encryption and decryption that rename the files, killed at many moments and
// run again, as the next scheduled run would: whatever is left, one
// decryption gives the original bytes back, and every file has its new name.
TEST_F(ContentActionsJob, AKilledRenamingEncryptionRunAgainTransformsEachFileOnce)
{
    constexpr int files = 40;
    const struct {
        const char *what;
        bool encrypt;
    } cases[] = {{"encrypt", true}, {"decrypt", false}};
    for (const auto &c : cases) {
        const std::string from = c.encrypt ? ".txt" : ".txt.qvx";
        const std::string to = c.encrypt ? ".txt.qvx" : ".txt";
        int killed = 0;
        for (int trial = 0; trial < 8; ++trial) {
            SCOPED_TRACE(std::string(c.what) + " trial " + std::to_string(trial));
            fs::remove_all(in);
            for (int i = 0; i < files; ++i)
                qvtest::writeFile(in + "/f" + std::to_string(10 + i) + from,
                                  c.encrypt ? plainContent(i) : ciphered(plainContent(i), true));
            qvtest::storeJob(JobA, {"Name=Crypt"},
                             {TStringList{"Type=1", "Path=" + in, "FilterFilenameEnabled=1",
                                          "FilterFilename=*" + from}},
                             {TStringList{c.encrypt ? "Type=12" : "Type=13", "Password=pw"}});
            // Killed a little later in each trial after a few files are done,
            // so the kills fall at different moments of a file's work.
            const size_t done = 1 + static_cast<size_t>(trial) * 4;
            std::optional<std::chrono::steady_clock::time_point> doneAt;
            killed += qvtest::killQuorvixWhen({JobA}, [&](pid_t) {
                if (!doneAt && (c.encrypt ? namesEndingIn(in, to) >= done : namesEndingIn(in, ".qvx") <= files - done))
                    doneAt = std::chrono::steady_clock::now();
                return doneAt && std::chrono::steady_clock::now() - *doneAt >= trial * std::chrono::microseconds(300);
            });
            qvtest::runJob(JobA);

            EXPECT_EQ(namesEndingIn(in, ""), static_cast<size_t>(files));
            for (int i = 0; i < files; ++i) {
                const std::string file = in + "/f" + std::to_string(10 + i) + to;
                ASSERT_TRUE(fs::exists(file)) << file;
                const std::string content = qvtest::readFile(file);
                EXPECT_EQ(c.encrypt ? ciphered(content, false) : content, plainContent(i)) << file;
            }
        }
        EXPECT_GT(killed, 0) << c.what << ": every run ended before it could be killed";
    }
}

// Killed while batches of rewritten files go in place: every file holds its
// old text or its new one, whole, and every file the log tells of holds the new.
TEST_F(ContentActionsJob, AKilledTextReplaceLeavesEveryFileOldOrNew)
{
    constexpr int files = 1000;
    const std::string oldText(3000, 'o');
    const std::string newText(3000, 'n');
    const auto name = [&](int i) { return in + "/f" + std::to_string(1000 + i) + ".txt"; };
    for (int i = 0; i < files; ++i)
        qvtest::writeFile(name(i), oldText);
    qvtest::storeJob(JobA, {"Name=Replace", "LogLevel=2"}, {TStringList{"Type=1", "Path=" + in}},
                     {TStringList{"Type=9", "Path=o", "PathReplace=n", "PathMatchType=1", "PathCaseSensitive=1"}});
    const bool killed =
        qvtest::killQuorvixWhen({JobA}, [&](pid_t) { return qvtest::readFile(name(0)) == newText; });
    EXPECT_TRUE(killed) << "the run ended before it could be killed";

    int renewed = 0;
    for (int i = 0; i < files; ++i) {
        const std::string content = qvtest::readFile(name(i));
        ASSERT_TRUE(content == oldText || content == newText) << name(i) << ": " << content.size();
        renewed += content == newText;
    }
    EXPECT_GT(renewed, 0);
    EXPECT_LT(renewed, files);
    const std::string done = "Done 3000 replacements in ";
    for (const std::string &line : logLines(JobA))
        if (line.starts_with(done)) {
            EXPECT_EQ(qvtest::readFile(line.substr(done.size())), newText) << line;
        }
}

std::vector<std::string> tempNamesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".qvtmp-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// The program's runs on a file system without O_TMPFILE, whose temporary
// files have names from the start.
class WithoutTmpFile {
public:
    WithoutTmpFile() { setenv("LD_PRELOAD", QUORVIX_NO_TMPFILE_SHIM, 1); }
    ~WithoutTmpFile() { unsetenv("LD_PRELOAD"); }
};

// Killed runs leave their named temporary files behind; the next run neither
// takes them for files of the folder nor leaves them there.
TEST_F(ContentActionsJob, TemporaryFilesOfKilledRunsAreNeitherListedNorKept)
{
    constexpr int files = 300;
    for (int i = 0; i < files; ++i)
        qvtest::writeFile(in + "/f" + std::to_string(100 + i) + ".txt", "a needle in " + std::to_string(i));
    qvtest::storeJob(JobA, {"Name=Replace", "LogLevel=2"}, {TStringList{"Type=1", "Path=" + in}},
                     {TStringList{"Type=9", "Path=needle", "PathReplace=thread", "PathMatchType=1"}});
    const WithoutTmpFile shim;
    size_t left = 0;
    for (int kill = 0; kill < 3; ++kill) {
        std::optional<std::chrono::steady_clock::time_point> writing;
        qvtest::killQuorvixWhen({JobA}, [&](pid_t) {
            if (!writing && !tempNamesIn(in).empty())
                writing = std::chrono::steady_clock::now();
            return writing && std::chrono::steady_clock::now() - *writing >= kill * std::chrono::milliseconds(2);
        });
        left = std::max(left, tempNamesIn(in).size());
    }
    ASSERT_GT(left, 0u) << "no kill left a temporary file to clean up";
    qvtest::runJob(JobA);

    EXPECT_EQ(tempNamesIn(in), Lines{});
    for (const std::string &line : logLines(JobA))
        EXPECT_EQ(line.find(".qvtmp-"), std::string::npos) << line;
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(qvtest::readFile(in + "/f" + std::to_string(100 + i) + ".txt"), "a thread in " + std::to_string(i));
}

} // namespace

namespace {

// Writes by the program's runs beyond limit bytes of a file fail (EFBIG), as
// on a full disk, without a file system of that size. SIGXFSZ reaches the
// program with its default action, which ends a process, as under cron or a
// service with a limit: the program must ignore it itself.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit cut{limit, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &cut);
        oldHandler_ = signal(SIGXFSZ, SIG_DFL); // kept through exec
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
};

// The hive's write-ahead journal keeps the size the earlier tests of this
// process gave it (over 600,000 bytes when the executable runs whole): the
// program's own result could then not be stored under a file size limit.
void truncateHiveJournal()
{
    sqlite3 *db = nullptr;
    const std::string path = (qvtest::root() / "data" / "registry.db").string();
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// A file whose new content cannot be written whole keeps its old content, and
// no temporary file stays; the files before and after it in the batch are done.
TEST_F(ContentActionsJob, AFileThatCannotBeWrittenWholeStaysAsItWas)
{
    const std::string small = "a needle and a needle\n";
    std::string big; // not const: both files below have one type
    while (big.size() < 612000)
        big += small;
    std::string huge = big + big + big; // beyond what encryption takes in one piece
    struct Case {
        const char *what;
        TStringList action;
        std::string failed;    // the failure line's start
        const char *newSuffix; // of a small file's name once done
    };
    const std::string smallDone = "a thread and a thread\n";
    std::string smallEncrypted = small;
    qv::CipherFileBlock(smallEncrypted.data(), smallEncrypted.size(), "pw", true);
    const Case cases[] = {
        {"text replace", {"Type=9", "Path=needle", "PathReplace=thread", "PathMatchType=1"},
         "Failed to do replacements in ", ""},
        {"encrypt", {"Type=12", "Password=pw"}, "Failed to encrypt ", ".qvx"},
    };
    for (const bool named : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (named ? ", named temporary files" : ""));
            fs::remove_all(in);
            for (const char *name : {"a.txt", "z.txt"})
                qvtest::writeFile(in + "/" + name, small);
            qvtest::writeFile(in + "/big.txt", big);
            qvtest::writeFile(in + "/huge.txt", huge);
            qvtest::storeJob(JobA, {"Name=Full", "ClearLog=1"}, {TStringList{"Type=1", "Path=" + in}}, {c.action});
            {
                std::optional<WithoutTmpFile> shim;
                if (named)
                    shim.emplace();
                truncateHiveJournal();
                const FileSizeLimit limit(400000);
                qvtest::runJob(JobA, 2);
            }
            const std::string suffix = c.newSuffix;
            EXPECT_EQ(qvtest::namesIn(in), (Lines{"a.txt" + suffix, "big.txt", "huge.txt", "z.txt" + suffix}));
            // Compared by size first: a failure prints no megabyte of text.
            for (const auto &[name, content] : {std::pair{"big.txt", &big}, std::pair{"huge.txt", &huge}}) {
                const std::string now = qvtest::readFile(in + "/" + name);
                EXPECT_TRUE(now == *content) << name << " has " << now.size() << " bytes";
            }
            for (const char *name : {"a.txt", "z.txt"})
                EXPECT_EQ(qvtest::readFile(in + "/" + name + suffix), suffix.empty() ? smallDone : smallEncrypted);
            for (const char *name : {"big.txt", "huge.txt"})
                EXPECT_TRUE(qvtest::logHasLine(JobA, "ERROR! " + c.failed + in + "/" + name + " File too large"))
                    << name;
            EXPECT_TRUE(qvtest::logHasLine(JobA, "- - - Job completed - - -"));
            EXPECT_EQ(qvtest::loadJob(JobA).Values("LastExecutionResult"), "Success");
        }
}
