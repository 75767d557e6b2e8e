#pragma once

#include "framework/gui/BoundForm.h"

#include <QDialog>

namespace qv {

// The dialog every editor and framework window derives from: a QDialog with
// the bound-form behaviour. Shown with exec() it is modal and exec returns
// the modal result (TModalResult numbers); shown with show() it is modeless
// and closes instead. Whatever closes it (Save, Cancel, Escape, the close
// button, done, accept, reject) passes CloseQuery first.
class TXForm : public QDialog, public TBoundForm {
    Q_OBJECT
public:
    explicit TXForm(QWidget *parent = nullptr);
    ~TXForm() override;

    void done(int modalResult) override;
    // Closing without a result: Cancel.
    void reject() override;

protected:
    void CloseForm(int modalResult) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace qv
