#include "items/actions/CryptAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FileAttributes.h"
#include "platform/FileError.h"
#include "platform/FileFaults.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <random>

namespace {

using namespace qv;
using namespace itemtest;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using LevelLines = std::vector<std::pair<int, std::string>>;

using ActionRun = JobItemRun<TCryptActionThread>;

std::string fromHex(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class CryptActionTest : public ::testing::Test {
protected:
    // Runs the action of type over the listed files.
    ActionRun &run(const std::string &type, TStringList values = {}, const TStringList &constants = {})
    {
        values.SetValue("Type", type);
        if (values.IndexOfName("Password") < 0)
            values.SetValue("Password", "secret");
        runs_.push_back(std::make_unique<ActionRun>(list, values, constants));
        runs_.back()->worker.Execute();
        return *runs_.back();
    }

    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    TFileList list;

private:
    std::vector<std::unique_ptr<ActionRun>> runs_;
};

// Computed with a separate transcription of the cipher, not with this code;
// the second password pins the key of a text beyond ASCII: its UTF-8 bytes,
// reversed byte by byte.
TEST_F(CryptActionTest, GoldenVectors)
{
    struct Case {
        std::string password, encrypted;
    };
    const Case cases[] = {
        {"secret", "2e1cc0833a11d1517a4ad2c94b97"},
        {"pässwörd", "74925a35e5622f2fe4e01903a728"},
    };
    const std::string plain = "Hello, world!\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        std::string block = plain;
        CipherFileBlock(block.data(), block.size(), c.password, true);
        EXPECT_EQ(block, fromHex(c.encrypted));

        qvtest::writeFile(dir / "h.txt", plain);
        list.Add(folder, "h.txt", "");
        run("12", {"Password=" + c.password, "AutoExtension=0"});
        EXPECT_EQ(qvtest::readFile(dir / "h.txt"), fromHex(c.encrypted));
        run("13", {"Password=%const_P%", "AutoExtension=0"}, {"P=" + c.password});
        EXPECT_EQ(qvtest::readFile(dir / "h.txt"), plain);
    }
}

// Every block starts from the freshly keyed cipher: equal blocks of plain
// bytes give equal blocks, the short last one the start of a full one.
TEST_F(CryptActionTest, BlocksOf1024BytesEachFromTheKeyedState)
{
    const std::string plain(2500, 'A');
    qvtest::writeFile(dir / "a", plain);
    list.Add(folder, "a", "");
    run("12", {"AutoExtension=0"});
    const std::string encrypted = qvtest::readFile(dir / "a");
    ASSERT_EQ(encrypted.size(), 2500u);
    const std::string first = encrypted.substr(0, 1024);
    EXPECT_NE(first, plain.substr(0, 1024));
    EXPECT_EQ(encrypted.substr(1024, 1024), first);
    EXPECT_EQ(encrypted.substr(2048), first.substr(0, 452));
}

TEST_F(CryptActionTest, EncryptThenDecryptRestoresEveryByteAndTheName)
{
    std::mt19937 rng(11);
    std::string plain(5000, '\0');
    for (char &c : plain)
        c = static_cast<char>(rng());
    qvtest::writeFile(dir / "a.bin", plain);
    qvtest::writeFile(dir / "empty", "");
    list.Add(folder, "a.bin", "");
    list.Add(folder, "empty", "");

    ActionRun &encrypt = run("12");
    EXPECT_EQ(encrypt.view.lineTexts(), (Lines{"Encrypted and renamed " + folder + "a.bin",
                                               "Encrypted and renamed " + folder + "empty"}));
    EXPECT_EQ(listed(list), (Lines{folder + "a.bin.qvx []", folder + "empty.qvx []"}));
    EXPECT_FALSE(fs::exists(dir / "a.bin"));
    const std::string encrypted = qvtest::readFile(dir / "a.bin.qvx");
    EXPECT_EQ(encrypted.size(), plain.size());
    EXPECT_NE(encrypted, plain);
    EXPECT_EQ(qvtest::readFile(dir / "empty.qvx"), "");

    ActionRun &decrypt = run("13");
    EXPECT_EQ(decrypt.view.lineTexts(), (Lines{"Decrypted and renamed " + folder + "a.bin.qvx",
                                               "Decrypted and renamed " + folder + "empty.qvx"}));
    EXPECT_EQ(listed(list), (Lines{folder + "a.bin []", folder + "empty []"}));
    EXPECT_EQ(qvtest::readFile(dir / "a.bin"), plain);
    EXPECT_FALSE(encrypt.job.minorError || decrypt.job.minorError);
}

// A file whose new name another listed file has, or whose name is another's
// new name: each is done as if the files were done one after the other, in
// list order (the one renamed over leaves the list), and nothing is lost.
TEST_F(CryptActionTest, FilesWhoseNamesMeetAreDoneInListOrder)
{
    const struct {
        std::string type;
        std::vector<std::string> listed;
        std::vector<std::pair<std::string, std::string>> left; // name, what its content was ciphered from
    } cases[] = {
        {"12", {"a", "a.qvx"}, {{"a.qvx", "a"}}},
        {"13", {"x.qvx", "x.qvx.qvx"}, {{"x", "x.qvx"}, {"x.qvx", "x.qvx.qvx"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type + " " + c.listed[0]);
        const std::string sub = folder + c.type + "/";
        TFileList files;
        for (const std::string &name : c.listed) {
            qvtest::writeFile(sub + name, "content of " + name);
            files.Add(sub, name, "");
        }
        ActionRun(files, {"Type=" + c.type, "Password=secret"}).worker.Execute();
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(sub))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        for (const auto &[name, from] : c.left) {
            expected.push_back(name);
            std::string content = "content of " + from;
            CipherFileBlock(content.data(), content.size(), "secret", c.type == "12");
            EXPECT_EQ(fs::exists(sub + name) ? qvtest::readFile(sub + name) : "(gone)", content) << name;
        }
        EXPECT_EQ(names, expected);
    }
}

TEST_F(CryptActionTest, NamesWithAndWithoutTheExtension)
{
    struct Case {
        std::string type, name, autoExtension;
        std::string newName; // empty: refused, the file as it was
        std::string line;
    };
    const Case cases[] = {
        {"12", "a.txt", "1", "a.txt.qvx", "Encrypted and renamed <path>"},
        {"12", "a.qvx", "", "a.qvx.qvx", "Encrypted and renamed <path>"},
        {"12", "a.txt", "0", "a.txt", "Encrypted <path>"},
        {"13", "a.txt.QVX", "1", "a.txt", "Decrypted and renamed <path>"},
        {"13", "x.qvx.qvx", "1", "x.qvx", "Decrypted and renamed <path>"},
        {"13", "a.txt", "1", "a.txt", "Decrypted <path>"},
        {"13", "a.qvx", "0", "a.qvx", "Decrypted <path>"},
        {"13", ".qvx", "1", "", "Failed to decrypt <path> no name would be left without the extension"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type + " " + c.name);
        qvtest::TempDir caseDir;
        const std::string caseFolder = caseDir.path().string() + "/";
        qvtest::writeFile(caseDir / c.name, "plain");
        TFileList files;
        files.Add(caseFolder, c.name, "");
        TStringList values = {"Type=" + c.type, "Password=pw"};
        values.SetValue("AutoExtension", c.autoExtension);
        ActionRun action(files, values);
        action.worker.Execute();
        std::string line = c.line;
        line.replace(line.find("<path>"), 6, caseFolder + c.name);
        EXPECT_EQ(action.view.lineTexts(), Lines{line});
        if (c.newName.empty()) {
            EXPECT_EQ(qvtest::readFile(caseDir / c.name), "plain");
            EXPECT_EQ(listed(files), Lines{caseFolder + c.name + " []"});
            continue;
        }
        EXPECT_EQ(listed(files), Lines{caseFolder + c.newName + " []"});
        EXPECT_EQ(qvtest::readFile(caseDir / c.newName).size(), 5u);
        EXPECT_NE(qvtest::readFile(caseDir / c.newName), "plain");
        EXPECT_EQ(fs::exists(caseDir / c.name), c.newName == c.name);
    }
}

// a.txt.qvx decrypted replaces a.txt, which then is listed once.
TEST_F(CryptActionTest, ADecryptedFileReplacesTheFileOfItsNewName)
{
    std::string encrypted = "plain";
    CipherFileBlock(encrypted.data(), encrypted.size(), "secret", true);
    qvtest::writeFile(dir / "a.txt", "old");
    qvtest::writeFile(dir / "a.txt.qvx", encrypted);
    list.Add(folder, "a.txt", "");
    list.Add(folder, "a.txt.qvx", "");
    run("13", {"FilterFilenameEnabled=1", "FilterFilename=*.qvx"});
    EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "plain");
    EXPECT_FALSE(fs::exists(dir / "a.txt.qvx"));
    EXPECT_EQ(listed(list), Lines{folder + "a.txt []"});
}

TEST_F(CryptActionTest, AReadOnlyFileIsRefused)
{
    qvtest::writeFile(dir / "r.txt", "plain");
    SetFileAttributes((dir / "r.txt").string(), faReadOnly);
    list.Add(folder, "r.txt", "");
    ActionRun &action = run("12");
    EXPECT_EQ(action.view.lines, (LevelLines{{2, "Failed to encrypt " + folder + "r.txt Permission denied"}}));
    EXPECT_EQ(qvtest::readFile(dir / "r.txt"), "plain");
    EXPECT_EQ(listed(list), Lines{folder + "r.txt []"});
}

// Enciphering with an empty key would protect nothing.
TEST_F(CryptActionTest, AnEmptyPasswordFailsTheActionBeforeItTouchesAFile)
{
    qvtest::writeFile(dir / "a.txt", "plain");
    list.Add(folder, "a.txt", "");
    for (const char *type : {"12", "13"}) {
        ActionRun action(list, {std::string("Type=") + type, "Password=%const_P%"}, {"P="});
        EXPECT_THROW(
            {
                try {
                    action.worker.Execute();
                } catch (const Exception &e) {
                    EXPECT_STREQ(e.what(), "The password is empty");
                    throw;
                }
            },
            Exception);
        EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "plain");
        EXPECT_EQ(listed(list), Lines{folder + "a.txt []"});
    }

