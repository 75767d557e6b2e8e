/*
 * Checks CurlLibrary, through which curl_easy_* calls reach libcurl. One transfer of a local file
 * passes options and reads information of each argument type. With the library file name pointed
 * at a missing file, every curl user fails with the loader's reason.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/net/FtpSession.h"
#include "platform/net/HttpDownload.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <functional>

using namespace qv;

namespace {

// Names a library file that does not exist, so loading it fails.
const std::string Missing = "libquorvix-missing.so.0";

struct Received {
    std::string body;
    std::size_t largestPiece = 0;
};

// This is the write callback. It appends size × count bytes, notes the largest piece, and returns
// the full count, because curl treats any smaller return as an error that ends the transfer.
size_t receive(char *data, size_t size, size_t count, void *to)
{
    auto *received = static_cast<Received *>(to);
    received->body.append(data, size * count);
    received->largestPiece = std::max(received->largestPiece, size * count);
    return size * count;
}

} // namespace

// Every kind of argument the variadic two pass on (a long, a string, a data
// pointer, a function, a 64-bit offset; information through pointers of each
// type) arrives at curl as it was given.
TEST(CurlLibrary, OptionsAndInformationOfEveryArgumentTypeReachCurl)
{
    qvtest::TempDir dir;
    std::string content;
    // The content is over 5000 bytes, so with a 1024-byte buffer it arrives in several pieces and
    // the largest is exactly 1024.
    for (int i = 0; content.size() < 5000; ++i)
        content += std::to_string(i) + "\n";
    qvtest::writeFile(dir / "data.txt", content);
    const std::string url = "file://" + (dir / "data.txt").string();
    Received received;

    CURL *curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 1024L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received), CURLE_OK);
    // The offset must go through the variadic call as a curl_off_t; the transfer then starts at
    // byte 4.
    EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(4)), CURLE_OK);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    EXPECT_EQ(received.body, content.substr(4));
    EXPECT_EQ(received.largestPiece, 1024u);

    curl_off_t size = 0;
    char *effectiveUrl = nullptr;
    long osError = -1;
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &size), CURLE_OK);
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effectiveUrl), CURLE_OK);
    EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError), CURLE_OK);
    EXPECT_EQ(size, curl_off_t(content.size() - 4));
    EXPECT_EQ(std::string(effectiveUrl ? effectiveUrl : ""), url);
    EXPECT_EQ(osError, 0);
    curl_easy_cleanup(curl);
}

TEST(CurlLibrary, WithoutLibcurlEveryCurlSessionFailsWithTheReasonAndChangesNothing)
{
    qvtest::TempDir dir;
    const std::string target = (dir / "report.csv").string();
    qvtest::writeFile(target, "old");
    // The reason is the library name followed by the dynamic loader's own message.
    const std::string reason =
        "Cannot load " + Missing + ": " + Missing + ": cannot open shared object file: No such file or directory";
    ScopedLibraryFileName missing(CurlLibrary(), Missing);

    // Loading fails before any connection is tried, and the target keeps its old content.
    EXPECT_EQ(qvtest::failureOf([&] { HttpDownload("http://127.0.0.1:9/report.csv", target); }), reason);
    EXPECT_EQ(qvtest::failureOf([] { FtpSession session(FtpLogin{"127.0.0.1:9", "bob", "s3cret"}); }), reason);
    // curl_easy_init itself throws once the library cannot be loaded.
    EXPECT_THROW(curl_easy_init(), LibraryLoadError);
    EXPECT_EQ(qvtest::readFile(target), "old");
}
