/*
 * Shows one shelf item as a fixed-size tile with an icon or symbol and a middle-elided name. The
 * tile leaves every file check to its ShelfItemHost: hover, focus, double-click, keys and the
 * context menu all call recheck. The host later replaces the content through setContent, or calls
 * popUpMenu when a waiting menu is answered. Menu actions capture copies of the item and its file
 * and call the host's choose.
 */
#include "panel/shelf/ShelfItemView.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "panel/controls/ColorRole.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/ShelfItemHost.h"
#include "panel/shelf/ShelfText.h"

namespace orlavo {

using shelf::qt;

namespace {

// The path goes through the shelf's qt conversion, so its bytes are decoded as a local file name
// before becoming a file URL.
QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(qt(path));
}

// Tool tips guess rich text; this one is always shown as the plain text it is.
QString plainToolTip(const QString& text) {
    // Escaping keeps markup characters in a file name from being read as tags; pre white-space
    // keeps spaces and line breaks and stops wrapping.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

QFont ShelfItemView::nameFont() {
    // With kNameScale at 0.5, dividing doubles the size; painting scales back down by the same
    // factor.
    return TextStyles::system(ShelfItemContent::kNameSize / kNameScale);
}

QSize ShelfItemView::itemSize() {
    const QFontMetricsF metrics(nameFont());
    const double width = ShelfItemContent::kNameWidth + 2 * ShelfItemContent::kHorizontalPadding;
    // The line height is measured in the doubled font and scaled back, so a doubled height of 24
    // adds 12; both sums round up so nothing is clipped.
    const double height = 2 * ShelfItemContent::kVerticalPadding + ShelfItemContent::kIconSize +
                          ShelfItemContent::kSpacing + metrics.height() * kNameScale;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

ShelfItemView::ShelfItemView(ShelfItemHost& shelf, ShelfItemContent content, QIcon icon, QWidget* parent)
    : QWidget(parent), shelf_(shelf), content_(std::move(content)), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("shelfItem"));
    setFixedSize(itemSize());
    setAttribute(Qt::WA_Hover);
    // Tab focus only: a click does not take focus, so only the keyboard triggers focusInEvent's
    // recheck and scroll.
    setFocusPolicy(Qt::TabFocus);
    // Created without a URL; present sets it from the content.
    draggable_ = new DraggableIfPresent(this, std::nullopt);
    present();
}

void ShelfItemView::setContent(ShelfItemContent content, QIcon icon) {
    // The icon is compared by cache key, so an icon reused by the host counts as unchanged and
    // keeps its rendered pixmap.
    if (content == content_ && icon.cacheKey() == icon_.cacheKey()) {
        return;
    }
    content_ = std::move(content);
    if (icon.cacheKey() != icon_.cacheKey()) {
        icon_ = std::move(icon);
        // The pixmap is dropped only for a new icon, and the next paint renders it again.
        pixmap_ = QPixmap();
    }
    present();
}

void ShelfItemView::present() {
    setToolTip(plainToolTip(qt(content_.tooltip)));
    setAccessibleName(qt(content_.accessibleName));
    const QFontMetricsF metrics(nameFont());
    shownName_ =
        metrics.elidedText(qt(content_.name), Qt::ElideMiddle, ShelfItemContent::kNameWidth / kNameScale);
    std::optional<QUrl> url;
    if (content_.file) {
        url = fileUrl(*content_.file);
    }
    // An item without a file hands on nothing, so the drag gets no URL.
    draggable_->setUrl(url);
    update();
}

void ShelfItemView::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (hovering_) {
        const double radius = ShelfItemContent::kRadius;
        painter.setPen(Qt::NoPen);
        painter.setBrush(RoleColor{ColorRole::primary, ShelfItemContent::kHoverOpacity}.resolve(appearance));
        painter.drawPath(continuousRoundedRect(QRectF(rect()), {radius, radius, radius, radius}));
    }
    const double size = ShelfItemContent::kIconSize;
    const QRectF iconRect((width() - size) / 2, ShelfItemContent::kVerticalPadding, size, size);
    // The content's opacity dims the icon or symbol of a missing file; the name is drawn after the
    // opacity is reset.
    painter.setOpacity(content_.iconOpacity);
    if (!content_.iconSymbol.empty()) {
        Symbols::draw(painter, iconRect, content_.iconSymbol, size, QFont::Normal,
                      RoleColor{ColorRole::primary}.resolve(appearance));
    } else {
        const double scale = devicePixelRatioF();
        // The icon is rendered again when the pixmap is missing or the device pixel ratio changed,
        // for example after a move to another screen.
        if (!icon_.isNull() && (pixmap_.isNull() || !qFuzzyCompare(pixmap_.devicePixelRatio(), scale))) {
            pixmap_ = icon_.pixmap(QSize(static_cast<int>(size), static_cast<int>(size)), scale);
        }
        // The whole pixmap, in device pixels, is fitted into the logical icon rectangle, so a 2x
        // pixmap of 64 pixels fills 32.
        painter.drawPixmap(iconRect, pixmap_, QRectF(QPointF(), QSizeF(pixmap_.size())));
    }
    painter.setOpacity(1);

