#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The session autostart file that runs a job at log-on:
// <config folder>/autostart/quorvix-<KEY>.desktop.
std::filesystem::path AutostartFile(const std::filesystem::path &configFolder, std::string_view key);
// Every autostart file of the program in configFolder, by that name, for any key.
std::vector<std::filesystem::path> AutostartFiles(const std::filesystem::path &configFolder);

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigFolder();

// The desktop entry that runs shellCommand through /bin/sh at log-on, its Exec
// value quoted and escaped as desktop entries require.
std::string AutostartEntry(std::string_view key, const std::string &shellCommand);

} // namespace qv
