#include "items/sources/gui/HttpSourceForm.h"

#include "engine/CustomConstants.h"
#include "framework/gui/ControlExtension.h"
#include "items/gui/ItemControls.h"
#include "items/sources/HttpSource.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qv {

// The scheme, an optional "user:password@", a host name (one label or more,
// as "localhost" and "intranet" are hosts too), an IPv4 address or an IPv6
// one in brackets, an optional port, then a path. https is taken as well,
// since the source fetches it.
const char *const HttpAddressPattern =
    "^[hH][tT][tT][pP][sS]?://([\\w]+:\\w+@)?([\\w\\-]+(\\.[\\w\\-]+)*|\\[[0-9a-fA-F:.]+\\])(:[\\d]{1,5})?"
    "((/?\\w+/)+|/?)(\\w+\\.[\\w]{3,4})?((\\?\\w+=\\w+)?(&\\w+=\\w+)*)?";

TfrmHttpSource::TfrmHttpSource(QWidget *parent) : TDownloadSourceForm(parent)
{
    auto *urlLabel = new QLabel("Url", this);
    _col_Url = new QLineEdit(this);
    _col_Url->setObjectName("_col_Url");
    _col_Url->setMaxLength(256);
    urlLabel->setBuddy(_col_Url);
    auto *grid = new QGridLayout(this);
    grid->addWidget(urlLabel, 0, 0);
    grid->addWidget(_col_Url, 0, 1, 1, 2);
    AddDownloadFolderRow(grid, 1, *this);
    grid->setRowStretch(2, 1);
    // Two rows only: the window is as high as they need, so no empty band
    // is left above the buttons.
    resize(460, minimumSizeHint().height());
}

void TfrmHttpSource::InitForm()
{
    TDownloadSourceForm::InitForm();
    ThreadClass = WorkerMaker<THttpSourceThread>();
    UseAttributes = false;
    UseDate = false;
    MatchFolderAndFile = false;
    ObjectName = "Http source";
    HelpContext = 17;
    TWinControlLong::Get(_col_Url, true)->Required = true;
    SetProgressSteps({"Creating download folder", "Downloading url"});
}

void TfrmHttpSource::LoadFromValues(const TStringList &values)
{
    TDownloadSourceForm::LoadFromValues(values);
    const std::string url = BuildUrl(values);
    SetControlValue(_col_Url, url.empty() ? "http://" : url, true);
}

void TfrmHttpSource::SaveToValues(TStringList &values)
{
    TDownloadSourceForm::SaveToValues(values);
    const THttpUrlParts parts = SplitUrl(GetControlValue(_col_Url));
    values.SetValue("Path", parts.Path);
    values.SetValue("Filename", parts.Filename);
    values.SetValue("Parameters", parts.Parameters);
}

void TfrmHttpSource::CollectUsedConstants(TStringList &names)
{
    TDownloadSourceForm::CollectUsedConstants(names);
    ExtractConstantNames(GetControlValue(_col_Url), names, false);
}

void TfrmHttpSource::ConfigureThread(TJobItemThread &worker, const TStringList &constants)
{
    static_cast<THttpSourceThread &>(worker).Setup(GetControlValue(_col_DownloadFolder), FilterValues, constants,
                                                   false, ItemType, GetControlValue(_col_Url));
}

void TfrmHttpSource::ValidateControl(QWidget *control, int pass)
{
    if (control == _col_Url && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_Url, true)->RegEx =
            ContainsConstant(GetControlValue(_col_Url)) ? std::string() : HttpAddressPattern;
    TDownloadSourceForm::ValidateControl(control, pass);
}

} // namespace qv
