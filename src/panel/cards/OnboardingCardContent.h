#pragma once

#include <array>
#include <string>

namespace orlavo {

// One row of the first-run card: a symbol, a title and a line of detail.
struct PrincipleContent {
    static constexpr double kSpacing = 10;
    static constexpr double kSymbolSize = 12;
    static constexpr double kSymbolFrame = 16;
    static constexpr double kTitleSize = 12;
    static constexpr double kTextSpacing = 1;

    std::string symbol;
    std::string title;
    std::string detail;

    friend bool operator==(const PrincipleContent&, const PrincipleContent&) = default;
};

// The first-run card shown in place of the tiles until the user presses "Get started".
struct OnboardingCardContent {
    static PrincipleContent principle(std::string symbol, std::string title, std::string detail);
    // `title` is the display name the introduction starts with.
    static OnboardingCardContent build(const std::string& title);

    static constexpr double kSpacing = 14;
    static constexpr double kPadding = 18;
    static constexpr double kRadius = 16;
    static constexpr double kHeadingSize = 20;
    static constexpr double kPrincipleSpacing = 8;
    static constexpr double kButtonTopPadding = 2;

    std::string heading = "Your AI usage. Right at the top of your screen.";
    // Wraps over as many lines as it needs; never truncated.
    std::string introduction;
    std::array<PrincipleContent, 4> principles;
    std::string button = "Get started";

    friend bool operator==(const OnboardingCardContent&, const OnboardingCardContent&) = default;
};

} // namespace orlavo
