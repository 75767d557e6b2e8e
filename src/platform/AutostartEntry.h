#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// The session autostart file that runs a job at log-on:
// <config folder>/autostart/quorvix-<KEY>.desktop.
std::filesystem::path AutostartFile(const std::filesystem::path &configFolder, std::string_view key);

// $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path UserConfigFolder();

// The desktop entry that runs shellCommand through /bin/sh at log-on, its Exec
// value quoted and escaped as desktop entries require.
std::string AutostartEntry(std::string_view key, const std::string &shellCommand);

} // namespace qv
