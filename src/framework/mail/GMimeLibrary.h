#pragma once

#include "platform/net/LazyLibrary.h"

namespace qv {

// GMime, opened on the first call of any GMime function (GMimeLibrary.cpp
// defines them): a run that handles no mail never loads it and GObject, GIO
// and the other libraries it depends on.
LazyLibrary &GMimeLibrary();

} // namespace qv
