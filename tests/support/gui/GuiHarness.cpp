#include "GuiHarness.h"

#include "framework/gui/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qvtest {

ScopedPrompts::ScopedPrompts() : previous_(qv::SetPrompts(this)) {}

ScopedPrompts::~ScopedPrompts()
{
    qv::SetPrompts(previous_);
}

bool RecordingDesktopServices::OpenAddress(const std::string &address)
{
    calls.push_back({"address", address});
    return result;
}

bool RecordingDesktopServices::OpenFile(const std::string &path)
{
    calls.push_back({"file", path});
    return result;
}

RecordingDesktopServices &desktop()
{
    static RecordingDesktopServices services;
    return services;
}

std::shared_ptr<ModalWatch> OnModal(std::function<bool(QWidget *)> predicate, std::function<void(QWidget *)> action,
                                    std::chrono::milliseconds deadline)
{
    auto watch = std::make_shared<ModalWatch>();
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && predicate(modal)) {
            timer->stop();
            timer->deleteLater();
            watch->handled_ = true;
            action(modal);
            return;
        }
        if (clock->elapsed() < deadline.count())
            return;
        timer->stop();
        timer->deleteLater();
        ADD_FAILURE() << "no matching modal window within " << deadline.count() << " ms";
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else if (modal)
            modal->close();
    });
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

} // namespace qvtest
