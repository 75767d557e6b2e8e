// Archives exchanged with the real tools: Info-ZIP zip/unzip/zipinfo, bsdtar and
// Python's zipfile, all run by the tests to build or check their fixtures.
#include "framework/zip/ZipErrors.h"
#include "framework/zip/ZipFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using qv::TZipFile;

// status is the exit code, or -1 when the command could not start or did not exit normally.
struct CommandResult {
    int status;
    std::string output; // stdout and stderr together
};

// Runs the command through the shell under the C.UTF-8 locale, with stderr merged into stdout. The
// locale keeps the tools' output from depending on the caller's settings. All output is read
// before pclose collects the exit status.
CommandResult RunCommand(const std::string &command)
{
    const std::string line = "export LC_ALL=C.UTF-8; " + command + " 2>&1";
    FILE *pipe = popen(line.c_str(), "r");
    if (!pipe)
        return {-1, "cannot start: " + command};
    std::string output;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Single-quotes a path for the POSIX shell, with each ' closing the quote, adding an escaped quote
// and reopening. For example a'b becomes 'a'\''b'.
std::string Quote(const fs::path &path)
{
    std::string quoted = "'";
    for (char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The script is passed as one quoted argument; words appended after it reach the script as
// sys.argv[1] onward.
std::string Python(const std::string &script)
{
    return "/usr/bin/python3 -c " + Quote(script);
}

// The command with every SRC and OUT replaced by the quoted paths.
std::string FillIn(std::string command, const fs::path &source, const fs::path &out)
{
    for (const auto &[word, path] : {std::pair{"SRC", source}, std::pair{"OUT", out}})
        for (size_t at; (at = command.find(word)) != std::string::npos;)
            command.replace(at, 3, Quote(path));
    return command;
}

// A small tree with text, binary, empty, nested and non-ASCII-named files.
const std::map<std::string, std::string> &SampleTree()
{
    // Built once with a fixed seed. std::map keeps the names in byte order, which for UTF-8 names
    // is the same order Python's sorted() gives.
    static const std::map<std::string, std::string> tree = [] {
        std::mt19937 random(11);
        std::string binary(100000, '\0');
        for (char &c : binary)
            c = static_cast<char>(random());
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "line " + std::to_string(i) + " of a text that compresses well\n";
        return std::map<std::string, std::string>{
            {"a.txt", text}, {"bin.dat", binary}, {"empty", ""},
            {"sub/deeper/n.txt", "nested\n"}, {"sub/é ü.txt", "accented name\n"}};
    }();
    return tree;
}

fs::path WriteSampleTree(const fs::path &root)
{
    for (const auto &[name, data] : SampleTree())
        qvtest::writeFile(root / name, data);
    return root;
}

TZipFile LoadArchive(const fs::path &file)
{
    TZipFile zip;
    EXPECT_TRUE(zip.LoadFromFile(file.string())) << file;
    return zip;
}

// Extracts every entry and returns the files found below out by relative path.
std::map<std::string, std::string> ExtractAll(const TZipFile &zip, const fs::path &out)
{
    for (int i = 0; i < zip.Count(); ++i)
        zip.ExtractToFolder(i, out.string(), true);
    std::map<std::string, std::string> files;
    for (const auto &item : fs::recursive_directory_iterator(out))
        if (item.is_regular_file())
            files[fs::relative(item.path(), out).string()] = qvtest::readFile(item.path());
    return files;
}

TZipFile SampleArchive(uint32_t dosDateTime)
{
    TZipFile zip;
    for (const auto &[name, data] : SampleTree()) {
        const int index = zip.AddFile(name, 0x20);
        zip.SetData(index, data);
        zip.SetFileDate(index, dosDateTime);
    }
    return zip;
}

TEST(ZipInterop, ToolsReadWhatWeWrite)
{
    qvtest::TempDir dir;
    // The same DOS date as in ZipFileTest; zipinfo -T prints it as 20240115.103044.
    const uint32_t jan15_2024_103044 = (44u << 25 | 1u << 21 | 15u << 16) | (10u << 11 | 30u << 5 | 22u);
    const fs::path archive = dir / "ours.zip";
    SampleArchive(jan15_2024_103044).SaveToFile(archive.string());

    // unzip -t checks every entry's CRC and must print no warning.
    const CommandResult test = RunCommand("unzip -t " + Quote(archive));
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_EQ(test.output.find("warning"), std::string::npos) << test.output;

    // Each sample name must have a zipinfo line ending in it; defN marks deflate at normal level.
    const CommandResult info = RunCommand("zipinfo -T " + Quote(archive));
    EXPECT_EQ(info.status, 0) << info.output;
    for (const auto &[name, data] : SampleTree()) {
        std::istringstream lines(info.output);
        bool listed = false;
        for (std::string line; std::getline(lines, line);)
            if (line.ends_with(" " + name)) {
                listed = true;
                EXPECT_NE(line.find(" defN "), std::string::npos) << line;
                EXPECT_NE(line.find(" 20240115.103044 "), std::string::npos) << line;
            }
        EXPECT_TRUE(listed) << name << "\n" << info.output;
    }

    const CommandResult list = RunCommand("bsdtar -tvf " + Quote(archive));
    EXPECT_EQ(list.status, 0) << list.output;
    for (const auto &[name, data] : SampleTree())
        EXPECT_NE(list.output.find(name), std::string::npos) << name << "\n" << list.output;

    // testzip() prints None when every CRC matches. The names are sorted to match the map's order.
    const CommandResult python = RunCommand(Python(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.testzip())\n"
        "print(sorted(z.namelist()))\n") + " " + Quote(archive));
    // Builds Python's list repr of the names; none of them holds a quote that repr would escape.
    std::string names = "[";
    for (const auto &[name, data] : SampleTree())
        names += (names.size() > 1 ? ", '" : "'") + name + "'";
    EXPECT_EQ(python.output, "None\n" + names + "]\n");

    const CommandResult unzip = RunCommand("unzip -q " + Quote(archive) + " -d " + Quote(dir / "unzipped"));
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    for (const auto &[name, data] : SampleTree())
        EXPECT_EQ(qvtest::readFile(dir / "unzipped" / name), data) << name;
}

// A name flagged UTF-8 that is not makes Python's zipfile refuse the whole
// archive and bsdtar skip the entry; a name that is goes flagged, so that the
// tools show it as it is. A name that is no UTF-8 goes as made on Unix, where
// the tools take it as its bytes (on MS-DOS they would read it as CP437);
// every other entry is made on MS-DOS, with its attributes alone.
TEST(ZipInterop, OnlyNamesThatAreUtf8AreFlaggedSo)
{
    const struct {
        std::string name;
        bool utf8;
    } cases[] = {
        {"plain.txt", false},
        {"été.txt", true},
        {"smile \xf0\x9f\x98\x80.txt", true},
        {"latin1 caf\xe9.txt", false},
        {"overlong \xc0\xaf.txt", false},
        {"overlong \xe0\x80\xaf.txt", false},
        {"surrogate \xed\xa0\x80.txt", false},
        {"beyond \xf4\x90\x80\x80.txt", false},
        {"cut \xe2\x82.txt", false},
        {"stray \x80.txt", false},
    };
    qvtest::TempDir dir;
    const fs::path archive = dir / "names.zip";
    TZipFile zip;
    for (const auto &c : cases)
        zip.SetData(zip.AddFile(c.name, 0x20), c.name);
    zip.SaveToFile(archive.string());

    const TZipFile saved = LoadArchive(archive);
    ASSERT_EQ(saved.Count(), int(std::size(cases)));
    for (int i = 0; i < saved.Count(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const qv::TZipEntry &entry = saved.Entry(i);
        EXPECT_EQ((entry.Local.Fields.Flags & qv::ZipFlagUtf8) != 0, cases[i].utf8);
        EXPECT_EQ((entry.Central.Fields.Flags & qv::ZipFlagUtf8) != 0, cases[i].utf8);
        EXPECT_EQ(entry.Central.Name, cases[i].name);
        // bytes is true for names that are neither ASCII nor valid UTF-8.
        const bool bytes = !cases[i].utf8 && cases[i].name != "plain.txt";
        // The high byte of "made by" is the host, 3 for Unix and 0 for MS-DOS, under version 20 in
        // the low byte.
        EXPECT_EQ(entry.Central.VersionMadeBy, bytes ? 0x0314 : 0x0014);
        // Unix entries carry mode 0100644 in the high 16 bits, a regular file readable by all,
        // with the DOS attribute 0x20 kept in the low bits.
        EXPECT_EQ(entry.Central.ExternalAttributes, bytes ? (0100644u << 16 | 0x20) : 0x20u);
    }

    const CommandResult python = RunCommand("/usr/bin/python3 -m zipfile -t " + Quote(archive));
    EXPECT_EQ(python.status, 0) << python.output;
    const CommandResult bsdtar = RunCommand("bsdtar -tf " + Quote(archive));
    EXPECT_EQ(bsdtar.status, 0) << bsdtar.output;
    // One line per entry, so bsdtar skipped none.
    EXPECT_EQ(std::count(bsdtar.output.begin(), bsdtar.output.end(), '\n'), long(std::size(cases))) << bsdtar.output;
    for (const auto &c : cases)
        if (c.utf8) {
            EXPECT_NE(bsdtar.output.find(c.name), std::string::npos) << c.name << "\n" << bsdtar.output;
        }
    // Each file's content is its own name, so reading dir/unzipped/<name> checks both the name's
    // bytes and the data.
    const CommandResult unzip = RunCommand("unzip -q " + Quote(archive) + " -d " + Quote(dir / "unzipped"));
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    for (const auto &c : cases)
        EXPECT_EQ(qvtest::readFile(dir / "unzipped" / c.name), c.name) << c.name;
}

// A zipped file whose name is no UTF-8 comes out of Info-ZIP's unzip under
// its bytes and with its permissions, which its entry carries as Unix tools
// write them.
TEST(ZipInterop, AFileNamedInAnotherCharacterSetUnzipsWithItsBytesAndMode)
{
    qvtest::TempDir dir;
    // The file name holds a Latin-1 byte, so it is no UTF-8.
    const fs::path file = dir / "in" / "caf\xe9.sh";
    qvtest::writeFile(file, "#!/bin/sh\n");
    fs::permissions(file, fs::perms(0750));
    TZipFile zip;
    zip.AddFromFile(file.string(), "", 0x20, 0x58210000);
    zip.SaveToFile((dir / "ours.zip").string());

    const CommandResult unzip = RunCommand("unzip -q " + Quote(dir / "ours.zip") + " -d " + Quote(dir / "out"));
    EXPECT_EQ(unzip.status, 0) << unzip.output;
    const fs::path extracted = dir / "out" / "caf\xe9.sh";
    ASSERT_TRUE(fs::exists(extracted)) << unzip.output;
    // The mode comes from the Unix attributes in the entry, not from unzip's defaults.
    EXPECT_EQ(fs::status(extracted).permissions(), fs::perms(0750));
}

TEST(ZipInterop, ArchivesFromToolsLoadExtractAndSaveBack)
{
    struct Case {
        const char *tool;
        const char *command; // SRC: the sample tree, OUT: the archive to write
        bool wholeTree;      // else a.txt alone, as the entry "-"
        bool sameBytes;      // saving it back gives the very same file
    } cases[] = {
        {"zip -r", "cd SRC && zip -q -r OUT .", true, true},
        {"zip -0", "cd SRC && zip -q -r -0 OUT .", true, true},
        {"zip -z", "cd SRC && echo 'a comment' | zip -q -r -z OUT .", true, true},
        // Streamed: a data descriptor with ZIP64 sizes, and a ZIP64 end record that
        // only repeats the classic one (which is all a save writes back).
        {"zip - -", "zip -q - - < SRC/a.txt | cat > OUT", false, false},
        {"python, data descriptor",
         "/usr/bin/python3 -c 'import os, sys, zipfile\n"
         "z = zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_DEFLATED)\n"
         "for d, _, fs in os.walk(sys.argv[1]):\n"
         "    for f in fs:\n"
         "        p = os.path.join(d, f)\n"
         "        z.write(p, os.path.relpath(p, sys.argv[1]))\n"
         "z.close()' SRC | cat > OUT",
         true, true},
        {"bsdtar", "bsdtar -a -cf OUT -C SRC .", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        qvtest::TempDir dir;
        const fs::path source = WriteSampleTree(dir / "src");
        const fs::path archive = dir / "tool.zip";
        // Each case builds its archive in a fresh temporary folder from the sample tree.
        const CommandResult made = RunCommand(FillIn(c.command, source, archive));
        ASSERT_EQ(made.status, 0) << made.output;

        const TZipFile zip = LoadArchive(archive);
        const std::map<std::string, std::string> extracted = ExtractAll(zip, dir / "out");
        // A streamed zip of stdin stores a single entry named "-".
        if (c.wholeTree)
            EXPECT_EQ(extracted, SampleTree());
        else
            EXPECT_EQ(extracted, (std::map<std::string, std::string>{{"-", SampleTree().at("a.txt")}}));
        if (std::string(c.tool) == "zip -z") {
            EXPECT_EQ(zip.Comment(), "a comment");
        }

        const fs::path saved = dir / "saved.zip";
        zip.SaveToFile(saved.string());
        // Loaded entries are written back unchanged, so a save gives the tool's own bytes except
        // where sameBytes is false.
        if (c.sameBytes) {
            EXPECT_TRUE(qvtest::readFile(saved) == qvtest::readFile(archive));
        }
        // Even when the bytes differ, unzip must accept the saved archive.
        const CommandResult test = RunCommand("unzip -tq " + Quote(saved));
        EXPECT_EQ(test.status, 0) << test.output;
    }
}

TEST(ZipInterop, DamagedAndUnsupportedArchivesGiveClearErrors)
{
    struct Case {
        const char *what;
        const char *command;  // SRC: folder with a.txt, OUT: the archive
        bool loads;           // else loading raises the error
        const char *message;  // part of the error's text
    } cases[] = {
        {"ZIP64", "cd SRC && zip -q -fz OUT a.txt", false, "ZIP64"},
        {"encrypted", "cd SRC && zip -q -P secret OUT a.txt", true, "\"a.txt\" is encrypted"},
        {"bzip2", "/usr/bin/python3 -c 'import sys, zipfile\n"
                  "zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_BZIP2).write(sys.argv[2] + \"/a.txt\", \"a.txt\")'"
                  " OUT SRC",
         true, "\"a.txt\" is compressed with bzip2"},
        {"truncated", "cd SRC && zip -q OUT a.txt && truncate -s -30 OUT", false, "truncated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        qvtest::writeFile(dir / "src/a.txt", SampleTree().at("a.txt"));
        const CommandResult made = RunCommand(FillIn(c.command, dir / "src", dir / "x.zip"));
        ASSERT_EQ(made.status, 0) << made.output;
        TZipFile zip;
        // For a case that must not load, LoadFromFile throws and EXPECT_TRUE(c.loads) is never
        // reached. For one that loads, extraction must throw instead.
        try {
            zip.LoadFromFile((dir / "x.zip").string());
            EXPECT_TRUE(c.loads);
            zip.ExtractToFolder(0, (dir / "out").string(), true);
            ADD_FAILURE() << "no error";
        } catch (const qv::EZipFileError &e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A failed extraction leaves no file behind.
        EXPECT_FALSE(fs::exists(dir / "out/a.txt"));
    }
}

TEST(ZipInterop, AFlippedDataByteIsACrcErrorOrDamagedData)
{
    // -0 stores the entries uncompressed and -6 deflates them.
    for (const char *level : {"-0", "-6"}) {
        SCOPED_TRACE(level);
        qvtest::TempDir dir;
        const fs::path source = WriteSampleTree(dir / "src");
        const CommandResult made =
            RunCommand("cd " + Quote(source) + " && zip -q -r " + level + " " + Quote(dir / "x.zip") + " .");
        ASSERT_EQ(made.status, 0) << made.output;
        std::string bytes = qvtest::readFile(dir / "x.zip");
        const TZipFile original = LoadArchive(dir / "x.zip");
        int index = 0;
        while (original.Entry(index).Name != "a.txt")
            ++index;
        const qv::TZipEntry &entry = original.Entry(index);
        // Points into the middle of a.txt's stored data, past its local header, and flips one bit
        // there.
        bytes[entry.Central.LocalHeaderOffset + entry.Local.Size() + entry.CompressedSize() / 2] ^= 0x10;

        TZipFile zip;
        std::istringstream in(bytes);
        ASSERT_TRUE(zip.LoadFromStream(in));
        try {
            zip.GetData(index);
            ADD_FAILURE() << "no error";
        } catch (const qv::EZipFileCRCError &e) {
            EXPECT_STREQ(e.what(), "CRC Error in \"a.txt\".");
        } catch (const qv::EZipFileError &e) {
            // A flipped bit inside deflate data may break the stream before the CRC is reached.
            EXPECT_EQ(std::string(level), "-6");
            EXPECT_NE(std::string(e.what()).find("\"a.txt\""), std::string::npos) << e.what();
        }
        // The damage must not affect any other entry.
        for (int i = 0; i < zip.Count(); ++i) {
            if (i != index) {
                EXPECT_EQ(zip.GetData(i), original.GetData(i));
            }
        }
    }
}

// Every single damaged or missing byte of a real archive ends in a clean error
// (or a mismatch found by the CRC), never in a crash or a wild read.
TEST(ZipInterop, NoDamageOrTruncationCrashes)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "src/a.txt", "short text, short text, short text\n");
    qvtest::writeFile(dir / "src/s/b.txt", "b");
    const CommandResult made =
        RunCommand("cd " + Quote(dir / "src") + " && echo note | zip -q -r -z " + Quote(dir / "x.zip") + " .");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string bytes = qvtest::readFile(dir / "x.zip");
    // Only EZipFileError is caught, so any other exception still fails the test. A load that
    // returns false skips the reads.
    const auto readAll = [](const std::string &damaged) {
        TZipFile zip;
        std::istringstream in(damaged);
        try {
            if (zip.LoadFromStream(in))
                for (int i = 0; i < zip.Count(); ++i)
                    zip.GetData(i);
        } catch (const qv::EZipFileError &) {
        }
    };
    // Every prefix, from empty up to one byte short of the whole file, is loaded and read.
    for (size_t length = 0; length < bytes.size(); ++length)
        readAll(bytes.substr(0, length));
    // Each byte is flipped three ways, in its low bit, its high bit and all bits, giving three
    // loads per byte.
    for (size_t at = 0; at < bytes.size(); ++at)
        for (char flip : {'\x01', '\x80', '\xff'}) {
            std::string damaged = bytes;
            damaged[at] ^= flip;
            readAll(damaged);
        }
}

} // namespace
