/*
 * Adds the download folder to a source dialog. The folder is loaded from DownloadFolder and saved
 * back to it. Its constants are collected along with those of the base form. On the first
 * validation pass its text gets a folder path pattern. The browse button opens a folder picker
 * that starts at the current text.
 */
#include "engine/gui/DownloadSourceForm.h"

#include "engine/CustomConstants.h"
#include "engine/PathPatterns.h"
#include "framework/files/TempFolder.h"
#include "framework/gui/ControlExtension.h"
#include "framework/gui/FolderDialog.h"
#include "framework/text/Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv {

TDownloadSourceForm::TDownloadSourceForm(QWidget *parent)
    : TSourceForm(parent), lblDowloadFolder(new QLabel("Download folder", this)),
      _col_DownloadFolder(new QLineEdit(this)), btnDownloadFolder(new QPushButton("...", this))
{
    lblDowloadFolder->setObjectName("lblDowloadFolder");
    _col_DownloadFolder->setObjectName("_col_DownloadFolder");
    btnDownloadFolder->setObjectName("btnDownloadFolder");
    lblDowloadFolder->setBuddy(_col_DownloadFolder);
    connect(btnDownloadFolder, &QPushButton::clicked, this, [this] { BrowseDownloadFolder(); });
}

void TDownloadSourceForm::InitForm()
{
    TSourceForm::InitForm();
    TWinControlLong::Get(_col_DownloadFolder, true)->Required = true;
}

void TDownloadSourceForm::LoadFromValues(const TStringList &values)
{
    TSourceForm::LoadFromValues(values);
    const std::string folder = values.Values("DownloadFolder");
    // An empty stored value shows the temporary folder. Since saving writes the edit's text, a
    // saved item then names that folder explicitly.
    SetControlValue(_col_DownloadFolder, folder.empty() ? GetTempDir() : folder, true);
}

void TDownloadSourceForm::SaveToValues(TStringList &values)
{
    TSourceForm::SaveToValues(values);
    values.SetValue("DownloadFolder", _col_DownloadFolder->text().toStdString());
}

void TDownloadSourceForm::CollectUsedConstants(TStringList &names)
{
    TSourceForm::CollectUsedConstants(names);
    ExtractConstantNames(_col_DownloadFolder->text().toStdString(), names, false);
}

void TDownloadSourceForm::ValidateControl(QWidget *control, int pass)
{
    // The pattern is set before the base form validates, so the same pass checks the text against
    // it. A disabled edit gets no pattern unless ValidateDisabled is set.
    if (control == _col_DownloadFolder && pass == 1 && (control->isEnabled() || ValidateDisabled))
        TWinControlLong::Get(_col_DownloadFolder, true)->RegEx =
            PathPatternFor(TPathKind::Folder, _col_DownloadFolder->text().toStdString());
    TSourceForm::ValidateControl(control, pass);
}

void TDownloadSourceForm::BrowseDownloadFolder()
{
    std::string folder;
    std::vector<bool> checked;
    // No option boxes are offered. A cancelled picker leaves the edit unchanged.
    if (BrowseForFolder(_col_DownloadFolder->text().toStdString(), Translate("Download folder"),
                        Translate("Please select a folder:"), this, folder, checked, {}))
        SetControlValue(_col_DownloadFolder, folder, false);
}

} // namespace qv
