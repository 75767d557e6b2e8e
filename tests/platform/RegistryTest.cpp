/*
 * Checks a Registry kept in one file. Keys are backslash-separated paths, values are named and
 * typed (binary, string, DWord), and every name is compared without regard to case. Each fixture
 * test opens a Registry on registry.db in a fresh temporary folder. reopen() discards the object
 * and opens the same file again, so the reads that follow see only what was written to the file.
 * The tests cover round trips, name spelling and order, creation of ancestors, deletion of whole
 * sub-trees, all-or-nothing value replacement, path checks, use from two threads and the shared
 * per-user instance.
 */
#include "platform/DataFolder.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using qv::Registry;
using qv::RegistryValue;
using Names = std::vector<std::string>;

class RegistryTest : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    std::filesystem::path file = dir / "registry.db";
    // Members are initialized in declaration order, so dir and file exist before the Registry is
    // built over the file.
    std::unique_ptr<Registry> reg = std::make_unique<Registry>(file);

    void reopen()
    {
        // The old object is destroyed before the new one is made, so two Registry objects never
        // exist over one file at the same time.
        reg.reset();
        reg = std::make_unique<Registry>(file);
    }
};

TEST_F(RegistryTest, EachValueTypeSurvivesReopening)
{
    // Holds every byte value from 0 through 255 once, NUL included, so binary data must round-trip
    // with no byte treated specially.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    const std::vector<RegistryValue> values = {
        RegistryValue::Binary("AllBytes", allBytes),
        RegistryValue::Binary("EmptyBinary", ""),
        RegistryValue::String("Text", "Größe=1\x01\x02 with = signs"),
        RegistryValue::String("EmptyText", ""),
        RegistryValue::DWord("Zero", 0),
        RegistryValue::DWord("Max", 0xFFFFFFFFu),
        RegistryValue::DWord("Mixed", 0x12345678u),
    };
    for (const RegistryValue &value : values)
        reg->WriteValue("SOFTWARE\\Test", value);
    reopen();
    for (const RegistryValue &value : values) {
        const auto read = reg->ReadValue("SOFTWARE\\Test", value.name);
        ASSERT_TRUE(read) << value.name;
        EXPECT_EQ(*read, value) << value.name;
    }
    // A DWord is stored as its four bytes, lowest first: 0x12345678 reads back as the data 78 56
    // 34 12.
    EXPECT_EQ(reg->ReadValue("SOFTWARE\\Test", "Mixed")->data, "\x78\x56\x34\x12");
    EXPECT_EQ(reg->ReadValue("SOFTWARE\\Test", "Max")->AsDWord(), 0xFFFFFFFFu);
    EXPECT_EQ(reg->ReadValue("SOFTWARE\\Test", "Mixed")->AsDWord(), 0x12345678u);
    // AsDWord refuses data that was not written as a DWord, here a String value.
    EXPECT_THROW(reg->ReadValue("SOFTWARE\\Test", "Text")->AsDWord(), qv::Exception);
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    reg->CreateKey("Software\\Tarnovell");
    // This call reaches the two existing keys under other spellings, so only Jobs is new. Listings
    // show the spelling each key was first created with.
    reg->CreateKey("SOFTWARE\\tarnovell\\Jobs");
    EXPECT_TRUE(reg->KeyExists("SOFTWARE\\TARNOVELL\\jobs"));
    EXPECT_EQ(reg->SubKeyNames(""), Names{"Software"});
    EXPECT_EQ(reg->SubKeyNames("software"), Names{"Tarnovell"});

    reg->WriteValue("software\\tarnovell", RegistryValue::String("LastName", "old"));
    // LASTNAME overwrites the value created as LastName. The data becomes new, but the stored name
    // keeps its first spelling.
    reg->WriteValue("SOFTWARE\\TARNOVELL", RegistryValue::String("LASTNAME", "new"));
    EXPECT_EQ(reg->ValueNames("Software\\Tarnovell"), Names{"LastName"});
    EXPECT_EQ(reg->ReadValue("Software\\Tarnovell", "lastname")->data, "new");
}

