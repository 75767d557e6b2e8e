#pragma once

#include "engine/gui/DownloadSourceForm.h"

class QLineEdit;

namespace qv {

// The HTTP source's dialog: one address, stored split into Path, Filename
// and Parameters, and the download folder. The source has no file filter.
class TfrmHttpSource : public TDownloadSourceForm {
    Q_OBJECT
public:
    explicit TfrmHttpSource(QWidget *parent = nullptr);

    QLineEdit *_col_Url;

    void InitForm() override;
    // A new item shows "http://".
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void CollectUsedConstants(TStringList &names) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    // The address must look like an http or https address, unless it holds
    // a custom constant.
    void ValidateControl(QWidget *control, int pass) override;
};

// The pattern an address is checked against; only its beginning must fit.
extern const char *const HttpAddressPattern;

} // namespace qv
