#pragma once

#include "framework/gui/ProgressForm.h"

#include <string>

class QWidget;

namespace qv {

class TXProgressThread;

// Runs worker on a thread of its own under a modal progress window titled
// caption (shown as given: it may hold user data) and returns once the window
// has closed and the worker's thread has ended: true when the run was not
// aborted and every step is done. The worker reports to the window only for
// the time of the run.
bool XExecuteWithProgress(const std::string &caption, TXProgressThread &worker, const TProgressOptions &options,
                          QWidget *owner = nullptr);

} // namespace qv
