#pragma once

namespace qv {

// The checks made before either face of the program starts; each throws
// qv::Exception with the message the user sees when the machine lacks what
// the program needs.
void CheckPlatform();

} // namespace qv
