/*
 * Runs a file source. LoadFromValues reads the folder ("Path") and the file name, Setup stores
 * them, and Execute, in a single step, checks that the joined path exists, adds the file to the
 * run's list, or fails that step.
 */
#include "items/sources/FileSource.h"

#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"
#include "platform/FileOperations.h"


namespace qv {

void TFileSourceThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // deleteSource is always false, and Type falls back to the file source type.
    Setup(values.Values("Path"), filter, constants, false, IntValue(values, "Type", int(TSourceType::File)),
          values.Values("Filename"));
}

void TFileSourceThread::Setup(const std::string &path, const TStringList &filterValues,
                              const TStringList &constants, bool deleteSource, int itemType,
                              const std::string &filename)
{
    // Calls the TJobItemThread base directly with the folder as its path.
    TJobItemThread::Setup(path, filterValues, constants, deleteSource, itemType);
    Filename = filename;
}

void TFileSourceThread::Execute()
{
    FileStep = -1; // no per-file row
    RunGuarded(
        [this] {
            SetStepState(0, StepRunning);
            CheckAborted();
            // The folder and the name are joined with one slash between them.
            const std::string full = EnsureSuffix(Folder, "/") + Filename;
            if (!FileExists(full))
                throw Exception(Translate("File doesn't exist ") + full);
            // The file is added by folder and name, with no filter test.
            AddExistingFile(Folder, Filename);
            Log(LogSuccess, "Using " + full);
            SetStepState(0, StepDone);
        },
        [this](const std::string &error) { FailSteps(0, 0, 0, error); });
    Finish();
}

} // namespace qv
