#pragma once

class QWidget;

namespace qv {

// Keeps a window within the available area of its screen: one larger than the
// area is made smaller to fit it (no smaller than it can be), then moved so
// that its frame lies inside, title bar first. At a large scale factor a
// window's design size can exceed a whole screen.
void KeepWithinScreen(QWidget *window);

} // namespace qv