TEST_F(RegistryTest, SubKeysAndValuesEnumerateInCaseInsensitiveOrder)
{
    const Names created = {"gamma", "Zeta", "beta", "ALPHA2", "a", "Alpha", "_x"};
    // The expected order compares names as if lower-cased. '_' (0x5F) comes before 'a' (0x61), and
    // Alpha, a prefix of ALPHA2, comes first.
    const Names sorted = {"_x", "a", "Alpha", "ALPHA2", "beta", "gamma", "Zeta"};
    for (const std::string &name : created) {
        reg->CreateKey("Root\\" + name);
        // Each name also becomes a top-level key and a DWord value under Root, so key and value
        // listings are checked alike.
        reg->CreateKey(name);
        reg->WriteValue("Root", RegistryValue::DWord(name, 1));
    }
    EXPECT_EQ(reg->SubKeyNames("Root"), sorted);
    EXPECT_EQ(reg->SubKeyNames("ROOT"), sorted);
    EXPECT_EQ(reg->ValueNames("Root"), sorted);
    Names topLevel = sorted;
    // Root joins the seven top-level names. Compared in lower case, root falls between gamma and
    // zeta, at index 6.
    topLevel.insert(topLevel.begin() + 6, "Root");
    EXPECT_EQ(reg->SubKeyNames(""), topLevel);
}

TEST_F(RegistryTest, CreatingAKeyCreatesItsAncestors)
{
    reg->CreateKey("A\\B\\C");
    EXPECT_TRUE(reg->KeyExists("A"));
    EXPECT_TRUE(reg->KeyExists("A\\B"));
    EXPECT_EQ(reg->SubKeyNames("A\\B"), Names{"C"});
    // Writing a value creates its key and the key's ancestors, just as CreateKey does.
    reg->WriteValue("X\\Y", RegistryValue::DWord("V", 1));
    EXPECT_EQ(reg->SubKeyNames("X"), Names{"Y"});
    reg->CreateKey("A\\B"); // existing: left alone
    EXPECT_EQ(reg->SubKeyNames("A\\B"), Names{"C"});
}