    TestItemRun<TCryptActionThread> test;
    auto &[view, worker] = test;
    worker.Setup(dir.path().string(), {}, {}, false, 12, false, false, false, {"", true});
    worker.Execute();
    EXPECT_EQ(view.states[0], StepFailed);
    EXPECT_EQ(view.lines.back(), (std::pair<int, std::string>{2, "The password is empty"}));
    EXPECT_EQ(qvtest::readFile(dir / "a.txt"), "plain");
}

TEST_F(CryptActionTest, ATestRunShowsTheNewNameOnEachRecord)
{
    qvtest::writeFile(dir / "a.txt", "plain");
    TestItemRun<TCryptActionThread> test;
    auto &[view, worker] = test;
    worker.Setup(dir.path().string(), {}, {}, false, 12, false, false, false, {"pw", true});
    worker.Execute();
    ASSERT_NE(worker.FileList, nullptr);
    ASSERT_EQ(worker.FileList->Count(), 1);
    EXPECT_EQ(worker.FileList->Records(0)->Values("FullFilename"), folder + "a.txt.qvx");
    EXPECT_EQ(worker.FileList->Records(0)->Values("ExecutionResult"), "1");
    EXPECT_TRUE(fs::exists(dir / "a.txt.qvx"));
}

// A large file goes through in pieces on several cores, its tail beyond the
// last whole piece apart: the bytes are those of the blocks ciphered one by
// one, in order.
TEST_F(CryptActionTest, ALargeFileGivesTheBytesOfItsBlocksInOrder)
{
    std::mt19937 rng(5);
    std::string plain(3 * 1024 * 1024 + 777, '\0');
    for (char &c : plain)
        c = static_cast<char>(rng());
    std::string expected = plain;
    for (size_t at = 0; at < expected.size(); at += CryptBlockSize)
        CipherFileBlock(expected.data() + at, std::min(CryptBlockSize, expected.size() - at), "secret", true);
    qvtest::writeFile(dir / "big.bin", plain);
    list.Add(folder, "big.bin", "");
    run("12");
    EXPECT_EQ(qvtest::readFile(dir / "big.bin.qvx"), expected);
    EXPECT_FALSE(fs::exists(dir / "big.bin"));
    list.Add(folder, "big.bin.qvx", "");
    run("13");
    EXPECT_EQ(qvtest::readFile(dir / "big.bin"), plain);
}

