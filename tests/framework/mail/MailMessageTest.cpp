/*
 * Tests the conversion of mail between TMailMessage and raw text. FormatMailMessage writes a
 * message as CRLF text for SMTP; ParseMailMessage and ParseMailMessageFile read raw text back,
 * save each attachment as a file in the given folder, and record its path in StoredPathName. A
 * single-part text message parses into Body with no Parts. A multipart one fills Parts in document
 * order with Text and Attachment kinds. Helpers build raw messages by hand, so that each test
 * isolates one parsing rule: long text around MaxMailText, base64 with or without padding, and
 * names split into encoded-words.
 */
#include "framework/mail/MailMessage.h"

#include "platform/Exception.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <filesystem>
#include <regex>

using namespace qv;

namespace {

std::string fixture(const std::string &name)
{
    // QUORVIX_TESTS_DIR must be defined at build time as the folder holding the test sources.
    return qvtest::readFile(std::filesystem::path(QUORVIX_TESTS_DIR) / "framework/mail/fixtures" / name);
}

// The header block of a formatted message, unfolded.
std::string headerBlock(const std::string &raw)
{
    // Cuts at the blank line, keeping the last header's CRLF. The regex joins each folded
    // continuation line, CRLF followed by space or tab, onto its header, so find can match a
    // header whole.
    const std::string block = raw.substr(0, raw.find("\r\n\r\n") + 2);
    return std::regex_replace(block, std::regex("\r\n[ \t]+"), " ");
}

// Every LF must follow a CR. An LF at index 0 counts as bare.
bool hasBareLineFeed(const std::string &raw)
{
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r'))
            return true;
    return false;
}

// Parts also holds text parts; nested.eml has three before its attachments.
std::vector<const TMailPart *> attachmentsOf(const TMailMessage &message)
{
    std::vector<const TMailPart *> out;
    for (const TMailPart &part : message.Parts)
        if (part.Kind == TMailPartKind::Attachment)
            out.push_back(&part);
    return out;
}

} // namespace

TEST(ParseAddressList, SplitsAtCommasAndSemicolons)
{
    const struct {
        std::string text;
        TMailAddressList addresses;
    } cases[] = {
        {"a@x.com", {{"", "a@x.com"}}},
        {"a@x.com; b@y.org, c@z.net", {{"", "a@x.com"}, {"", "b@y.org"}, {"", "c@z.net"}}},
        {"a@x.com ;; b@y.org;", {{"", "a@x.com"}, {"", "b@y.org"}}},
        {"Ann Lee <ann@x.com>", {{"Ann Lee", "ann@x.com"}}},
        // Separators inside a quoted name belong to the name.
        {"\"Lee, Ann; Ops\" <ann@x.com>;bob@y.org", {{"Lee, Ann; Ops", "ann@x.com"}, {"", "bob@y.org"}}},
        {"", {}},
        {" ; , ", {}},
    };
    // The cases show that empty entries from doubled or trailing separators are dropped, and blank
    // input gives an empty list.
    for (const auto &c : cases)
        EXPECT_EQ(ParseAddressList(c.text), c.addresses) << c.text;
}

