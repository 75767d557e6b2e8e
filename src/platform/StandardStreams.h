#pragma once

namespace qv {

// Opens whichever of the descriptors 0, 1 and 2 the program was started
// without on /dev/null: 0 for reading, 1 and 2 for writing. Called first
// thing in main: otherwise the first files the program opens take those
// numbers, and what it writes to stdout or stderr, and what a command it
// starts writes there, lands in them or fails.
void OpenMissingStandardStreams();

} // namespace qv