// The bytes written so far to new content in folder, which this process
// holds open there without a name until it is whole (0 when there is none).
std::uintmax_t unnamedContentWritten(const fs::path &folder)
{
    std::uintmax_t written = 0;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code gone; // closed meanwhile
        const fs::path target = fs::read_symlink(entry.path(), gone);
        if (gone || target.parent_path() != folder || !target.string().ends_with(" (deleted)"))
            continue;
        const std::uintmax_t size = fs::file_size(entry.path(), gone);
        if (!gone)
            written = std::max(written, size);
    }
    return written;
}

// The abort is looked at between blocks, not only between files, and the
// file stays as it was.
TEST_F(CryptActionTest, AnAbortInsideALargeFileLeavesItWhole)
{
    const fs::path file = dir / "big.bin";
    // Far more than the cores cipher before the abort comes.
    constexpr uintmax_t size = 4096ull * 1024 * 1024;
    qvtest::writeFile(file, "");
    fs::resize_file(file, size); // all zero bytes, sparse
    list.Add(folder, "big.bin", "");
    ActionRun action(list, {"Type=12", "Password=pw"});
    // Aborted once ciphered bytes of the file are written, not before its
    // first piece; the time counts from then.
    std::chrono::steady_clock::time_point abort;
    const auto inside = [&] {
        abort = std::chrono::steady_clock::now();
        return unnamedContentWritten(dir.path()) > 0;
    };
    EXPECT_EQ(abortedWhileRunning(action.worker, [&] { action.worker.Execute(); }, inside), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - abort, std::chrono::seconds(2));
    EXPECT_EQ(fs::file_size(file), size);
    // Still the same holes: any content written would have taken blocks.
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_blocks, 0) << "the file was changed";
    EXPECT_FALSE(fs::exists(dir / "big.bin.qvx"));
}

