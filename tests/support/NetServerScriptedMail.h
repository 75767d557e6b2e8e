#pragma once

// A POP3 or IMAP server of our own, in this process on a loopback port, for what
// a real server will not do on request: drip its replies, stall, send a message
// of hundreds of megabytes without storing it, or answer a command with a
// scripted reply. No library of the test framework is needed, so the memory
// benchmark serves its messages with it too.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtest {

// The bytes of a generated attachment: any offset's byte can be computed, so
// gigabytes can be sent and checked without keeping them.
void patternBytes(std::uint64_t offset, char *out, std::size_t count);
// The offset of the first byte where the file differs from the pattern of
// size bytes (a shorter or longer file differs at its end), or -1.
std::int64_t patternMismatch(const std::filesystem::path &file, std::uint64_t size);

class ScriptedMailServer {
public:
    enum class Protocol { Pop3, Imap };

    // A message: text as it is, or, with attachmentBytes or textBytes, a
    // message built while it is sent: a text part "Hello." followed by at
    // least textBytes of UTF-8 text lines (whole lines of GeneratedTextLine),
    // then one attachment "large.bin" holding attachmentBytes pattern bytes
    // (base64).
    struct Message {
        std::string text{};
        std::uint64_t attachmentBytes = 0;
        std::uint64_t textBytes = 0;
    };
    static const std::string GeneratedTextLine;

    struct Options {
        Protocol protocol = Protocol::Pop3;
        std::vector<Message> messages{};
        // Replies in place of the normal ones, by the command's first word
        // ("STAT", "SELECT", "UID"): POP3 the whole reply, IMAP the untagged
        // lines that come before the command's "OK".
        std::map<std::string, std::string> script{};
        // The replies to the commands that begin with this text (after the
        // tag: "RETR", "UID FETCH 1 BODY[]") come one byte at a time, one
        // every dripInterval; with dripAfterFirstLine their first line comes
        // at once and only the rest drips.
        std::string dripAt{};
        bool dripAfterFirstLine = false;
        std::chrono::milliseconds dripInterval{50};
        // From the first command that begins with this text on, no reply comes.
        std::string stallAt{};
        // The command that begins with this text closes the connection unanswered.
        std::string dropAt{};
        // Called on the server's thread with each command (after the tag)
        // before it is answered: a test acts on its client meanwhile.
        std::function<void(const std::string &command)> onCommand{};
        // Sent before the reply to the commands that begin with at: head, then
        // line over and over until bytes were sent, then tail. A flood of any
        // size without building it.
        struct Flood {
            std::string at{};
            std::string head{};
            std::string line{};
            std::uint64_t bytes = 0;
            std::string tail{};
        };
        Flood flood{};
    };

    explicit ScriptedMailServer(Options options);
    // Ends any drip or stall and the connection under way.
    ~ScriptedMailServer();
    ScriptedMailServer(const ScriptedMailServer &) = delete;
    ScriptedMailServer &operator=(const ScriptedMailServer &) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The first words of the commands received so far, in order.
    std::vector<std::string> commands() const;

    // The whole message as a client receives it (after POP3 dot-unstuffing).
    static std::string MessageText(const Message &message);

private:
    class Connection;

    void serve();
    void record(const std::string &verb);
    // Waits for the interval; false when the server is stopping.
    bool pause(std::chrono::milliseconds interval);

    Options options_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> client_{-1};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

} // namespace qvtest
