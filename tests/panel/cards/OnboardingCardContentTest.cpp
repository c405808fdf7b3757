/*
 * Checks that OnboardingCardContent::build puts the display name it is given into the card's
 * introduction, and that it fills the heading, the button and four principles in a fixed order.
 * Each principle is a symbol name, a title and a description.
 */
#include <gtest/gtest.h>

#include "panel/cards/OnboardingCardContent.h"

using namespace orlavo;

TEST(OnboardingCardContent, LinuxTextsWithTheDisplayName) {
    // The display name passed here opens the introduction sentence checked below.
    const OnboardingCardContent card = OnboardingCardContent::build("Orlavo Dev");
    EXPECT_EQ(card.heading, "Your AI usage. Right at the top of your screen.");
    EXPECT_EQ(
        card.introduction,
        "Orlavo Dev lives at the top of your screen and shows what Claude Code, ChatGPT Codex and Gemini CLI "
        "used today, what it cost, and when your limits reset. No account. Nothing leaves this computer.");
    EXPECT_EQ(card.button, "Get started");
}

TEST(OnboardingCardContent, FourPrinciplesInOrder) {
    const OnboardingCardContent card = OnboardingCardContent::build("Orlavo");
    const PrincipleContent expected[] = {
        {"chart.bar.xaxis", "Know your AI spend",
         "Tokens and estimated cost per tool, burn rate, and a monthly budget, read from local logs."},
        {"arrow.clockwise.circle", "See when limits reset",
         "5-hour and weekly windows, with a warning when 20% is left, so you know when to switch agents."},
        {"bell.badge", "Agents that need you",
         "See which Claude Code or Codex session is waiting for an answer."},
        {"slider.horizontal.3", "Extras when you want them",
         "Focus timer and meetings are off until you turn them on in Settings."},
    };
    // ASSERT rather than EXPECT: if the count differed, the loop would index expected past its
    // end.
    ASSERT_EQ(card.principles.size(), std::size(expected));
    for (std::size_t i = 0; i < card.principles.size(); ++i) {
        EXPECT_EQ(card.principles[i], expected[i]) << i;
    }
    // principle() keeps its three arguments as given, in symbol, title, description order.
    EXPECT_EQ(OnboardingCardContent::principle("bell.badge", "T", "D"),
              (PrincipleContent{"bell.badge", "T", "D"}));
}
