#pragma once

#include "engine/ItemKinds.h"

namespace qv {

// Adds every source and action kind of this library to kinds: the one place a
// new kind makes itself known to the job run.
void AddItemKinds(TItemKinds &kinds);

} // namespace qv
