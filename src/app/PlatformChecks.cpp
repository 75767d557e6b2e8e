#include "app/PlatformChecks.h"

#include "platform/Exception.h"

#include <QtGlobal>

#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {

// "6.4.2" -> (6 << 16) | 4; the patch level does not change the interfaces we use.
unsigned versionNumber(const char *text, std::string &majorMinor)
{
    unsigned major = 0, minor = 0;
    std::sscanf(text, "%u.%u", &major, &minor);
    majorMinor = std::to_string(major) + "." + std::to_string(minor);
    return (major << 16) | minor;
}

// The toolkit the program was built against must not be older at run time.
void checkToolkitVersion()
{
    std::string required, current;
    const unsigned requiredNumber = versionNumber(QT_VERSION_STR, required);
    const unsigned currentNumber = versionNumber(qVersion(), current);
    if (currentNumber < requiredNumber)
        throw Exception("Quorvix requires at least version " + required + " of the COMCTL32.DLL. \r\r" +
                        "Your current version is " + current + ".");
}

// Every network source and action needs TCP sockets.
void checkSockets()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw Exception("Quorvix requires WinSock 2.0.");
    close(fd);
}

} // namespace

void CheckPlatform()
{
    checkToolkitVersion();
    checkSockets();
}

} // namespace qv
