#pragma once

#include "engine/JobItemThread.h"

#include <string>

namespace qv {

// Source type 0: one named file. Its filter values are loaded but never
// tested; a missing file ends the job's run.
class TFileSourceThread : public TJobItemThread {
public:
    using TJobItemThread::TJobItemThread;

    // The file's name within Folder, kept as stored.
    std::string Filename;

    void Execute() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;

    void Setup(const std::string &path, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, const std::string &filename);
};

} // namespace qv
