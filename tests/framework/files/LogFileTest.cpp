/*
 * Tests the log-writing helpers by reading the resulting files back whole from a fresh
 * qvtest::TempDir, so each expected string shows the exact bytes. AppendLineToFile opens, appends
 * one CRLF-ended line and closes on each call, reporting failure by false with errno set.
 * LogFileAppender takes lines through Append, creates the file only at the first line, and writes
 * them whole and in order per thread. After Flush they are on disk, and Error() gives the reason a
 * line was lost. The control-character checks are run against every byte value, and
 * TruncateTextFile against existing, missing and unwritable targets.
 */
#include "framework/files/LogFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// An empty line still gets its own CRLF, so two line ends follow each other, and non-ASCII bytes
// are written exactly as given.
TEST(AppendLineToFile, CreatesTheFileThenAppendsLinesWithCrLf)
{
    qvtest::TempDir dir;
    const auto file = dir / "job.log";
    // The file does not exist yet, so this first call has to create it.
    EXPECT_TRUE(qv::AppendLineToFile(file.string(), "first"));
    EXPECT_EQ(qvtest::readFile(file), "first\r\n");
    EXPECT_TRUE(qv::AppendLineToFile(file.string(), ""));
    EXPECT_TRUE(qv::AppendLineToFile(file.string(), "dritte Zeile \xC3\xA4"));
    EXPECT_EQ(qvtest::readFile(file), "first\r\n\r\ndritte Zeile \xC3\xA4\r\n");
}

