/*
 * Static helpers for single-instance implementations: the display's name element and bus name, the
 * check of a request's size against its limits, and the wording of a missed answer.
 */
#include "platform/SingleInstance.h"

namespace orlavo {

std::string SingleInstance::displayElement(std::string_view display) {
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string element = "d";
    for (const char c : display) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            element += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Each such byte becomes its high nibble then its low nibble, so '.' (0x2e) gives
            // "_2e".
            element += '_';
            element += kHex[byte >> 4];
            element += kHex[byte & 0xf];
        }
    }
    return element;
}

std::string SingleInstance::busName(std::string_view display) {
    return "org.orlavo.Orlavo." + displayElement(display);
}

bool SingleInstance::withinLimits(const std::vector<std::string>& arguments) {
    // The count is checked first, so an overlong list is refused before any summing.
    if (arguments.size() > kMaxArguments) {
        return false;
    }
    // Only the arguments' own bytes count; nothing is added for separators between them.
    std::size_t bytes = 0;
    for (const std::string& argument : arguments) {
        bytes += argument.size();
    }
    return bytes <= kMaxRequestBytes;
}

std::string SingleInstance::unanswered(std::chrono::milliseconds timeout) {
    // A whole number of seconds is shown in seconds: 5000 gives "5 s", 1500 gives "1500 ms".
    const bool seconds = timeout.count() % 1000 == 0;
    return "the running copy did not answer within " + (seconds
                                                            ? std::to_string(timeout.count() / 1000) + " s"
                                                            : std::to_string(timeout.count()) + " ms");
}

} // namespace orlavo
