#pragma once

#include "engine/gui/DownloadSourceForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;

namespace qv {

class TAccountChooser;

// The e-mail source's dialog: the account (one with an incoming server), the
// IMAP4 mailbox, the message tests (read status, sender, subject, body),
// the deletion of the messages on the server, the download folder and the
// file filter of the attachments. The mailbox and the status test are open
// only while the chosen account is an IMAP4 one (or none is chosen).
class TfrmEmailSource : public TDownloadSourceForm {
    Q_OBJECT
public:
    explicit TfrmEmailSource(QWidget *parent = nullptr);
    ~TfrmEmailSource() override;

    QComboBox *_col_EmailAccount;
    QPushButton *btnEmailAccounts;
    QLabel *lblIMAP4Mailbox;
    QLineEdit *_col_IMAP4Mailbox;
    QGroupBox *gbxFilter;
    QGroupBox *gbxStatus;
    QCheckBox *_col_StatusEnabled;
    QRadioButton *_col_Status_val_1;
    QRadioButton *_col_Status_val_2;
    QRadioButton *_col_Status_val_3;
    // One text test of a message: its group with the switch on the caption,
    // the pattern and its two options.
    struct TTextTest {
        const char *Field;
        QGroupBox *Group;
        QCheckBox *Enabled;
        QLineEdit *Pattern;
        QCheckBox *CaseSensitive;
        QCheckBox *RegEx;
    };
    TTextTest Sender;
    TTextTest Subject;
    TTextTest Body;
    QCheckBox *_col_DeleteSource;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    // The account, the mailbox, and the patterns of the tests that are on.
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void ControlChange(QWidget *control) override;

private:
    TTextTest addTextTest(const char *field, const char *caption);
    // Opens the mailbox and the status test for an IMAP4 account.
    void accountChanged();

    std::unique_ptr<TAccountChooser> accounts_;
};

} // namespace qv