TEST(AppendLineToFile, FailsQuietlyWhereItCannotWrite)
{
    qvtest::TempDir dir;
    // A missing parent folder is not made on demand: the call returns false and leaves no folder
    // behind.
    EXPECT_FALSE(qv::AppendLineToFile((dir / "missing/job.log").string(), "line"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(qv::AppendLineToFile(dir.path().string(), "line")); // a folder
}

// The progress window names the reason of the first lost line from errno.
TEST(AppendLineToFile, LeavesWhyALineWasLostInErrno)
{
    qvtest::TempDir dir;
    // Opening /dev/full succeeds but every write to it fails with ENOSPC, so the link gives a file
    // that opens yet cannot take a line.
    fs::create_symlink("/dev/full", dir / "full.log");
    struct Case {
        fs::path file;
        int reason;
    };
    // The three cases fail at different steps: opening in a missing folder (ENOENT), opening a
    // folder (EISDIR) and writing (ENOSPC).
    for (const Case &c :
         {Case{dir / "missing/job.log", ENOENT}, Case{dir.path(), EISDIR}, Case{dir / "full.log", ENOSPC}}) {
        // Cleared first, so a value left over from the previous case cannot pass for this case's
        // reason.
        errno = 0;
        EXPECT_FALSE(qv::AppendLineToFile(c.file.string(), "line")) << c.file;
        EXPECT_EQ(errno, c.reason) << c.file;
    }
}

// The appender keeps one descriptor for many lines; each line is still one
// whole append, so another writer's lines (another process appending by name)
// land between lines, never inside one.
TEST(LogFileAppender, AppendsWholeLinesBesideOtherWriters)
{
    qvtest::TempDir dir;
    const auto file = dir / "job.log";
    qv::LogFileAppender appender(file.string());
    // A Flush with nothing queued must not create the file.
    appender.Flush();
    EXPECT_FALSE(fs::exists(file)); // opened at the first line
    appender.Append("first");
    appender.Flush();
    // A second writer appends by name between flushes. The appender's later lines must follow this
    // one rather than overwrite it, so its writes have to go to the file's current end.
    EXPECT_TRUE(qv::AppendLineToFile(file.string(), "from elsewhere"));
    appender.Append("");
    appender.Append("last");
    appender.Flush();
    EXPECT_EQ(qvtest::readFile(file), "first\r\nfrom elsewhere\r\n\r\nlast\r\n");
}

TEST(LogFileAppender, ReopensAReplacedFileAndRetriesAFailedOpen)
{
    qvtest::TempDir dir;
    const auto file = dir / "logs/job.log";
    qv::LogFileAppender appender(file.string());
    // The open fails for lack of the folder, so this line is lost and Error() gives the ENOENT
    // reason as text.
    appender.Append("lost: no folder");
    appender.Flush();
    EXPECT_EQ(appender.Error(), "No such file or directory");
    fs::create_directory(dir / "logs");
    // With the folder in place, the next line makes the appender try the open again. The earlier
    // lost line never shows up in the file.
    appender.Append("old");
    appender.Flush();
    EXPECT_EQ(qvtest::readFile(file), "old\r\n");
    // The file is emptied under the appender's open descriptor. After Reopen, "new" lands at the
    // start, so the file holds only that line.
    ASSERT_TRUE(qv::TruncateTextFile(file.string()));
    appender.Reopen();
    appender.Append("new");
    appender.Flush();
    EXPECT_EQ(qvtest::readFile(file), "new\r\n");
}

// A line cut short (a full disk, a killed run) keeps the next line off it, for
// either writer; a log is for its owner alone.
TEST(LogFileAppender, ALastLineCutShortIsEndedBeforeTheNextLine)
{
    // The same cases run for both writers: the one-shot function, and an appender that writes once
    // and is flushed.
    const std::function<void(const fs::path &)> writers[] = {
        [](const fs::path &file) { EXPECT_TRUE(qv::AppendLineToFile(file.string(), "next")); },
        [](const fs::path &file) {
            qv::LogFileAppender appender(file.string());
            appender.Append("next");
            appender.Flush();
            EXPECT_EQ(appender.Error(), "");
        },
    };
    // before is what the file already holds and after is what it must hold. A last line without
    // CRLF is ended first, while a whole line or an empty file gets nothing extra.
    const struct {
        std::string before, after;
    } cases[] = {
        {"12/13/2026 1:23:15 am ERROR! Failed to ", "12/13/2026 1:23:15 am ERROR! Failed to \r\nnext\r\n"},
        {"whole\r\n", "whole\r\nnext\r\n"},
        {"", "next\r\n"},
    };
    // With umask 022 a plainly created file would come out 0644, so the 0600 expected below has to
    // come from the writers themselves. The old mask is put back afterwards.
    const mode_t mask = umask(022);
    for (const auto &write : writers) {
        for (const auto &c : cases) {
            qvtest::TempDir dir;
            qvtest::writeFile(dir / "job.log", c.before);
            write(dir / "job.log");
            EXPECT_EQ(qvtest::readFile(dir / "job.log"), c.after);
        }
        qvtest::TempDir dir;
        write(dir / "new.log");
        struct stat st {};
        ASSERT_EQ(stat((dir / "new.log").c_str(), &st), 0);
        // Only the permission bits are compared: 0600 is read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    umask(mask);
}

TEST(LogFileAppender, SaysWhyALineWasLost)
{
    qvtest::TempDir dir;
    // The same /dev/full link, so the open succeeds and every write fails.
    fs::create_symlink("/dev/full", dir / "job.log");
    qv::LogFileAppender appender((dir / "job.log").string());
    appender.Append("first");
    appender.Append("second");
    appender.Flush();
    // Both lines fail, and Error() holds the ENOSPC text.
    EXPECT_EQ(appender.Error(), "No space left on device");
}

// Lines from many threads, many more than the writer takes at once, and a
// quiet moment: every line is written whole, each thread's in its order, and
// the destructor writes what is left.
TEST(LogFileAppender, WritesEveryLineInOrderOfEachThread)
{
    qvtest::TempDir dir;
    const auto file = dir / "job.log";
    {
        qv::LogFileAppender appender(file.string());
        appender.Append("alone");
        // No Flush and no further Append follow. The lone line must reach the file within the
        // wait, so the writer does not hold lines back to gather a batch.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(qvtest::readFile(file), "alone\r\n") << "a quiet run's line does not wait for more";
        std::vector<std::thread> threads;
        // Four threads send 1000 lines each with no pause, 4000 lines in all.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < 1000; ++i)
                    appender.Append(std::to_string(t) + " " + std::to_string(i));
            });
        for (std::thread &thread : threads)
            thread.join();
    }
    // The appender's scope has ended, so its destructor must already have written every queued
    // line.
    std::istringstream lines(qvtest::readFile(file));
    std::string line;
    // The first line is "alone" and is skipped.
    std::getline(lines, line);
    // next[t] is the index expected next from thread t. A lost, doubled or reordered line breaks
    // the sequence; for example, "2 17" is only accepted when next[2] is 17.
    int next[4] = {};
    while (std::getline(lines, line)) {
        // getline splits at '\n' and leaves the '\r' of each CRLF on the line, so a missing '\r'
        // shows a line that was cut.
        ASSERT_TRUE(line.ends_with('\r')) << line;
        // Thread numbers run from 0 to 3, one digit each, so the first character names the writer.
        const int t = line[0] - '0';
        ASSERT_EQ(line, std::to_string(t) + " " + std::to_string(next[t]) + "\r");
        ++next[t];
    }
    EXPECT_EQ(std::vector<int>(next, next + 4), std::vector<int>(4, 1000));
}

// The check looks at eight bytes at a time: every byte value at every place
// of a word and of the tail, among neighbours that could carry a borrow.
TEST(HasControlCharacters, FindsEveryControlByteWhereverItIs)
{
    // The neighbours cover ordinary letters, space, the last printable ASCII byte and bytes with
    // the top bit set, so a word-wide trick cannot borrow into or out of the tested byte.
    for (const char around : {'a', ' ', '\x7e', '\x80', '\xa0', '\xff'})
        for (int byte = 0; byte < 256; ++byte)
            for (size_t at = 0; at < 20; ++at) {
                // Twenty bytes make two full eight-byte words plus a four-byte tail, and the
                // tested byte visits every position.
                std::string text(20, around);
                text[at] = static_cast<char>(byte);
                // Control means 0x00 to 0x1F and 0x7F only; 0x80 and above never count.
                EXPECT_EQ(qv::HasControlCharacters(text), byte < 0x20 || byte == 0x7F)
                    << "byte " << byte << " at " << at << " among " << int(static_cast<unsigned char>(around));
            }
}

TEST(EscapeControlCharacters, WritesOutEveryControlCharacterAndNothingElse)
{
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"new\nline.txt", "new\\nline.txt"},
        {"cr\r\ttab", "cr\\r\\ttab"},
        {"red\x1b[31m", "red\\x1b[31m"},
        {std::string("nul\0bel\a", 8), "nul\\x00bel\\x07"},
        {"del\x7f", "del\\x7f"},
        {"\x1f \x20", "\\x1f  "},
        {"back\\slash", "back\\slash"},
        {"\xC3\xA4\xC2\x9B", "\xC3\xA4\xC2\x9B"}, // UTF-8 stays as it is
        {"", ""},
    };
    for (const auto &c : cases) {
        // \n, \r and \t get their short forms, and every other control byte becomes \x with two
        // lowercase hex digits. A backslash already in the text is not doubled.
        EXPECT_EQ(qv::EscapeControlCharacters(c.text), c.shown) << c.shown;
        // The two functions must agree: text has control characters exactly when escaping changes
        // it.
        EXPECT_EQ(qv::HasControlCharacters(c.text), c.text != c.shown) << c.shown;
    }
}

