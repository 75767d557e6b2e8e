#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qv {

// Limits that keep a dead or stalled server from holding a run forever. One set
// for every network session (mail, FTP, HTTP).
struct NetTimeouts {
    // Establishing the TCP connection.
    std::chrono::milliseconds Connect{std::chrono::seconds(30)};
    // Waiting for any one server reply, the greeting included: until its
    // first line is whole, however slowly it comes.
    std::chrono::milliseconds Response{std::chrono::seconds(60)};
    // Giving up when a transfer already under way receives nothing this long.
    std::chrono::milliseconds LowSpeed{std::chrono::seconds(60)};
    // A reply or transfer under way that moves fewer bytes than this in a
    // LowSpeed period has stalled as well, however steadily it drips. 8 KiB a
    // minute is less than a 2400-baud modem moves.
    std::uint64_t LowSpeedBytes = 8 * 1024;
};

// Called between reads and during transfers; throws (the worker's "Aborted")
// to end the session. An empty function never aborts.
using AbortCheck = std::function<void()>;

} // namespace qv
