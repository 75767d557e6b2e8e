#pragma once

#include "engine/gui/ActionForm.h"

#include <memory>

class QComboBox;
class QLineEdit;

namespace qv {

class TAccountChooser;

// The FTP action's dialog: the account and the remote folder (stored as
// Path, always below the login folder) the files are uploaded to.
class TfrmFtpAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmFtpAction(QWidget *parent = nullptr);
    ~TfrmFtpAction() override;

    QComboBox *_col_FtpAccount;
    QPushButton *btnFtpAccounts;
    QLineEdit *_col_RemoteFolder;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControl(QWidget *control, int pass) override;

private:
    std::unique_ptr<TAccountChooser> accounts_;
};

} // namespace qv