TEST(TruncateTextFile, EmptiesAnExistingFileAndKeepsItsMode)
{
    qvtest::TempDir dir;
    const auto file = dir / "job.log";
    qvtest::writeFile(file, "old line\r\n");
    // 0640 is not a default mode, so finding it unchanged afterwards shows the mode was kept.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(qv::TruncateTextFile(file.string()));
    EXPECT_EQ(fs::file_size(file), 0u);
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the emptied file itself may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST(TruncateTextFile, LeavesAMissingFileMissing)
{
    qvtest::TempDir dir;
    // A missing file counts as already empty: the result is true and nothing is created, even when
    // the folder is missing too.
    EXPECT_TRUE(qv::TruncateTextFile((dir / "job.log").string()));
    EXPECT_FALSE(fs::exists(dir / "job.log"));
    EXPECT_TRUE(qv::TruncateTextFile((dir / "no/such/folder.log").string()));
}

TEST(TruncateTextFile, FailsOnAFolderOrAnUnwritableFolder)
{
    qvtest::TempDir dir;
    // A folder cannot be truncated, so the call returns false.
    EXPECT_FALSE(qv::TruncateTextFile(dir.path().string()));

    // Folder permission bits do not stop root, so the rest of the test is skipped there.
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const auto locked = dir / "locked";
    qvtest::writeFile(locked / "job.log", "keep me\r\n");
    // The file keeps its own mode, and only the folder loses write permission. The call must still
    // fail and keep the text, so emptying depends on writing in the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(qv::TruncateTextFile((locked / "job.log").string()));
    EXPECT_EQ(qvtest::readFile(locked / "job.log"), "keep me\r\n");
}

} // namespace
