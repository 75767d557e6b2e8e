#pragma once

class QWidget;

namespace qv {

// Whether the user changed anything in container: its own control extension,
// or that of any control inside it, is marked modified.
bool IsContainerModified(QWidget *container);

} // namespace qv
