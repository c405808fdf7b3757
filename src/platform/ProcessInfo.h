#pragma once

#include <filesystem>
#include <string>

namespace orlavo::ProcessInfo {

// $HOME when set, else the password entry's home folder.
std::filesystem::path home();

// The running executable as the kernel names it; ends in " (deleted)" when the file was
// replaced after start.
std::string executablePath();

} // namespace orlavo::ProcessInfo