TEST_F(RegistryTest, MissingKeysReadAsEmpty)
{
    EXPECT_FALSE(reg->KeyExists("Nowhere"));
    EXPECT_TRUE(reg->SubKeyNames("Nowhere").empty());
    EXPECT_TRUE(reg->ValueNames("Nowhere").empty());
    EXPECT_TRUE(reg->ReadValues("Nowhere").empty());
    EXPECT_FALSE(reg->ReadValue("Nowhere", "V"));
    EXPECT_FALSE(reg->DeleteValue("Nowhere", "V"));
    EXPECT_FALSE(reg->DeleteKey("Nowhere"));
    // Checked again at the end: none of the reads or failed deletes above may create the key.
    EXPECT_FALSE(reg->KeyExists("Nowhere"));
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubTreeAndNothingElse)
{
    // Neighbours whose paths sort right next to the deleted sub-tree.
    const Names kept = {"A", "AB", "A\\B2", "A\\B]", "A\\B[", "A\\b_c", "A\\BB\\C"};
    for (const std::string &path : kept)
        reg->WriteValue(path, RegistryValue::DWord("Keep", 1));
    for (const std::string path : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B\\E"})
        reg->WriteValue(path, RegistryValue::DWord("Gone", 1));

    // The key is named in a different case than it was written in, and the match ignores case here
    // too.
    EXPECT_TRUE(reg->DeleteKey("a\\b"));

    for (const std::string path : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B\\E"}) {
        EXPECT_FALSE(reg->KeyExists(path)) << path;
        EXPECT_TRUE(reg->ReadValues(path).empty()) << path;
    }
    for (const std::string &path : kept)
        EXPECT_TRUE(reg->ReadValue(path, "Keep")) << path;
    // The remaining children are listed in lower-case order: '2' (0x32) < '[' < ']' < '_' (0x5F) <
    // 'b', giving B2, B[, B], b_c, BB.
    EXPECT_EQ(reg->SubKeyNames("A"), (Names{"B2", "B[", "B]", "b_c", "BB"}));
    // Re-created empty: no value of the old tree comes back.
    reg->CreateKey("A\\B\\C");
    EXPECT_TRUE(reg->ReadValues("A\\B\\C").empty());
}

TEST_F(RegistryTest, DeleteValueReportsWhetherItExisted)
{
    reg->WriteValue("K", RegistryValue::DWord("One", 1));
    reg->WriteValue("K", RegistryValue::DWord("Two", 2));
    // Value names match without regard to case. The second delete finds nothing and returns false.
    EXPECT_TRUE(reg->DeleteValue("K", "ONE"));
    EXPECT_FALSE(reg->DeleteValue("K", "One"));
    EXPECT_EQ(reg->ValueNames("K"), Names{"Two"});
    // Removing a key's last value leaves the key itself in place.
    EXPECT_TRUE(reg->KeyExists("K"));
}

TEST_F(RegistryTest, ReplaceValuesLeavesExactlyTheNewSet)
{
    reg->WriteValue("Jobs\\ABC", RegistryValue::Binary("data1", "old1"));
    reg->WriteValue("Jobs\\ABC", RegistryValue::Binary("data2", "old2"));
    reg->WriteValue("Jobs\\ABC", RegistryValue::String("Stray", "x"));
    reg->CreateKey("Jobs\\ABC\\Child");

    const std::vector<RegistryValue> fresh = {RegistryValue::Binary("DATA1", "new1")};
    reg->ReplaceValues("Jobs\\abc", fresh);
    // All three old values are gone. The new one reads back spelled DATA1 as given, not data1 as
    // before, and child keys are untouched.
    EXPECT_EQ(reg->ReadValues("Jobs\\ABC"), fresh);
    EXPECT_TRUE(reg->KeyExists("Jobs\\ABC\\Child"));

    // ReplaceValues creates a missing key. An empty set then removes every value but keeps the
    // key.
    reg->ReplaceValues("New\\Key", fresh);
    EXPECT_EQ(reg->ReadValues("New\\Key"), fresh);
    reg->ReplaceValues("New\\Key", {});
    EXPECT_TRUE(reg->ReadValues("New\\Key").empty());
    EXPECT_TRUE(reg->KeyExists("New\\Key"));
}

TEST_F(RegistryTest, ReplaceValuesWithATwiceGivenNameChangesNothing)
{
    const std::vector<RegistryValue> old = {RegistryValue::Binary("data1", "old")};
    reg->ReplaceValues("Jobs\\ABC", old);
    try {
        // data1 and DATA1 are one name once case is ignored, so the whole set is refused and the
        // old value stays.
        reg->ReplaceValues("Jobs\\ABC", {RegistryValue::Binary("data1", "a"), RegistryValue::Binary("b", "b"),
                                         RegistryValue::Binary("DATA1", "c")});
        FAIL() << "expected an error";
    } catch (const qv::Exception &e) {
        // The message quotes the name as it was first given in the set.
        EXPECT_NE(std::string(e.what()).find("\"data1\" is given twice"), std::string::npos) << e.what();
    }
    EXPECT_EQ(reg->ReadValues("Jobs\\ABC"), old);
    // A refused set for a key that does not exist does not create that key.
    EXPECT_THROW(reg->ReplaceValues("Other", {RegistryValue::Binary("a", ""), RegistryValue::Binary("A", "")}),
                 qv::Exception);
    EXPECT_FALSE(reg->KeyExists("Other"));
}

TEST_F(RegistryTest, BadPathsAndNamesAreRefusedByEveryOperation)
{
    using Operation = std::function<void(const std::string &)>;
    const std::vector<Operation> operations = {
        [&](const std::string &p) { reg->KeyExists(p); },
        [&](const std::string &p) { reg->CreateKey(p); },
        [&](const std::string &p) { reg->DeleteKey(p); },
        [&](const std::string &p) { reg->SubKeyNames(p); },
        [&](const std::string &p) { reg->ValueNames(p); },
        [&](const std::string &p) { reg->ReadValue(p, "V"); },
        [&](const std::string &p) { reg->ReadValues(p); },
        [&](const std::string &p) { reg->WriteValue(p, RegistryValue::DWord("V", 1)); },
        [&](const std::string &p) { reg->DeleteValue(p, "V"); },
        [&](const std::string &p) { reg->ReplaceValues(p, {}); },
    };
    // Covers leading, trailing and doubled separators, a lone separator, and embedded NUL bytes.
    // The explicit length keeps each NUL, where a plain string literal would end at it.
    const Names badPaths = {"\\A", "A\\", "A\\\\B", "\\", std::string("A\0B", 3), std::string("A\\\0", 3)};
    for (const std::string &path : badPaths)
        for (std::size_t i = 0; i < operations.size(); ++i) {
            try {
                operations[i](path);
                ADD_FAILURE() << "operation " << i << " accepted " << path;
            } catch (const qv::Exception &e) {
                EXPECT_NE(std::string(e.what()).find("Invalid registry key path"), std::string::npos) << e.what();
            }
        }
    // The empty path names the top level only where listing it makes sense.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // Index 3 is SubKeyNames, the only operation for which the empty path means the top level,
        // so it is skipped here.
        if (i == 3)
            continue;
        EXPECT_THROW(operations[i](""), qv::Exception) << "operation " << i;
    }

    // Value names that contain NUL are refused too, on writes, replacements, reads and deletes.
    const std::string nulName("a\0b", 3);
    EXPECT_THROW(reg->WriteValue("K", RegistryValue::DWord(nulName, 1)), qv::Exception);
    EXPECT_THROW(reg->ReplaceValues("K", {RegistryValue::DWord(nulName, 1)}), qv::Exception);
    EXPECT_THROW(reg->ReadValue("K", nulName), qv::Exception);
    EXPECT_THROW(reg->DeleteValue("K", nulName), qv::Exception);
    // None of the refused calls left a key behind, so the top level is still empty.
    EXPECT_TRUE(reg->SubKeyNames("").empty());
}

