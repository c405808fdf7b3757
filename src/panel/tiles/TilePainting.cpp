#include "panel/tiles/TilePainting.h"

#include <QHashFunctions>
#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"

namespace orlavo::tiles {

void paintTintedStrip(CachedDrawing& cache, QPainter& painter, QSizeF size, const QColor& tint,
                      const StripLook& look) {
    const size_t key = qHashMulti(0, tint.rgba(), look.radius, look.fillOpacity, look.borderOpacity);
    cache.paint(painter, QPointF(0, 0), size, key, [&](QPainter& into) {
        into.setRenderHint(QPainter::Antialiasing);
        const double inset = look.borderWidth / 2;
        const double radius = look.radius;
        into.setPen(QPen(Theme::withOpacity(tint, look.borderOpacity), look.borderWidth));
        into.setBrush(Theme::withOpacity(tint, look.fillOpacity));
        into.drawPath(continuousRoundedRect(QRectF(QPointF(), size).adjusted(inset, inset, -inset, -inset),
                                            {radius, radius, radius, radius}));
    });
}

QColor resolve(ColorRole role, Appearance appearance, double opacity) {
    return RoleColor{role, opacity}.resolve(appearance);
}

QString wrappedToolTip(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    QString escaped = QString::fromStdString(text).toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

} // namespace orlavo::tiles
