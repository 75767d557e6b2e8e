#pragma once

#include "framework/gui/XForm.h"
#include "platform/StringList.h"

#include <string>

class QCheckBox;

namespace qv {

class TValueListEditor;

// The dialog in which the user reviews the custom constants' values before a
// run or a test, and may keep them as the job's new defaults.
class TfrmCustomConstants : public TXForm {
    Q_OBJECT
public:
    // F1 opens the help page of this context.
    static constexpr int HelpContext = 36;

    explicit TfrmCustomConstants(QWidget *parent = nullptr);

    // Shows values ("Name=Value" lines, sorted first without regard to case)
    // for editing; okCaption names the confirming button ("Run", "Test").
    // Confirmed: values becomes the dialog's lines, store the "store as
    // default" box (shown only with showStore), true. Cancelled: values keeps
    // its lines in their sorted order, store is left alone, false. Nothing
    // asks to save: Cancel always means no run.
    static bool EditConstantValues(TStringList &values, bool &store, bool showStore, const std::string &okCaption);

    TValueListEditor *vleCustomConstants;
    QCheckBox *cbxStoreAsDefault;
};

} // namespace qv
