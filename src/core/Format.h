#pragma once

#include <cstdint>
#include <string>

#include "core/Time.h"

// Short texts for token counts, US-dollar amounts and reset countdowns. Numbers always use a
// point as the decimal separator, whatever the locale.
namespace orlavo::Format {

// "now", "45m", "3h 12m", "2d 5h".
std::string countdown(TimePoint to, TimePoint from);
// "999", "1.2k", "45k", "1.3M".
std::string tokens(std::int64_t count);
// "$0.12", "$9.99", "$250".
std::string usd(double amount);

} // namespace orlavo::Format
