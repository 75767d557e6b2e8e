/*
 * Sends every way of closing through done, which asks CloseQuery unless closing was already
 * approved, and gives Escape to the Cancel button.
 */
#include "framework/gui/XForm.h"

#include "framework/gui/GuardedApplication.h"
#include "framework/worker/UserPrompts.h"

#include <QKeyEvent>
#include <QPushButton>

namespace qv {

TXForm::TXForm(QWidget *parent) : QDialog(parent), TBoundForm(this) {}

TXForm::~TXForm()
{
    ReleaseControls();
}

void TXForm::done(int modalResult)
{
    bool mayClose = closeApproved_;
    if (!mayClose)
        RunShowingErrors([&] { mayClose = CloseQuery(modalResult); });
    if (!mayClose)
        return;
    // Reset so that the next close asks CloseQuery again.
    closeApproved_ = false;
    QDialog::done(modalResult);
}

void TXForm::reject()
{
    done(ModalCancel);
}

void TXForm::CloseForm(int modalResult)
{
    done(modalResult);
}

void TXForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    closeApproved_ = false;
    RunFirstShow();
}

void TXForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is the Cancel button's, when there is one that reacts to it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (CancelButton && CancelOnEscape && CancelButton->isEnabled())
            CancelButton->click();
        // The key is consumed even without a usable Cancel button, so QDialog's own Escape
        // handling never runs.
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qv
