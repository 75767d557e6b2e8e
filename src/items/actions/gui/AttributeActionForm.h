#pragma once

#include "engine/gui/ActionForm.h"

class QCheckBox;
class QGroupBox;

namespace qv {

// The dialog of the attribute action: a three-state box per attribute,
// ticked to set it, clear to clear it, grey to keep it.
class TfrmAttributeAction : public TActionForm {
    Q_OBJECT
public:
    explicit TfrmAttributeAction(QWidget *parent = nullptr);

    QGroupBox *gbxAttributes;
    QCheckBox *_col_AttributeArchive;
    QCheckBox *_col_AttributeSystem;
    QCheckBox *_col_AttributeHidden;
    QCheckBox *_col_AttributeReadonly;

    void InitForm() override;
    void LoadFromValues(const TStringList &values) override;
    void SaveToValues(TStringList &values) override;
    void ConfigureThread(TJobItemThread &worker, const TStringList &constants) override;
    void DeclareResultColumns(TResultColumns &columns, bool hasMessages) override;
    void ValidateControlExtra(QWidget *control, int pass) override;

private:
    std::vector<QCheckBox *> boxes() const;
};

} // namespace qv
