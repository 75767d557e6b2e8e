#include "engine/ItemDisplayValues.h"

#include "engine/QuorvixObjectDescriptor.h"
#include "framework/values/TypedValue.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>


namespace {

using qv::TItemAccounts;
using qv::TStringList;

// An account kind in its own test collection, holding the given records.
class StoredAccounts : public qv::TQuorvixObjectDescriptor {
public:
    StoredAccounts(const std::string &collection,
                   std::initializer_list<std::pair<std::string, TStringList>> records)
        : TQuorvixObjectDescriptor(nullptr, "accounts", "account", "SOFTWARE\\Tarnovell\\Test\\" + collection)
    {
        qv::Registry::CurrentUser()->DeleteKey(Key);
        for (const auto &[key, values] : records) {
            TStringList fields;
            for (int k = 0; k < values.Count(); ++k)
                SetField(values.Names(k), values.ValueFromIndex(k), fields);
            SaveFields(fields, key);
        }
    }
};

// Stored anew for each test: a test leaves the hive as it found it.
StoredAccounts emailAccounts()
{
    return StoredAccounts("E-mail", {{"POPPOPPOPPOPPOPP", {"Name=Home mail", "ServerType=1"}},
                                     {"IMAPIMAPIMAPIMAP", {"Name=Work mail", "ServerType=2"}}});
}

StoredAccounts ftpAccounts()
{
    return StoredAccounts("Ftp", {{"FTPFTPFTPFTPFTPF", {"Name=Web server"}}});
}

struct DisplayCase {
    const char *what;
    TStringList item;
    const char *path;     // expected _Path, "" = absent
    const char *filename; // expected _Filename, "" = absent
};

void checkCases(const std::vector<DisplayCase> &cases, void (*add)(TStringList &, const TItemAccounts &))
{
    StoredAccounts email = emailAccounts();
    StoredAccounts ftp = ftpAccounts();
    for (const DisplayCase &c : cases) {
        TStringList values = c.item;
        add(values, {&email, &ftp});
        EXPECT_EQ(values.Values("_Path"), c.path) << c.what;
        EXPECT_EQ(values.Values("_Filename"), c.filename) << c.what;
        EXPECT_EQ(values.IndexOfName("_Path") >= 0, *c.path != 0) << c.what << ": an empty value is no line";
    }
}

TEST(ItemDisplayValues, SourcesByKind)
{
    checkCases(
        {
            {"file", {"Type=0", "Path=/in/", "Filename=report.txt"}, "/in/", "report.txt"},
            {"folder, filter on", {"Type=1", "Path=/in", "FilterFilenameEnabled=1", "FilterFilename=*.txt"}, "/in",
             "*.txt"},
            {"folder, filter off", {"Type=1", "Path=/in", "FilterFilenameEnabled=0", "FilterFilename=*.txt"}, "/in",
             ""},
            {"folder, own Filename is not the filter", {"Type=1", "Path=/in", "Filename=x"}, "/in", ""},
            {"POP3 mail shows no folder", {"Type=2", "Account=POPPOPPOPPOPPOPP", "Path=INBOX"}, "[Home mail] ", ""},
            {"IMAP4 mail shows its folder", {"Type=2", "Account=IMAPIMAPIMAPIMAP", "Path=INBOX"},
             "[Work mail] INBOX", ""},
            {"deleted mail account: its key", {"Type=2", "Account=GONEGONEGONEGONE"}, "[GONEGONEGONEGONE] ", ""},
            {"no mail account", {"Type=2", "FilterFilenameEnabled=1", "FilterFilename=*.pdf"}, "[E-mail account] ",
             "*.pdf"},
            {"ftp", {"Type=3", "Account=FTPFTPFTPFTPFTPF", "Path=/pub"}, "[Web server] /pub", ""},
            {"ftp without account", {"Type=3", "Path=/pub"}, "[Ftp account] /pub", ""},
            {"ftp account named by its name", {"Type=3", "Account=Web server", "Path=/"}, "[Web server] /", ""},
            {"http", {"Type=4", "Path=http://example.org/a", "Filename=a.html"}, "http://example.org/a", "a.html"},
            {"http with a login", {"Type=4", "Path=http://bob:s3cret@example.org/a/", "Filename=a.html"},
             "http://example.org/a/", "a.html"},
            {"unknown type", {"Type=5", "Path=/in", "Filename=x"}, "", ""},
            {"no type", {"Path=/in", "Filename=x"}, "", ""},
        },
        qv::AddSourceDisplayValues);
}

TEST(ItemDisplayValues, ActionsByKind)
{
    const std::string fixedDate = qv::XDateTimeToStr(qv::CombineDateTime(45000, 0.5));
    checkCases(
        {
            {"copy", {"Type=0", "Path=/out", "FilterFilenameEnabled=1", "FilterFilename=*.txt"}, "/out", "*.txt"},
            {"rename", {"Type=2", "Path=*.bak"}, "*.bak", ""},
            {"delete", {"Type=3", "Path=/ignored", "FilterFilenameEnabled=1", "FilterFilename=*.tmp"}, "", "*.tmp"},
            {"attributes", {"Type=4", "AttributeArchive=1", "AttributeSystem=-1", "AttributeHidden=0",
                            "AttributeReadonly=1"}, "AhR", ""},
            {"dates, fixed", {"Type=5", "DateType=1", "DateDate=45000", "DateTime=0.5"}, fixedDate.c_str(), ""},
            {"zip", {"Type=6", "Path=/out/a.zip"}, "/out/a.zip", ""},
            {"command", {"Type=8", "Path=gzip %path%"}, "gzip %path%", ""},
            {"text", {"Type=9", "Path=foo", "PathReplace=bar"}, "replace foo to bar", ""},
            {"mail", {"Type=10", "Account=IMAPIMAPIMAPIMAP", "To=a@x.org", "BCC=c@x.org"},
             "[Work mail] a@x.org;c@x.org", ""},
            {"mail, no recipients, no account", {"Type=10"}, "[E-mail account] ", ""},
            {"ftp", {"Type=11", "Account=FTPFTPFTPFTPFTPF", "Path=/up"}, "[Web server] /up", ""},
            {"encrypt", {"Type=12", "Path=/x", "FilterFilenameEnabled=1", "FilterFilename=*.doc"}, "", "*.doc"},
            {"unknown type keeps the filter column", {"Type=14", "Path=/x", "FilterFilenameEnabled=1",
                                                      "FilterFilename=*"}, "", "*"},
        },
        qv::AddActionDisplayValues);
}

TEST(ItemDisplayValues, RebuiltFromScratchAndRemovedWhole)
{
    TStringList values{"Type=3", "_Path=stale", "_Filename=stale", "_Other=x", "Path=/in"};
    qv::AddActionDisplayValues(values, {});
    EXPECT_EQ(values.Values("_Path"), "");
    EXPECT_EQ(values.Values("_Filename"), "");

    qv::RemoveDisplayValues(values);
    EXPECT_EQ(values, (TStringList{"Type=3", "Path=/in"}));
}

TEST(ItemDisplayValues, AttributeSummary)
{
    const auto summary = [](const char *a, const char *s, const char *h, const char *r) {
        TStringList values;
        values.SetValue("AttributeArchive", a);
        values.SetValue("AttributeSystem", s);
        values.SetValue("AttributeHidden", h);
        values.SetValue("AttributeReadonly", r);
        return qv::DescribeAttributeValues(values);
    };
    EXPECT_EQ(summary("1", "1", "1", "1"), "ASHR");
    EXPECT_EQ(summary("0", "0", "0", "0"), "ashr");
    EXPECT_EQ(summary("-1", "-1", "-1", "-1"), "");
    EXPECT_EQ(summary("1", "-1", "0", "1"), "AhR");
}

TEST(ItemDisplayValues, DateSummary)
{
    const std::vector<std::pair<TStringList, std::string>> cases{
        {{"DateType=2", "DateHours=5", "DateDirection=1"}, "0 days and 5 hours forward from now"},
        {{"DateType=2", "DateDays=3", "DateHours=4", "DateDirection=-1"}, "3 days and 4 hours backwards from now"},
        {{"DateType=3", "DateShiftDays=1", "DateShiftDirection=-1", "DateDays=9"},
         "1 days and 0 hours backwards from current"},
        {{"DateType=1", "DateDate=not a day", "DateTime=0.5"}, ""},
        {{"DateType=1"}, ""},
        {{"DateType=4", "DateDays=1"}, ""},
        {{}, ""},
    };
    for (const auto &[values, expected] : cases)
        EXPECT_EQ(qv::DescribeDateValues(values), expected) << values.Text();
}

} // namespace
