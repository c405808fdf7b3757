/*
 * Turns state and cycle phases into what the status glyph painters draw, with no painting of its
 * own. The battery build picks a bar width, colours, a bolt and texts from a reading. The dot and
 * symbol functions map a phase of 0...1 to opacity and radius, and their look functions round
 * those into a single integer, so a Pulse can skip frames that would look the same. NaN phases are
 * read as 0 and others are clamped to 0...1.
 */
#include "panel/controls/StatusGlyphContent.h"

#include <algorithm>
#include <cmath>

namespace orlavo {

BatteryGlyphContent BatteryGlyphContent::build(const BatteryState& state, bool compact, bool showPercent) {
    BatteryGlyphContent glyph;
    // The bar never leaves the body, whatever the reading says.
    glyph.barWidth = std::clamp(state.percent * BatteryGlyphContent::kBarMaxWidth / 100.0,
                                BatteryGlyphContent::kBarMinWidth, BatteryGlyphContent::kBarMaxWidth);
    // Low is checked first, so a low battery that is charging shows red, still with its bolt. Bar:
    // 50 gives 9, 5 gives 0.9 raised to 2, 130 capped at 18.
    if (state.isLow()) {
        glyph.level = {ColorRole::red, 1};
    } else if (state.isCharging) {
        glyph.level = {ColorRole::blue, 1};
    }
    glyph.bolt = state.isCharging;
    const std::string percent = std::to_string(state.percent);
    if (showPercent) {
        glyph.percentText = percent + "%";
    }
    glyph.percentPointSize = compact ? 11 : 12;
    glyph.accessibleName = "Battery " + percent + " percent" + (state.isCharging ? ", charging" : "");
    return glyph;
}

MicDotContent::Glow MicDotContent::glow(double progress) {
    // Progress 0.5 eases to 0.5: opacity 0.6, radius 3.5.
    const double t = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    // Smoothstep: slow at both ends, like the breath's ease-in-out.
    const double eased = t * t * (3 - 2 * t);
    return {kRest.opacity * (1 - eased) + kFull.opacity * eased,
            kRest.radius * (1 - eased) + kFull.radius * eased};
}

MicDotContent::Glow MicDotContent::breath(double phase) {
    // The phase is doubled and folded back: 0.25 and 0.75 both give progress 0.5, and 0.5 gives
    // the full glow.
    const double t = std::isnan(phase) ? 0.0 : std::clamp(phase, 0.0, 1.0) * 2;
    return glow(t <= 1 ? t : 2 - t);
}

long long MicDotContent::look(double phase) {
    const Glow glow = breath(phase);
    // Radius twentieths reach at most 100, below the 1000 that opacity is multiplied by, so the
    // two never mix: the full glow gives 90 * 1000 + 100 = 90100.
    return std::llround(glow.opacity * 100) * 1000 + std::llround(glow.radius * 20);
}

long long AttentionDotContent::look(double phase) {
    return std::llround(fade(phase) * 100);
}

long long SymbolEffectContent::look(int layers, double phase) {
    long long key = 0;
    for (int layer = 0; layer < layers; ++layer) {
        // Each layer rounds to 0...20, so base 21 gives every layer its own digit.
        key = key * 21 + std::llround(layerOpacity(layer, layers, phase) * 20);
    }
    return key;
}

double AttentionDotContent::fade(double phase) {
    const double p = std::isnan(phase) ? 0.0 : std::clamp(phase, 0.0, 1.0) * 2;
    const double t = p <= 1 ? p : 2 - p;
    // Smoothstep down to 1 - 0.65 = 0.35 at mid-cycle, back to 1 at either end.
    return 1 - 0.65 * t * t * (3 - 2 * t);
}

double SymbolEffectContent::layerOpacity(int layer, int layers, double phase) {
    // No layers or a layer outside them is drawn fully lit.
    if (layers <= 0 || layer < 0 || layer >= layers) {
        return 1;
    }
    const double at = (std::isnan(phase) ? 0.0 : std::clamp(phase, 0.0, 1.0)) * layers;
    // How far the lit point is from this layer's middle, around the cycle.
    double distance = std::abs(at - (layer + 0.5));
    // Distance around the cycle: with 4 layers at phase 0.95, at is 3.8, layer 0's middle is 3.3
    // away directly but 0.7 around, so it is lit 0.3.
    distance = std::min(distance, layers - distance);
    const double lit = std::max(0.0, 1 - distance);
    return kDimOpacity + (1 - kDimOpacity) * lit;
}

AttentionDotContent AttentionDotContent::build(bool reduceMotion) {
    AttentionDotContent dot;
    // Reduce motion hides the ring and stops the pulse.
    dot.ringOpacity = reduceMotion ? 0 : 0.6;
    dot.pulses = !reduceMotion;
    return dot;
}

} // namespace orlavo
