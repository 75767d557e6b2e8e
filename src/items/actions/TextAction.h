#pragma once

#include "engine/ActionThread.h"
#include "framework/text/Wildcard.h"
#include "platform/ReplacementBatch.h"
#include "regex/Regex.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

// The text replace action's own values, as stored with the item.
struct TTextSettings {
    // Text, mask or pattern to find, and its replacement; constants not yet
    // expanded.
    std::string Find;
    std::string Replace;
    bool CaseSensitive = false;
    // "1" plain text, "2" wildcards, "3" regular expression; anything else
    // replaces nothing.
    std::string MatchType = "2";

    static TTextSettings FromValues(const TStringList &values);
};

// Action type 9: replaces text inside each file that passes the filter and
// writes it back in the form it had (byte-order mark and encoding). A file
// without a match is left as it is, byte for byte. In a job the rewritten
// files go in place a batch at a time (ReplacementBatch): a kill leaves each
// file old or new, whole, and a file's line is logged once it is in place.
class TTextActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TTextSettings Settings; // Find and Replace with their constants expanded

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    unsigned ProcessFields() const override { return ListNames; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TTextSettings &settings);

    // The text with every match replaced; count is the number of matches.
    std::string Replaced(const std::string &text, int &count);

    void Dismiss(const std::string &path) override;
    void FilesDone() override;
    void Execute() override;

private:
    // The replacements in one file: its new content, still to be put in
    // place, or none when nothing changes. The error text when that cannot be
    // done without damage, and the file then stays as it was. Throws
    // FileError.
    std::string replaceIn(const std::string &path, int &count, std::unique_ptr<FileReplacement> &content);

    // The mask or pattern of Settings, compiled at its first use and kept for
    // every file until the settings are set again.
    WildcardReplacer &wildcardReplacer();
    RegExReplacer &regExReplacer();
    // The limit that ended the last replace early, 0 when none did.
    int stoppedBy() const;
    std::optional<WildcardReplacer> wildcards_;
    std::optional<RegExReplacer> regex_;
    // A job's rewrites, put in place together with one flush to disk.
    ReplacementBatch replacements_;
};

} // namespace qv
