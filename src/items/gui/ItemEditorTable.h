#pragma once

#include "engine/gui/ItemEditors.h"

namespace qv {

// Adds the editor dialog of every item kind of this library that has one:
// the one place a new editor makes itself known to the job editor.
void AddItemEditors(TItemEditors &editors);

} // namespace qv
