#pragma once

#include "platform/StringList.h"

#include <string>

namespace qv {

class TItemKinds;
class TJob;
class TJobThread;
struct TRunOutcome;

// The job editor's Test: the job as the editor holds it now (fields, not yet
// stored) runs for real, but writes no log file and records nothing, and no
// follow-up job runs; the editor only says which one would.

// Sets run up from the editor's fields: sources, actions, log level (2 when
// it is no number) and log clearing, with constants as the run's values.
void SetupJobTestRun(TJobThread &run, const TJob &jobs, const TStringList &fields, const TStringList &constants,
                     const TItemKinds &kinds);

// "Due to <reason>, job [<name>] would now be run" for the follow-up job a
// real run with this outcome would start; empty when it would start none
// (aborted, the deciding outcome's box not ticked, or no job of that key).
std::string JobTestFollowUpText(TJob &jobs, const TRunOutcome &outcome, const TStringList &fields);

} // namespace qv