    painter.setFont(nameFont());
    painter.setPen(RoleColor{content_.nameColor}.resolve(appearance));
    const double top = iconRect.bottom() + ShelfItemContent::kSpacing;
    const QRectF name(0, top, width(), height() - top - ShelfItemContent::kVerticalPadding);
    // The ring is painted before the scale change, so it is drawn in widget coordinates.
    if (hasFocus()) {
        KeyboardFocus::paintRing(painter, QRectF(rect()), ShelfItemContent::kRadius, appearance);
    }
    painter.scale(kNameScale, kNameScale);
    // Coordinates are divided by the scale to undo painter.scale: a top of 60 becomes 120 scaled,
    // which lands back at 60.
    painter.drawText(QRectF(name.topLeft() / kNameScale, name.size() / kNameScale),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shownName_);
}

void ShelfItemView::focusInEvent(QFocusEvent* event) {
    // The file may have gone since it was last looked for.
    shelf_.recheck(content_.item);
    QWidget::focusInEvent(event);
    // An item reached by the keyboard comes into view in the sideways row.
    if (QScrollArea* row = shelf_.scrollArea()) {
        // kRowPadding is the horizontal margin, so the item stops short of the row's edge instead
        // of resting flush against it.
        row->ensureWidgetVisible(this, static_cast<int>(ShelfContent::kRowPadding), 0);
    }
}

// Space and Return open the file, as a double-click does, once it is found still there.
void ShelfItemView::keyPressEvent(QKeyEvent* event) {
    if (KeyboardFocus::isReturn(*event) ||
        (KeyboardFocus::isPlain(*event) && event->key() == Qt::Key_Space)) {
        event->accept();
        // The key is accepted even when it repeats, so holding it opens the file once and never
        // passes the key to the parent.
        if (!event->isAutoRepeat()) {
            shelf_.recheck(content_.item, ShelfItemHost::Then::open);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShelfItemView::enterEvent(QEnterEvent*) {
    hovering_ = true;
    update();
    shelf_.recheck(content_.item);
}

void ShelfItemView::leaveEvent(QEvent*) {
    hovering_ = false;
    update();
}

void ShelfItemView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The base handler is not called, so a double-click goes no further than this tile.
        shelf_.recheck(content_.item, ShelfItemHost::Then::open);
    }
}

QMenu* ShelfItemView::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    ShelfItemHost* shelf = &shelf_;
    const ShelfItem item = content_.item;
    // The file is the one known when the menu is built, and the chosen entry acts on that path.
    const std::optional<std::filesystem::path> file = content_.file;
    for (const ShelfMenuEntry& entry : content_.menu) {
        if (entry.kind == ShelfMenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(qt(entry.label));
        // Only the shelf and values are captured: removing the item replaces this view.
        QObject::connect(action, &QAction::triggered, shelf,
                         [shelf, item, file, kind = entry.kind] { shelf->choose(kind, item, file); });
    }
    return menu;
}

void ShelfItemView::popUpMenu(QPoint at) {
    // The menu has no parent, so it does not go with this view; WA_DeleteOnClose frees it once it
    // closes.
    QMenu* menu = makeMenu(nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void ShelfItemView::contextMenuEvent(QContextMenuEvent* event) {
    // Its entries depend on whether the file is still there.
    shelf_.recheck(content_.item, ShelfItemHost::Then::menu, event->globalPos());
}

} // namespace orlavo
