/*
 * Paints the lock symbol and then the fixed footer text, both in the tertiary colour. The text is
 * shaped once in the constructor, and the size hint is worked out there from the symbol width, the
 * spacing and the text width, so layout never has to measure again.
 */
#include "panel/workspace/FooterMark.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "panel/controls/ColorRole.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/workspace/ShapedText.h"

namespace orlavo::workspace {

FooterMark::FooterMark(QWidget* parent)
    : Themed(parent), font_(TextStyles::caption()),
      text_(shapedText(QStringLiteral("Local by design"), font_)),
      lock_(Symbols::size("lock.fill", kLockSize, QFont::DemiBold)) {
    setAccessibleName(text_.text());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row is as tall as the taller of the symbol and the caption line, so neither one is
    // clipped.
    const double height = std::max(lock_.height(), QFontMetricsF(font_).height());
    hint_ = ceilSize({lock_.width() + kSpacing + text_.size().width(), height});
}

void FooterMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = tertiaryColor().resolve(appearance_);
    Symbols::draw(painter, QRectF(0, 0, lock_.width(), height()), "lock.fill", kLockSize, QFont::DemiBold,
                  color);
    painter.setFont(font_);
    painter.setPen(color);
    // The text is centred vertically in the widget and starts one spacing after the symbol.
    painter.drawStaticText(QPointF(lock_.width() + kSpacing, (height() - text_.size().height()) / 2), text_);
}

} // namespace orlavo::workspace