TEST_F(RegistryTest, ThreadsOfOneProcessShareTheRegistry)
{
    constexpr int Writes = 200;
    // Each thread writes its own value names into one shared key, keeps replacing the single value
    // of its own key, and lists the top level, all through the one Registry object.
    auto writer = [&](int who) {
        for (int i = 0; i < Writes; ++i) {
            reg->WriteValue("Shared", RegistryValue::DWord("t" + std::to_string(who) + "_" + std::to_string(i), i));
            reg->ReplaceValues("Own" + std::to_string(who), {RegistryValue::DWord("Last", i)});
            reg->SubKeyNames("");
        }
    };
    std::thread first(writer, 1), second(writer, 2);
    first.join();
    second.join();
    // Two threads writing 200 distinct names each must give 400 values, with none lost.
    EXPECT_EQ(reg->ValueNames("Shared").size(), 2u * Writes);
    // The last ReplaceValues of each thread stored i = Writes - 1 = 199.
    EXPECT_EQ(reg->ReadValue("Own1", "Last")->AsDWord(), Writes - 1u);
    EXPECT_EQ(reg->ReadValue("Own2", "Last")->AsDWord(), Writes - 1u);
}

TEST(CurrentUserRegistry, LivesInTheDataFolderAndIsShared)
{
    // CurrentUser hands out one shared object whose file is registry.db in the data folder; a
    // second call yields the same object.
    const auto reg = Registry::CurrentUser();
    EXPECT_EQ(reg->File(), qv::DataFolder() / "registry.db");
    EXPECT_EQ(Registry::CurrentUser(), reg);
    // The test writes into the real data folder, so the file must exist afterwards. Deleting the
    // top key removes what the test wrote.
    reg->WriteValue("SOFTWARE\\Tarnovell\\Quorvix", RegistryValue::DWord("Probe", 1));
    EXPECT_TRUE(std::filesystem::exists(qv::DataFolder() / "registry.db"));
    EXPECT_TRUE(reg->DeleteKey("SOFTWARE"));
}

} // namespace