TEST(MailMessage, FormatsForSmtpAndParsesBack)
{
    qvtest::TempDir files;
    qvtest::writeFile(files / "report.csv", "a;b\n1;2\n");
    // The explicit length keeps the leading NUL. The CRLF "." CRLF inside checks that a lone dot
    // line in attachment bytes survives SMTP formatting.
    const std::string binary("\x00\x01\xff\r\n.\r\nend", 12);
    qvtest::writeFile(files / "Übersicht März.bin", binary);

    TMailMessage message;
    message.From = {"Jörg Quorvix", "jobs@example.org"};
    message.To = ParseAddressList("ops@example.com; Desk <desk@example.com>");
    message.CC = ParseAddressList("audit@example.com");
    message.BCC = ParseAddressList("hidden@example.com");
    message.Subject = "Nightly report — März";
    // Seconds since the epoch; parsing must return the same value.
    message.Date = 1709716200;
    // The body uses bare LF. After the round trip its lines end in CRLF, and the lone "." line is
    // still there.
    message.Body = "Grüße,\nthe files are attached.\n.\nA line with only a dot above.";
    message.Headers = {{"X-Job", "nightly"}};
    message.AddAttachment(files / "report.csv");
    message.AddAttachment(files / "Übersicht März.bin");
    ASSERT_TRUE(message.HasAttachment());

    const std::string raw = FormatMailMessage(message);
    EXPECT_FALSE(hasBareLineFeed(raw));
    const std::string headers = headerBlock(raw);
    // Bcc recipients must not appear in the header or anywhere in the raw text, yet the parsed To
    // and CC still match.
    EXPECT_EQ(headers.find("Bcc:"), std::string::npos) << headers;
    EXPECT_EQ(raw.find("hidden@example.com"), std::string::npos);
    // Nothing but ASCII travels in headers.
    for (unsigned char c : headers)
        ASSERT_LT(c, 0x80) << headers;
    EXPECT_NE(headers.find("Message-Id: <"), std::string::npos) << headers;
    EXPECT_NE(headers.find("X-Job: nightly"), std::string::npos) << headers;

    qvtest::TempDir saved;
    const TMailMessage back = ParseMailMessage(raw, saved.path());
    EXPECT_EQ(back.From, message.From);
    EXPECT_EQ(back.To, message.To);
    EXPECT_EQ(back.CC, message.CC);
    EXPECT_TRUE(back.BCC.empty());
    EXPECT_EQ(back.Subject, message.Subject);
    EXPECT_EQ(back.Date, message.Date);
    ASSERT_EQ(back.Parts.size(), 3u);
    EXPECT_EQ(back.Parts[0].Kind, TMailPartKind::Text);
    EXPECT_EQ(back.Parts[0].Text, "Grüße,\r\nthe files are attached.\r\n.\r\nA line with only a dot above.");
    const auto attachments = attachmentsOf(back);
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0]->FileName, "report.csv");
    EXPECT_EQ(qvtest::readFile(attachments[0]->StoredPathName), "a;b\n1;2\n");
    EXPECT_EQ(attachments[1]->FileName, "Übersicht März.bin");
    EXPECT_EQ(qvtest::readFile(attachments[1]->StoredPathName), binary);
    for (const TMailPart *attachment : attachments)
        EXPECT_EQ(std::filesystem::path(attachment->StoredPathName).parent_path(), saved.path());
}

