/*
 * Tests the temporary file names made by NewTempName. After a .qvtmp- marker they carry a
 * machine-and-boot field, the process id and a start time, then a final 8-character part.
 * IsTempName recognises such names, and IsLeftoverTempName picks out those from this machine whose
 * run is gone. RemoveLeftoverTempFiles deletes those leftovers, and ListDirectory lists no
 * temporary name at all.
 */
#include "platform/TempFileNames.h"

#include "platform/DirListing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace qv;
using Names = std::vector<std::string>;

// A name of this run's with the fields after the marker replaced: machine
// and boot, process id, start time.
std::string withFields(const std::string &machineBoot, const std::string &pid, const std::string &start)
{
    const std::string name = NewTempName("a.txt");
    const std::string marker = ".qvtmp-";
    // Keeps everything up to and including the last marker, plus the last 8 characters of a fresh
    // name; the three fields in between are replaced.
    const std::string head = name.substr(0, name.rfind(marker) + marker.size());
    return head + machineBoot + "-" + pid + "-" + start + "-" + name.substr(name.size() - 8);
}

// The fields after the marker of a name of this run: machine and boot, pid, start.
std::vector<std::string> fieldsOf(const std::string &name)
{
    std::vector<std::string> fields;
    std::string rest = name.substr(name.rfind(".qvtmp-") + 7);
    // The part after the last '-' is never pushed, so a name from this run gives exactly three
    // fields.
    for (size_t dash; (dash = rest.find('-')) != std::string::npos; rest.erase(0, dash + 1))
        fields.push_back(rest.substr(0, dash));
    return fields;
}

TEST(TempFileNames, ANameSaysWhoseItIs)
{
    const std::string own = NewTempName("a.txt");
    const std::vector<std::string> fields = fieldsOf(own);
    ASSERT_EQ(fields.size(), 3u) << own;
    // The first field is 8 characters of machine followed by the boot part.
    const std::string machine = fields[0].substr(0, 8), boot = fields[0].substr(8);
    EXPECT_EQ(fields[1], std::to_string(getpid()));
    // Each substitute value differs from the real one, whatever that is.
    const std::string otherMachine = (machine == "00000000" ? "11111111" : "00000000") + boot;
    const std::string otherBoot = machine + (boot == "00000000" ? "11111111" : "00000000");
    // Adding "0" to the start time means the pid was taken again by a later process. A name from
    // another machine is never a leftover, whatever its pid. The older name without fields is a
    // temp name but never a leftover. A missing leading dot, a missing suffix or a non-numeric pid
    // makes no temp name.
    const struct {
        std::string name;
        bool temp, leftover;
    } cases[] = {
        {own, true, false},
        {withFields(fields[0], fields[1], fields[2] + "0"), true, true},    // this pid, taken again
        {withFields(fields[0], "999999999", fields[2]), true, true},       // no such process
        {withFields(otherBoot, fields[1], fields[2]), true, true},          // an earlier boot
        {withFields(otherMachine, "999999999", fields[2]), true, false},   // another machine's, never
        {".a.txt.qvtmp-0123456789ab", true, false},                         // an earlier version's
        {"a.txt", false, false},
        {".a.txt.qvtmp-", false, false},
        {"a.txt.qvtmp-0123456789ab", false, false},
        {withFields(fields[0], "12x", fields[2]), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsTempName(c.name), c.temp) << c.name;
        EXPECT_EQ(IsLeftoverTempName(c.name), c.leftover) << c.name;
    }
    // Even a 255-character base name gives a result of at most 255 bytes.
    EXPECT_LE(NewTempName(std::string(255, 'n')).size(), 255u);
}

TEST(TempFileNames, LeftoversOfRunsThatAreGoneAreRemovedAndNoneIsListed)
{
    qvtest::TempDir dir;
    const std::vector<std::string> fields = fieldsOf(NewTempName("a.txt"));
    const std::string own = NewTempName("a.txt");
    const std::string gone = withFields(fields[0], "999999999", fields[2]);
    const std::string old = ".a.txt.qvtmp-0123456789ab";
    for (const std::string &name : {own, gone, old, std::string("a.txt")})
        qvtest::writeFile(dir / name, "x");

    // AT_FDCWD makes the path resolve from the current folder. Only the name from the run that is
    // gone gets removed.
    RemoveLeftoverTempFiles(AT_FDCWD, dir.path().string());
    EXPECT_FALSE(std::filesystem::exists(dir / gone));
    for (const std::string &name : {own, old, std::string("a.txt")})
        EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
    Names listed;
    for (const DirEntry &entry : ListDirectory(dir.path().string()))
        listed.push_back(entry.Name);
    // Only a.txt is listed: the live run's name and the older-format name stay on disk but are
    // hidden.
    EXPECT_EQ(listed, Names{"a.txt"});
}

} // namespace
