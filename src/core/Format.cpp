/*
 * Formats reset countdowns, token counts and dollar amounts as short texts. Every fractional
 * number passes through fixed, which writes with std::to_chars, so the decimal separator is always
 * a point whatever the locale.
 */
#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orlavo {

namespace {

// printf's %.Nf of the exact binary value, without the locale's decimal separator.
std::string fixed(double value, int decimals) {
    // Room for a double's longest fixed text at the decimal counts used here.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string Format::countdown(TimePoint to, TimePoint from) {
    TimePoint::rep ticks = 0;
    // On overflow the difference saturates toward the sign it would have had.
    if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &ticks)) {
        ticks = to > from ? std::numeric_limits<TimePoint::rep>::max()
                          : std::numeric_limits<TimePoint::rep>::min();
    }
    // Whole seconds, the fraction dropped toward zero.
    const std::int64_t s =
        std::chrono::duration_cast<std::chrono::seconds>(TimePoint::duration(ticks)).count();
    // Anything under 31 seconds, negative differences included, is "now".
    if (s < 31) {
        return "now";
    }
    if (s < 3600) {
        // 31 to 119 seconds shows as "1m"; the floor of 1 covers 31 to 59, where s / 60 is 0.
        return std::to_string(std::max<std::int64_t>(1, s / 60)) + "m";
    }
    if (s < 86400) {
        // 11520 seconds gives "3h 12m".
        return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
    }
    // 190800 seconds gives 2 days and 53 % 24 = 5 hours: "2d 5h".
    return std::to_string(s / 86400) + "d " + std::to_string(s / 3600 % 24) + "h";
}

std::string Format::tokens(std::int64_t count) {
    if (count <= 999) {
        return std::to_string(count);
    }
    const double n = static_cast<double>(count);
    if (count > 999'999) {
        return fixed(n / 1'000'000, 1) + "M";
    }
    // 1000 to 9999 keep one decimal ("1.2k"); from 10,000 the thousands are whole.
    if (count < 10'000) {
        return fixed(n / 1'000, 1) + "k";
    }
    return fixed(n / 1'000, 0) + "k";
}

std::string Format::usd(double amount) {
    // Amounts under $10, negative ones included, keep cents.
    return "$" + fixed(amount, amount < 10 ? 2 : 0);
}

} // namespace orlavo
