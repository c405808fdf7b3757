/*
 * Builds the first-run card's text: an introduction that begins with the given title, and four
 * principles, each a symbol name, a title and a detail.
 */
#include "panel/cards/OnboardingCardContent.h"

#include <utility>

namespace orlavo {

// Moves the three strings into the new row instead of copying them.
PrincipleContent OnboardingCardContent::principle(std::string symbol, std::string title, std::string detail) {
    return PrincipleContent{std::move(symbol), std::move(title), std::move(detail)};
}

OnboardingCardContent OnboardingCardContent::build(const std::string& title) {
    OnboardingCardContent card;
    // The given title starts the sentence as its subject, so any title reads as the name of what
    // sits at the top of the screen.
    card.introduction = title +
                        " lives at the top of your screen and shows what Claude Code, ChatGPT Codex and "
                        "Gemini CLI used today, what it cost, and when your limits reset. No account. "
                        "Nothing leaves this computer.";
    // The rows appear in the card in this order.
    card.principles = {
        principle(
            "chart.bar.xaxis", "Know your AI spend",
            "Tokens and estimated cost per tool, burn rate, and a monthly budget, read from local logs."),
        principle("arrow.clockwise.circle", "See when limits reset",
                  "5-hour and weekly windows, with a warning when 20% is left, so you know when to switch "
                  "agents."),
        principle("bell.badge", "Agents that need you",
                  "See which Claude Code or Codex session is waiting for an answer."),
        principle("slider.horizontal.3", "Extras when you want them",
                  "Focus timer and meetings are off until you turn them on in Settings."),
    };
    return card;
}

} // namespace orlavo
