/*
 * Holds shared painting helpers for the tiles. A tinted strip and a tile card are both painted
 * through a CachedDrawing, so each shape is drawn again only when its key changes. It also has a
 * capsule progress bar, colour and string conversions, an HTML-wrapped tooltip, and deferred
 * deletion of a replaced child.
 */
#include "panel/tiles/TilePainting.h"

#include <QHashFunctions>
#include <QPainter>
#include <QWidget>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"

namespace orlavo::tiles {

void paintTintedStrip(CachedDrawing& cache, QPainter& painter, QSizeF size, const QColor& tint,
                      const StripLook& look) {
    // The key holds the tint and the look's radius and opacities; the size is passed to the cache
    // separately.
    const size_t key = qHashMulti(0, tint.rgba(), look.radius, look.fillOpacity, look.borderOpacity);
    cache.paint(painter, QPointF(0, 0), size, key, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        // A stroke straddles its path, so insetting by half the border width keeps it inside the
        // widget: a 0.5 border gives a 0.25 inset.
        const double inset = look.borderWidth / 2;
        const double radius = look.radius;
        into.setPen(QPen(Theme::withOpacity(tint, look.borderOpacity), look.borderWidth));
        into.setBrush(Theme::withOpacity(tint, look.fillOpacity));
        into.drawPath(continuousRoundedRect(QRectF(QPointF(), size).adjusted(inset, inset, -inset, -inset),
                                            {radius, radius, radius, radius}));
    });
}

void paintBar(QPainter& painter, const QRectF& track, const QBrush& trackBrush, double fillWidth,
              const QColor& fill) {
    // A radius of half the height makes both ends round; a 5-high bar gets 2.5.
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackBrush);
    painter.drawPath(continuousRoundedRect(track, {radius, radius, radius, radius}));
    // A zero fill draws the track only.
    if (fillWidth > 0) {
        painter.setBrush(fill);
        painter.drawPath(continuousRoundedRect(QRectF(track.topLeft(), QSizeF(fillWidth, track.height())),
                                               {radius, radius, radius, radius}));
    }
}

void paintCard(CachedDrawing& card, QPainter& painter, QSizeF size, PanelTheme theme, Appearance appearance,
               double radius) {
    card.paint(
        painter, QPointF(0, 0), size, qHashMulti(0, static_cast<int>(theme), static_cast<int>(appearance)),
        [&](QPainter& into) { tileCard(theme, radius).paint(into, QRectF(QPointF(), size), appearance); });
}

void retire(QWidget* widget) {
    if (widget != nullptr) {
        // Hidden and unparented at once so it leaves the layout now; deleteLater frees it once
        // control returns to the event loop.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

QColor resolve(ColorRole role, Appearance appearance, double opacity) {
    return RoleColor{role, opacity}.resolve(appearance);
}

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString wrappedToolTip(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // Escaped before the line feeds become <br>, so "a<b\nc" gives "<qt>a&lt;b<br>c</qt>".
    QString escaped = QString::fromStdString(text).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace orlavo::tiles
