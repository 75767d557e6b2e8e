#pragma once

namespace qv {

// The process's pseudo-random generator, seeded once from the clock and the
// system's entropy before the first number is drawn; record keys and random
// letters draw from it. Safe to call from any thread.
// Returns a number in [0, range); 0 when range <= 0.
int Random(int range);

} // namespace qv
