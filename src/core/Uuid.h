#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlavo {

// A 128-bit identity, written as upper-case hyphenated hexadecimal (8-4-4-4-12).
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    std::string text() const;
    // Either case; nothing for any other shape.
    static std::optional<Uuid> fromText(std::string_view text);

    friend bool operator==(const Uuid&, const Uuid&) = default;
    // Any fixed order, for keeping values by identity.
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

} // namespace orlavo
