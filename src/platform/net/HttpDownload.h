#pragma once

#include "platform/net/NetTimeouts.h"

#include <string>

namespace qv {

// Fetches an http or https address (GET) into a local file, following up to
// 10 redirects to http or https addresses. The local file is replaced, read-
// only or not, only once the whole body has arrived: after any failure it is
// as it was. An HTTP error status (400 and above) fails with the status line
// as the server wrote it ("HTTP/1.1 404 Not Found"); any other final status
// but a success (2xx) fails with a text naming the server and the status
// line. A user and password in the address are sent as basic
// authentication, to the address's own host only, and never appear in a
// message. Failures are qv::Exception.
void HttpDownload(const std::string &url, const std::string &localPath, const NetTimeouts &timeouts = {},
                  AbortCheck abort = {});

// The address as texts show it: without the "user:password@" part (up to the
// last "@" before the path, so that an "@" in the password goes too).
std::string UrlWithoutUserInfo(const std::string &url);

} // namespace qv
