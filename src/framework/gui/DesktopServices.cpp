#include "framework/gui/DesktopServices.h"

#include "framework/gui/GuardedApplication.h"
#include "framework/text/Translation.h"
#include "platform/FileError.h"
#include "platform/Process.h"

#include <QCoreApplication>

#include <filesystem>
#include <mutex>

namespace qv {

namespace {

// The opener's exit status when no program is set up for the type
// (xdg-open's "required tool could not be found").
constexpr uint32_t NoProgramStatus = 3;

// Calls from the opener's watching thread reach the window thread through
// the application's queue, and only while the application exists.
std::mutex applicationMutex;
bool applicationGone = false;

void noteApplicationGone()
{
    const std::lock_guard lock(applicationMutex);
    applicationGone = true;
}

void postToWindowThread(std::function<void()> call)
{
    const std::lock_guard lock(applicationMutex);
    if (applicationGone || !QCoreApplication::instance())
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

// The last line of text that holds more than blanks, without them.
std::string lastLine(const std::string &text)
{
    const char *blanks = " \t\r\n";
    const size_t end = text.find_last_not_of(blanks);
    if (end == std::string::npos)
        return {};
    const size_t newline = text.rfind('\n', end);
    const size_t begin = text.find_first_not_of(blanks, newline == std::string::npos ? 0 : newline + 1);
    return text.substr(begin, end + 1 - begin);
}

// The opener as messages name it.
std::string programName(const std::string &opener)
{
    return std::filesystem::path(opener).filename().string();
}

std::string failureReason(const std::string &opener, bool isFile, uint32_t status, const std::string &errorOutput)
{
    if (status == NoProgramStatus)
        return Translate(isFile ? "no program is set to open this kind of file"
                                : "no program is set to open this kind of address");
    if (std::string line = lastLine(errorOutput); !line.empty()) {
        // A box holds a line, not whatever a viewer printed in one.
        constexpr size_t Longest = 500;
        if (line.size() > Longest) {
            size_t cut = Longest;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            line = line.substr(0, cut) + "...";
        }
        return line;
    }
    return TranslateFmt("%program% ended with exit status %status%",
                        {DataParam("program", programName(opener)), DataParam("status", std::to_string(status))});
}

} // namespace

TOpenerDesktopServices::TOpenerDesktopServices(std::string opener, std::chrono::milliseconds reportWithin)
    : opener_(std::move(opener)), reportWithin_(reportWithin)
{
}

void TOpenerDesktopServices::OpenAddress(const std::string &address, TOpenFailed failed)
{
    open(address, false, std::move(failed));
}

void TOpenerDesktopServices::OpenFile(const std::string &path, TOpenFailed failed)
{
    open(path, true, std::move(failed));
}

void TOpenerDesktopServices::open(const std::string &target, bool isFile, TOpenFailed failed)
{
    static const bool watchingApplication = [] {
        qAddPostRoutine(noteApplicationGone);
        return true;
    }();
    (void)watchingApplication;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    const ProcessResult result = StartWatchedProcess(
        {opener_, target},
        [opener = opener_, isFile, failed, started, within = reportWithin_](const ProcessResult &end,
                                                                             const std::string &errorOutput) {
            if (!failed || end.ExitCode == 0 || Clock::now() - started > within)
                return;
            // The reason is worded on the window thread, where texts are translated.
            postToWindowThread([failed, opener, isFile, end, errorOutput] {
                RunShowingErrors([&] {
                    failed(end.Error != 0 ? SystemErrorText(end.Error)
                                          : failureReason(opener, isFile, end.ExitCode, errorOutput));
                });
            });
        });
    if (!result.Started && failed)
        failed(TranslateFmt("%program% could not be started: %reason%",
                            {DataParam("program", programName(opener_)),
                             DataParam("reason", SystemErrorText(result.Error))}));
}

namespace {

TDesktopServices *installed = nullptr;

} // namespace

TDesktopServices &DesktopServices()
{
    static TOpenerDesktopServices services;
    return installed ? *installed : services;
}

TDesktopServices *SetDesktopServices(TDesktopServices *services)
{
    TDesktopServices *previous = installed;
    installed = services;
    return previous;
}

} // namespace qv
