#pragma once

#include <filesystem>
#include <string>

#include <QString>

// Private to the shelf: its texts and file names as Qt's strings.
namespace orlavo::shelf {

QString qt(const std::string& text);
// A file name in the system's encoding, whatever its bytes.
QString qt(const std::filesystem::path& path);

} // namespace orlavo::shelf
