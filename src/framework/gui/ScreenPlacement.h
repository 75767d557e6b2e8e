#pragma once

class QWidget;

namespace qv {

// Keeps a window within the available area of its screen, frame and title bar
// included: one larger than the area is made smaller to fit it, even below
// the minimum its layout asks for (its layout then gives its largest parts
// less room, and a button bar kept at its edge stays reachable), then moved
// so that its frame lies inside. At a large scale factor a window's design
// size can exceed a whole screen. A window manager adds its frame only once
// the window is shown; the window is fitted again when it has.
void KeepWithinScreen(QWidget *window);

} // namespace qv
