#pragma once

#include "engine/gui/ActionForm.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace qv {

class TAccountChooser;

// The e-mail action's dialog: the account (one with an outgoing server), the
// recipients, subject and text of the one message the files are attached to,
// and whether a message without attachments is sent at all.
class TfrmEmailAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmEmailAction(QWidget *parent = nullptr);
    ~TfrmEmailAction() override;

    QComboBox *_col_EmailAccount;
    QPushButton *btnEmailAccounts;
    QLineEdit *_col_To;
    QLineEdit *_col_CC;
    QLineEdit *_col_BCC;
    QLineEdit *_col_Subject;
    QPlainTextEdit *_col_Body;
    QCheckBox *_col_SendOnlyWithAttachments;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    // A filled recipient field must be a list of addresses, unless it holds
    // a custom constant.
    void ValidateControl(QWidget *control, int pass) override;
    // At least one recipient field must be filled.
    void ValidateControlExtra(QWidget *control, int pass) override;

private:
    bool isRecipientField(const QWidget *control) const;
    // To, Cc, Bcc, Subject and Message, each stored under its field's name.
    std::vector<QWidget *> messageControls() const;

    std::unique_ptr<TAccountChooser> accounts_;
};

// One or more addresses separated by commas or semicolons.
extern const char *const EmailAddressListPattern;

} // namespace qv
