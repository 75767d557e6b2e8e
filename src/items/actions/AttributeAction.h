#pragma once

#include "engine/ActionThread.h"

#include <string>

namespace qv {

// The attribute action's own values, as stored with the item: for archive,
// system, hidden and read-only each "1" set, "0" clear, "-1" keep.
struct TAttributeSettings {
    std::string Archive = "-1";
    std::string System = "-1";
    std::string Hidden = "-1";
    std::string ReadOnly = "-1";

    static TAttributeSettings FromValues(const TStringList &values);

    // The attribute bits a file with attr gets; other bits than these four
    // are not carried over.
    int NewAttributes(int attr) const;
};

// Action type 4: sets, clears or keeps the archive, system, hidden and
// read-only attributes of each file that passes the filter.
class TAttributeActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TAttributeSettings Settings;

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    // The kept bits come from the attributes as the walk read them.
    unsigned ProcessFields() const override { return ListAttributes; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TAttributeSettings &settings);
};

} // namespace qv
