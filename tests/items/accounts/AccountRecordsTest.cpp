/*
 * Tests how e-mail, FTP and Flickr account records are stored, and how a job resolves, deletes and
 * sends through them. Every test starts from an empty store. Records are written either through an
 * account kind's SaveFields or by hand in the enciphered record format, and read back both ways.
 * Reading is checked for field parsing, for flags and numbers that fail to convert, and for what a
 * missing or damaged record gives. Further tests cover names being unique per kind, resolving a
 * reference first by key and then by exact name, refusing deletion while a job uses an account,
 * and sending mail with the account as sender.
 */
#include "items/accounts/EmailAccount.h"
#include "items/accounts/FlickrAccount.h"
#include "items/accounts/FtpAccount.h"

#include "engine/Job.h"
#include "engine/JobItems.h"
#include "framework/store/RecordReference.h"
#include "framework/text/StringUtils.h"
#include "framework/values/TypedValueError.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "support/NetServer.h"
#include "support/NetServerSmtp.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace qv;

namespace {

using Values = std::map<std::string, std::string>;

// Turns a map into the name/value list that SaveFields takes. std::map iterates in key order, so
// the fields are always added sorted by name.
TStringList fieldList(const Values &values)
{
    TStringList fields;
    for (const auto &[name, value] : values)
        fields.Add(name, TString(value));
    return fields;
}

// Every test starts with no stored account and no stored job.
class AccountStore : public ::testing::Test {
protected:
    // Deleting every collection before each test keeps records left by one test from making a name
    // non-unique, or a key resolvable, in the next.
    void SetUp() override
    {
        for (const char *key : {TEmailAccount::CollectionKey, TFtpAccount::CollectionKey,
                                TFlickrAccount::CollectionKey, TJob::CollectionKey})
            Registry::CurrentUser()->DeleteKey(key);
    }

    // Saves the values as a new record of the given kind under a fresh id from NewRegistryId, and
    // returns that id so the test can use it as the account key.
    static std::string store(TAccountKind &kind, const Values &values)
    {
        const std::string key = NewRegistryId(kind.Key, 16);
        kind.SaveFields(fieldList(values), key);
        return key;
    }

    // A record written as another program would write it: from the record
    // format alone.
    static void writeByHand(const std::string &collection, const std::string &key, const std::string &text)
    {
        // The record is kept as a binary value named data1 under collection\key, and the
        // collection name is passed to recordref::encipher along with the plain block.
        Registry::CurrentUser()->WriteValue(
            collection + "\\" + key,
            RegistryValue::Binary("data1", recordref::encipher(recordref::plainBlock(text), collection)));
    }

