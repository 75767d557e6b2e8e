#include "platform/AutostartEntry.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// An autostart file of the program is named <FilePrefix><KEY><FileSuffix>.
constexpr std::string_view FilePrefix = "quorvix-";
constexpr std::string_view FileSuffix = ".desktop";

// One Exec argument in double quotes: '"', '`', '$' and '\' take a backslash,
// '%' (a field code) is doubled; then the whole value is a desktop-entry
// string, in which every backslash is doubled once more.
std::string execArgument(const std::string &argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// Only a job's key, 16 capital letters, makes a file ours: a user's own
// "quorvix-tray.desktop" is left alone.
bool isJobKey(std::string_view text)
{
    return text.size() == 16 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

std::filesystem::path AutostartFile(const std::filesystem::path &configFolder, std::string_view key)
{
    return configFolder / "autostart" / std::string(FilePrefix).append(key).append(FileSuffix);
}

std::vector<std::filesystem::path> AutostartFiles(const std::filesystem::path &configFolder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(configFolder / "autostart", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(FilePrefix) && name.ends_with(FileSuffix) &&
            isJobKey(std::string_view(name).substr(FilePrefix.size(),
                                                   name.size() - FilePrefix.size() - FileSuffix.size())))
            files.push_back(entry.path());
    }
    return files;
}

std::filesystem::path UserConfigFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return config;
    const char *home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config";
}

std::string AutostartEntry(std::string_view key, const std::string &shellCommand)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quorvix scheduled job " + std::string(key) + "\n"
           "Exec=/bin/sh -c " + execArgument(shellCommand) + "\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

} // namespace qv
