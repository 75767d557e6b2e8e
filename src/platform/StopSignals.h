#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace qv {

// Watches the signals that ask the program to stop (SIGTERM, SIGINT, SIGHUP)
// on a thread of its own, where whatever they should end can be ended in
// order rather than inside a signal handler. Call it before the program
// starts any other thread: the signals are blocked for every thread made
// after. A signal the program was started with ignored stays ignored, as the
// shell's convention expects (a script's background command, nohup).
//
// The first watched signal is handed to onFirst, on a thread of its own; a
// second one ends the program at once, by that signal, once the commands
// its runs started are ended (KillRunningCommands).
void WatchStopSignals(std::initializer_list<int> watched, std::function<void(int)> onFirst);

// "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
std::string SignalName(int signal);

// Ends the process by signal with the signal's default action, as if it had
// never been caught (a shell then sees 128 + signal).
[[noreturn]] void EndBySignal(int signal);

} // namespace qv
