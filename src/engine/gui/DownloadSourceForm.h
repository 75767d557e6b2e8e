#pragma once

#include "engine/gui/JobItemForm.h"

class QLineEdit;

namespace qv {

// The base of the dialogs of the sources that download into a folder (the
// e-mail, FTP and HTTP sources): the download folder's label, edit
// (_col_DownloadFolder, required) and browse button, which each dialog
// places in its own layout.
class TDownloadSourceForm : public TSourceForm {
    Q_OBJECT
public:
    explicit TDownloadSourceForm(QWidget *parent = nullptr);

    QLabel *lblDowloadFolder;
    QLineEdit *_col_DownloadFolder;
    QPushButton *btnDownloadFolder;

    void InitForm() override;
    // An empty DownloadFolder shows the temporary folder.
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ValidateControl(QWidget *control, int pass) override;
    virtual void BrowseDownloadFolder();
};

} // namespace qv
