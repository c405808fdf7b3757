/*
 * Tests the value types that describe status glyphs before they are painted: battery content built
 * from a BatteryState, the microphone dot's glow and breath, the attention dot's ring and fade,
 * and a symbol effect's per-layer opacity. Their look functions are checked to treat frames near a
 * turn as equal and frames apart in mid-swing as different.
 */
#include <gtest/gtest.h>

#include "panel/controls/StatusGlyphContent.h"

using namespace orlavo;

TEST(BatteryGlyphContent, BarWidthLevelColourBoltAndLabel) {
    // Per the cases, red marks 20 percent or less away from the adapter, charging or not. Charging
    // on the adapter is blue, and everything else is primary at 0.75.
    const RoleColor red{ColorRole::red, 1};
    const RoleColor blue{ColorRole::blue, 1};
    const RoleColor plain{ColorRole::primary, 0.75};
    // The expected widths follow 0.18 points per percent, with 20 giving 3.6 and 21 giving 3.78.
    // Readings of 0 and -5 are held at a floor of 2, and 130 is capped at 18, the width for 100.
    const struct {
        const char* name;
        BatteryState state;
        double width;
        RoleColor level;
        bool bolt;
        const char* label;
    } cases[] = {
        {"20 on battery is red", {20, false, false, 90}, 3.6, red, false, "Battery 20 percent"},
        {"20 on the adapter is plain", {20, false, true, {}}, 3.6, plain, false, "Battery 20 percent"},
        {"21 on battery is plain", {21, false, false, {}}, 3.78, plain, false, "Battery 21 percent"},
        {"charging 15 on the adapter", {15, true, true, 40}, 2.7, blue, true, "Battery 15 percent, charging"},
        {"charging 15 off the adapter is low",
         {15, true, false, {}},
         2.7,
         red,
         true,
         "Battery 15 percent, charging"},
        {"empty", {0, false, false, {}}, 2, red, false, "Battery 0 percent"},
        {"full", {100, false, true, {}}, 18, plain, false, "Battery 100 percent"},
        {"a reading above full stays in the body",
         {130, false, true, {}},
         18,
         plain,
         false,
         "Battery 130 percent"},
        {"a negative reading", {-5, false, false, {}}, 2, red, false, "Battery -5 percent"},
    };
    for (const auto& c : cases) {
        const BatteryGlyphContent glyph = BatteryGlyphContent::build(c.state, false, true);
        EXPECT_DOUBLE_EQ(glyph.barWidth, c.width) << c.name;
        EXPECT_EQ(glyph.level, c.level) << c.name;
        EXPECT_EQ(glyph.bolt, c.bolt) << c.name;
        EXPECT_EQ(glyph.accessibleName, c.label) << c.name;
        EXPECT_EQ(glyph.outline, (RoleColor{ColorRole::primary, 0.45})) << c.name;
    }
}

TEST(BatteryGlyphContent, PercentTextSizeAndHiding) {
    const BatteryState state{84, false, false, {}};
    // With the second build flag false the percent text is 12 points; with it true it is 11.
    EXPECT_EQ(BatteryGlyphContent::build(state, false, true).percentText, "84%");
    EXPECT_EQ(BatteryGlyphContent::build(state, false, true).percentPointSize, 12);
    EXPECT_EQ(BatteryGlyphContent::build(state, true, true).percentPointSize, 11);
    // Turning the third flag off drops the percent text but keeps the spoken name unchanged.
    const BatteryGlyphContent hidden = BatteryGlyphContent::build(state, true, false);
    EXPECT_EQ(hidden.percentText, std::nullopt);
    EXPECT_EQ(hidden.accessibleName, "Battery 84 percent");
}

TEST(StatusDotContent, MicGlowBreathesBetweenRestAndFull) {
    EXPECT_EQ(MicDotContent::glow(0), MicDotContent::kRest);
    EXPECT_EQ(MicDotContent::glow(1), MicDotContent::kFull);
    EXPECT_EQ(MicDotContent::kRest, (MicDotContent::Glow{0.3, 2}));
    EXPECT_EQ(MicDotContent::kFull, (MicDotContent::Glow{0.9, 5}));
    const MicDotContent::Glow middle = MicDotContent::glow(0.5);
    // The midpoint lies halfway between rest and full: opacity 0.3 to 0.9 gives 0.6, and radius 2
    // to 5 gives 3.5.
    EXPECT_DOUBLE_EQ(middle.opacity, 0.6);
    EXPECT_DOUBLE_EQ(middle.radius, 3.5);
    // Eased: slower near the ends than a straight line.
    EXPECT_LT(MicDotContent::glow(0.1).opacity, 0.3 + 0.6 * 0.1);
    // Inputs outside 0 to 1 are held at the end values.
    EXPECT_EQ(MicDotContent::glow(-1), MicDotContent::kRest);
    EXPECT_EQ(MicDotContent::glow(2), MicDotContent::kFull);
    EXPECT_STREQ(MicDotContent::kAccessibleName, "Microphone in use");
    EXPECT_EQ(MicDotContent::kBreathMilliseconds, 1100);
}

