#pragma once

namespace qv {

// Makes the source and action kinds of this library known to the job run by
// their type numbers. Called once at start, before any run.
void RegisterItemWorkers();

} // namespace qv
