#pragma once
// A server for a benchmark, run by /usr/bin/python3 (it sees Debian's
// modules) on a loopback port it picks itself and prints as its first line.
// It ends with the object, and with the benchmark however that ends: the
// kernel kills it when its parent goes.

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

class LoopbackServer {
public:
    // script: Python that serves on 127.0.0.1, printing its port first.
    LoopbackServer(const std::string &script, const std::vector<std::string> &args)
    {
        int out[2];
        if (pipe(out) != 0)
            throw std::runtime_error("no pipe for the server");
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0)
            throw std::runtime_error("cannot start the server");
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<std::string> all{"/usr/bin/python3", "-c", script};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char *> argv;
            for (std::string &arg : all)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0) {
            stop();
            throw std::runtime_error("the server did not start: " + script.substr(0, 60));
        }
    }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

} // namespace bench