TEST(StatusDotContent, AttentionRingOnlyWithMotion) {
    const AttentionDotContent moving = AttentionDotContent::build(false);
    EXPECT_EQ(moving.ringOpacity, 0.6);
    EXPECT_TRUE(moving.pulses);
    EXPECT_EQ(moving.dot, (RoleColor{ColorRole::amber, 1}));
    EXPECT_EQ(moving.ring, (RoleColor{ColorRole::amber, 0.5}));
    // build(true) is the still case: the ring opacity drops to 0 and the dot stops pulsing.
    const AttentionDotContent still = AttentionDotContent::build(true);
    EXPECT_EQ(still.ringOpacity, 0);
    EXPECT_FALSE(still.pulses);
}

TEST(StatusDotContent, PulsesRunOutAndBackInOneCycle) {
    struct Case {
        double phase;
        double attention;
        MicDotContent::Glow mic;
    };
    // A cycle starts and ends at rest and reaches its extreme at phase 0.5: the attention dot's
    // lowest fade of 0.35 and the microphone's full glow. Phase -3 gives the rest values as well.
    for (const Case c : {Case{0, 1, MicDotContent::kRest}, Case{0.5, 0.35, MicDotContent::kFull},
                         Case{1, 1, MicDotContent::kRest}, Case{-3, 1, MicDotContent::kRest}}) {
        EXPECT_NEAR(AttentionDotContent::fade(c.phase), c.attention, 1e-9) << c.phase;
        EXPECT_EQ(MicDotContent::breath(c.phase), c.mic) << c.phase;
    }
    // The fade is symmetric about the middle, and a quarter cycle into the breath equals glow at
    // 0.5, so the breath climbs through the first half.
    EXPECT_DOUBLE_EQ(AttentionDotContent::fade(0.25), AttentionDotContent::fade(0.75));
    EXPECT_EQ(MicDotContent::breath(0.25), MicDotContent::glow(0.5));
    // What the pulses compare: near the turn a frame looks like the last, in between it doesn't.
    EXPECT_EQ(AttentionDotContent::look(0.5), AttentionDotContent::look(0.51));
    EXPECT_NE(AttentionDotContent::look(0.25), AttentionDotContent::look(0.28));
    EXPECT_EQ(MicDotContent::look(0), MicDotContent::look(0.005));
    EXPECT_NE(MicDotContent::look(0.2), MicDotContent::look(0.23));
    // The symbol effect look takes the layer count first; a step of 1e-4 keeps it equal, while 0.1
    // against 0.3 changes it.
    EXPECT_NE(SymbolEffectContent::look(5, 0.1), SymbolEffectContent::look(5, 0.3));
    EXPECT_EQ(SymbolEffectContent::look(5, 0.1), SymbolEffectContent::look(5, 0.1 + 1e-4));
}

TEST(SymbolEffectContent, LayersLightUpOneAfterAnotherAndRepeat) {
    const double dim = SymbolEffectContent::kDimOpacity;
    // At the middle of each layer's turn that layer is fully lit and the others are dim.
    for (int turn = 0; turn < 5; ++turn) {
        // With 5 layers each turn spans 0.2 of the cycle, so turn 2 peaks at phase 0.5.
        const double phase = (turn + 0.5) / 5;
        for (int layer = 0; layer < 5; ++layer) {
            EXPECT_NEAR(SymbolEffectContent::layerOpacity(layer, 5, phase), layer == turn ? 1 : dim, 1e-9)
                << "turn " << turn << " layer " << layer;
        }
    }
    // Between two turns both are half lit; the last hands over to the first as the cycle repeats.
    EXPECT_NEAR(SymbolEffectContent::layerOpacity(1, 5, 0.4), dim + (1 - dim) / 2, 1e-9);
    EXPECT_NEAR(SymbolEffectContent::layerOpacity(2, 5, 0.4), dim + (1 - dim) / 2, 1e-9);
    EXPECT_NEAR(SymbolEffectContent::layerOpacity(4, 5, 1.0), dim + (1 - dim) / 2, 1e-9);
    EXPECT_NEAR(SymbolEffectContent::layerOpacity(0, 5, 0.0), dim + (1 - dim) / 2, 1e-9);
    // A symbol without layers, or a layer that isn't one, is simply drawn.
    EXPECT_EQ(SymbolEffectContent::layerOpacity(0, 0, 0.3), 1);
    // A layer index past the count, or a count of 0, falls back to full opacity 1.
    EXPECT_EQ(SymbolEffectContent::layerOpacity(7, 5, 0.3), 1);
}
