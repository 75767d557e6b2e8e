#pragma once

class QWidget;

namespace qv {

// F1 on window opens the help page of context.
void AddHelpKey(QWidget *window, int context);

} // namespace qv
