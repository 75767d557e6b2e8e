#pragma once

#include "platform/net/NetTimeouts.h"

#include <chrono>
#include <cstdint>

namespace qv {

// The rule that keeps a dripping server from holding a session over libcurl
// (FTP, HTTP, SMTP) longer than the timeouts say, as the mail sessions keep
// it: after each command or request the reply's first line must be whole
// within the reply timeout, and from then on the transfer must move
// LowSpeedBytes in every LowSpeed period. curl's own low-speed limit is an
// average over a few seconds, which a server that drips a little now and then
// never falls under. The owner tells it what happens and asks Kept() on every
// turn of the transfer.
class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    explicit TransferPace(const NetTimeouts &timeouts) : timeouts_(timeouts) {}

    // A transfer starts: a new connection may take its whole connect timeout
    // before the first reply's time starts.
    void Starting();
    // A command or request went out.
    void Sent();
    // A line of a reply is whole.
    void ReplyLine();
    // Bytes of the transfer moved either way.
    void Moved(std::uint64_t bytes) { periodBytes_ += bytes; }
    bool AwaitingReply() const { return awaitingReply_; }
    // False once the rule is broken; a period that kept it starts the next.
    bool Kept();
    // How long until Kept() has something new to judge (at least 1 ms).
    std::chrono::milliseconds UntilCheck() const;

private:
    NetTimeouts timeouts_;
    bool awaitingReply_ = false;      // a command or request sent, its reply's first line not yet whole
    Clock::time_point replyDeadline_; // while awaitingReply_
    Clock::time_point periodStart_;   // of the transfer rule's current period
    std::uint64_t periodBytes_ = 0;   // moved in that period
};

// What a connected socket holds that the other side has not yet taken
// (acknowledged), for a pace rule that counts what the server took; 0 when
// the socket cannot tell.
std::uint64_t UnacknowledgedBytes(int socket);

} // namespace qv
