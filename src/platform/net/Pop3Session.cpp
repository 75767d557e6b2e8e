/*
 * Runs POP3 as one command line followed by one status reply, which statusReply reads. The
 * multi-line replies of TOP and RETR are then streamed line by line to a sink, with dot-stuffing
 * undone. The constructor reads the greeting and logs in with USER and PASS. After Logout, every
 * command is refused. A reply out of step closes the connection, so later commands cannot misread
 * leftover lines.
 */
#include "platform/net/Pop3Session.h"

#include "platform/Exception.h"
#include "platform/net/HostPort.h"
#include "platform/net/ProtocolText.h"

#include <algorithm>

namespace qv {

Pop3Session::Pop3Session(const MailLogin &login, const NetTimeouts &timeouts, AbortCheck abort)
    : connection_(ParseHostPort(login.Server, Pop3DefaultPort), timeouts, std::move(abort))
{
    statusReply(); // the greeting
    try {
        command("USER " + login.Username);
        command("PASS " + login.Password);
    } catch (const ServerRefusal &e) {
        // The server's text goes through HideSecret with the password before it is rethrown; a
        // refusal becomes a login failure naming the server.
        throw ServerRefusal(LoginFailed(connection_.Server().Text(), HideSecret(e.what(), login.Password)));
    } catch (const Exception &e) {
        throw Exception(HideSecret(e.what(), login.Password));
    }
}

std::string Pop3Session::statusReply()
{
    const std::string line = connection_.ReadLine(TcpConnection::Wait::Reply);
    // Skips "+OK " and returns the rest, so "+OK 2 320" gives "2 320".
    if (line.rfind("+OK", 0) == 0)
        return line.size() > 4 ? line.substr(4) : std::string();
    if (line.rfind("-ERR", 0) == 0) {
        const std::string text = line.size() > 5 ? line.substr(5) : std::string();
        throw ServerRefusal(text.empty() ? "The POP3 server refused the command." : text);
    }
    connection_.Close(); // out of step with our commands
    throw Exception("The server " + connection_.Server().Text() + " gave no POP3 reply: " + line);
}

std::string Pop3Session::command(const std::string &line)
{
    if (loggedOut_)
        throw Exception("The POP3 session has ended.");
    connection_.Send(line + "\r\n");
    return statusReply();
}

void Pop3Session::multiLine(const MessageSink &sink)
{
    try {
        for (;;) {
            std::string line = connection_.ReadLine(TcpConnection::Wait::Data);
            if (line == ".")
                return;
            // Undoes dot-stuffing: a line "..From" is passed on as ".From", while a lone "." has
            // already ended the reply above.
            if (!line.empty() && line.front() == '.')
                line.erase(0, 1);
            line += "\r\n";
            sink(line);
        }
    } catch (...) {
        connection_.Close(); // the rest of the reply would be read as replies
        throw;
    }
}

std::string Pop3Session::numbered(const char *verb, int number) const
{
    // Zero and negatives are refused here; a number above the count is left for the server to
    // refuse.
    if (number < 1)
        throw Exception("There is no message " + std::to_string(number) + ".");
    return std::string(verb) + " " + std::to_string(number);
}

void Pop3Session::SelectMailbox(const std::string &name, bool)
{
    throw Exception("A POP3 server has no mailbox \"" + name + "\" to select.");
}

int Pop3Session::MessageCount()
{
    const std::string reply = command("STAT");
    // "count size", two decimal numbers; a server may add text after them. A
    // count that is anything else ("0x10", "-1") must not pass for an empty
    // mailbox: the run would report success having fetched nothing.
    const std::size_t space = std::min(reply.find(' '), reply.size());
    const std::string count = reply.substr(0, space);
    // For a reply of just "5", space equals the size, so size is empty and the reply is refused.
    // "3 1200 octets" passes, because only the size's first word is checked.
    const std::string size = reply.substr(std::min(space + 1, reply.size()));
    const auto decimal = [](const std::string &text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (decimal(count) && decimal(size.substr(0, size.find(' ')))) {
        try {
            // A digits-only count too large for int, such as "99999999999", makes stoi throw
            // out_of_range. That falls through to the error below.
            return std::stoi(count);
        } catch (const std::out_of_range &) {
        }
    }
    throw Exception("The server " + connection_.Server().Text() + " sent a message count that is no number: \"" +
                    reply + "\".");
}

MailHeader Pop3Session::Header(int number)
{
    command(numbered("TOP", number) + " 0");
    MailHeader header;
    multiLine([&](std::string_view line) {
        // Checked before appending, so Text never exceeds MaxHeldReply; throwing here also closes
        // the connection through multiLine.
        if (header.Text.size() + line.size() > MaxHeldReply)
            throw Exception("The server " + connection_.Server().Text() + " sent more than a header can hold.");
        header.Text += line;
    });
    return header;
}

void Pop3Session::Message(int number, const MessageSink &sink)
{
    command(numbered("RETR", number));
    multiLine(sink);
}

void Pop3Session::Delete(int number)
{
    command(numbered("DELE", number));
}

void Pop3Session::UndoDeletions()
{
    command("RSET");
}

void Pop3Session::Noop()
{
    command("NOOP");
}

void Pop3Session::Logout()
{
    connection_.Send("QUIT\r\n");
    // Set before reading the reply, so a failing or refused QUIT still leaves every later command
    // refused; an -ERR reply then throws ServerRefusal.
    loggedOut_ = true; // whatever the reply, the session is over
    statusReply();
}

} // namespace qv