TEST(CryptSettings, StoredValues)
{
    EXPECT_TRUE(TCryptSettings::FromValues({}).AutoExtension);
    EXPECT_TRUE(TCryptSettings::FromValues({"AutoExtension=1"}).AutoExtension);
    EXPECT_FALSE(TCryptSettings::FromValues({"AutoExtension=0"}).AutoExtension);
}

} // namespace

namespace {

using Names = std::vector<std::string>;

// More than encryption takes in one piece: it goes through in pieces and is
// put in place at once, not with a batch.
const std::string Large(3 * 1024 * 1024 / 2, 'L');

// The error lines of a job run (or a test run) encrypting the files of dir.
LevelLines encryptFolder(const fs::path &dir, const Names &names, bool testRun)
{
    const TStringList item{"Type=12", "Password=pw"};
    LevelLines lines;
    if (testRun) {
        TestItemRun<TCryptActionThread> test;
        test.worker.Setup(dir.string(), {}, {}, false, 12, false, false, false, TCryptSettings::FromValues(item));
        test.worker.Execute();
        lines = test.view.lines;
    } else {
        TFileList list;
        for (const std::string &name : names)
            list.Add(dir.string() + "/", name, "");
        ActionRun run(list, item);
        run.worker.Execute();
        lines = run.view.lines;
    }
    std::erase_if(lines, [](const auto &line) { return line.second.starts_with("Scanning"); });
    return lines;
}

// Whether the file at path holds content enciphered with "pw".
std::string encrypted(std::string content)
{
    for (size_t at = 0; at < content.size(); at += CryptBlockSize)
        CipherFileBlock(content.data() + at, std::min(CryptBlockSize, content.size() - at), "pw", true);
    return content;
}

} // namespace

