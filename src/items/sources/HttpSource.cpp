/*
 * Saves one address into the download folder. Execute creates the folder, then download fetches
 * Url under a local name taken from the address and adds that file to the item's list; the row
 * being run is tracked for the failure handler. SplitUrl and BuildUrl convert between a whole
 * address and the three values Path, Filename and Parameters that the item stores.
 */
#include "items/sources/HttpSource.h"

#include "engine/CustomConstants.h"
#include "engine/FileFilter.h"
#include "engine/ItemTypes.h"
#include "framework/files/TempFolder.h"
#include "framework/text/StringUtils.h"
#include "items/ItemValues.h"
#include "platform/net/HttpDownload.h"

namespace qv {

namespace {

constexpr int FolderRow = 0;
constexpr int DownloadRow = 1;

// The first 1-based position after the "//" of "http://".
constexpr std::size_t FirstPathSlash = 8;

// The file an address is saved as. A name that would be the folder itself or
// its parent is no file name.
std::string localName(const std::string &url)
{
    const std::string name = SplitUrl(url).Filename;
    return name.empty() || name == "." || name == ".." ? "http" : name;
}

} // namespace

THttpUrlParts SplitUrl(const std::string &url)
{
    THttpUrlParts parts;
    // Everything after the first "?" is parameters, even a later "/", so a query never moves the
    // split.
    const std::size_t question = url.find('?');
    std::string rest = url;
    if (question != std::string::npos) {
        parts.Parameters = url.substr(question + 1);
        rest = url.substr(0, question);
    }
    const std::size_t slash = rest.rfind('/');
    if (slash != std::string::npos && slash + 1 >= FirstPathSlash) {
        parts.Path = rest.substr(0, slash + 1);
        parts.Filename = rest.substr(slash + 1);
    } else {
        parts.Path = rest;
    }
    return parts;
}

std::string BuildUrl(const TStringList &values)
{
    // Path already ends in its "/", so the parts join directly. SplitUrl followed by BuildUrl
    // gives the address back, except that a trailing empty "?" is dropped.
    std::string url = values.Values("Path") + values.Values("Filename");
    const std::string parameters = values.Values("Parameters");
    if (!parameters.empty())
        url += "?" + parameters;
    return url;
}

void THttpSourceThread::LoadFromValues(const TStringList &values, const TStringList &constants)
{
    // Loaded like every item's filter, never applied.
    TStringList filter;
    CopyFilterValues(values, filter);
    // An item stored without its folder downloads where the editor proposes.
    const std::string folder = DefaultIfEmpty(values.Values("DownloadFolder"), GetTempDir());
    // The source never deletes: false is passed whatever the item stores.
    Setup(folder, filter, constants, false, IntValue(values, "Type", int(TSourceType::Http)), BuildUrl(values));
}

void THttpSourceThread::Setup(const std::string &downloadFolder, const TStringList &filterValues,
                              const TStringList &constants, bool deleteSource, int itemType,
                              const std::string &url)
{
    TJobItemThread::Setup(downloadFolder, filterValues, constants, deleteSource, itemType);
    Url = ExpandConstants(url, constants);
}

void THttpSourceThread::Execute()
{
    int step = FolderRow;
    RunGuarded(
        [&] {
            SetStepState(FolderRow, StepRunning);
            CheckAborted();
            ForceItemFolder();
            SetStepState(FolderRow, StepDone);
            step = DownloadRow;
            SetStepState(DownloadRow, StepRunning);
            CheckAborted();
            download();
            SetStepState(DownloadRow, StepDone);
        },
        [&](const std::string &error) { FailSteps(step, step, DownloadRow, error); });
    Finish();
}

void THttpSourceThread::download()
{
    const std::string name = localName(Url);
    // The transfer writes straight to the name in Folder, and the abort check lets it stop while
    // running.
    HttpDownload(Url, EnsureSuffix(Folder, "/") + name, Timeouts, [this] { CheckAborted(); });
    Log(LogDetail, "Downloaded " + UrlWithoutUserInfo(Url));
    // Checked again after the transfer, so an abort during it is reported before the file is
    // listed.
    CheckAborted();
    AddExistingFile(Folder, name);
    Log(LogSuccess, "Using " + name);
}

} // namespace qv