    static Values readByHand(const std::string &collection, const std::string &key)
    {
        // A missing data1 value and a record that recordref::decode cannot read both yield an
        // empty map. A failed save therefore never equals a non-empty expectation.
        const std::optional<RegistryValue> data1 = Registry::CurrentUser()->ReadValue(collection + "\\" + key, "data1");
        if (!data1)
            return {};
        return recordref::decode(data1->data, collection).value_or(Values{});
    }
};

TEST_F(AccountStore, EmailRecordsReadAndWriteTheStoredFormat)
{
    // Fields in the hand-written record are separated by the 0x04 byte. "IncomingPassword=p=w"
    // must read back as "p=w", so only the first '=' splits a name from its value. ServerType
    // arrives as the integer 2.
    writeByHand(TEmailAccount::CollectionKey, "HANDWRITTENEMAIL",
                "Name=Office\x04IncomingServer=mail.example.com:995\x04IncomingUsername=bob\x04"
                "IncomingPassword=p=w\x04ServerType=2\x04OutgoingServer=smtp.example.com\x04"
                "OutgoingUsername=bob@example.com\x04OutgoingPassword=s3cret\x04"
                "SenderEmailAddress=jobs@example.com\x04SenderDisplayName=Nightly Jobs");
    TEmailAccount accounts;
    TEmailAccountData account;
    ASSERT_TRUE(accounts.GetAccount("HANDWRITTENEMAIL", account));
    EXPECT_EQ(account.Name, "Office");
    EXPECT_EQ(account.IncomingServer, "mail.example.com:995");
    EXPECT_EQ(account.IncomingUsername, "bob");
    EXPECT_EQ(account.IncomingPassword, "p=w");
    EXPECT_EQ(account.ServerType, 2);
    EXPECT_EQ(account.OutgoingServer, "smtp.example.com");
    EXPECT_EQ(account.OutgoingUsername, "bob@example.com");
    EXPECT_EQ(account.OutgoingPassword, "s3cret");
    EXPECT_EQ(account.SenderEmailAddress, "jobs@example.com");
    EXPECT_EQ(account.SenderDisplayName, "Nightly Jobs");

    // The password carries a control byte. The read-back map must equal the saved one exactly, so
    // the store may not add, drop or alter any field.
    const Values saved{{"Name", "Home"}, {"IncomingServer", "pop.example.net"}, {"ServerType", "1"},
                       {"IncomingPassword", "pa\x01ss"}};
    EXPECT_EQ(readByHand(TEmailAccount::CollectionKey, store(accounts, saved)), saved);
}

TEST_F(AccountStore, FtpAndFlickrRecordsReadAndWriteTheStoredFormat)
{
    // The Host value keeps its leading and inner spaces, so reading does no trimming.
    // PassiveMode=1 reads as true.
    writeByHand(TFtpAccount::CollectionKey, "HANDWRITTENFTPAC",
                "Name=Uploads\x04Host= ftp.example.com : 2121\x04Username=anna\x04Password=pw\x04PassiveMode=1");
    TFtpAccount ftp;
    TFtpAccountData account;
    ASSERT_TRUE(ftp.GetAccount("HANDWRITTENFTPAC", account));
    EXPECT_EQ(account.Name, "Uploads");
    EXPECT_EQ(account.Host, " ftp.example.com : 2121");
    EXPECT_EQ(account.Username, "anna");
    EXPECT_EQ(account.Password, "pw");
    EXPECT_TRUE(account.PassiveMode);

    TFlickrAccount flickr;
    const Values saved{{"Name", "Photos"}, {"Username", "anna"}, {"Password", "pw"}};
    const std::string key = store(flickr, saved);
    EXPECT_EQ(readByHand(TFlickrAccount::CollectionKey, key), saved);
    // GetAccountName looks up the Name field of the record stored under the key.
    EXPECT_EQ(flickr.GetAccountName(key), "Photos");
}

TEST_F(AccountStore, AnAccountThatDoesNotLoadGivesNothing)
{
    // A data1 value that does not decode stands for a damaged account. It is tried together with a
    // key that does not exist and with the empty key.
    Registry::CurrentUser()->WriteValue(std::string(TEmailAccount::CollectionKey) + "\\DAMAGEDDAMAGEDDA",
                                        RegistryValue::Binary("data1", "not a record"));
    TEmailAccount email;
    // Every field starts non-empty, so the checks below prove that a failed GetAccount clears its
    // output: strings become empty and ServerType becomes 0.
    TEmailAccountData mail{"x", "x", "x", "x", 7, "x", "x", "x", "x", "x"};
    for (const std::string key : {"DAMAGEDDAMAGEDDA", "NOSUCHACCOUNTKEY", ""}) {
        EXPECT_FALSE(email.GetAccount(key, mail)) << key;
        EXPECT_EQ(mail.Name + mail.IncomingServer + mail.OutgoingPassword + mail.SenderDisplayName, "");
        EXPECT_EQ(mail.ServerType, 0);
        // For each of the three unreadable keys the name comes back as the empty string rather
        // than an exception.
        EXPECT_EQ(email.GetAccountName(key), "");
    }
    TFtpAccount ftp;
    TFtpAccountData account{"x", "x", "x", "x", true};
    EXPECT_FALSE(ftp.GetAccount("NOSUCHACCOUNTKEY", account));
    EXPECT_EQ(account.Name + account.Host + account.Username + account.Password, "");
    EXPECT_FALSE(account.PassiveMode);
}

TEST_F(AccountStore, StoredFlagsAndNumbersConvertOrFail)
{
    TFtpAccount ftp;
    // Each case stores PassiveMode as given, or leaves it out when the text is empty. It then
    // expects either the flag read back or an EConvertError: 1, 0, True and False convert, while
    // "yes" and a missing value throw.
    const struct {
        std::string passive; // empty: not stored
        std::optional<bool> read;
    } cases[] = {{"1", true}, {"0", false}, {"True", true}, {"False", false}, {"yes", {}}, {"", {}}};
    for (const auto &c : cases) {
        Values values{{"Name", "F"}, {"Host", "h"}, {"Username", "u"}};
        if (!c.passive.empty())
            values["PassiveMode"] = c.passive;
        const std::string key = store(ftp, values);
        TFtpAccountData account;
        if (c.read) {
            ASSERT_TRUE(ftp.GetAccount(key, account)) << c.passive;
            EXPECT_EQ(account.PassiveMode, *c.read) << c.passive;
        } else {
            EXPECT_THROW(ftp.GetAccount(key, account), EConvertError) << c.passive;
        }
    }

    TEmailAccount email;
    TEmailAccountData account;
    // ServerType must convert to an integer. Both a non-numeric value and a missing one make
    // GetAccount throw EConvertError instead of defaulting.
    for (const std::string serverType : {"x", ""}) {
        Values values{{"Name", "E"}, {"IncomingServer", "h"}};
        if (!serverType.empty())
            values["ServerType"] = serverType;
        EXPECT_THROW(email.GetAccount(store(email, values), account), EConvertError) << serverType;
    }
}

TEST_F(AccountStore, NamesAreUniquePerKindComparedExactly)
{
    TEmailAccount email;
    TFtpAccount ftp;
    const std::string office = store(email, {{"Name", "Office"}, {"ServerType", "1"}});
    // IsUnique(field, value, key) is false once some stored record already holds the value.
    EXPECT_FALSE(email.IsUnique("Name", "Office", ""));
    // The account itself, when it is edited, does not count.
    EXPECT_TRUE(email.IsUnique("Name", "Office", office));
    // The comparison is case-sensitive and limited to one kind. "office" is still free among
    // e-mail accounts, and "Office" is free among FTP accounts.
    EXPECT_TRUE(email.IsUnique("Name", "office", ""));
    EXPECT_TRUE(ftp.IsUnique("Name", "Office", ""));
}

TEST_F(AccountStore, ItemsResolveByKeyThenByExactNameElseTheAccountIsUnknown)
{
    TEmailAccount email;
    TFtpAccount ftp;
    // These records are two e-mail names that differ only in case, an e-mail record without a
    // Name, and an FTP account. IncomingServer tells which e-mail record a reference resolved to.
    const std::string office = store(email, {{"Name", "Office"}, {"ServerType", "2"}, {"IncomingServer", "imap"}});
    const std::string lower = store(email, {{"Name", "office"}, {"ServerType", "1"}, {"IncomingServer", "pop"}});
    const std::string nameless = store(email, {{"ServerType", "1"}, {"IncomingServer", "anonymous"}});
    const std::string uploads = store(ftp, {{"Name", "Uploads"}, {"Host", "ftp"}, {"PassiveMode", "1"}});
    const struct {
        std::string reference;
        std::string server; // empty: unknown
    } cases[] = {
        {office, "imap"},
        {lower, "pop"},
        {"Office", "imap"},
        {"office", "pop"},
        {"OFFICE", ""},
        {"Uploads", ""}, // an account of another kind
        {uploads, ""},
        {nameless, ""}, // a key whose record has no name is taken as a name
        {"", ""},       // no account chosen never finds the nameless one
    };
    // A reference that fails to resolve must throw with the text "Unknown e-mail account "
    // followed by the reference, the empty reference included. ADD_FAILURE catches a reference
    // that resolved when it should not have.
    for (const auto &c : cases) {
        if (c.server.empty()) {
            try {
                email.Resolve(c.reference);
                ADD_FAILURE() << "resolved: " << c.reference;
            } catch (const Exception &e) {
                EXPECT_STREQ(e.what(), ("Unknown e-mail account " + c.reference).c_str());
            }
        } else {
            EXPECT_EQ(email.Resolve(c.reference).IncomingServer, c.server) << c.reference;
        }
    }
    EXPECT_EQ(ftp.Resolve("Uploads").Host, "ftp");
    // ResolveKey of an existing FTP key gives that same key back.
    EXPECT_EQ(ftp.ResolveKey(uploads), uploads);
    try {
        // A name stored only among e-mail accounts is unknown to the FTP kind, and the message
        // names the ftp kind.
        ftp.Resolve("Office");
        ADD_FAILURE() << "an e-mail account resolved as an FTP account";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Unknown ftp account Office");
    }
}

// Deleting is refused while any job's source or action uses the account.
TEST_F(AccountStore, DeletionIsRefusedWhileASourceOrAnActionUsesTheAccount)
{
    TJob jobs;
    TSources sources;
    TActions actions;
    struct Kind {
        std::function<std::unique_ptr<TAccountKind>()> make;
        const char *singular;
    };
    // Each kind is built through a factory, so the same checks run through the TAccountKind
    // interface for all three kinds.
    const Kind kinds[] = {
        {[] { return std::make_unique<TEmailAccount>(); }, "e-mail account"},
        {[] { return std::make_unique<TFtpAccount>(); }, "ftp account"},
        {[] { return std::make_unique<TFlickrAccount>(); }, "flickr account"},
    };
    for (const Kind &k : kinds) {
        const std::unique_ptr<TAccountKind> kind = k.make();
        const std::string bySource = store(*kind, {{"Name", "S"}});
        const std::string byAction = store(*kind, {{"Name", "A"}});
        const std::string unused = store(*kind, {{"Name", "U"}});
        // One job refers to bySource from a source entry and to byAction from an action entry,
        // while unused is referred to nowhere. Jobs saved for earlier kinds stay stored but refer
        // to other kinds' keys.
        jobs.SaveFields(fieldList({{"Name", "J"},
                                   {"Sources", sources.ListToString({{"Type=3", "Account=" + bySource}})},
                                   {"Actions", actions.ListToString({{"Type=12", "Account=" + byAction}})}}),
                        NewRegistryId(TJob::CollectionKey, 16));

        // For a referenced account the prompt shows the error, DeleteWithConfirmation returns the
        // empty string, and the record still reads its name, so nothing was deleted.
        for (const std::string &used : {bySource, byAction}) {
            qvtest::ScriptedPrompts prompts;
            prompts.Expect(TMessageKind::Error, std::string("The ") + k.singular +
                                                    " cannot be deleted because there are jobs referencing it.");
            EXPECT_EQ(kind->DeleteWithConfirmation(prompts, used), "") << k.singular;
            EXPECT_EQ(kind->GetAccountName(used), used == bySource ? "S" : "A");
        }
        // The unreferenced account gets a confirmation that is answered with ModalYes. The call
        // returns the deleted key, and its name then reads empty.
        qvtest::ScriptedPrompts prompts;
        prompts.Expect(TMessageKind::Confirmation,
                       std::string("Are you sure you want to delete the selected ") + k.singular + "?", ModalYes);
        EXPECT_EQ(kind->DeleteWithConfirmation(prompts, unused), unused) << k.singular;
        EXPECT_EQ(kind->GetAccountName(unused), "");
    }
}

TEST_F(AccountStore, SendMailSendsThroughTheAccountAsItsSender)
{
    qvtest::SmtpServer smtp;
    // The SMTP server is started with the login bob/s3cret, which matches the account's outgoing
    // credentials below.
    QVTEST_START_SERVER(smtp.start({"bob", "s3cret"}));
    TEmailAccount accounts;
    const std::string key = store(accounts, {{"Name", "Out"},
                                             {"ServerType", "1"},
                                             {"OutgoingServer", smtp.address()},
                                             {"OutgoingUsername", "bob"},
                                             {"OutgoingPassword", "s3cret"},
                                             {"SenderEmailAddress", "jobs@example.org"},
                                             {"SenderDisplayName", "Nightly Jobs"}});
    // ServerType "x" cannot convert, so this record fails to load when it is used for sending.
    const std::string damaged = store(accounts, {{"Name", "Bad"}, {"ServerType", "x"}});
    TMailMessage message;
    message.From = {"Someone", "someone@example.com"};
    message.To = ParseAddressList("ops@example.com");
    message.Subject = "Files";
    message.Body = "Attached.";

    // SendMail reports failure as returned text instead of throwing. An unknown key gives the
    // kind's message without the reference, and the message's From is left untouched.
    EXPECT_EQ(accounts.SendMail("NOSUCHACCOUNTKEY", message), "Unknown e-mail account");
    EXPECT_EQ(message.From.Address, "someone@example.com");
    // A load failure comes back as the text of the conversion error.
    EXPECT_EQ(accounts.SendMail(damaged, message), "'x' is not a valid integer value");
    // On success the empty string is returned. From is then replaced by the account's display name
    // and address, which also appear as the SMTP envelope sender and as the From header of the
    // received message.
    EXPECT_EQ(accounts.SendMail(key, message), "");

    const TMailAddress sender{"Nightly Jobs", "jobs@example.org"};
    EXPECT_EQ(message.From, sender);
    const auto received = smtp.messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].login, "bob");
    EXPECT_EQ(received[0].mailFrom, "jobs@example.org");
    qvtest::TempDir saved;
    EXPECT_EQ(ParseMailMessage(received[0].data, saved.path()).From, sender);
}