// New content that cannot be written or flushed whole never takes a name, in
// a job's batch, for a large file or in a test run; each file logs its error.
TEST(CryptActionFaults, AFileWhoseNewContentCannotBeWrittenStaysAsItWas)
{
    for (const auto &f : ContentFaults)
        for (const bool testRun : {false, true}) {
            SCOPED_TRACE(SystemErrorText(f.error) + (testRun ? ", test run" : ", job"));
            qvtest::TempDir dir;
            const std::string folder = dir.path().string() + "/";
            qvtest::writeFile(dir / "large", Large);
            qvtest::writeFile(dir / "small", "plain");
            LevelLines lines;
            {
                const ScopedFileFault fault(f.fault, f.error);
                lines = encryptFolder(dir.path(), {"large", "small"}, testRun);
            }
            EXPECT_EQ(lines, (LevelLines{{2, "Failed to encrypt " + folder + "large " + SystemErrorText(f.error)},
                                         {2, "Failed to encrypt " + folder + "small " + SystemErrorText(f.error)}}));
            EXPECT_EQ(qvtest::namesIn(dir.path()), (Names{"large", "small"}));
            EXPECT_TRUE(qvtest::readFile(dir / "large") == Large);
            EXPECT_EQ(qvtest::readFile(dir / "small"), "plain");
        }
}

// A file appended to between the read and the rename fails and keeps what
// was appended; the other file is done.
TEST(CryptActionFaults, AFileThatChangesWhileItIsEncryptedKeepsTheChange)
{
    for (const bool testRun : {false, true})
        for (const std::string changed : {"large", "small"}) {
            SCOPED_TRACE(changed + (testRun ? ", test run" : ", job"));
            qvtest::TempDir dir;
            const std::string folder = dir.path().string() + "/";
            qvtest::writeFile(dir / "large", Large);
            qvtest::writeFile(dir / "small", "plain");
            const std::string other = changed == "large" ? "small" : "large";
            const std::string otherContent = changed == "large" ? "plain" : Large;
            LevelLines lines;
            {
                const ScopedCopyInterruption append([&](const std::string &path) {
                    if (path == folder + changed)
                        std::ofstream(path, std::ios::app) << "appended";
                });
                lines = encryptFolder(dir.path(), {"large", "small"}, testRun);
            }
            std::erase_if(lines, [](const auto &line) { return line.first != 2; });
            EXPECT_EQ(lines, (LevelLines{{2, "Failed to encrypt " + folder + changed +
                                                 " The file changed while it was rewritten"}}));
            Names left{changed, other + ".qvx"};
            std::sort(left.begin(), left.end());
            EXPECT_EQ(qvtest::namesIn(dir.path()), left);
            EXPECT_TRUE(qvtest::readFile(dir / (other + ".qvx")) == encrypted(otherContent));
            const std::string changedContent = (changed == "large" ? Large : "plain") + "appended";
            EXPECT_TRUE(qvtest::readFile(dir / changed) == changedContent);
        }
}

