#pragma once

#include "framework/gui/DesktopServices.h"
#include "support/ScriptedPrompts.h"

#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

using namespace std::chrono_literals;

// A scripted message service that every box of the program goes to while it
// exists. Without one, the test main's own script (which expects nothing)
// fails the test at the first box.
class ScopedPrompts : public ScriptedPrompts {
public:
    ScopedPrompts();
    ~ScopedPrompts() override;

private:
    qv::TUserPrompts *previous_;
};

// Desktop services that record instead of opening. The test main installs one
// for the whole run and empties it before each test.
class RecordingDesktopServices : public qv::TDesktopServices {
public:
    struct Call {
        std::string what; // "address" or "file"
        std::string target;
        bool operator==(const Call &) const = default;
    };

    void OpenAddress(const std::string &address, qv::TOpenFailed failed) override;
    void OpenFile(const std::string &path, qv::TOpenFailed failed) override;

    std::vector<Call> calls;
    // When not empty, every call fails with this reason.
    std::string failure;
};
RecordingDesktopServices &desktop();

// Handles the next modal window that satisfies predicate: once it is the
// active modal widget, action runs on it (and should close it). When the
// deadline passes first, the test fails and the modal window then active is
// rejected, so a forgotten box can never hang the test. Keep the watch until
// the code that opens the window has returned: a watch destroyed before its
// window came fails the test too.
class ModalWatch : public QObject {
public:
    ~ModalWatch() override;
    bool handled() const { return handled_; }

private:
    friend std::unique_ptr<ModalWatch> OnModal(std::function<bool(QWidget *)>, std::function<void(QWidget *)>,
                                               std::chrono::milliseconds);
    void poll();

    std::function<bool(QWidget *)> predicate_;
    std::function<void(QWidget *)> action_;
    std::chrono::milliseconds deadline_{};
    qint64 started_ = 0;
    bool handled_ = false;
    bool failed_ = false;
};
[[nodiscard]] std::unique_ptr<ModalWatch> OnModal(std::function<bool(QWidget *)> predicate,
                                                  std::function<void(QWidget *)> action,
                                                  std::chrono::milliseconds deadline = 5s);
// Predicate: any modal widget of class T.
template <typename T> std::function<bool(QWidget *)> isA()
{
    return [](QWidget *w) { return qobject_cast<T *>(w) != nullptr; };
}

// Shows the window and waits until it is the active window, so that keys and
// shortcuts sent next reach it. False (and a test failure) when it never is.
bool showActive(QWidget &window);

// The tool tip the user sees resting the mouse at pos of widget (an item
// view's viewport for its cells); "" when none shows.
QString toolTipAt(QWidget *widget, QPoint pos);

// The push button of window captioned text; nullptr when there is none, which
// fails the test unless mayBeMissing.
QPushButton *buttonCaptioned(QWidget *window, const QString &text, bool mayBeMissing = false);

} // namespace qvtest
