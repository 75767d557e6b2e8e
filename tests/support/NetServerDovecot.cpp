/*
 * Runs dovecot as a test peer for one protocol and seeds or reads its maildir directly on disk.
 * start() builds a Launch whose command writes dovecot.conf and a passwd file into the server
 * folder, creates bob's empty Maildir and runs dovecot through NetServer::launch. As root,
 * mailOwner() picks nobody and chownTree() hands the mail files to it, at start and after each
 * addMessage. Message files are named from seeded_, which start() resets.
 */
#include "NetServerDovecot.h"

#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace qvtest {

namespace {

// dovecot refuses to open mail as root: a root test lets it work as nobody.
struct MailOwner {
    uid_t uid;
    gid_t gid;
    std::string name;
    std::string group;
};

// As root the owner is nobody with its primary group, otherwise the effective user with the
// effective group; with no passwd entry it falls back to the effective ids under the name "root",
// and a group without a name is written as its number.
MailOwner mailOwner()
{
    const bool root = ::geteuid() == 0;
    const passwd *entry = root ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
    if (!entry)
        return {::geteuid(), ::getegid(), "root", "root"};
    const gid_t gid = root ? entry->pw_gid : ::getegid();
    const group *g = ::getgrgid(gid);
    return {entry->pw_uid, gid, entry->pw_name, g ? g->gr_name : std::to_string(gid)};
}

// Does nothing unless root; lchown changes each link itself rather than its target, and failures
// are ignored.
void chownTree(const std::filesystem::path &top, const MailOwner &owner)
{
    if (::geteuid() != 0)
        return;
    [[maybe_unused]] int ignored = ::chown(top.c_str(), owner.uid, owner.gid);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(top))
        ignored = ::lchown(entry.path().c_str(), owner.uid, owner.gid);
}

std::string config(DovecotServer::Protocol protocol, int port, const std::filesystem::path &dir)
{
    const MailOwner owner = mailOwner();
    const std::string d = dir.string();
    const bool pop3 = protocol == DovecotServer::Protocol::Pop3;
    const std::string name = pop3 ? "pop3" : "imap";
    std::string c;
    c += "base_dir = " + d + "/run\n";
    c += "state_dir = " + d + "/state\n";
    c += "log_path = " + d + "/dovecot.log\n";
    c += "protocols = " + name + "\n";
    c += "listen = 127.0.0.1\n";
    c += "ssl = no\n";
    c += "disable_plaintext_auth = no\n";
    c += "auth_mechanisms = plain login\n";

    // Logins are checked against the passwd file start() writes, with the password stored as PLAIN
    // and the whole login name as key.
    c += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + d + "/passwd\n}\n";
    // Every login maps to the mail owner's ids, with its home under the folder's home directory.
    c += "userdb {\n  driver = static\n  args = uid=" + std::to_string(owner.uid) + " gid=" +
         std::to_string(owner.gid) + " home=" + d + "/home/%u\n}\n";
    c += "mail_location = maildir:~/Maildir\n";
    // Without root, dovecot's internal and login processes run as the test's own user, the only
    // account it can use.
    if (::geteuid() != 0) {
        c += "default_internal_user = " + owner.name + "\n";
        c += "default_login_user = " + owner.name + "\n";
        c += "default_internal_group = " + owner.group + "\n";
    }
    // Only root may chroot.
    const std::string chroot = ::geteuid() != 0 ? "  chroot =\n" : "";
    // A refused login is a test case, not an attack: no delay, no penalty.
    c += "auth_failure_delay = 0\n";
    c += "service anvil {\n" + chroot + "  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n";
    c += "service " + name + "-login {\n" + chroot;
    // The plain listener names the harness's port, the one dovecot receives already bound as
    // descriptor 3.
    c += "  inet_listener " + name + " {\n    address = 127.0.0.1\n    port = " + std::to_string(port) + "\n  }\n";
    // Port 0 leaves the TLS listener without a port of its own.
    c += "  inet_listener " + name + "s {\n    port = 0\n  }\n}\n";
    return c;
}

} // namespace

std::string DovecotServer::start(Protocol protocol, const std::string &password)
{
    // Mode 0711 lets nobody pass through the test root and its servers folder without listing
    // them.
    if (::geteuid() == 0) {
        // The mail processes run as nobody and must reach the maildir below
        // the test's private folder.
        std::filesystem::create_directories(root() / "servers");
        ::chmod(root().c_str(), 0711);
        ::chmod((root() / "servers").c_str(), 0711);
    }
    // Each new server starts with an empty maildir, so message names count from 1 again.
    seeded_ = 0;
    // The greeting is what dovecot sends first: "+OK" for POP3, "* OK" for IMAP.
    const Launch how{protocol == Protocol::Pop3 ? "pop3" : "imap",
                        [protocol, password](int port, const std::filesystem::path &dir) {
                            writeFile(dir / "dovecot.conf", config(protocol, port, dir));
                            // A passwd-file line: the user, the {PLAIN} password, then empty
                            // fields; a ":" or line break in the password would split this line.
                            writeFile(dir / "passwd", std::string(User) + ":{PLAIN}" + password + "::::::\n");
                            for (const char *sub : {"cur", "new", "tmp"})
                                std::filesystem::create_directories(dir / "home" / User / "Maildir" / sub);
                            chownTree(dir / "home", mailOwner());
                            // -F keeps dovecot in the foreground, so the harness's child is the
                            // server itself.
                            return std::vector<std::string>{"/usr/sbin/dovecot", "-F", "-c",
                                                            (dir / "dovecot.conf").string()};
                        },
                        protocol == Protocol::Pop3 ? "+OK" : "* OK"};
    return launch(how);
}

std::filesystem::path DovecotServer::maildir(const std::string &mailbox) const
{
    const auto top = dir() / "home" / User / "Maildir";
    // Other mailboxes are dot folders: "Archive" is Maildir/.Archive.
    return mailbox.empty() ? top : top / ("." + mailbox);
}

void DovecotServer::addMessage(const std::string &text, const std::string &flags, const std::string &mailbox)
{
    if (!running())
        throw std::logic_error("messages go into a running server's maildir: start it first");
    const auto folder = maildir(mailbox);
    // A new mailbox folder needs all three maildir directories before a file goes into cur.
    for (const char *sub : {"cur", "new", "tmp"})
        std::filesystem::create_directories(folder / sub);
    ++seeded_;
    // The leading number rises by one per message and keeps its digit count, so a string sort
    // keeps the order of addition; the flags follow ":2,", e.g. with seeded_ 3 and flags "S" the
    // name ends in ".M3P1.host:2,S".
    const std::string name = std::to_string(1700000000 + seeded_) + ".M" + std::to_string(seeded_) + "P1.host:2," + flags;
    writeFile(folder / "cur" / name, text);
    // As root, the new file and any new folder go to the mail owner.
    chownTree(dir() / "home", mailOwner());
}

std::vector<std::string> DovecotServer::messageFlags(const std::string &mailbox) const
{
    std::vector<std::string> names;
    for (const char *sub : {"cur", "new"})
        for (const auto &entry : std::filesystem::directory_iterator(maildir(mailbox) / sub))
            names.push_back(entry.path().filename().string());
    // Names from cur and new sort together by their leading number, so the result keeps the order
    // of addition.
    std::sort(names.begin(), names.end());
    std::vector<std::string> flags;
    for (const std::string &name : names) {
        const auto mark = name.find(":2,");
        // The text after ":2," is the flag list; a name without that marker gives "".
        flags.push_back(mark == std::string::npos ? std::string() : name.substr(mark + 3));
    }
    return flags;
}

} // namespace qvtest
