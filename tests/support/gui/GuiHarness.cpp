/*
 * Test helpers for window tests: a scope that installs its scripted message service and puts the
 * previous one back, desktop services that record instead of opening, and a timer-driven watch
 * that acts on an expected modal window or fails and closes it once a deadline passes. The watch
 * polls every 5 ms, so it only advances while an event loop runs, such as a modal exec. Small
 * helpers activate windows, read tool tips and find buttons.
 */
#include "GuiHarness.h"

#include "framework/gui/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace qvtest {

// The service installed before is kept, so nested scopes restore it in reverse order.
ScopedPrompts::ScopedPrompts() : previous_(qv::SetPrompts(this)) {}

ScopedPrompts::~ScopedPrompts()
{
    qv::SetPrompts(previous_);
}

void RecordingDesktopServices::OpenAddress(const std::string &address, qv::TOpenFailed failed)
{
    // The call is recorded before the failure check, so failing calls still appear in calls.
    calls.push_back({"address", address});
    if (!failure.empty() && failed)
        failed(failure);
}

void RecordingDesktopServices::OpenFile(const std::string &path, qv::TOpenFailed failed)
{
    calls.push_back({"file", path});
    if (!failure.empty() && failed)
        failed(failure);
}

RecordingDesktopServices &desktop()
{
    // One instance serves the whole process, and tests reset its fields instead of replacing it.
    static RecordingDesktopServices services;
    return services;
}

ModalWatch::~ModalWatch()
{
    if (!handled_ && !failed_)
        ADD_FAILURE() << "the expected modal window never opened";
}

void ModalWatch::poll()
{
    // After a hit or a timeout the timer keeps firing, but each poll returns here.
    if (handled_ || failed_)
        return;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && predicate_(modal)) {
        handled_ = true;
        action_(modal);
        return;
    }
    // With a 5000 ms deadline started at t, a poll at t+4999 keeps waiting and one at t+5000
    // fails.
    if (QDateTime::currentMSecsSinceEpoch() - started_ < deadline_.count())
        return;
    failed_ = true;
    ADD_FAILURE() << "no matching modal window within " << deadline_.count() << " ms";
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else if (modal)
        modal->close();
}

std::unique_ptr<ModalWatch> OnModal(std::function<bool(QWidget *)> predicate, std::function<void(QWidget *)> action,
                                    std::chrono::milliseconds deadline)
{
    auto watch = std::make_unique<ModalWatch>();
    watch->predicate_ = std::move(predicate);
    watch->action_ = std::move(action);
    watch->deadline_ = deadline;
    watch->started_ = QDateTime::currentMSecsSinceEpoch();
    // The timer is parented to the watch, so it is deleted with the watch and polling stops.
    auto *timer = new QTimer(watch.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, watch.get(), [w = watch.get()] { w->poll(); });
    timer->start();
    return watch;
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    const bool active = QTest::qWaitForWindowActive(&window);
    EXPECT_TRUE(active) << "the window never became active";
    return active;
}

namespace {

// Qt hides a tip only after a delay: gone at once, it cannot pass for the next one.
void hideToolTip()
{
    QToolTip::hideText();
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "qtooltip_label")
            widget->hide();
}

} // namespace

QString toolTipAt(QWidget *widget, QPoint pos)
{
    hideToolTip();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &event);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    hideToolTip();
    return text;
}

QPushButton *buttonCaptioned(QWidget *window, const QString &text, bool mayBeMissing)
{
    // The search is recursive, and the first match wins when captions repeat.
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    if (!mayBeMissing)
        ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

} // namespace qvtest