// A large file cut short while its pieces are read fails as a rewrite, not as
// a copy, and stays as it now is.
TEST(CryptActionFaults, AFileThatShrinksWhileItIsEncryptedFailsAsRewritten)
{
    qvtest::TempDir dir;
    const std::string file = dir / "big.bin";
    qvtest::writeFile(file, "");
    fs::resize_file(file, 4096ull * 1024 * 1024); // sparse: far more than is read before the cut
    std::atomic<bool> done{false};
    std::thread cutter([&] {
        // Cut once the action has the file open.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
                std::error_code error;
                if (fs::read_symlink(entry.path(), error) == file) {
                    fs::resize_file(file, 1024);
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    TFileList list;
    list.Add(dir.path().string() + "/", "big.bin", "");
    ActionRun run(list, {"Type=12", "Password=pw"});
    run.worker.Execute();
    done = true;
    cutter.join();
    EXPECT_EQ(run.view.lines,
              (LevelLines{{2, "Failed to encrypt " + file + " The file changed while it was rewritten"}}));
    EXPECT_EQ(fs::file_size(file), 1024u);
    EXPECT_EQ(qvtest::namesIn(dir.path()), Names{"big.bin"});
}

// x, large, is put in place at once under x.qvx while a file before it waits
// for its batch: the listed x.qvx it replaced is not encrypted again, as when
// the files are done one after the other, and the replacement is told.
TEST(CryptActionFaults, ALargeFileTakingAListedNameWhileABatchWaits)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    qvtest::writeFile(dir / "a", "plain a");
    qvtest::writeFile(dir / "x", Large);
    qvtest::writeFile(dir / "x.qvx", "old x.qvx");
    TFileList list;
    for (const char *name : {"a", "x", "x.qvx"})
        list.Add(folder, name, "");
    ActionRun run(list, {"Type=12", "Password=pw"});
    run.worker.Execute();
    EXPECT_EQ(run.view.lines, (LevelLines{{1, "Encrypted and renamed " + folder + "a"},
                                          {1, "Encrypted and renamed " + folder + "x"},
                                          {1, "Replaced the existing file " + folder + "x.qvx"}}));
    EXPECT_EQ(qvtest::namesIn(dir.path()), (Names{"a.qvx", "x.qvx"}));
    EXPECT_TRUE(qvtest::readFile(dir / "x.qvx") == encrypted(Large));
    EXPECT_EQ(listed(list), (Lines{folder + "a.qvx []", folder + "x.qvx []"}));
}

// An abort inside a large file while an earlier file waits for its batch and
// a file between them is in place: the one in place is told, the waiting one
// and the aborted one are left as they were, untold.
TEST(CryptActionFaults, AnAbortTellsEveryFileInPlaceAndLeavesTheOthers)
{
    qvtest::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    qvtest::writeFile(dir / "a", "plain a");
    qvtest::writeFile(dir / "b", Large);
    qvtest::writeFile(dir / "c", "");
    fs::resize_file(dir / "c", 4096ull * 1024 * 1024);
    TFileList list;
    for (const char *name : {"a", "b", "c"})
        list.Add(folder, name, "");
    ActionRun run(list, {"Type=12", "Password=pw"});
    std::string error;
    std::thread thread([&] { error = executeError(run.worker); });
    // Aborted once c is open: b is in place by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (bool open = false; !open && std::chrono::steady_clock::now() < deadline;) {
        for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ignored;
            open = open || fs::read_symlink(entry.path(), ignored) == dir / "c";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.worker.Terminate();
    thread.join();
    EXPECT_EQ(run.view.lines, (LevelLines{{1, "Encrypted and renamed " + folder + "b"}}));
    EXPECT_EQ(qvtest::namesIn(dir.path()), (Names{"a", "b.qvx", "c"}));
    EXPECT_EQ(qvtest::readFile(dir / "a"), "plain a");
    EXPECT_EQ(fs::file_size(dir / "c"), 4096ull * 1024 * 1024);
}
