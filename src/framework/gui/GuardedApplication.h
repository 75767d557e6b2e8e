#pragma once

#include <QApplication>

#include <functional>

namespace qv {

// Runs fn; an exception it throws is shown in the error box and ends there.
// Returns false when fn threw.
bool RunShowingErrors(const std::function<void()> &fn);

// The QApplication of the windowed program and of the window tests: an
// exception that escapes any event handler, slot or timer is shown in the
// error box instead of crossing Qt's event loop.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace qv
