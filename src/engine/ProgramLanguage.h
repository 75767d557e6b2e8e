#pragma once

namespace qv {

// Puts the program's own translation lines in front of the built-in tables and
// selects English. Both faces of the program (window and command line) call it
// once at start, before any text is translated.
void SetupProgramLanguage();

} // namespace qv
