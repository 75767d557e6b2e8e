/*
 * Judges in two phases whether a libcurl transfer keeps pace. After Starting or Sent, it waits for
 * a reply line against a fixed deadline. From ReplyLine on, it counts LowSpeed periods, with bytes
 * added by Moved. Kept judges whichever phase is current, and UntilCheck tells the owner when to
 * ask again.
 */
#include "platform/net/TransferPace.h"

#include <algorithm>
#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace qv {

void TransferPace::Starting()
{
    awaitingReply_ = true;
    // A new connection may use its connect time before the reply time starts to run.
    replyDeadline_ = Clock::now() + timeouts_.Connect + timeouts_.Response;
}

void TransferPace::Sent()
{
    awaitingReply_ = true;
    replyDeadline_ = Clock::now() + timeouts_.Response;
}

void TransferPace::ReplyLine()
{
    // Only the first reply line after a command ends the wait. Later lines leave the current
    // period running.
    if (!awaitingReply_)
        return;
    awaitingReply_ = false;
    periodStart_ = Clock::now();
    periodBytes_ = 0;
}

bool TransferPace::Kept()
{
    const auto now = Clock::now();
    if (awaitingReply_)
        return now < replyDeadline_;
    if (now < periodStart_ + timeouts_.LowSpeed)
        return true;
    if (periodBytes_ < timeouts_.LowSpeedBytes)
        return false;
    periodStart_ = now;
    periodBytes_ = 0;
    return true;
}

std::chrono::milliseconds TransferPace::UntilCheck() const
{
    const auto due = awaitingReply_ ? replyDeadline_ : periodStart_ + timeouts_.LowSpeed;
    // Rounding up keeps the owner from checking again just before the due time.
    return std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()));
}

std::uint64_t UnacknowledgedBytes(int socket)
{
    int held = 0;
    // SIOCOUTQ reports the bytes in the socket's send queue that the peer has not yet
    // acknowledged. A failed call or a negative count gives 0.
    if (socket < 0 || ::ioctl(socket, SIOCOUTQ, &held) != 0 || held < 0)
        return 0;
    return std::uint64_t(held);
}

} // namespace qv
