/*
 * Runs a stored command line once for each file that passes the filter. Setup keeps the settings
 * with their constants expanded once. ProcessFile splits that line into arguments, puts the file's
 * path into each one, stores a quoted form on the record, and hands the arguments to run. run
 * starts an abortable process and turns a start or system failure, or a nonzero exit code when
 * ExitCodeError is set, into error text. ProcessFile passes that text to ReportFileResult.
 */
#include "items/actions/CommandLineAction.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "platform/FileError.h"
#include "platform/Process.h"

namespace qv {

namespace {

constexpr char FileNamePlaceholder[] = "%filename%";

// Puts path where the placeholder stands in text; the replacement count that ReplaceText reports
// is not used.
std::string withPath(const std::string &text, const std::string &path)
{
    int count = 0;
    return ReplaceText(text, FileNamePlaceholder, path, false, count);
}

} // namespace

TCommandLineSettings TCommandLineSettings::FromValues(const TStringList &values)
{
    TCommandLineSettings settings;
    settings.CommandLine = values.Values("Path");
    // On unless stored off.
    settings.ExitCodeError = values.Values("ExitCodeError").empty() || FlagValue(values, "ExitCodeError");
    return settings;
}

void TCommandLineActionThread::Init()
{
    TActionThread::Init();
    Settings = TCommandLineSettings();
}

void TCommandLineActionThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // No folder is given and all flags are off; a missing "Type" value falls back to the command
    // action.
    Setup("", filter, constants, false, IntValue(values, "Type", int(TActionType::Command)), false, false, false,
          TCommandLineSettings::FromValues(values));
}

void TCommandLineActionThread::Setup(const std::string &folder, const TStringList &filterValues,
                                     const TStringList &constants, bool deleteSource, int itemType,
                                     bool includeSubfolders, bool keepFolderStructure, bool keepRootFolder,
                                     const TCommandLineSettings &settings)
{
    TActionThread::Setup(folder, filterValues, constants, deleteSource, itemType, includeSubfolders,
                         keepFolderStructure, keepRootFolder);
    Settings = settings;
    // Expanded once here, so each file sees the same line and only the placeholder differs per
    // file.
    Settings.CommandLine = ExpandConstants(settings.CommandLine, constants);
}

void TCommandLineActionThread::ProcessFile(TFileRecord *record, const std::string &folder, const std::string &name,
                                           const std::string &subfolder, std::int64_t size, TDateTime date,
                                           int attr)
{
    TActionThread::ProcessFile(record, folder, name, subfolder, size, date, attr);
    const std::string path = folder + name;
    // The quoted form is only shown; the program gets the bare path.
    const std::string shown = withPath(Settings.CommandLine, "\"" + path + "\"");
    // Splitting the unsubstituted text keeps the path's characters away from SplitCommandLine;
    // "tool %filename%" with path "/a b/c" gives the two arguments tool and "/a b/c".
    std::vector<std::string> args = SplitCommandLine(Settings.CommandLine);
    for (std::string &arg : args)
        arg = withPath(arg, path);
    // With no record, only the report carries the shown line.
    if (record)
        record->SetValue("CommandLine", shown);
    const std::string error = run(args);
    // Success is judged purely by run returning empty text.
    ReportFileResult(record, error.empty(), "Executed", "execute", shown, error);
}

std::string TCommandLineActionThread::run(const std::vector<std::string> &args)
{
    // The lambda lets the process wait poll this thread's Terminated state.
    const ProcessResult result = StartAbortableProcess(args, [this] { return Terminated(); });
    // An aborted process goes to CheckAborted before any other part of the result is judged.
    if (result.Aborted)
        CheckAborted();
    if (!result.Started || result.Error != 0)
        return SystemErrorText(result.Error);
    // With ExitCodeError off, any exit code counts as success; exit code 2 otherwise gives the
    // translated "Command exited with code 2".
    if (Settings.ExitCodeError && result.ExitCode != 0) {
        int count = 0;
        return ReplaceText(Translate("Command exited with code %u"), "%u", std::to_string(result.ExitCode), true,
                           count);
    }
    return "";
}

} // namespace qv
