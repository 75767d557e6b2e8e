#pragma once

#include "engine/ActionThread.h"

#include <string>

namespace qv {

// The command line action's own values, as stored with the item.
struct TCommandLineSettings {
    // Constants not yet expanded; "%filename%" in any letter case stands for
    // the file.
    std::string CommandLine;
    // A nonzero exit code is a failure.
    bool ExitCodeError = true;

    static TCommandLineSettings FromValues(const TStringList &values);
};

// Action type 8: runs the command line once for each file that passes the
// filter and judges it by its exit code. The command line is split into
// arguments first and the file's path then put inside them, so a file name is
// always exactly one argument and no shell ever reads it.
class TCommandLineActionThread : public TActionThread {
public:
    using TActionThread::TActionThread;

    TCommandLineSettings Settings; // CommandLine with its constants expanded

    void Init() override;
    void LoadFromValues(const TStringList &values, const TStringList &constants) override;
    void ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                     const std::string &subfolder, std::int64_t size, TDateTime date, int attr) override;
    unsigned ProcessFields() const override { return ListNames; }

    void Setup(const std::string &folder, const TStringList &filterValues, const TStringList &constants,
               bool deleteSource, int itemType, bool includeSubfolders, bool keepFolderStructure,
               bool keepRootFolder, const TCommandLineSettings &settings);

private:
    // Runs the program; the error text, empty on success.
    std::string run(const std::vector<std::string> &args);
};

} // namespace qv
