/*
 * Wraps Qt's event delivery so that an exception from any handler ends in an error box instead of
 * leaving the event loop.
 */
#include "framework/gui/GuardedApplication.h"

#include "framework/gui/MessageService.h"

#include <exception>

namespace qv {

bool RunShowingErrors(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(e.what());
    } catch (...) {
        ShowErrorMessage("Unknown error");
    }
    return false;
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    // When the handler throws, result keeps its false value, so the event counts as not handled.
    RunShowingErrors([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace qv
