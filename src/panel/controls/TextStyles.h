#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPointF>

class QPainter;

namespace orlavo::TextStyles {

// The one family of every panel and settings text: one whose digits are all the same width
// (Noto Sans, else DejaVu Sans), so counting figures don't jitter. Sizes are points taken as
// logical pixels; the rounded design uses the same family.
QString family();
QFont system(double pointSize, QFont::Weight weight = QFont::Normal);
// Sizes a font in logical pixels, whatever the screen's resolution. The font keeps a fraction, but
// Qt loads it at the nearest whole size: ExactFont draws it at the fraction.
void setSize(QFont& font, double size);
// A font's size in logical pixels, whichever way it was set.
double sizeOf(const QFont& font);

// A font measured and drawn at exactly its size. Qt loads fonts at whole pixel sizes only (11.5
// would be drawn at 12), so a fractional size is drawn from the next whole size under a painter
// scale, and measured the same way.
class ExactFont {
  public:
    explicit ExactFont(const QFont& font);

    double advance(const QString& text) const { return metrics_.horizontalAdvance(text) * scale_; }
    double height() const { return metrics_.height() * scale_; }
    double ascent() const { return metrics_.ascent() * scale_; }
    // The text cut at its tail with an ellipsis to fit the width, never mid-letter.
    QString elided(const QString& text, double width) const;
    // Draws the text in the painter's pen, its baseline starting at `origin`.
    void draw(QPainter& painter, QPointF origin, const QString& text) const;

  private:
    QFont font_;
    QFontMetricsF metrics_;
    double scale_ = 1;
};

QFont body();     // 13
QFont callout();  // 12
QFont headline(); // 13 semibold
QFont caption();  // 10
QFont caption2(); // 10 medium

// A style made heavier or lighter, such as the caption made semibold.
QFont withWeight(QFont font, QFont::Weight weight);

} // namespace orlavo::TextStyles
