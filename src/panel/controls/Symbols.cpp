/*
 * Maps symbol names to code points in the bundled icon font through a sorted table that a
 * compile-time check keeps in order, loads that font once on first use, and keeps each symbol
 * shaped as static text per code point, size and weight. Every public call goes through find, then
 * shaped, then placed, so measuring and drawing use the same box. The two chevrons are stroked as
 * paths over that box instead of drawn from the font. The waveform can be drawn bar by bar, each
 * bar clipped to its band and given its own opacity.
 */
#include "panel/controls/Symbols.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QStringList>

#include "panel/controls/TextStyles.h"

namespace orlavo::Symbols {

namespace {

// One row of the table: a symbol name and the single UTF-16 code unit drawn for it.
struct Entry {
    std::string_view name;
    char16_t codePoint;
};

// Symbol names to Material Icons code points (the icon's name in the font in the comment). Kept
// sorted by name for the binary search below.
constexpr std::array kTable{
    Entry{"arrow.clockwise.circle", 0xe5d5},                  // refresh
    Entry{"arrow.down.app.fill", 0xe8d7},                     // system_update_alt
    Entry{"arrow.down.doc", 0xe2c4},                          // file_download
    Entry{"backward.fill", 0xe020},                           // fast_rewind
    Entry{"battery.75percent", 0xebd4},                       // battery_5_bar
    Entry{"bell.badge", 0xe7f7},                              // notifications_active
    Entry{"bolt.fill", 0xea0b},                               // bolt
    Entry{"calendar", 0xe935},                                // calendar_today
    Entry{"chart.bar.xaxis", 0xe26b},                         // bar_chart
    Entry{"checkmark", 0xe5ca},                               // check
    Entry{"chevron.down", 0xe5cf},                            // expand_more
    Entry{"chevron.left.forwardslash.chevron.right", 0xe86f}, // code
    Entry{"chevron.up", 0xe5ce},                              // expand_less
    Entry{"cursorarrow.motionlines", 0xe762},                 // ads_click
    Entry{"diamond", 0xead5},                                 // diamond
    Entry{"diamond.fill", 0xead5},                            // diamond
    Entry{"display", 0xe30c},                                 // desktop_windows
    Entry{"exclamationmark.triangle.fill", 0xe002},           // warning
    Entry{"forward.fill", 0xe01f},                            // fast_forward
    Entry{"gauge.with.dots.needle.33percent", 0xe9e4},        // speed
    Entry{"gauge.with.needle", 0xe9e4},                       // speed
    Entry{"gauge.with.needle.fill", 0xe9e4},                  // speed
    Entry{"gearshape", 0xe8b8},                               // settings
    Entry{"hand.raised", 0xe764},                             // back_hand
    Entry{"info.circle", 0xe88f},                             // info_outline
    Entry{"lock.fill", 0xe897},                               // lock
    Entry{"lock.shield.fill", 0xe32a},                        // security
    Entry{"macbook", 0xe31e},                                 // laptop
    Entry{"mic.fill", 0xe029},                                // mic
    Entry{"music.note", 0xe405},                              // music_note
    Entry{"pause.fill", 0xe034},                              // pause
    Entry{"play.fill", 0xe037},                               // play_arrow
    Entry{"questionmark.folder", 0xeb83},                     // folder_off
    Entry{"rectangle.inset.filled", 0xe5d0},                  // fullscreen
    Entry{"rectangle.topthird.inset.filled", 0xe069},         // web_asset
    Entry{"slider.horizontal.3", 0xe429},                     // tune
    Entry{"sparkle", 0xe65f},                                 // auto_awesome
    Entry{"sparkles", 0xe65f},                                // auto_awesome
    Entry{"sun.min", 0xe1ad},                                 // brightness_low
    Entry{"terminal", 0xeb8e},                                // terminal
    Entry{"timer", 0xe425},                                   // timer
    Entry{"tray.full", 0xe156},                               // inbox
    Entry{"video.fill", 0xe04b},                              // videocam
    Entry{"waveform", 0xe1b8},                                // graphic_eq
};

// Each name must be strictly greater than the one before, so a repeated name fails the check just
// as an out-of-order one does.
constexpr bool sortedByName() {
    for (std::size_t index = 1; index < kTable.size(); ++index) {
        if (!(kTable[index - 1].name < kTable[index].name)) {
            return false;
        }
    }
    return true;
}
static_assert(sortedByName(), "the symbol table must stay sorted by name");

// lower_bound lands on the first entry not less than the name; the equality test rejects that
// neighbour when the name is absent, so "chevron" lands on "chevron.down" and yields nullptr.
const Entry* find(std::string_view name) {
    const auto* found =
        std::lower_bound(kTable.begin(), kTable.end(), name,
                         [](const Entry& entry, std::string_view key) { return entry.name < key; });
    return found != kTable.end() && found->name == name ? found : nullptr;
}

// Reads the font from the Qt resource and registers it; if the file can't be opened or
// registration gives no family, the plain family name is returned, so fonts are still built but
// the glyphs may not show.
QString loadFamily() {
    QFile file(QStringLiteral(":/orlavo/fonts/MaterialIcons-Regular.ttf"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("The bundled icon font is missing; symbols will not show.");
        return QStringLiteral("Material Icons");
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QStringLiteral("Material Icons") : families.constFirst();
}

const QString& family() {
    // A function-local static, so the font is registered on the first call only and every later
    // call reuses the same name.
    static const QString loaded = loadFamily();
    return loaded;
}

// A symbol laid out once per size and weight: painting then only places it.
struct Shaped {
    QFont font;
    QStaticText text;
    // The laid-out size under the identity transform, used by placed and returned by size.
    QSizeF size;
};

const Shaped& shaped(char16_t codePoint, double pointSize, QFont::Weight weight) {
    // Views paint on the main thread only, so one cache serves them all.
    static QHash<quint64, Shaped> cache;
    // The point size is kept in hundredths and negatives become 0, so 13 points keys as 1300 and
    // 13.004 shares that entry. The code unit takes the top 16 bits, the hundredths bits 16 to 47
    // and the weight the low 16.
    const auto hundredths = static_cast<quint64>(std::max(0L, std::lround(pointSize * 100)));
    const quint64 key =
        (quint64{codePoint} << 48) | ((hundredths & 0xFFFFFFFF) << 16) | static_cast<quint64>(weight);
    auto found = cache.find(key);
    if (found == cache.end()) {
        Shaped entry;
        entry.font = font(pointSize, weight);
        // The glyph is one character: the code unit as a QChar.
        entry.text.setText(QString(QChar(codePoint)));
        entry.text.setTextFormat(Qt::PlainText);
        entry.text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out once here with the symbol font; later draws only place the prepared text.
        entry.text.prepare(QTransform(), entry.font);
        entry.size = entry.text.size();
        // Entries are added but never removed in this file, so each new size or weight adds one
        // for the life of the process.
        found = cache.insert(key, entry);
    }
    return *found;
}

} // namespace

// Unknown names give an empty string.
QString glyph(std::string_view name) {
    const Entry* entry = find(name);
    return entry != nullptr ? QString(QChar(entry->codePoint)) : QString();
}

// Built once in table order, so the list is sorted by name.
const std::vector<std::string_view>& names() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> list;
        list.reserve(kTable.size());
        for (const Entry& entry : kTable) {
            list.push_back(entry.name);
        }
        return list;
    }();
    return all;
}

// Fractional sizes go through TextStyles::setSize, which keeps the fraction as a point size.
QFont font(double pointSize, QFont::Weight weight) {
    QFont symbolFont(family());
    TextStyles::setSize(symbolFont, pointSize);
    symbolFont.setWeight(weight);
    // A glyph the icon font lacks must not be drawn from some other font.
    symbolFont.setStyleStrategy(QFont::NoFontMerging);
    return symbolFont;
}

// An unknown name gives an empty size; a known one is shaped and cached as a side effect.
QSizeF size(std::string_view name, double pointSize, QFont::Weight weight) {
    const Entry* entry = find(name);
    return entry != nullptr ? shaped(entry->codePoint, pointSize, weight).size : QSizeF();
}

namespace {

// Where the shaped symbol's box starts in the rectangle.
QPointF placed(const QRectF& rect, QSizeF size, Qt::Alignment alignment) {
    // Starts at the rectangle's top-left; right takes precedence over centre, bottom over centre.
    // A 12×14 box centred in a 20×20 rectangle at the origin starts at (4, 3).
    QPointF topLeft = rect.topLeft();
    if (alignment & Qt::AlignRight) {
        topLeft.setX(rect.right() - size.width());
    } else if (alignment & Qt::AlignHCenter) {
        topLeft.setX(rect.center().x() - size.width() / 2);
    }
    if (alignment & Qt::AlignBottom) {
        topLeft.setY(rect.bottom() - size.height());
    } else if (alignment & Qt::AlignVCenter) {
        topLeft.setY(rect.center().y() - size.height() / 2);
    }
    return topLeft;
}

// The icon font's chevrons fill half of their box, a few pixels at the small sizes of the open and
// close buttons: these two are drawn as strokes, as wide and as heavy as a text glyph of the size.
bool drawnAsStroke(std::string_view name) {
    // Only these two names; every other symbol comes from the font.
    return name == "chevron.down" || name == "chevron.up";
}

double strokeWidth(double pointSize, QFont::Weight weight) {
    // The stroke is a share of the size by weight, never under one pixel: 12 points bold gives
    // 1.8, 8 points normal gives 0.8 and is raised to 1.
    const double share = weight >= QFont::Bold ? 0.15 : weight >= QFont::DemiBold ? 0.13 : 0.1;
    return std::max(1.0, pointSize * share);
}

void strokeChevron(QPainter& painter, QPointF centre, double pointSize, QFont::Weight weight,
                   const QBrush& fill, bool up) {
    // The chevron spans 0.8 of the size across and 0.42 down; for "up" the half height turns
    // negative, putting the tip above the centre. At 10 points pointing down, the ends are 4
    // either side and 2.1 above the centre, the tip 2.1 below.
    const double halfWidth = 0.4 * pointSize;
    const double halfHeight = 0.21 * pointSize * (up ? -1 : 1);
    QPainterPath path(QPointF(centre.x() - halfWidth, centre.y() - halfHeight));
    path.lineTo(centre.x(), centre.y() + halfHeight);
    path.lineTo(centre.x() + halfWidth, centre.y() - halfHeight);
    // Saved and restored so the caller's pen, brush and hints are untouched.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(fill, strokeWidth(pointSize, weight), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void drawWith(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
              QFont::Weight weight, const QBrush& fill, Qt::Alignment alignment) {
    // Unknown names draw nothing.
    const Entry* entry = find(name);
    if (entry == nullptr) {
        return;
    }
    // The chevrons are shaped too, so the stroke is centred on the same box the glyph would fill
    // and lines up with size().
    const Shaped& symbol = shaped(entry->codePoint, pointSize, weight);
    const QPointF topLeft = placed(rect, symbol.size, alignment);
    if (drawnAsStroke(name)) {
        strokeChevron(painter, topLeft + QPointF(symbol.size.width() / 2, symbol.size.height() / 2),
                      pointSize, weight, fill, name == "chevron.up");
        return;
    }
    painter.save();
    painter.setFont(symbol.font);
    // Text is painted with the pen's brush, so a gradient fill reaches the glyph; width 0 keeps
    // the pen cosmetic.
    painter.setPen(QPen(fill, 0));
    painter.drawStaticText(topLeft, symbol.text);
    painter.restore();
}

} // namespace

// The colour becomes a solid brush; drawFilled passes its brush on unchanged.
void draw(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
          QFont::Weight weight, const QColor& color, Qt::Alignment alignment) {
    drawWith(painter, rect, name, pointSize, weight, QBrush(color), alignment);
}

void drawFilled(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
                QFont::Weight weight, const QBrush& fill, Qt::Alignment alignment) {
    drawWith(painter, rect, name, pointSize, weight, fill, alignment);
}

namespace {

// The waveform (Material's graphic_eq) has five bars, each in a band 4 of the glyph's 24 units
// wide, starting at unit 2.
constexpr int kWaveformBars = 5;
// Bar k's band starts at (2 + 4k)/24 of the glyph's width.
constexpr double kWaveformFirstBand = 2.0 / 24;
constexpr double kWaveformBand = 4.0 / 24;

} // namespace

// Only the waveform is layered; every other name reports 0.
int layers(std::string_view name) {
    return name == "waveform" ? kWaveformBars : 0;
}

void drawLayers(QPainter& painter, const QRectF& rect, std::string_view name, double pointSize,
                QFont::Weight weight, const QColor& color, const std::function<double(int)>& opacity,
                Qt::Alignment alignment) {
    // Single-piece and unknown symbols fall back to an ordinary draw, which ignores the opacity
    // function.
    const int count = layers(name);
    const Entry* entry = find(name);
    if (count == 0 || entry == nullptr) {
        draw(painter, rect, name, pointSize, weight, color, alignment);
        return;
    }
    const Shaped& symbol = shaped(entry->codePoint, pointSize, weight);
    const QPointF topLeft = placed(rect, symbol.size, alignment);
    // The glyph is one em wide from its origin.
    const double em = QFontMetricsF(symbol.font).horizontalAdvance(QString(QChar(entry->codePoint)));
    for (int layer = 0; layer < count; ++layer) {
        // Opacities are clamped to 0…1; a layer at 0 is skipped entirely.
        const double shown = std::clamp(opacity(layer), 0.0, 1.0);
        if (shown <= 0) {
            continue;
        }
        // The first band reaches back to the left edge and the last to the right, so no part of
        // the glyph falls outside every clip. Layer 0 covers 0 to 6/24, layer 1 6/24 to 10/24,
        // layer 4 18/24 to 1.
        const double left = layer == 0 ? 0 : kWaveformFirstBand + layer * kWaveformBand;
        const double right = layer == count - 1 ? 1 : kWaveformFirstBand + (layer + 1) * kWaveformBand;
        painter.save();
        // Intersected, so any clip the caller set still applies.
        painter.setClipRect(
            QRectF(topLeft.x() + left * em, topLeft.y(), (right - left) * em, symbol.size.height()),
            Qt::IntersectClip);
        // Multiplied into the painter's current opacity, so a faded parent stays faded.
        painter.setOpacity(painter.opacity() * shown);
        painter.setFont(symbol.font);
        painter.setPen(color);
        painter.drawStaticText(topLeft, symbol.text);
        painter.restore();
    }
}

} // namespace orlavo::Symbols
