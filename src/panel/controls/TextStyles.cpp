/*
 * Chooses the text family once and converts sizes in logical pixels to Qt fonts: whole sizes as
 * pixel sizes, fractional ones as point sizes at the resolution Qt uses. ExactFont then loads a
 * fractional size at the next whole pixel size and scales its drawing and measuring down by the
 * ratio, so text keeps the exact size.
 */
#include "panel/controls/TextStyles.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStringList>

namespace orlavo::TextStyles {

namespace {

QString findFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate : {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")}) {
        if (installed.contains(candidate)) {
            return candidate;
        }
    }
    // Neither family installed: Qt's default family.
    return QFont().defaultFamily();
}

// The resolution Qt turns point sizes into pixels with, for fonts and for the screens' widgets.
double fontResolution() {
    // With this attribute Qt uses 96 dots per inch whatever the screen.
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) {
        return 96;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Rounded to a whole DPI; with no screen, 96 is assumed.
    return screen != nullptr ? static_cast<double>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

} // namespace

QString family() {
    static const QString found = findFamily();
    return found;
}

void setSize(QFont& font, double size) {
    // Written as a negated comparison so sizes under 0.5 and NaN both leave the font as it was.
    if (!(size >= 0.5)) {
        return;
    }
    // Whole sizes go straight to a pixel size, with no resolution involved.
    if (size == std::round(size)) {
        font.setPixelSize(static_cast<int>(size));
    } else {
        // Qt takes whole pixel sizes only; a point size carries the fraction.
        font.setPointSizeF(size * 72 / fontResolution());
    }
}

double sizeOf(const QFont& font) {
    // A font sized by points reports pixel size -1, so the point size is converted back: 11.5 at
    // 96 DPI is 8.625 points, which returns 11.5.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * fontResolution() / 72;
}

ExactFont::ExactFont(const QFont& font) : font_(font), metrics_(font) {
    const double wanted = sizeOf(font);
    // 11.5 loads at 12 with a scale of 11.5/12 ≈ 0.958; whole sizes and zero keep the font as
    // given with a scale of 1.
    const double whole = std::ceil(wanted);
    if (wanted > 0 && whole != wanted) {
        font_.setPixelSize(static_cast<int>(whole));
        metrics_ = QFontMetricsF(font_);
        scale_ = wanted / whole;
    }
}

QString ExactFont::elided(const QString& text, double width) const {
    // The width is converted to the unscaled font's units before eliding, then drawn smaller again
    // by the scale.
    return metrics_.elidedText(text, Qt::ElideRight, std::max(0.0, width / scale_));
}

void ExactFont::draw(QPainter& painter, QPointF origin, const QString& text) const {
    painter.save();
    painter.setFont(font_);
    painter.translate(origin);
    // Translated first, so the origin is in the caller's coordinates and only the text is scaled.
    painter.scale(scale_, scale_);
    painter.drawText(QPointF(), text);
    painter.restore();
}

QFont system(double pointSize, QFont::Weight weight) {
    QFont font(family());
    setSize(font, pointSize);
    font.setWeight(weight);
    return font;
}

QFont body() {
    return system(13);
}

QFont callout() {
    return system(12);
}

QFont headline() {
    return system(13, QFont::DemiBold);
}

QFont caption() {
    return system(10);
}

QFont caption2() {
    return system(10, QFont::Medium);
}

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

} // namespace orlavo::TextStyles
