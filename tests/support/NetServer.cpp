/*
 * Starts test network servers as child processes on a loopback port that the test process chooses
 * and binds itself, then polls until the server greets. launch binds and listens, spawn forks with
 * that socket as descriptor 3 and a log file as stdout and stderr, and waitUntilReady alternates
 * between reaping an early exit and probing the port. stop signals the whole process group, waits
 * up to five seconds before killing it, and removes the server's folder; the destructor calls
 * stop. HeldPort and SilentListener reserve ports with no server behind them.
 */
#include "NetServer.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace qvtest {

namespace {

using Clock = std::chrono::steady_clock;

// The descriptor a server finds its listening socket on (tests/support/servers/listening.py).
constexpr int InheritedListener = 3;

// Owns one IPv4 stream socket opened close-on-exec; release() hands the descriptor to another
// owner and leaves -1 for the destructor.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (fd_ < 0)
            throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    ~Socket() { ::close(fd_); }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds to a port of the kernel's choosing and reports which.
int bindAnyPort(int fd)
{
    sockaddr_in address = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        throw std::runtime_error(std::string("bind: ") + std::strerror(errno));
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    // getsockname reads back the port the kernel chose, converted from network byte order.
    return ntohs(address.sin_port);
}

// Connects, sends the probe if any, and reads the first line.
bool greets(int port, const std::string &probe, const std::string &greeting)
{
    Socket socket;
    sockaddr_in address = loopback(port);
    if (::connect(socket.fd(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return false;
    // MSG_NOSIGNAL turns a peer that closed early into a failed send instead of a SIGPIPE.
    if (!probe.empty() && ::send(socket.fd(), probe.data(), probe.size(), MSG_NOSIGNAL) != ssize_t(probe.size()))
        return false;
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Reads until a line break arrives or two seconds pass; each poll waits at most 100 ms, so the
    // deadline is checked often.
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd wait{socket.fd(), POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(socket.fd(), buffer, sizeof buffer);
        if (got <= 0)
            return false;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    // rfind at position 0 only tests whether the text starts with the greeting: a line "220
    // ready\r\n" passes for the greeting "220".
    return line.rfind(greeting, 0) == 0;
}

std::filesystem::path newServerDir(const std::string &name)
{
    // The counter gives every server its own folder, for example ftp-0 then ftp-1 for the same
    // name, and a folder left from an earlier run is removed first.
    static std::atomic<int> counter{0};
    auto dir = root() / "servers" / (name + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The environment of a server started with its listening socket: what it had,
// and LISTEN_FDS/LISTEN_PID as systemd hands sockets over (dovecot takes them
// so), the pid's digits written by the child itself.
class ServerEnvironment {
public:
    // Entries starting with LISTEN_ are dropped so the server sees only the values set here; the
    // array holds pointers into environ, not copies.
    ServerEnvironment()
    {
        for (char **entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "LISTEN_", 7) != 0)
                pointers_.push_back(*entry);
        pointers_.push_back(const_cast<char *>("LISTEN_FDS=1"));
        // pid_ gets its digits in the child, since only the child knows its own pid.
        pointers_.push_back(pid_);
        pointers_.push_back(nullptr);
    }
    ServerEnvironment(const ServerEnvironment &) = delete;
    ServerEnvironment &operator=(const ServerEnvironment &) = delete;

    // Async-signal-safe: runs between fork and exec.
    char **forThisProcess()
    {
        char digits[16];
        int count = 0;
        // The digits come out last-first and are copied back reversed: pid 4021 yields 1, 2, 0, 4
        // and then "LISTEN_PID=4021", with no allocation or formatted output.
        for (long pid = ::getpid(); pid > 0; pid /= 10)
            digits[count++] = static_cast<char>('0' + pid % 10);
        char *out = pid_ + std::strlen("LISTEN_PID=");
        while (count > 0)
            *out++ = digits[--count];
        *out = '\0';
        return pointers_.data();
    }

private:
    char pid_[32] = "LISTEN_PID=";
    std::vector<char *> pointers_;
};

// fork/exec rather than posix_spawn: the child must die with the test process
// (PR_SET_PDEATHSIG) and lead its own process group so stop() reaches the
// server's children too. The listening socket becomes the child's descriptor
// 3: bound here and never let go, its port cannot be taken by another process
// between the choice and the server's start, so nothing but this server can
// answer on it.
int spawn(const std::vector<std::string> &args, const std::filesystem::path &dir, int listener)
{
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    ServerEnvironment environment;
    // Opened before fork so the child only duplicates descriptors; O_CLOEXEC keeps these originals
    // out of the server after exec.
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int log = ::open((dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Recorded before fork so the child can tell whether the parent died before PR_SET_PDEATHSIG
    // took effect.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Exit status 127 marks a child that failed before exec; waitUntilReady then reports it
        // together with the server log.
        if (::getppid() != parent || input < 0 || log < 0)
            _exit(127);
        ::dup2(input, 0);
        ::dup2(log, 1);
        ::dup2(log, 2);
        // dup2 onto itself would keep close-on-exec.
        if (listener == InheritedListener ? ::fcntl(listener, F_SETFD, 0) != 0
                                          : ::dup2(listener, InheritedListener) != InheritedListener)
            _exit(127);
        ::close_range(InheritedListener + 1, ~0U, 0);
        // The server's working directory is its own folder, which stop() deletes.
        if (::chdir(dir.c_str()) != 0)
            _exit(127);
        ::execve(argv[0], argv.data(), environment.forThisProcess());
        _exit(127);
    }
    ::close(input);
    ::close(log);
    // The parent's copies of the input and log are already closed, so a failed fork leaks neither.
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    return pid;
}

std::string exitText(int status)
{
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

} // namespace

std::string python()
{
    return "/usr/bin/python3";
}

std::string serverScript(const std::string &name)
{
    return std::string(QUORVIX_TESTS_DIR) + "/support/servers/" + name;
}

bool runningInCI()
{
    const char *ci = std::getenv("CI");
    // Only the exact value "true" counts; an unset variable or any other text gives false.
    return ci && std::string(ci) == "true";
}

// The socket stays bound but not listening, so connections are refused while no other process can
// bind the port.
HeldPort::HeldPort()
{
    Socket socket;
    port_ = bindAnyPort(socket.fd());
    fd_ = socket.release();
}

HeldPort::~HeldPort()
{
    ::close(fd_);
}

// Listening with a backlog of 16 lets connects succeed although nothing is ever read or sent.
SilentListener::SilentListener()
{
    // Never accepted: the kernel completes the handshakes from the backlog.
    if (::listen(fd(), 16) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
}

NetServer::~NetServer()
{
    stop();
}

// Returns an empty string once the server greeted, else the reason it did not; each failure path
// has already stopped the server and removed its folder.
std::string NetServer::launch(const Launch &launch)
{
    // An earlier server and its folder go first, so one NetServer runs one server at a time.
    stop();
    try {
        dir_ = newServerDir(launch.name);
        Socket listener;
        port_ = bindAnyPort(listener.fd());
        if (::listen(listener.fd(), 128) != 0)
            throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
        // The parent's copy of the listener closes when the try block ends; the child keeps it as
        // descriptor 3, so the port stays bound while the server lives.
        pid_ = spawn(launch.command(port_, dir_), dir_, listener.fd());
    } catch (const std::exception &e) {
        stop();
        return launch.name + ": " + e.what();
    }
    const std::string why = waitUntilReady(launch);
    if (!why.empty())
        stop();
    return why;
}

std::string NetServer::waitUntilReady(const Launch &launch)
{
    const auto deadline = Clock::now() + launch.startTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // WNOHANG checks for an early exit without blocking; pid_ is cleared so stop() does not
        // signal a process already reaped.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return launch.name + " server " + exitText(status) + ": " + output();
        }
        // Each attempt opens a fresh connection, 50 ms apart, until the greeting arrives or
        // startTimeout passes.
        if (greets(port_, launch.probe, launch.greeting))
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return launch.name + " server did not greet on port " + std::to_string(port_) + " in time: " + output();
}

void NetServer::stop()
{
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        bool reaped = false;
        // Polls every 20 ms for up to five seconds; waitpid returning -1 also ends the wait.
        while (!(reaped = ::waitpid(pid_, &status, WNOHANG) != 0) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!reaped) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
    }
    removeDir();
}

// Kills at once without SIGTERM and keeps the folder, so output() can still read the log.
void NetServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
}

void NetServer::removeDir()
{
    if (dir_.empty())
        return;
    // Removal errors are discarded, and dir_ is cleared either way.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    dir_.clear();
}

std::string NetServer::output() const
{
    // Gives the whole log, or an empty string when it cannot be opened.
    std::ifstream in(dir_ / "server.log", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace qvtest
