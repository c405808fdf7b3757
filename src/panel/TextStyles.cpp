/*
 * Supplies the panel's fonts. The family is looked up once, and sizes are set in pixels. The named
 * styles all go through system, which applies the family, size and weight.
 */
#include "panel/TextStyles.h"

#include <cmath>

#include <QFontDatabase>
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
    return QFont().defaultFamily();
}

} // namespace

QString family() {
    // The static runs the font-database search only on the first call, and every later call
    // returns that same result.
    static const QString found = findFamily();
    return found;
}

void setSize(QFont& font, double size) {
    // A size below 0.5 would round to 0 pixels, so such a size leaves the font's size unchanged.
    if (size >= 0.5) {
        font.setPixelSize(static_cast<int>(std::lround(size)));
    }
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
