/*
 * Runs a folder source. Options are read from the values; SetWalk copies them and expands
 * constants in the exclusion masks. Execute checks the root folder and then scans it through
 * FolderLookahead, which lists folders, recursing into subfolders when IncludeSubfolders is set,
 * and marks the files that pass the prepared filter. Each listed folder is logged, skipped when
 * excluded, or handed to ScanListed. Step 0 checks the root, while rows 1 and 2 run together, the
 * folder row's text counting the folders scanned.
 */
#include "items/sources/FolderSource.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/text/StringUtils.h"
#include "framework/text/Translation.h"
#include "items/ItemValues.h"
#include "platform/Exception.h"
#include "platform/FileOperations.h"
#include "platform/FolderLookahead.h"

namespace qv {

namespace {

constexpr int RootStep = 0;
constexpr int FolderRow = 1;
constexpr int FileRow = 2;

// For example, "/a/b/" becomes "/a/b", while "/" stays "/" because a one-character path is never
// cut.
std::string withoutTrailingSlash(const std::string &path)
{
    return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

} // namespace

TFolderSourceOptions TFolderSourceOptions::FromValues(const TStringList &values)
{
    TFolderSourceOptions options;
    options.IncludeSubfolders = FlagValue(values, "IncludeSubfolders");
    options.KeepFolderStructure = FlagValue(values, "KeepFolderStructure");
    const std::string keepRoot = values.Values("KeepRootFolder");
    // A missing value counts as true, "1" counts as true, and anything else counts as false.
    options.KeepRootFolder = keepRoot.empty() || keepRoot == "1";
    options.ExcludeFoldersEnabled = FlagValue(values, "ExcludeFoldersEnabled");
    options.ExcludeFolders = values.Values("ExcludeFolders");
    options.ExcludeFoldersCaseSensitive = FlagValue(values, "ExcludeFoldersCaseSensitive");
    options.ExcludeFoldersRegex = FlagValue(values, "ExcludeFoldersRegex");
    return options;
}

void TFolderWalkSettings::SetWalk(const TFolderSourceOptions &options, const TStringList &constants)
{
    IncludeSubfolders = options.IncludeSubfolders;
    KeepFolderStructure = options.KeepFolderStructure;
    KeepRootFolder = options.KeepRootFolder;
    ExcludeFoldersEnabled = options.ExcludeFoldersEnabled;
    // Constants are expanded in the mask text before it is set.
    ExcludeFolders.SetText(ExpandConstants(options.ExcludeFolders, constants));
    ExcludeFoldersCaseSensitive = options.ExcludeFoldersCaseSensitive;
    ExcludeFoldersRegex = options.ExcludeFoldersRegex;
}

void TFolderWalkSettings::ClearWalk()
{
    *this = TFolderWalkSettings();
}

bool TFolderWalkSettings::Excluded(const std::string &folder) const
{
    // The folder's path is matched without its trailing slash, and never when exclusion is off.
    return ExcludeFoldersEnabled &&
           TThreadWithFileFilter::MatchesAnyMask(withoutTrailingSlash(folder), ExcludeFolders,
                                                 ExcludeFoldersCaseSensitive, ExcludeFoldersRegex);
}

std::string TFolderWalkSettings::RootSubfolder(const std::string &startFolder) const
{
    if (!KeepRootFolder)
        return "";
    const std::string root = withoutTrailingSlash(startFolder);
    // For example, "/data/in/" gives "in"; a path with no slash gives the whole path (npos + 1 is
    // 0), and "/" gives "".
    return root.substr(root.rfind('/') + 1);
}

void TFolderSourceThread::Init()
{
    TSourceThread::Init();
    // Clears the walk settings, so options from an earlier setup do not carry over.
    ClearWalk();
}

void TFolderSourceThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    TStringList filter;
    CopyFilterValues(values, filter);
    // deleteSource is always false for this source.
    Setup(values.Values("Path"), filter, constants, false, IntValue(values, "Type", int(TSourceType::Folder)),
          TFolderSourceOptions::FromValues(values));
}

void TFolderSourceThread::Setup(const std::string &path, const TStringList &filterValues,
                                const TStringList &constants, bool deleteSource, int itemType,
                                const TFolderSourceOptions &options)
{
    TSourceThread::Setup(path, filterValues, constants, deleteSource, itemType);
    SetWalk(options, constants);
}

void TFolderSourceThread::Execute()
{
    int step = RootStep;
    // Reset on each run; the folder row shows this count.
    folderCount_ = 0;
    RunGuarded(
        [&] {
            SetStepState(RootStep, StepRunning);
            if (!DirectoryExists(Folder))
                throw Exception(Translate("Folder doesn't exist ") + Folder);
            SetStepState(RootStep, StepDone);
            step = FolderRow;
            SetStepState(FolderRow, StepRunning);
            SetStepState(FileRow, StepRunning);
            // The subfolder is the root's own name when KeepRootFolder is set, and "" otherwise.
            scan(Folder, RootSubfolder(Folder));
            // Also reports a scan that stopped early because the run was aborted.
            CheckAborted();
            SetStepState(FolderRow, StepDone);
            SetStepState(FileRow, StepDone);
        },
        // The folder and file rows run together, so they fail together.
        [&](const std::string &error) { FailSteps(step, step == FolderRow ? FileRow : step, FileRow, error); });
    Finish();
}

void TFolderSourceThread::scan(const std::string &folder, const std::string &subfolder)
{
    // Shared by the listing threads of the walk, so it outlives the walk.
    const TPreparedFileFilter filter(Filter, true, true, true);
    FolderLookaheadOptions options;
    // One listing serves the files and the subfolders.
    options.Fields = ScanFields(true, true);
    options.Recursive = IncludeSubfolders;
    options.Exclude = [this](const std::string &named) { return Excluded(named); };
    // Captures the filter by reference; this holds because walk is declared later and is destroyed
    // first.
    options.Mark = [&filter](const std::string &path, const DirEntry &file) {
        return filter.Matches(path, file.Name, file.Size, file.Time, file.Attr, file.Modified);
    };
    FolderLookahead walk(folder, subfolder, std::move(options));
    // Every folder after the first is preceded by an abort check.
    for (bool first = true; first || !Terminated(); first = false) {
        const std::unique_ptr<LookaheadFolder> listed = walk.Next();
        // A null result means the walk is finished.
        if (!listed)
            return;
        if (listed->Excluded) {
            Log(LogDetail, "Excluding " + listed->Named);
            // Left as it is by the actions too (their folder tidying).
            if (FileList)
                FileList->ExcludeFolder(listed->Named);
            continue;
        }
        Log(LogDetail, "Scanning " + listed->Named);
        // An unreadable folder is reported, and the rest of the tree still scanned.
        if (!listed->Error.empty())
            Log(LogError, listed->Error);
        // The folder's relative path is passed only with KeepFolderStructure, and an empty one
        // otherwise.
        ScanListed(*listed, KeepFolderStructure ? listed->Relative : "");
        // Counts only folders that were scanned; excluded folders are not counted.
        SetStepText(FolderRow, std::to_string(++folderCount_));
    }
}

} // namespace qv
