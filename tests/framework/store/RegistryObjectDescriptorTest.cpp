/*
 * Tests the registry-backed descriptor against the current-user hive, where each object is a
 * subkey of the collection key. Each object's enciphered block is stored in binary values data1,
 * data2 and so on, and is checked both through the store and through the independent decoder in
 * RecordReference.h. Each Accounts instance takes a new collection path from a counter. The tests
 * cover block framing and splitting, defaults for unreadable records, field lookups, listing,
 * sorting and filtering, combo entries, new ids, cipher keys and errors on saves that cannot be
 * written.
 */
#include "framework/store/RegistryObjectDescriptor.h"

#include "RecordReference.h"
#include "framework/store/RegistryRecord.h"
#include "framework/text/StringUtils.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

using namespace qv;

namespace {

using Values = std::map<std::string, std::string>;

// An account-like kind in a collection key of its own per test.
class Accounts : public TRegistryObjectDescriptor {
public:
    // nextCollection runs once per construction, so every instance works under a different path.
    Accounts() : TRegistryObjectDescriptor(nullptr, "accounts", "account", nextCollection())
    {
        Captions.Add("Name", 200);
        Captions.Add("Host", 150);
        Fields.Add("Name", TFieldType::String);
        Fields.Add("Host", TFieldType::String);
    }

private:
    static std::string nextCollection()
    {
        // The counter is shared by all instances in the process and is incremented before use, so
        // the first path ends in Test1.
        static int n = 0;
        return "SOFTWARE\\Tarnovell\\Quorvix\\Test" + std::to_string(++n);
    }
};

TStringList fieldList(const std::vector<std::pair<std::string, std::string>> &values)
{
    // Each entry is a name with a TString object holding its value, the form SaveFields takes and
    // LoadFields fills.
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

Values valuesOf(const TStringList &fields)
{
    Values values;
    for (int k = 0; k < fields.Count(); ++k)
        values[fields[k]] = fields.ObjectAs<TString>(k)->Value;
    return values;
}

std::shared_ptr<Registry> hive()
{
    return Registry::CurrentUser();
}

// The stored values of one object: name -> size.
std::map<std::string, size_t> storedSizes(const Accounts &kind, const std::string &id)
{
    std::map<std::string, size_t> sizes;
    // Reads every value under the object's subkey, so stray values added by a test show up too.
    for (const RegistryValue &value : hive()->ReadValues(kind.Key + "\\" + id))
        sizes[value.name] = value.data.size();
    return sizes;
}

// The enciphered block as an outside reader would assemble it.
std::string storedBlock(const Accounts &kind, const std::string &id)
{
    std::string block;
    // Concatenates data1, data2 and so on, stopping at the first missing index.
    for (int n = 1;; ++n) {
        auto value = hive()->ReadValue(kind.Key + "\\" + id, "data" + std::to_string(n));
        if (!value)
            return block;
        // Every part must be a binary value.
        EXPECT_EQ(value->type, RegistryType::Binary);
        block += value->data;
    }
}

class RegistryStore : public ::testing::Test {
protected:
    Accounts kind;

    // load returns the success flag, while loaded also expects success and flattens the fields
    // into a map.
    bool load(const std::string &id, TStringList &fields) { return kind.LoadFields(fields, id); }
    Values loaded(const std::string &id)
    {
        TStringList fields;
        EXPECT_TRUE(kind.LoadFields(fields, id)) << id;
        return valuesOf(fields);
    }
};

} // namespace

TEST_F(RegistryStore, SavedRecordReadsBackHereAndThroughAnIndependentDecoder)
{
    // The values contain = and ==, which checks that only the first = on a line separates the name
    // from the value.
    const TStringList fields = fieldList({{"Name", "Main"}, {"Command", "run a=1 b==2"}, {"Host", "ftp:21"}});
    kind.SaveFields(fields, "ABCDEFGHIJKLMNOP");
    const Values expected = {{"Name", "Main"}, {"Command", "run a=1 b==2"}, {"Host", "ftp:21"}};
    EXPECT_EQ(loaded("ABCDEFGHIJKLMNOP"), expected);
    // The decoder uses the collection key path as its second cipher key, as RecordReference.h
    // defines.
    EXPECT_EQ(recordref::decode(storedBlock(kind, "ABCDEFGHIJKLMNOP"), kind.Key), expected);
}

TEST_F(RegistryStore, ReadsARecordEncipheredByTheIndependentCoder)
{
    // Lines are joined by the 0x04 byte, and the password value itself contains =.
    const std::string text = "Name=Old\x04Password=p=w";
    // Only data1 is written, holding the CRC bytes and then the text, enciphered by the reference
    // coder.
    hive()->WriteValue(kind.Key + "\\OLD",
                       RegistryValue::Binary("data1", recordref::encipher(recordref::plainBlock(text), kind.Key)));
    EXPECT_EQ(loaded("OLD"), (Values{{"Name", "Old"}, {"Password", "p=w"}}));
}

TEST_F(RegistryStore, SingleFieldRecordIsCrcThenText)
{
    kind.SaveFields(fieldList({{"A", "1"}}), "ONE");
    const std::string plain =
        recordref::Nibbles(recordref::key1(), recordref::key2(kind.Key)).run(storedBlock(kind, "ONE"), true);
    // A single field yields four CRC bytes, least significant first, then its name=value line with
    // no trailing separator: seven bytes in all.
    EXPECT_EQ(plain, std::string("\x61\x76\x2F\xB5\x41\x3D\x31", 7));
}

TEST_F(RegistryStore, RecordWithoutValuesIsFourBytesAndLoads)
{
    // Both the field with an empty value and the one with an empty name are left out, so the block
    // is only the four CRC bytes of an empty text.
    kind.SaveFields(fieldList({{"Name", ""}, {"", "no name"}}), "EMPTY");
    EXPECT_EQ(storedSizes(kind, "EMPTY"), (std::map<std::string, size_t>{{"data1", 4}}));
    EXPECT_EQ(loaded("EMPTY"), Values{});
}

TEST_F(RegistryStore, BlocksSplitAt5000Bytes)
{
    // 4 CRC bytes + "A=" + the value.
    const struct {
        size_t block;
        std::map<std::string, size_t> sizes;
    } cases[] = {{5000, {{"data1", 5000}}}, {5001, {{"data1", 5000}, {"data2", 1}}},
                 {10001, {{"data1", 5000}, {"data2", 5000}, {"data3", 1}}}};
    for (const auto &c : cases) {
        // The value is block − 6 characters, so with the 4 CRC bytes and "A=" the block is exactly
        // c.block bytes. 5000 fits one value, 5001 spills one byte into data2, and 10001 needs
        // three values.
        const std::string value(c.block - 6, 'v');
        kind.SaveFields(fieldList({{"A", value}}), "BIG");
        EXPECT_EQ(storedSizes(kind, "BIG"), c.sizes) << c.block;
        EXPECT_EQ(loaded("BIG"), (Values{{"A", value}})) << c.block;
    }
}

TEST_F(RegistryStore, SaveReplacesEveryValueOfTheKey)
{
    // 6000 characters of value make two parts, and a stray string and a data7 are then added by
    // hand.
    kind.SaveFields(fieldList({{"A", std::string(6000, 'x')}}), "K");
    hive()->WriteValue(kind.Key + "\\K", RegistryValue::String("stray", "left by someone"));
    hive()->WriteValue(kind.Key + "\\K", RegistryValue::Binary("data7", "junk"));
    kind.SaveFields(fieldList({{"A", "short"}, {"B", ""}}), "K");
    // Only data1 remains, 11 bytes: 4 CRC bytes plus the 7 of A=short. The empty B is not stored,
    // and every older value, stray ones included, is gone.
    EXPECT_EQ(storedSizes(kind, "K"), (std::map<std::string, size_t>{{"data1", 4 + 7}}));
    EXPECT_EQ(loaded("K"), (Values{{"A", "short"}}));
}

TEST_F(RegistryStore, ReadingWalksIndexesUntilTheFirstMissingOne)
{
    // 7000 characters of value make data1 and data2.
    const std::string value(7000, 'x');
    kind.SaveFields(fieldList({{"A", value}}), "K");
    const std::string path = kind.Key + "\\K";
    const std::string second = hive()->ReadValue(path, "data2")->data;
    // The defaults only show up when loading fails.
    kind.Defaults.Add("Host", TString("default.example"));

    // data1 and data3 without data2: only data1 is read and the CRC fails.
    hive()->DeleteValue(path, "data2");
    hive()->WriteValue(path, RegistryValue::Binary("data3", second));
    TStringList fields;
    // Since data2 is missing, only data1 is read, so the CRC check fails, LoadFields returns false
    // and the default is filled in.
    EXPECT_FALSE(kind.LoadFields(fields, "K"));
    EXPECT_EQ(valuesOf(fields), (Values{{"Host", "default.example"}}));

    // An empty data2 adds nothing and the walk goes on to data3.
    hive()->WriteValue(path, RegistryValue::Binary("data2", ""));
    // The empty data2 still exists, so the walk continues to data3 and the block is whole again.
    EXPECT_EQ(loaded("K"), (Values{{"A", value}}));
}

TEST_F(RegistryStore, UnreadableRecordsGiveTheDefaultsAndAreLeftOut)
{
    kind.Defaults.Add("Host", TString("default.example"));
    // A default with an empty name and one without a TString object are not applied, as the
    // expected map shows.
    kind.Defaults.Add("", TString("ignored"));
    kind.Defaults.Add("NoObject");
    kind.SaveFields(fieldList({{"Name", "good"}}), "GOOD");
    // Fewer bytes than the four CRC bytes.
    hive()->WriteValue(kind.Key + "\\SHORT", RegistryValue::Binary("data1", "abc"));
    // Eight bytes whose leading CRC does not match the rest.
    hive()->WriteValue(kind.Key + "\\DAMAGED", RegistryValue::Binary("data1", "abcdefgh"));
    // A subkey with no data values at all.
    hive()->CreateKey(kind.Key + "\\NODATA");

    // A missing subkey, an empty id and an id containing a backslash fail in the same way.
    for (const std::string id : {"SHORT", "DAMAGED", "NODATA", "MISSING", "", "a\\b"}) {
        TStringList fields = fieldList({{"Name", "kept"}});
        EXPECT_FALSE(kind.LoadFields(fields, id)) << id;
        // A failed load keeps what the list already held and adds the defaults.
        EXPECT_EQ(valuesOf(fields), (Values{{"Name", "kept"}, {"Host", "default.example"}})) << id;
    }
    // A loaded record gets no defaults, and the list it is read into keeps what it had.
    TStringList fields = fieldList({{"Extra", "kept"}});
    EXPECT_TRUE(kind.LoadFields(fields, "GOOD"));
    EXPECT_EQ(valuesOf(fields), (Values{{"Extra", "kept"}, {"Name", "good"}}));

    // GetIds leaves out every unreadable record, and FindIdByFieldValue does not see the defaults
    // either.
    EXPECT_EQ(kind.GetIds({}), std::vector<std::string>{"GOOD"});
    EXPECT_EQ(kind.FindIdByFieldValue("Host", "default.example", ""), "");
}

TEST_F(RegistryStore, EmptiedFieldIsNotStoredAndReadsBackAbsent)
{
    TStringList fields = fieldList({{"Name", "a"}, {"Host", "h"}});
    // Names match ignoring case. An empty value keeps the entry, so the count stays 2, but saving
    // drops it.
    kind.SetField("HOST", "", fields);
    EXPECT_EQ(fields.Count(), 2);
    kind.SaveFields(fields, "K");
    EXPECT_EQ(loaded("K"), (Values{{"Name", "a"}}));
}

TEST(RegistryStoreFields, SetFieldAndGetFieldValue)
{
    Accounts kind;
    TStringList fields;
    // An empty value for an absent field adds nothing.
    kind.SetField("Name", "", fields);
    EXPECT_TRUE(fields.Empty());
    kind.SetField("Name", "a", fields);
    // NAME replaces the value of Name and keeps the first spelling. Bare was added without an
    // object and gets one when set.
    kind.SetField("NAME", "b", fields);
    fields.Add("Bare");
    kind.SetField("bare", "c", fields);
    EXPECT_EQ(valuesOf(fields), (Values{{"Name", "b"}, {"Bare", "c"}}));
    EXPECT_EQ(kind.GetFieldValue("name", fields), "b");
    fields.Add("Other");
    // An entry without an object reads as empty, like a missing name.
    EXPECT_EQ(kind.GetFieldValue("Other", fields), "");
    EXPECT_EQ(kind.GetFieldValue("Missing", fields), "");
}

TEST_F(RegistryStore, FindIdByFieldValueIsExactAndSkipsTheExcludedId)
{
    kind.SaveFields(fieldList({{"Name", "Backup"}}), "AAA");
    kind.SaveFields(fieldList({{"Name", "backup"}}), "BBB");
    kind.SaveFields(fieldList({{"Name", "Backup"}}), "CCC");
    // The field name matches ignoring case but the value must match exactly. The first match in id
    // order wins unless it is the excluded id.
    EXPECT_EQ(kind.FindIdByFieldValue("name", "backup", ""), "BBB");
    EXPECT_EQ(kind.FindIdByFieldValue("Name", "Backup", ""), "AAA");
    EXPECT_EQ(kind.FindIdByFieldValue("Name", "Backup", "AAA"), "CCC");
    EXPECT_EQ(kind.FindIdByFieldValue("Name", "BACKUP", ""), "");
    // IsUnique is true when the only match is the excluded id itself.
    EXPECT_TRUE(kind.IsUnique("Name", "backup", "BBB"));
    EXPECT_FALSE(kind.IsUnique("Name", "backup", "AAA"));
}

TEST_F(RegistryStore, IdsAndFieldValuesFollowKeyOrderAndTheFilter)
{
    kind.SaveFields(fieldList({{"Name", "one"}, {"Host", "x"}}), "b");
    kind.SaveFields(fieldList({{"Name", "two"}}), "A");
    kind.SaveFields(fieldList({{"Name", "one"}, {"Host", "y"}}), "C");
    // A, b, C shows the id order ignores case.
    EXPECT_EQ(kind.GetIds({}), (std::vector<std::string>{"A", "b", "C"}));
    // The filter value Y matches the stored y, so the filter ignores case.
    const TFilterItems hostY = {TFilterItem(true, "Y", 0, TFieldType::String, "Host", "Host", 0, true)};
    EXPECT_EQ(kind.GetIds(hostY), std::vector<std::string>{"C"});

    std::vector<std::string> names = {"before"};
    // Values are appended after what the vector held, in id order, with duplicates kept; objects
    // without the field add nothing.
    kind.GetFieldValues("Name", names);
    EXPECT_EQ(names, (std::vector<std::string>{"before", "two", "one", "one"}));
    std::vector<std::string> hosts;
    kind.GetFieldValues("Host", hosts);
    EXPECT_EQ(hosts, (std::vector<std::string>{"x", "y"}));
}

TEST_F(RegistryStore, DeleteObjectRemovesTheWholeSubKey)
{
    kind.SaveFields(fieldList({{"Name", "a"}}), "K");
    // A key nested below the object is removed with it.
    hive()->CreateKey(kind.Key + "\\K\\Below");
    EXPECT_EQ(kind.DeleteObject("K"), "K");
    EXPECT_FALSE(hive()->KeyExists(kind.Key + "\\K"));
    // Deleting a missing or an empty id returns empty.
    EXPECT_EQ(kind.DeleteObject("K"), "");
    EXPECT_EQ(kind.DeleteObject(""), "");
}

TEST_F(RegistryStore, CurrentObjectOperations)
{
    // With no object open, setting and saving the current object does nothing and creates no
    // object.
    EXPECT_FALSE(kind.HasCurrent());
    kind.SetCurrentField("Name", "ignored");
    kind.SaveCurrent();
    EXPECT_EQ(kind.GetCurrentField("Name"), "");
    EXPECT_TRUE(kind.GetIds({}).empty());

    kind.SaveFields(fieldList({{"Name", "first"}}), "K");
    kind.Open("K");
    // Opening an empty id keeps the previous current object.
    kind.Open("");
    EXPECT_EQ(kind.CurrentId, "K");
    EXPECT_EQ(kind.GetCurrentField("name"), "first");
    kind.SetCurrentField("Host", "h");
    // SaveCurrent writes back the loaded fields together with the change.
    kind.SaveCurrent();
    EXPECT_EQ(loaded("K"), (Values{{"Name", "first"}, {"Host", "h"}}));
}

TEST_F(RegistryStore, NestedRowsSurviveAsOneValue)
{
    const std::vector<TStringList> rows = {{"Type=0", "Folder=/in", "Mask=*.txt"}, {"Type=3", "Command=a=b"}};
    // ListToString packs several rows into one field value, which must come back through
    // StringToList unchanged, = inside values included.
    kind.SaveFields(fieldList({{"Sources", kind.ListToString(rows)}}), "JOB");
    TStringList fields;
    ASSERT_TRUE(kind.LoadFields(fields, "JOB"));
    std::vector<TStringList> back;
    kind.StringToList(kind.GetFieldValue("Sources", fields), back);
    EXPECT_EQ(back, rows);
}

TEST_F(RegistryStore, SaveThatCannotBeWrittenRaisesWithTheReason)
{
    // Ids that are empty or contain a backslash cannot be written and throw.
    EXPECT_THROW(kind.SaveFields(fieldList({{"Name", "a"}}), ""), Exception);
    EXPECT_THROW(kind.SaveFields(fieldList({{"Name", "a"}}), "a\\b"), Exception);

    // A hive that may not be written: the save fails loudly and names the file.
    qvtest::TempDir folder;
    { Registry(folder / "registry.db").CreateKey("x"); }
    // The hive file is made read-only for its owner.
    std::filesystem::permissions(folder / "registry.db", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string previous = std::getenv("QUORVIX_HOME");
    // With QUORVIX_HOME pointing at that folder, the save must throw an exception whose text names
    // the file.
    setenv("QUORVIX_HOME", folder.path().c_str(), 1);
    try {
        kind.SaveFields(fieldList({{"Name", "a"}}), "K");
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("registry.db"), std::string::npos) << e.what();
    }
    // The variable is put back before checking that the usual hive did not get the key.
    setenv("QUORVIX_HOME", previous.c_str(), 1);
    EXPECT_FALSE(hive()->KeyExists(kind.Key + "\\K"));
}

namespace {

// A kind with a computed column, as the job kind has.
class Computed : public Accounts {
public:
    Computed()
    {
        Captions.Add("Length", 60);
        // The _Length field has no stored value; GetColumnText computes its text from the Name
        // length.
        Fields.Add("_Length", TFieldType::Integer);
    }
    std::string GetColumnText(const std::string &id, const TStringList &fields, const TStringList &names,
                              int column) override
    {
        if (names[column] == "_Length")
            return std::to_string(GetFieldValue("Name", fields).size());
        // Every other column falls back to the base text.
        return Accounts::GetColumnText(id, fields, names, column);
    }
};

std::vector<std::vector<std::string>> shown(const std::vector<TCachedItem> &rows)
{
    std::vector<std::vector<std::string>> result;
    for (const TCachedItem &row : rows) {
        // Flattens each row to its id followed by its column texts.
        std::vector<std::string> line = {row.Id.Id};
        for (int k = 0; k < row.Texts.Count(); ++k)
            line.push_back(row.Texts[k]);
        result.push_back(line);
    }
    return result;
}

class RegistryLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        kind.SaveFields(fieldList({{"Name", "beta"}, {"Host", "h2"}}), "K1");
        kind.SaveFields(fieldList({{"Name", "Alpha"}, {"Host", "h9"}}), "K2");
        kind.SaveFields(fieldList({{"Name", "alpha"}, {"Host", "h1"}}), "K3");
        kind.SaveFields(fieldList({{"Host", "only host"}}), "K4");
        // K5 is unreadable and must appear in no list; K4 has no name.
        hive()->WriteValue(kind.Key + "\\K5", RegistryValue::Binary("data1", "damaged"));
    }
    Computed kind;
};

} // namespace

