#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qv {

// The dialog of the unzip action: the extraction folder, whether the entries'
// folders are recreated there, and the entry filter, which picks the entries
// of each archive as the file filter picks the archives.
class TfrmUnzipAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmUnzipAction(QWidget *parent = nullptr);

    // The entry filter's values, with their prefix "ZIP_".
    TStringList ZipFilterValues;

    QGroupBox *gbxExtractionFolder;
    QLineEdit *_col_ExtractionFolder;
    QPushButton *btnExtractionFolder;
    QCheckBox *_col_KeepFolderStructure;
    QGroupBox *gbxZipFilter;
    QLabel *lblZipFilter;
    QPushButton *btnZipFilter;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControl(QWidget *control, int pass) override;
    // The browse button: a folder for the extraction folder text.
    virtual void btnExtractionFolderClick();
    // The entry filter's button: the filter dialog over the entry filter.
    virtual void btnZipFilterClick();

protected:
    // Shows the entry filter's summary too.
    void showEvent(QShowEvent *event) override;
};

} // namespace qv
