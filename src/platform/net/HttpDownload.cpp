#include "platform/net/HttpDownload.h"

#include "platform/Exception.h"
#include "platform/FileReplacement.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>
#include <memory>

namespace qv {

namespace {

constexpr long MaxRedirects = 10;

// The address's password as sent, empty when it has none.
std::string passwordOf(const std::string &address)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char *password = nullptr;
    if (curl_url_set(parsed.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_PASSWORD, &password, CURLU_URLDECODE) != CURLUE_OK)
        return "";
    const std::string out = password;
    curl_free(password);
    return out;
}

// The address in curl's normal form; refuses anything but http and https.
std::string checkedUrl(const std::string &url)
{
    RefuseLineBreaks("address", url);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    char *scheme = nullptr;
    char *text = nullptr;
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        throw Exception("The address is no valid http or https address.");
    const std::string schemeText = scheme;
    curl_free(scheme);
    if (schemeText != "http" && schemeText != "https")
        throw Exception("Only http and https addresses can be downloaded, not " + schemeText + ".");
    curl_url_get(parsed.get(), CURLUPART_URL, &text, 0);
    const std::string out = text ? text : url;
    curl_free(text);
    return out;
}

// The server that gave the final answer, after any redirects: "host:port".
std::string answeringServer(CURL *c)
{
    char *effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    return UrlServer(effective);
}

// Errors (400 and above) fail the transfer itself; any other answer but a
// success carries no file either: a 304 to a request that set no condition,
// a redirect without a Location.
void requireSuccess(CURL *c, const CurlTransfer &transfer)
{
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300)
        return;
    const std::string answer = transfer.StatusLine().empty() ? std::to_string(status) : transfer.StatusLine();
    throw Exception("The server " + answeringServer(c) + " sent no file: " + answer);
}

} // namespace

void HttpDownload(const std::string &url, const std::string &localPath, const NetTimeouts &timeouts,
                  AbortCheck abort)
{
    const std::string address = checkedUrl(url);
    CurlTransfer transfer(timeouts, std::move(abort));
    CURL *c = transfer.Start(address);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    FileReplacement file(localPath);
    transfer.ReceiveInto([&file](std::string_view bytes) { file.Write(bytes); });
    try {
        transfer.Perform();
        requireSuccess(c, transfer);
    } catch (const Exception &e) {
        // The status line is the server's own text, which may repeat the
        // login; any other failure (an abort, a file error) goes on as it is.
        const std::string hidden = HideSecret(e.what(), passwordOf(address));
        if (hidden != e.what())
            throw Exception(hidden);
        throw;
    }
    file.Commit(ReplaceRule::Always);
}

std::string UrlWithoutUserInfo(const std::string &url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const std::size_t host = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", host), url.size());
    // The last "@" of the authority: a stray "@" in the password still goes.
    const std::size_t at = url.rfind('@', end - 1);
    if (at == std::string::npos || at < host)
        return url;
    return url.substr(0, host) + url.substr(at + 1);
}

} // namespace qv
