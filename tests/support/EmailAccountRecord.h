#pragma once

#include "platform/StringList.h"

#include <string>

namespace qvtest {

// Stores an e-mail account record (Name, IncomingServer, ServerType, ...)
// under key in the test's registry, as the account editor would.
void storeEmailAccount(const std::string &key, const qv::TStringList &values);

} // namespace qvtest
