#pragma once

#include "platform/net/LazyLibrary.h"

namespace qv {

// libcurl, opened on the first call of any curl function (CurlLibrary.cpp
// defines them): a run that makes no connection never loads it and the
// thirty libraries it depends on.
LazyLibrary &CurlLibrary();

} // namespace qv
