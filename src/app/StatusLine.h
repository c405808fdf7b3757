#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/Time.h"

namespace orlavo::StatusLine {

// Keeps the rate-limit part of the status JSON in the limits file (when there is one) and
// gives the summary line, with its line feed.
std::string run(std::string_view statusJson, const std::filesystem::path& limitsFile, TimePoint now);

// The whole command: standard input to the limits file and the line to standard output.
// Always returns 0; nothing of the input but the rate limits is kept, and nothing is logged.
int main();

} // namespace orlavo::StatusLine
