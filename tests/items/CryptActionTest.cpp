#include "items/actions/CryptAction.h"

#include "ItemTestSupport.h"
#include "platform/Exception.h"
#include "platform/FileAttributes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(abortedWhileRunning(action.worker, [&] { action.worker.Execute(); }), "Aborted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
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
