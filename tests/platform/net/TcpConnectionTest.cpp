/*
 * Runs TcpConnection against a loopback peer in this process that sends scripted pieces. The tests
 * check that ReadLine joins a line split across writes, that it refuses an endless line past a
 * size limit, and that the low-speed rule closes a reply moving too few bytes per period.
 */
#include "platform/net/TcpConnection.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qv;

// A loopback peer that accepts one connection and sends the given pieces one
// write at a time, so the reader sees them arrive apart.
class PiecesPeer {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back into
    // address; a failed setup only records a failure, so the test fails later at connect.
    explicit PiecesPeer(std::vector<std::string> pieces)
    {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener";
        port_ = ntohs(address.sin_port);
        // The thread serves one accept, and the 5 ms pause between sends makes each piece tend to
        // arrive on its own.
        thread_ = std::thread([this, pieces = std::move(pieces)] {
            const int peer = accept(listener_, nullptr, nullptr);
            for (const std::string &piece : pieces) {
                if (send(peer, piece.data(), piece.size(), MSG_NOSIGNAL) != ssize_t(piece.size()))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // Shutting the write side signals end of stream; draining until the client closes
            // keeps unread data from turning the close into a reset that could lose what was sent.
            shutdown(peer, SHUT_WR);
            char drain;
            while (recv(peer, &drain, 1, 0) > 0) {
            }
            close(peer);
        });
    }
    ~PiecesPeer()
    {
        // Shutting down the listener wakes an accept that never got a client, so join cannot hang
        // when a test fails before connecting.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    HostPort Server() const { return {"127.0.0.1", port_}; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(TcpConnection, ALineArrivingInPiecesIsReadWhole)
{
    // The pieces split "\r\n" between writes and include a bare "\n" ending, so three reads must
    // give three whole lines with their ends stripped.
    PiecesPeer peer({"+OK first pa", "rt\r", "\nsecond\nthi", "rd line\r\n"});
    std::vector<std::string> lines;
    {
        TcpConnection connection(peer.Server(), {}, {});
        for (int i = 0; i < 3; ++i)
            lines.push_back(connection.ReadLine(TcpConnection::Wait::Reply));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"+OK first part", "second", "third line"}));
}

TEST(TcpConnection, ALineWithoutEndIsRefusedOnceItPassesTheLimit)
{
    // A hostile server must not make the client buffer without bound.
    std::vector<std::string> pieces(9, std::string(1024 * 1024, 'x'));
    PiecesPeer peer(pieces);
    TcpConnection connection(peer.Server(), {}, {});
    try {
        connection.ReadLine(TcpConnection::Wait::Reply);
        FAIL() << "a line of 9 MiB was read";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("sent a line without end"), std::string::npos) << e.what();
    }
}

// The transfer rule judges each LowSpeed period by what it moved: a steady
// reply may take many periods, a drip fails in its first.
TEST(TcpConnection, AReplyUnderWayMustKeepMovingEnoughBytesInEveryPeriod)
{
    NetTimeouts limits;
    limits.LowSpeed = std::chrono::milliseconds(300);
    limits.LowSpeedBytes = 100;
    struct Case {
        std::size_t pieceSize; // one piece about every 5 ms
        bool completes;
    };
    // At 50 bytes per roughly 5 ms piece, a 300 ms period moves about 3000 bytes; at 1 byte it
    // moves about 60, under the 100 the rule demands.
    for (const Case c : {Case{50, true}, Case{1, false}}) {
        std::vector<std::string> pieces{"+OK\r\n"};
        for (int i = 0; i < 300; ++i)
            pieces.emplace_back(c.pieceSize, 'x');
        PiecesPeer peer(pieces);
        TcpConnection connection(peer.Server(), limits, {});
        connection.ReadLine(TcpConnection::Wait::Reply);
        try {
            EXPECT_EQ(connection.Read(300 * c.pieceSize, TcpConnection::Wait::Data).size(), 300 * c.pieceSize);
            EXPECT_TRUE(c.completes) << "a drip of " << c.pieceSize << " byte pieces was read to its end";
        } catch (const Exception &e) {
            EXPECT_FALSE(c.completes) << e.what();
            EXPECT_NE(std::string(e.what()).find("did not answer in time"), std::string::npos) << e.what();
            // Closed: a later call fails without waiting.
            EXPECT_THROW(connection.ReadLine(TcpConnection::Wait::Reply), Exception);
        }
    }
}

} // namespace