TEST(MailMessage, MessageWithoutAttachmentsIsOnePlainPart)
{
    TMailMessage message;
    message.From = {"", "jobs@example.org"};
    message.To = {{"", "ops@example.com"}};
    message.Body = "Only text";
    const std::string raw = FormatMailMessage(message);
    EXPECT_NE(headerBlock(raw).find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << raw;

    qvtest::TempDir saved;
    const TMailMessage back = ParseMailMessage(raw, saved.path());
    // A message without attachments parses to Body alone. The parsed body gains a closing CRLF.
    EXPECT_TRUE(back.Parts.empty());
    EXPECT_EQ(back.Body, "Only text\r\n");
    // Date was never set, yet the parsed message carries one.
    EXPECT_TRUE(back.Date.has_value());
}

TEST(MailMessage, UnreadableAttachmentFailsFormatting)
{
    qvtest::TempDir files;
    TMailMessage message;
    message.To = {{"", "ops@example.com"}};
    message.AddAttachment(files / "missing.txt");
    try {
        FormatMailMessage(message);
        FAIL() << "formatted a message whose attachment is missing";
    } catch (const Exception &e) {
        // The error names the path of the missing file.
        EXPECT_NE(std::string(e.what()).find((files / "missing.txt").string()), std::string::npos) << e.what();
    }
}

TEST(MailMessage, ParsesNestedPartsAndHeaders)
{
    qvtest::TempDir saved;
    const TMailMessage message = ParseMailMessage(fixture("nested.eml"), saved.path());
    // The comma in the display name stays inside it.
    EXPECT_EQ(message.From, (TMailAddress{"Reports, Daily", "reports@example.org"}));
    EXPECT_EQ(message.To, (TMailAddressList{{"", "ops@example.com"}, {"Second Desk", "desk@example.com"}}));
    EXPECT_EQ(message.CC, (TMailAddressList{{"", "audit@example.com"}}));
    EXPECT_EQ(message.Subject, "Nested");
    EXPECT_EQ(message.Date, 1709749800);
    EXPECT_EQ(message.Headers,
              (std::vector<std::pair<std::string, std::string>>{{"Message-Id", "<nested-1@example.org>"},
                                                                {"X-Job", "nightly"}}));

    const struct {
        TMailPartKind kind;
        std::string contentTypeStart;
        std::string fileName;
        std::string content; // text, or the saved file's bytes
    } expected[] = {
        {TMailPartKind::Text, "text/plain", "", "First plain"},
        {TMailPartKind::Text, "text/html", "", "<p>First plain</p>"},
        {TMailPartKind::Text, "text/plain", "", "Second plain"},
        {TMailPartKind::Attachment, "application/pdf", "résumé.pdf", "%PDF-1.4\n%\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x9f\n"},
        {TMailPartKind::Attachment, "text/plain", "Übersicht.txt", "Not body text"},
        {TMailPartKind::Attachment, "message/rfc822", "", ""},
    };
    ASSERT_EQ(message.Parts.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TMailPart &part = message.Parts[i];
        const auto &want = expected[i];
        SCOPED_TRACE("part " + std::to_string(i));
        EXPECT_EQ(part.Kind, want.kind);
        // rfind at position 0 tests for a prefix, because ContentType may carry parameters after
        // the type.
        EXPECT_EQ(part.ContentType.rfind(want.contentTypeStart, 0), 0u) << part.ContentType;
        EXPECT_EQ(part.FileName, want.fileName);
        if (want.kind == TMailPartKind::Text) {
            // Trailing CR and LF are stripped before comparing, so line-end differences at the end
            // do not matter.
            EXPECT_EQ(part.Text.substr(0, part.Text.find_last_not_of("\r\n") + 1), want.content);
        } else if (!want.content.empty()) {
            // Only the first bytes of the saved file are compared. An empty expectation skips the
            // check; the forwarded message is checked below instead.
            EXPECT_EQ(qvtest::readFile(part.StoredPathName).substr(0, want.content.size()), want.content);
        }
    }
    // The forwarded message is saved whole.
    EXPECT_NE(qvtest::readFile(message.Parts[5].StoredPathName).find("Subject: Forwarded"), std::string::npos);
}

TEST(MailMessage, ParsesHeaderBlockAlone)
{
    qvtest::TempDir saved;
    const std::string raw = fixture("nested.eml");
    // The fixture ends its lines in bare LF, so "\n\n" marks the end of its header block. The
    // header alone still parses, and no file is saved.
    const TMailMessage header = ParseMailMessage(raw.substr(0, raw.find("\n\n") + 2), saved.path());
    EXPECT_EQ(header.Subject, "Nested");
    EXPECT_EQ(header.From.Address, "reports@example.org");
    EXPECT_FALSE(header.HasAttachment());
    EXPECT_TRUE(std::filesystem::is_empty(saved.path()));
}

TEST(MailMessage, AttachmentsNeedAWritableFolder)
{
    qvtest::TempDir saved;
    // A folder that does not exist makes parsing fail rather than skip the attachments.
    EXPECT_THROW(ParseMailMessage(fixture("nested.eml"), saved / "missing"), Exception);
}

TEST(MailMessage, TextThatIsNoMessageIsRefused)
{
    qvtest::TempDir saved;
    // Covers empty input, text with no header and binary bytes.
    for (const std::string &raw : {std::string(), std::string("no header here"), std::string("\x00\xff", 2)})
        EXPECT_THROW(ParseMailMessage(raw, saved.path()), Exception) << raw;
}

namespace {

// Text whose character c begins at byte at, with more text after it.
std::string textWithCharacterAt(std::size_t at, const std::string &c)
{
    // The first line is 20 bytes. Each added line is 80 bytes and is added only while it fits
    // wholly before at. 'y' then pads to exactly at. For at = 100: 20 + 80 = 100 adds one line, no
    // padding, and c starts at byte 100.
    std::string text = "Start of the body.\r\n";
    const std::string line = std::string(78, 'x') + "\r\n";
    while (text.size() + line.size() <= at)
        text += line;
    text.append(at - text.size(), 'y');
    text += c;
    // The tail pushes the text past the bound, so the test can see where it is cut.
    for (int i = 0; i < 100; ++i)
        text += "Beyond the bound.\r\n";
    return text;
}

// "Hello" and count times 0xFC (ü in ISO-8859-1), base64 in lines of 76.
std::string latin1Base64(std::size_t count)
{
    std::string out = "SGVsbG/8"; // "Hello\xfc"
    // Group 0 starts a new line, so the first line is 8 characters long and each later line holds
    // 19 groups of 4, which is 76 characters.
    for (std::size_t group = 0; group < (count - 1) / 3; ++group)
        out += group % 19 == 0 ? "\r\n/Pz8" : "/Pz8";
    return out + "\r\n";
}

std::string repeated(const std::string &piece, std::size_t count)
{
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// A server chooses how large a body is; a part keeps its start only, whole to
// its last character, and whatever follows it still arrives.
TEST(MailMessage, ATextPartBeyondTheBoundKeepsItsWholeStart)
{
    const std::string binary("\x00\x01\xff\r\n.\r\nend", 11);
    const std::string binaryBase64 = "AAH/DQouDQplbmQ=";
    // Half the bound plus 1000 characters. Each ü converts to two UTF-8 bytes, so the converted
    // text passes MaxMailText while the decoded bytes stay below it.
    const std::size_t latin1Count = MaxMailText / 2 + 1000;
    const struct {
        const char *what;
        std::string headers; // of the text part
        std::string content; // as sent
        std::string text;    // decoded, in UTF-8
        std::size_t kept;
    } cases[] = {
        {"a character ends at the bound", "Content-Type: text/plain; charset=utf-8\r\n",
         textWithCharacterAt(MaxMailText - 2, "ä"), textWithCharacterAt(MaxMailText - 2, "ä"), MaxMailText},
        {"a two-byte character across the bound", "Content-Type: text/plain; charset=utf-8\r\n",
         textWithCharacterAt(MaxMailText - 1, "ä"), textWithCharacterAt(MaxMailText - 1, "ä"), MaxMailText - 1},
        {"a four-byte character across the bound", "Content-Type: text/html; charset=utf-8\r\n",
         textWithCharacterAt(MaxMailText - 3, "😀"), textWithCharacterAt(MaxMailText - 3, "😀"), MaxMailText - 3},
        // The bound counts the text converted: each ü becomes two bytes.
        {"converted from ISO-8859-1",
         "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: base64\r\n",
         latin1Base64(latin1Count), "Hello" + repeated("ü", latin1Count), MaxMailText - 1},
    };
    qvtest::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An attachment follows the long text part. Checking it proves the parser reads on past a
        // text part it cut short.
        const std::string raw = "From: ann@example.org\r\nSubject: Large\r\nMIME-Version: 1.0\r\n"
                                "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n" +
                                c.headers + "\r\n" + c.content +
                                "\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=\"after.bin\"\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                binaryBase64 + "\r\n--b--\r\n";
        qvtest::writeFile(dir / "message.eml", raw);
        const TMailMessage message = ParseMailMessageFile(dir / "message.eml", dir.path());

        ASSERT_EQ(message.Parts.size(), 2u);
        // Across the cases: ä from MaxMailText - 2 ends exactly at the bound and is kept whole.
        // From MaxMailText - 1 it would end one byte past the bound, and the four-byte character
        // from MaxMailText - 3 would too. Either character is dropped whole. After "Hello" each ü
        // starts at an odd offset, so the bound splits one and MaxMailText - 1 is kept.
        EXPECT_EQ(message.Parts[0].Text.size(), c.kept);
        // Compared with == so a failure prints the short message rather than both long strings.
        EXPECT_TRUE(message.Parts[0].Text == c.text.substr(0, c.kept)) << "the kept start differs";
        EXPECT_EQ(message.Parts[1].FileName, "after.bin");
        EXPECT_EQ(qvtest::readFile(message.Parts[1].StoredPathName), binary);
    }
}

TEST(MailMessage, ATextBodyBeyondTheBoundKeepsItsWholeStart)
{
    // The same rule for a single-part body: ä starts one byte before the bound, so it is dropped
    // and MaxMailText - 1 bytes remain.
    const std::string text = textWithCharacterAt(MaxMailText - 1, "ä");
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "message.eml", "From: ann@example.org\r\nSubject: Large\r\n"
                                           "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
                                               text);
    const TMailMessage message = ParseMailMessageFile(dir / "message.eml", dir.path());
    EXPECT_EQ(message.Body.size(), MaxMailText - 1);
    EXPECT_TRUE(message.Body == text.substr(0, MaxMailText - 1)) << "the kept start differs";
}

namespace {

// A message with one attachment whose headers are given; content as sent.
std::string messageWith(const std::string &headers, const std::string &attachmentHeaders,
                        const std::string &content = "QQ==")
{
    // The given headers come first. A text part "Hello." follows, then an attachment part whose
    // headers are completed with a base64 transfer encoding and followed by content.
    return headers +
           "To: bob@example.org\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n"
           "--b0\r\nContent-Type: text/plain\r\n\r\nHello.\r\n--b0\r\n" +
           attachmentHeaders + "Content-Transfer-Encoding: base64\r\n\r\n" + content + "\r\n--b0--\r\n";
}

} // namespace

// Mail programs split a long name or subject into several encoded-words,
// folded onto lines of their own; each word is decoded on its own, and the
// bytes of adjacent words in one charset are joined before they are converted.
TEST(MailMessage, SplitEncodedWordsAreDecodedWordByWord)
{
    // Two encoded-words folded onto separate lines with CRLF and a space. Every case below must
    // yield the file name listed with it.
    const std::string split = "=?utf-8?B?w4FydsOtenTFsXLFkSA=?=\r\n =?utf-8?B?dMO8a8O2cmbDunLDs2fDqXAucGRm?=";
    const std::string name = "Árvíztűrő tükörfúrógép.pdf";
    struct Case {
        const char *what;
        std::string attachmentHeaders, fileName;
    } cases[] = {
        {"disposition", "Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"" + split +
                            "\"\r\n", name},
        {"content type", "Content-Type: application/pdf; name=\"" + split + "\"\r\n", name},
        {"a character split between two words",
         "Content-Disposition: attachment; filename=\"=?utf-8?B?ww==?= =?UTF-8?B?gXI=?=\"\r\n", "Ár"},
        {"two charsets", "Content-Disposition: attachment; filename=\"=?iso-8859-2?B?wXJ27Xp0+3L1?= "
                         "=?utf-8?B?IHTDvGvDtnJmw7pyw7Nnw6lwLnBkZg==?=\"\r\n", name},
        {"Q words", "Content-Disposition: attachment; filename=\"=?utf-8?Q?=C3?= =?utf-8?Q?=A9t=C3=A9_1.txt?=\"\r\n",
         "été 1.txt"},
        {"a charset nothing knows",
         "Content-Disposition: attachment; filename=\"=?x-none?B?QQ==?= =?x-none?B?Qg==?=\"\r\n", "AB"},
        {"RFC 2231", "Content-Disposition: attachment; filename*=utf-8''%C3%A1.txt\r\n", "á.txt"},
        {"a Windows path", "Content-Disposition: attachment; filename=\"C:\\Users\\y\\g.txt\"\r\n",
         "C:\\Users\\y\\g.txt"},
        {"an escaped Windows path", "Content-Disposition: attachment; filename=\"C:\\\\Users\\\\y\\\\g.txt\"\r\n",
         "C:\\Users\\y\\g.txt"},
        {"an escaped quote", "Content-Disposition: attachment; filename=\"a\\\"b.txt\"\r\n", "a\"b.txt"},
    };
    // The cases show the rules. Words in "utf-8" and "UTF-8" are joined, so charset names ignore
    // case. Words in different charsets are converted on their own. An unknown charset still
    // yields its bytes. RFC 2231 filename* values are percent-decoded. A backslash is dropped only
    // before another backslash or a quote.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir saved;
        const TMailMessage message =
            ParseMailMessage(messageWith("From: ann@example.org\r\nSubject: s\r\n", c.attachmentHeaders), saved.path());
        const auto attachments = attachmentsOf(message);
        ASSERT_EQ(attachments.size(), 1u);
        EXPECT_EQ(attachments[0]->FileName, c.fileName);
    }

    qvtest::TempDir saved;
    const TMailMessage message = ParseMailMessage(
        messageWith("From: =?utf-8?B?S292w6FjcyA=?=\r\n =?utf-8?B?QW5uYQ==?= <ann@example.org>\r\n"
                    "Subject: =?UTF-8?B?U3rDoW1sYSA=?=\r\n =?UTF-8?B?bm92ZW1iZXIg4oCTIMOBcnbDrXp0xbFyxZEgS2Z0Lg==?=\r\n",
                    "Content-Disposition: attachment; filename=a.pdf\r\n"),
        saved.path());
    EXPECT_EQ(message.Subject, "Számla november – Árvíztűrő Kft.");
    EXPECT_EQ(message.From, (TMailAddress{"Kovács Anna", "ann@example.org"}));
}

