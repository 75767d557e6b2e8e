/*
 * Tests how the mail functions depend on the GMime shared library. When the library's file name is
 * swapped for one the loader cannot find, parsing, formatting and address parsing each throw the
 * loader's message, and no attachment file is written. A further test loads GObject globally
 * first, as another library may already have done, and checks that a format and parse round trip
 * still works beside it.
 */
#include "framework/mail/GMimeLibrary.h"

#include "framework/mail/MailMessage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <functional>

using namespace qv;

namespace {

// A file name no library has. The expected reason is built from this name plus the "cannot open
// shared object file" text that dlerror gives.
const std::string Missing = "libquorvix-missing.so.0";

TMailMessage withAttachment(const std::filesystem::path &file)
{
    TMailMessage message;
    message.From = {"Jobs", "jobs@example.org"};
    message.To = {{"", "ops@example.com"}};
    message.Subject = "Report";
    message.AddAttachment(file);
    return message;
}

} // namespace

TEST(GMimeLibrary, WithoutGMimeMessagesFailWithTheReasonAndNoFileIsWritten)
{
    qvtest::TempDir dir;
    qvtest::writeFile(dir / "report.csv", "a;b");
    // Formatted before the swap, so raw is a real message for the later parse attempt.
    const std::string raw = FormatMailMessage(withAttachment(dir / "report.csv"));
    qvtest::TempDir saved;
    const std::string reason =
        "Cannot load " + Missing + ": " + Missing + ": cannot open shared object file: No such file or directory";
    // The swap lasts until the end of the test's scope.
    ScopedLibraryFileName missing(GMimeLibrary(), Missing);

    EXPECT_EQ(qvtest::failureOf([&] { ParseMailMessage(raw, saved.path()); }), reason);
    EXPECT_EQ(qvtest::failureOf([&] { FormatMailMessage(withAttachment(dir / "report.csv")); }), reason);
    EXPECT_EQ(qvtest::failureOf([] { ParseAddressList("ops@example.com"); }), reason);
    // Parsing failed before any attachment was saved.
    EXPECT_TRUE(std::filesystem::is_empty(saved.path()));
}

// The window program's Qt may bring GObject into the process for itself; the
// mail code works beside it.
TEST(GMimeLibrary, WorksBesideAGObjectThatAnotherLibraryLoaded)
{
    // RTLD_GLOBAL exposes GObject's symbols to the whole process, which the RTLD_DEFAULT lookup
    // then confirms.
    ASSERT_NE(dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    ASSERT_NE(dlsym(RTLD_DEFAULT, "g_object_unref"), nullptr);

    qvtest::TempDir dir;
    qvtest::writeFile(dir / "report.csv", "a;b");
    qvtest::TempDir saved;
    const TMailMessage back = ParseMailMessage(FormatMailMessage(withAttachment(dir / "report.csv")), saved.path());
    ASSERT_EQ(back.Parts.size(), 1u);
    EXPECT_EQ(back.Parts[0].FileName, "report.csv");
    EXPECT_EQ(qvtest::readFile(back.Parts[0].StoredPathName), "a;b");
}