TEST_F(RegistryLists, ListViewRowsAreSortedByTheSortColumnThenByEveryColumn)
{
    using Shown = std::vector<std::vector<std::string>>;
    const Shown byName = {{"K4", "", "only host", "0"},
                          {"K3", "alpha", "h1", "5"},
                          {"K2", "Alpha", "h9", "5"},
                          {"K1", "beta", "h2", "4"}};
    // Sort column 2 is Name, 3 is Host and 4 the computed length, and a negative number reverses
    // the order. alpha and Alpha compare equal, so the later columns decide: h1 puts K3 before K2.
    EXPECT_EQ(shown(kind.ListViewRows(2, {})), byName);
    EXPECT_EQ(shown(kind.ListViewRows(-2, {})), Shown(byName.rbegin(), byName.rend()));
    EXPECT_EQ(shown(kind.ListViewRows(3, {}))[0], byName[1]);
    // The computed column sorts too; ties fall to the name.
    const Shown byLength = shown(kind.ListViewRows(4, {}));
    // The lengths are 0, 4, 5 and 5, and the two 5s fall back to the name, then to the host.
    EXPECT_EQ((std::vector<std::string>{byLength[0][0], byLength[1][0], byLength[2][0], byLength[3][0]}),
              (std::vector<std::string>{"K4", "K1", "K3", "K2"}));
    // A sort column beyond the fields leaves the order to the columns.
    EXPECT_EQ(shown(kind.ListViewRows(9, {})), byName);

    const TFilterItems alpha = {TFilterItem(true, "ALPHA", 0, TFieldType::String, "Name", "Name", 0, true)};
    // The filter keeps both spellings of alpha, in host order.
    EXPECT_EQ(shown(kind.ListViewRows(3, alpha)), (Shown{byName[1], byName[2]}));
}

