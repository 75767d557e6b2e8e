#pragma once

#include "engine/JobItemThread.h"
#include "platform/net/NetTimeouts.h"

#include <string>

namespace qv {

// An HTTP source's address as the item stores it.
struct THttpUrlParts {
    // Up to and including the last "/" before any "?", unless that "/" is one
    // of the scheme's ("http://host" is all Path).
    std::string Path;
    // After that "/", before any "?"; empty when there is no such "/".
    std::string Filename;
    // After the first "?".
    std::string Parameters;
};

// Splits an address into the three stored values. The scheme's slashes never
// split: only a "/" at 1-based position 8 or later does, so "https://host"
// gives Path "https://" and Filename "host".
THttpUrlParts SplitUrl(const std::string &url);
// The stored values Path + Filename, then "?" + Parameters when there are any.
std::string BuildUrl(const TStringList &values);

// Source type 4: fetches one http or https address into the download folder
// under the address's file name ("http" when it names none) and lists that
// file. No filter is applied. Steps: 0 "Creating download folder", 1
// "Downloading url". An older file of the same name, read-only or not, is
// replaced only by a complete download; after a failure it stays as it was.
class THttpSourceThread : public TJobItemThread {
public:
    using TJobItemThread::TJobItemThread;

    // The whole address, query included, constants expanded.
    std::string Url;
    // The download's limits; tests shorten them.
    NetTimeouts Timeouts;

    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    void Setup(const std::string &downloadFolder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const std::string &url);

private:
    void download();
};

} // namespace qv
