#pragma once

namespace qv {

// Deletes the scheduled task of every stored job (the command line's
// UNSCHEDULEALLTASKS). Nothing is shown or reported, whatever happens.
void UnscheduleAllTasks();

} // namespace qv
