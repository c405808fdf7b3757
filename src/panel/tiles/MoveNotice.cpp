/*
 * Draws a fixed notice strip. Its text run is built once from the content in the constructor, and
 * each paint draws the tinted strip, the symbol and the text to its right.
 */
#include "panel/tiles/MoveNotice.h"

#include <QPainter>

#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

// text_ is initialised from content_.text, so content_ must be declared before text_ in the class
// to be constructed first.
MoveNotice::MoveNotice(QWidget* parent)
    : QWidget(parent), text_(QString::fromStdString(content_.text), TextStyles::system(12, QFont::DemiBold),
                             MoveNoticeContent::kMinimumScale) {
    setObjectName(QStringLiteral("moveNotice"));
    setAccessibleName(text_.text());
    setFixedHeight(static_cast<int>(MoveNoticeContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MoveNotice::paintEvent(QPaintEvent*) {
    // The appearance is read from the view context at each paint, because this widget keeps no
    // copy of it.
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    tiles::paintTintedStrip(card_, painter, QSizeF(size()), tiles::resolve(content_.tint, appearance),
                            {MoveNoticeContent::kRadius, MoveNoticeContent::kFillOpacity,
                             MoveNoticeContent::kBorderOpacity, MoveNoticeContent::kBorderWidth});
    painter.setRenderHint(QPainter::Antialiasing);

    const double left = MoveNoticeContent::kPadding;
    const double symbolWidth = Symbols::size(content_.symbol, 12, QFont::DemiBold).width();
    Symbols::draw(painter, QRectF(left, 0, symbolWidth, height()), content_.symbol, 12, QFont::DemiBold,
                  tiles::resolve(content_.tint, appearance));
    const double textLeft = left + symbolWidth + MoveNoticeContent::kSpacing;
    // The text spans from after the symbol and spacing to the right padding.
    text_.draw(painter, QRectF(textLeft, 0, width() - MoveNoticeContent::kPadding - textLeft, height()),
               Theme::primary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