TEST_F(RegistryLists, ComboBoxStartsWithTheNoneEntryThenSortedTexts)
{
    kind.ComboFields = {"Name", "Host"};
    // Each text joins the combo fields with a space, and an empty Name leaves no leading space.
    // Entries are sorted ignoring case, after a first none entry that has no id.
    const auto entries = kind.ComboBoxEntries({});
    std::vector<std::pair<std::string, std::string>> seen;
    for (const TComboEntry &entry : entries)
        seen.emplace_back(entry.Text, entry.Id ? entry.Id->Id : "(none)");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"<none>", "(none)"},
                                                                       {"alpha h1", "K3"},
                                                                       {"Alpha h9", "K2"},
                                                                       {"beta h2", "K1"},
                                                                       {"only host", "K4"}}));
}

TEST_F(RegistryLists, ComboBoxWithoutNoneTextHasOnlyObjects)
{
    class NoNone : public Accounts {
    public:
        // An empty none text drops the first entry.
        std::string GetNoneText() const override { return {}; }
    } plain;
    plain.SaveFields(fieldList({{"Name", "x"}}), "K");
    const auto entries = plain.ComboBoxEntries({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "x");
    EXPECT_EQ(entries[0].Id->Id, "K");
}

TEST_F(RegistryStore, NewIdsAreCapitalLettersNamingNoExistingObject)
{
    // The id is 16 capital letters, and a second draw gives a different one.
    const std::string id = NewRegistryId(kind.Key, 16);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << id;
    EXPECT_NE(NewRegistryId(kind.Key, 16), id);

    // With every one-letter key but "Q" taken, only "Q" can be drawn.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (c != 'Q')
            hive()->CreateKey(kind.Key + "\\" + c);
    // Every other single letter names an existing key, so each draw of length 1 must give Q.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(NewRegistryId(kind.Key, 1), "Q");

    // A collection key that does not exist still yields an id of the asked length.
    EXPECT_EQ(NewRegistryId(kind.Key + "\\Missing", 3).size(), 3u);
}

TEST(RegistryStoreKeys, CipherKeysAreReversedCharacters)
{
    class Kind : public TRegistryObjectDescriptor {
    public:
        explicit Kind(std::string key) : TRegistryObjectDescriptor(nullptr, "x", "x", std::move(key)) {}
    };
    // Key 1 is fixed. Key 2 is the collection path reversed character by character, with non-ASCII
    // letters kept whole rather than reversed byte by byte.
    EXPECT_EQ(Kind("SOFTWARE\\Tarnovell\\Quorvix\\Jobs").GetCipherKey1(), "sregnibrah_");
    EXPECT_EQ(Kind("SOFTWARE\\Tarnovell\\Quorvix\\Jobs").GetCipherKey2(), "sboJ\\xivrouQ\\llevonraT\\ERAWTFOS");
    EXPECT_EQ(Kind("Fiók\\Ár").GetCipherKey2(), "rÁ\\kóiF");
}

TEST(RegistryStoreKeys, NestedKindHasNoCollection)
{
    class Items : public TRegistryObjectDescriptor {
    public:
        // An empty collection path means listing gives nothing, loading fails even for the name of
        // an existing key, and saving throws.
        Items() : TRegistryObjectDescriptor(nullptr, "sources", "source", "") {}
    } items;
    Registry::CurrentUser()->CreateKey("SOFTWARE\\Tarnovell");
    EXPECT_TRUE(items.GetIds({}).empty());
    TStringList fields;
    EXPECT_FALSE(items.LoadFields(fields, "SOFTWARE"));
    EXPECT_THROW(items.SaveFields(fields, "X"), Exception);
}
