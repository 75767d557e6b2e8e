#pragma once

// Real network peers for tests. A server runs as a child process on a loopback
// port the harness picks, in a private folder below the test's temporary root;
// start() returns once the server greets (or accepts, for protocols without a
// greeting), stop() (also the destructor) ends it and removes its folder.
//
// A new kind of server is a Launch: a command built from the chosen port and the
// folder (writing any config files into the folder first) plus the greeting to
// wait for. For example, an HTTP peer serving a folder:
//
//   qvtest::NetServer http;
//   QVTEST_START_SERVER(http.launch({"http", [&](int port, const std::filesystem::path &dir) {
//       return std::vector<std::string>{qvtest::python(), "-m", "http.server", std::to_string(port),
//                                       "--bind", "127.0.0.1", "--directory", dir.string()};
//   }, ""}));
//
// dovecot (config file in dir(), "-F -c", greeting "+OK" or "* OK") and pyftpdlib
// ("220") slot in the same way.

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

// A loopback port that nothing listens on at the time of the call.
int freeLoopbackPort();

// Completes TCP connections but never sends a byte: the dead server that
// timeouts are tested against.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class NetServer {
public:
    struct Launch {
        // For messages: "smtp", "http", ...
        std::string name;
        // The command line (argv[0] a full path), given the port to listen on
        // and the server's private folder.
        std::function<std::vector<std::string>(int port, const std::filesystem::path &dir)> command;
        // The start of the server's first line; empty: ready once it accepts.
        std::string greeting;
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
    std::string attempt(const Launch &launch);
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