// Mail programs recover the bytes of a last group sent without its padding.
TEST(MailMessage, Base64ContentWithoutItsPaddingKeepsItsLastBytes)
{
    // The sizes cover every remainder mod 3. 1000 leaves one byte in the last group and gets "==",
    // 1001 gets "=", and 1002 gets none. For 1002, find('=') is npos, so the unpadded variant is
    // the whole string.
    for (const int size : {1000, 1001, 1002}) {
        std::string bytes;
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(i * 7);
        const std::string padded = QByteArray(bytes.data(), size).toBase64().toStdString();
        // The variants are: padded, padding cut off, and padded with a trailing CRLF. Each must
        // give back the same bytes.
        for (const std::string &content : {padded, padded.substr(0, padded.find('=')), padded + "\r\n"}) {
            SCOPED_TRACE(std::to_string(size) + ": " + content.substr(content.size() - 4));
            qvtest::TempDir saved;
            const TMailMessage message = ParseMailMessage(
                messageWith("Subject: s\r\n", "Content-Disposition: attachment; filename=a.bin\r\n", content),
                saved.path());
            ASSERT_EQ(attachmentsOf(message).size(), 1u);
            EXPECT_EQ(qvtest::readFile(attachmentsOf(message)[0]->StoredPathName), bytes);
        }
    }
    // The same for text, which the body filter reads: a part, and a message of one part.
    qvtest::TempDir saved;
    // Unpadded base64 in a text part of a multipart message. Parts[0] is the "Hello." part.
    const TMailMessage parts = ParseMailMessage(
        messageWith("Subject: s\r\n", "Content-Type: text/plain; charset=utf-8\r\n", "w6lsZXZlbiDDqQ"), saved.path());
    ASSERT_EQ(parts.Parts.size(), 2u);
    EXPECT_EQ(parts.Parts[1].Text, "éleven é");
    // Unpadded base64 in a single-part message with a non-UTF-8 charset. The decoded text is
    // converted to UTF-8 in Body.
    const TMailMessage single = ParseMailMessage(
        "Subject: s\r\nContent-Type: text/plain; charset=iso-8859-2\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "SGVsbG8g9Q\r\n",
        saved.path());
    EXPECT_EQ(single.Body, "Hello ő");
}
