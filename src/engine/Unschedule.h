#pragma once

namespace qv {

class TaskScheduler;

// Deletes the scheduled task of every stored job (the command line's
// UNSCHEDULEALLTASKS) through scheduler when it is available. Nothing is
// shown or reported, whatever happens.
void UnscheduleAllTasks(TaskScheduler &scheduler);

} // namespace qv
