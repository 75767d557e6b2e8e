/*
 * Tests that pick a message's body text by a list of preferred text subtypes, and that delete the
 * attachment files a parse stored. Some cases parse fixture .eml files, whose attachments are
 * written into a temporary folder. Others build a message from bare parts. Each case checks the
 * exact CR LF text that results. The last test checks that deleting attachments leaves other files
 * in the same folder alone.
 */
#include "framework/mail/MailUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;

namespace {

// Subtypes are tried in this order; the first whose parts give non-empty text wins. The
// "HTML;plain" fixture case shows that letter case in a preference is ignored too.
const std::string Preferences = "plain;html;richtext;enriched";

std::string fixture(const std::string &name)
{
    // Fixtures are read from the source tree that QUORVIX_TESTS_DIR names, not from the build
    // folder.
    return qvtest::readFile(std::filesystem::path(QUORVIX_TESTS_DIR) / "framework/mail/fixtures" / name);
}

// Only the type and the text are set, and Kind keeps its default. The attachment test below shows
// that this default counts as body text.
TMailPart textPart(const std::string &contentType, const std::string &text)
{
    TMailPart part;
    part.ContentType = contentType;
    part.Text = text;
    return part;
}

} // namespace

TEST(GetMessageBodyText, Fixtures)
{
    const struct {
        std::string file;
        std::string preferences;
        std::string text;
    } cases[] = {
        {"plain.eml", Preferences, "Grüße aus München,\r\nder Bericht liegt bei.\r\n"},
        // A message without parts gives its body whatever the preferences.
        {"plain.eml", "html", "Grüße aus München,\r\nder Bericht liegt bei.\r\n"},
        {"html-only.eml", Preferences, "<p>Report <b>ready</b></p>\r\n"},
        {"html-only.eml", "plain", ""},
        {"alternative.eml", Preferences, "Plain version\r\n"},
        {"alternative.eml", "HTML;plain", "<p>HTML version</p>\r\n"},
        // Both plain parts, from the nested alternative and the outer level; the
        // text attachment is not body text.
        {"nested.eml", Preferences, "First plain\r\n\r\nSecond plain\r\n"},
        {"nested.eml", "enriched;html", "<p>First plain</p>\r\n"},
        {"nested.eml", "", ""},
    };
    // All cases share one folder, and each parse writes that fixture's attachments into it.
    qvtest::TempDir attachments;
    for (const auto &c : cases) {
        const TMailMessage message = ParseMailMessage(fixture(c.file), attachments.path());
        EXPECT_EQ(GetMessageBodyText(message, c.preferences), c.text) << c.file << " / " << c.preferences;
    }
}

TEST(GetMessageBodyText, SubtypeIsTakenFromTheContentTypeAsWritten)
{
    // Parts of the chosen subtype are joined by an empty line and each ends in CR LF. So "a", ""
    // and "b" give "a\r\n\r\nb\r\n", with the empty part skipped.
    const struct {
        const char *what;
        std::vector<TMailPart> parts;
        std::string text;
    } cases[] = {
        {"parameters right after the subtype", {textPart("text/plain;charset=utf-8", "a")}, "a\r\n"},
        {"a blank before the semicolon is kept and matches nothing",
         {textPart("text/plain ;charset=utf-8", "a"), textPart("text/html", "h")}, "h\r\n"},
        {"letter case of the type is ignored", {textPart("TEXT/PLAIN", "a")}, "a\r\n"},
        {"a part that is not text is skipped", {textPart("image/png", "x"), textPart("text/html", "h")}, "h\r\n"},
        {"an empty part of a subtype adds nothing",
         {textPart("text/plain", "a"), textPart("text/plain", ""), textPart("text/plain", "b")}, "a\r\n\r\nb\r\n"},
        {"a text after an empty one of its subtype gets no separator",
         {textPart("text/plain", ""), textPart("text/plain", "b")}, "b\r\n"},
        {"an empty preferred text falls through to the next preference",
         {textPart("text/plain", ""), textPart("text/html", "h")}, "h\r\n"},
        {"line ends become CR LF", {textPart("text/plain", "one\ntwo\rthree\r\n")}, "one\r\ntwo\r\nthree\r\n"},
    };
    for (const auto &c : cases) {
        TMailMessage message;
        message.Parts = c.parts;
        EXPECT_EQ(GetMessageBodyText(message, Preferences), c.text) << c.what;
    }
}

TEST(GetMessageBodyText, AttachmentsAreNeverBodyText)
{
    TMailMessage message;
    TMailPart attachment = textPart("text/plain", "attached");
    attachment.Kind = TMailPartKind::Attachment;
    message.Parts = {attachment};
    EXPECT_EQ(GetMessageBodyText(message, Preferences), "");
}

TEST(DeleteAttachmentFiles, RemovesOnlyTheAttachmentFiles)
{
    qvtest::TempDir folder;
    qvtest::writeFile(folder / "keep.txt", "mine");
    // The attachments land beside keep.txt, so the check on keep.txt below proves that deletion
    // goes by StoredPathName alone.
    const TMailMessage message = ParseMailMessage(fixture("nested.eml"), folder.path());
    int attachments = 0;
    for (const TMailPart &part : message.Parts)
        if (part.Kind == TMailPartKind::Attachment) {
            ++attachments;
            EXPECT_TRUE(std::filesystem::exists(part.StoredPathName));
        }
    ASSERT_EQ(attachments, 3);

    // The message is const and keeps its StoredPathName values, so the loop below checks the very
    // same paths.
    DeleteAttachmentFiles(message);
    for (const TMailPart &part : message.Parts) {
        if (part.Kind == TMailPartKind::Attachment) {
            EXPECT_FALSE(std::filesystem::exists(part.StoredPathName));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "keep.txt"));
    // Files already gone are no error.
    EXPECT_NO_THROW(DeleteAttachmentFiles(message));
}
