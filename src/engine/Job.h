#pragma once

#include "platform/StringList.h"

#include <string>

namespace qv {

// How a run ended, as far as the choice of the follow-up job cares.
struct TRunOutcome {
    bool Terminated = false;   // aborted by the user
    bool MajorError = false;   // an exception ended the run
    bool MinorError = false;   // some item logged an error line
    bool SourcesFound = false; // the file list held a slot after the sources
};

// The key of the job to run after a run with this outcome, from the job's
// values; empty for none. The first outcome that holds decides (major error,
// minor errors, files found, no files) and its flag must be "1": there is no
// fall-through to the next one. An aborted run has no follow-up.
std::string GetFollowUpJob(const TRunOutcome &outcome, const TStringList &values);

// The names of the item kinds in the run's log; empty for unknown numbers.
std::string GetSourceTypeName(int type);
std::string GetActionTypeName(int type);

} // namespace qv
