#pragma once

#include <QFont>

namespace orlavo::TextStyles {

// The one family of every panel and settings text: one whose digits are all the same width
// (Noto Sans, else DejaVu Sans), so counting figures don't jitter. Sizes are points taken as
// logical pixels; the rounded design uses the same family.
QString family();
QFont system(double pointSize, QFont::Weight weight = QFont::Normal);
// Sizes a font in logical pixels, whatever the screen's resolution. Qt draws text at whole pixel
// sizes, so a fraction rounds to the nearest (11.5 to 12).
void setSize(QFont& font, double size);

QFont body();     // 13
QFont callout();  // 12
QFont headline(); // 13 semibold
QFont caption();  // 10
QFont caption2(); // 10 medium

// A style made heavier or lighter, such as the caption made semibold.
QFont withWeight(QFont font, QFont::Weight weight);

} // namespace orlavo::TextStyles