// From these cases: a domain without a dot fails, a top-level label of seven letters fails where
// six pass, and a trailing LF or CRLF makes the address invalid instead of being ignored.
TEST(EmailAccountRules, SenderAddressPattern)
{
    const struct {
        const char *address;
        bool valid;
    } cases[] = {
        {"jobs@example.com", true},
        {"first.last+tag_1%x@mail-1.example.museum", true},
        {"jobs@example", false},
        {"jobs@example.toolong", false},
        {"@example.com", false},
        {"jo bs@example.com", false},
        {"jobs@example.com\n", false},
        {"jobs@example.com\r\n", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidSenderEmailAddress(c.address), c.valid) << c.address;
}

TEST(EmailAccountRules, AtLeastOneServer)
{
    // Either server alone is enough. Only when both are empty does the check throw, with the
    // message checked below.
    EXPECT_NO_THROW(CheckEmailAccountServers("pop.example.com", ""));
    EXPECT_NO_THROW(CheckEmailAccountServers("", "smtp.example.com"));
    try {
        CheckEmailAccountServers("", "");
        ADD_FAILURE() << "no server passed";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "At least one of the servers has to be specified.");
    }
}

TEST(EmailAccountRules, ListCaptionNamesTheHalfTheEditorNeeds)
{
    TEmailAccount accounts;
    // The caption depends on which editor lists the accounts: the source editor asks for incoming
    // servers and the action editor for outgoing ones.
    EXPECT_EQ(accounts.GetListCaption(TEmailAccountListOwner::Other), "E-mail accounts");
    EXPECT_EQ(accounts.GetListCaption(TEmailAccountListOwner::EmailSource),
              "E-mail accounts with incoming e-mail server specification");
    EXPECT_EQ(accounts.GetListCaption(TEmailAccountListOwner::EmailAction),
              "E-mail accounts with outgoing e-mail server specification");
}

} // namespace
