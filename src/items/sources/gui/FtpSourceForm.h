#pragma once

#include "engine/gui/DownloadSourceForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;

namespace qv {

class TAccountChooser;

// The FTP source's dialog: the account, the remote folder (stored as Path)
// with its three folder options, the remote folders to leave out, the
// deletion of downloaded files on the server, the download folder and the
// file filter.
class TfrmFtpSource : public TDownloadSourceForm {
    Q_OBJECT
public:
    explicit TfrmFtpSource(QWidget *parent = nullptr);
    ~TfrmFtpSource() override;

    QComboBox *_col_FtpAccount;
    QPushButton *btnFtpAccounts;
    QGroupBox *gbxRemoteFolder;
    QLineEdit *_col_RemoteFolder;
    QCheckBox *_col_IncludeSubfolders;
    QCheckBox *_col_KeepFolderStructure;
    QCheckBox *_col_KeepRootFolder;
    QGroupBox *gbxExcludeFolders;
    QCheckBox *_col_ExcludeFoldersEnabled;
    QPlainTextEdit *_col_ExcludeFolders;
    QCheckBox *_col_ExcludeFoldersCaseSensitive;
    QCheckBox *_col_ExcludeFoldersRegEx;
    QCheckBox *_col_DeleteSource;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void ValidateControl(QWidget *control, int pass) override;

private:
    std::unique_ptr<TAccountChooser> accounts_;
};

} // namespace qv
