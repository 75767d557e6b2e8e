#pragma once

// Real network peers for tests. A server runs as a child process on a loopback
// port the harness picks, in a private folder below the test's temporary root;
// start() returns once the server greets (or answers the probe, for protocols
// without a greeting), stop() (also the destructor) ends it and removes its
// folder. The harness binds and listens on the port itself and hands the
// socket to the server as descriptor 3, with LISTEN_FDS=1 and LISTEN_PID as
// systemd does: no other process can take the port first, so what answers on
// it is this test's server and no one else's (the scripts take it through
// servers/listening.py; dovecot takes a socket handed over so when its
// listener names the same port).
//
// A new kind of server is a Launch: a command built from the chosen port and the
// folder (writing any config files into the folder first) plus the greeting to
// wait for. For example, a peer serving a folder:
//
//   qvtest::NetServer peer;
//   QVTEST_START_SERVER(peer.launch({"peer", [&](int, const std::filesystem::path &dir) {
//       return std::vector<std::string>{qvtest::python(), qvtest::serverScript("peer.py"), dir.string()};
//   }, "220"}));

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qvtest {

// The interpreter that sees Debian's python modules (aiosmtpd, pyftpdlib).
std::string python();
// A script of tests/support/servers.
std::string serverScript(const std::string &name);

// True in CI (CI=true), where a server that cannot start fails the test instead
// of skipping it.
bool runningInCI();

// A loopback port of this test's own for as long as this lives: bound and
// kept, so no other process can take it and answer there.
class HeldPort {
public:
    HeldPort();
    ~HeldPort();
    HeldPort(const HeldPort &) = delete;
    HeldPort &operator=(const HeldPort &) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

protected:
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Never listened on, a held port refuses connections.
using RefusingPort = HeldPort;

// Completes TCP connections but never sends a byte: the dead server that
// timeouts are tested against.
class SilentListener : public HeldPort {
public:
    SilentListener();
};

class NetServer {
public:
    struct Launch {
        // For messages: "smtp", "http", ...
        std::string name;
        // The command line (argv[0] a full path), given the port to listen on
        // and the server's private folder.
        std::function<std::vector<std::string>(int port, const std::filesystem::path &dir)> command;
        // The start of the server's first line.
        std::string greeting;
        // Sent first when the protocol waits for the client to speak.
        std::string probe{};
        std::chrono::milliseconds startTimeout{std::chrono::seconds(20)};
    };

    NetServer() = default;
    virtual ~NetServer();
    NetServer(const NetServer &) = delete;
    NetServer &operator=(const NetServer &) = delete;

    // Starts the server and waits for its greeting. Returns the empty text, or
    // why it could not start (with the server's own output).
    std::string launch(const Launch &launch);
    void stop();
    // Ends the server and every process it started at once, as a crash
    // would; its folder stays for inspection until stop().
    void kill();

    bool running() const { return pid_ > 0; }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    // "127.0.0.1:port", the form the program's server settings take.
    std::string address() const { return host() + ":" + std::to_string(port_); }
    const std::filesystem::path &dir() const { return dir_; }
    // What the server wrote to stdout and stderr so far.
    std::string output() const;

private:
    std::string waitUntilReady(const Launch &launch);
    void removeDir();

    int pid_ = 0;
    int port_ = 0;
    std::filesystem::path dir_;
};

} // namespace qvtest

// Runs a start expression giving the empty text or the reason for failure; on
// failure ends the test: failed in CI, skipped with the reason elsewhere.
#define QVTEST_START_SERVER(start_expression)                                                                          \
    do {                                                                                                               \
        const std::string qvtest_why_ = (start_expression);                                                            \
        if (!qvtest_why_.empty()) {                                                                                    \
            if (::qvtest::runningInCI())                                                                               \
                FAIL() << "test server did not start: " << qvtest_why_;                                                \
            GTEST_SKIP() << "test server not available: " << qvtest_why_;                                              \
        }                                                                                                              \
    } while (0)
