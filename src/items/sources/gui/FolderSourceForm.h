#pragma once

#include "engine/gui/JobItemForm.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace qv {

// The folder source's dialog: the folder to scan (stored as Path) with its
// three folder options, the folders to leave out, and the file filter.
class TfrmFolderSource : public TSourceForm {
    Q_OBJECT
public:
    explicit TfrmFolderSource(QWidget *parent = nullptr);

    QGroupBox *gbxFolder;
    QLineEdit *_col_Folder;
    QPushButton *btnFolder;
    QCheckBox *_col_IncludeSubfolders;
    QCheckBox *_col_KeepFolderStructure;
    QCheckBox *_col_KeepRootFolder;
    QGroupBox *gbxExcludeFolders;
    QCheckBox *_col_ExcludeFoldersEnabled;
    QPlainTextEdit *_col_ExcludeFolders;
    QCheckBox *_col_ExcludeFoldersCaseSensitive;
    QCheckBox *_col_ExcludeFoldersRegEx;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void ValidateControl(QWidget *control, int pass) override;

private:
    void btnFolderClick();
};

} // namespace qv
