#pragma once

#include "framework/store/RegistryObjectDescriptor.h"

#include <string>

namespace qv {

// The base of every record kind of the program: jobs, a job's item lists and
// the accounts. Records are enciphered with the store's own two keys; there is
// no key pair per installation, so records stay readable by every copy of the
// program working on the same data folder.
class TQuorvixObjectDescriptor : public TRegistryObjectDescriptor {
public:
    using TRegistryObjectDescriptor::TRegistryObjectDescriptor;
};

} // namespace qv
