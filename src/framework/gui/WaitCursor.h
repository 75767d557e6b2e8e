#pragma once

#include <QApplication>

namespace qv {

// The hourglass while long work runs on the GUI thread; the cursor before it
// comes back when the guard ends, also on an exception. Guards nest.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

} // namespace qv
