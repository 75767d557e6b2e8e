// Jobs that rewrite the content of files and run commands on them, run as
// cron runs them, checked through their log and the files.
#include "QuorvixRunner.h"

#include "items/actions/CryptAction.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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

} // namespace
