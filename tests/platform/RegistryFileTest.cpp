// The database file itself: files written by outside tools, and files the
// registry must refuse without changing a byte of them.
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

using qv::Registry;
using qv::RegistryValue;
using Names = std::vector<std::string>;

// Runs tests/platform/registry_tool.py and returns what it printed.
std::string runTool(const std::string &command, const std::filesystem::path &db)
{
    const std::string line = std::string("/usr/bin/python3 '") + QUORVIX_TESTS_DIR + "/platform/registry_tool.py' " +
                             command + " '" + db.string() + "'";
    FILE *pipe = popen(line.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + line);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    if (pclose(pipe) != 0)
        throw std::runtime_error("failed: " + line);
    return output;
}

TEST(RegistryFile, ReadsAHiveWrittenByAnOutsideTool)
{
    qvtest::TempDir dir;
    const auto file = dir / "registry.db";
    runTool("write", file);

    Registry reg(file);
    const std::string jobs = "software\\tarnovell\\quorvix\\jobs";
    EXPECT_EQ(reg.SubKeyNames(jobs), (Names{"AAAA", "bbbb", "QQQQ"}));
    EXPECT_EQ(reg.SubKeyNames(""), Names{"SOFTWARE"});
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    EXPECT_EQ(reg.ReadValues(jobs + "\\aaaa"), (std::vector<RegistryValue>{
                                                   RegistryValue::DWord("Count", 4000000000u),
                                                   RegistryValue::Binary("data1", allBytes),
                                                   RegistryValue::String("Title", "Größe"),
                                               }));
    EXPECT_EQ(reg.ReadValues(jobs + "\\BBBB"), std::vector<RegistryValue>{RegistryValue::Binary("Empty", "")});

    // And the tool reads what we write, in the same layout.
    reg.ReplaceValues(jobs + "\\QQQQ", {RegistryValue::DWord("Flag", 1), RegistryValue::String("T", "é")});
    EXPECT_NE(runTool("dump", file).find("SOFTWARE\\Tarnovell\\Quorvix\\Jobs\\QQQQ|Flag|4|01000000\n"
                                         "SOFTWARE\\Tarnovell\\Quorvix\\Jobs\\QQQQ|T|1|c3a9\n"),
              std::string::npos);
}

// A real hive spread over many pages, so damage can hit its tables.
std::string sampleHive(const std::filesystem::path &file)
{
    {
        Registry reg(file);
        for (int i = 0; i < 200; ++i)
            reg.ReplaceValues("Jobs\\K" + std::to_string(i), {RegistryValue::Binary("data1", std::string(300, 'x'))});
    }
    return qvtest::readFile(file);
}

void expectRefused(const std::filesystem::path &file, const std::string &reason)
{
    try {
        Registry reg(file);
        reg.SubKeyNames("Jobs");
        ADD_FAILURE() << reason << ": opened";
    } catch (const qv::Exception &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
}

TEST(RegistryFile, ForeignOrDamagedFilesAreRefusedAndLeftAlone)
{
    struct Case {
        const char *what;
        std::function<std::string(std::string)> spoil;
        const char *reason;
    } cases[] = {
        {"plain text", [](std::string) { return std::string(5000, 't'); }, "the file is not a SQLite database"},
        {"garbled header", [](std::string b) { return b.replace(16, 8, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"); },
         "the file is not a SQLite database"},
        {"garbled table pages",
         [](std::string b) { return b.replace(4096, 3000, std::string(3000, '\xA5')); }, "damaged"},
        {"cut short", [](std::string b) { return b.substr(0, b.size() / 2); }, "damaged"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        const auto file = dir / "registry.db";
        const std::string spoilt = c.spoil(sampleHive(file));
        qvtest::writeFile(file, spoilt);
        expectRefused(file, c.reason);
        EXPECT_EQ(qvtest::readFile(file), spoilt);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    }
}

// The hive holds the accounts' passwords: under the usual umask a new hive and
// its companions are for the user alone, and a wider hive found is narrowed
// once it proves to be one; a foreign file is left as it was.
TEST(RegistryFile, AHiveIsForItsOwnerAlone)
{
    const mode_t mask = umask(022);
    qvtest::TempDir dir;
    const auto fresh = dir / "fresh/registry.db";
    const auto widened = dir / "widened/registry.db";
    const auto foreign = dir / "foreign/registry.db";
    for (const auto &file : {fresh, widened})
        std::filesystem::create_directories(file.parent_path());
    runTool("write", widened);
    qvtest::writeFile(foreign, std::string(5000, 't'));
    for (const auto &file : {widened, foreign})
        std::filesystem::permissions(file, std::filesystem::perms(0644));

    for (const auto &file : {fresh, widened}) {
        Registry hive(file);
        hive.CreateKey("x");
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(qvtest::modeOf(file.string() + suffix), 0600u) << file << suffix;
    }
    EXPECT_THROW(Registry{foreign}, qv::Exception);
    EXPECT_EQ(qvtest::modeOf(foreign), 0644u);
    umask(mask);
}

// Tests run as root, which writes through any permission bits: these cases show
// that the registry itself refuses a file or folder whose owner write bit is off.
TEST(RegistryFile, ReadOnlyFileOrFolderIsRefusedAndLeftAlone)
{
    qvtest::TempDir dir;
    const auto file = dir / "hive/registry.db";
    std::filesystem::create_directories(file.parent_path());
    const std::string bytes = sampleHive(file);

    chmod(file.c_str(), 0444);
    expectRefused(file, "the file is read-only");
    chmod(file.c_str(), 0644);

    chmod(file.parent_path().c_str(), 0555);
    expectRefused(file, "the folder " + file.parent_path().string() + " is read-only");
    expectRefused(file.parent_path() / "new.db", "is read-only");
    chmod(file.parent_path().c_str(), 0755);

    EXPECT_EQ(qvtest::readFile(file), bytes);
    EXPECT_EQ(Names{"registry.db"}, [&] {
        Names left;
        for (const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
            left.push_back(entry.path().filename());
        return left;
    }());
}

TEST(RegistryFile, AFolderInPlaceOfTheFileIsAClearError)
{
    qvtest::TempDir dir;
    std::filesystem::create_directories(dir / "registry.db");
    expectRefused(dir / "registry.db", "Cannot open the registry database");
}

} // namespace
