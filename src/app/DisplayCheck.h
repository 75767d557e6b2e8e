#pragma once

#include <string>

namespace qv {

// Why the windowed program cannot open a window here, as a sentence for the
// terminal; empty when a display looks reachable. A toolkit without a display
// would end the program with an abort instead of a message.
std::string MissingDisplayReason();

} // namespace qv
