#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orlavo {

// The panel's colour template, kept in the settings as its stored string.
class PanelTheme {
  public:
    enum Value : int { midnight, graphite, ocean, daylight };

    constexpr PanelTheme(Value value) : value_(value) {}
    // Exact, case-sensitive: "forest" is ocean, and the word "ocean" is no theme.
    static std::optional<PanelTheme> fromRawValue(std::string_view raw);

    std::string_view rawValue() const;
    std::string_view id() const { return rawValue(); }

    // In the order the theme picker lists them.
    static const std::array<PanelTheme, 4> allCases;

    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

// The colour scheme a view draws in.
enum class Appearance { light, dark };

} // namespace orlavo

template <> struct std::hash<orlavo::PanelTheme> {
    std::size_t operator()(orlavo::PanelTheme theme) const noexcept {
        return std::hash<std::string_view>()(theme.rawValue());
    }
};
