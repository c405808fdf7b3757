/*
 * Draws the shelf card and keeps its row of item views in step with the model's shelf. rebuild
 * turns the model, the files known so far and the drop highlight into a ShelfContent, then updates
 * or replaces the ShelfItemView widgets. File searches go to a ShelfFiles; its answers land in
 * take, which fills known_ and rebuilds. Gestures on an item wait in waiting_ until the search
 * that covers them answers, then open the file or show the menu. URL drags light the card through
 * an animated highlight, and drops add local files to the model.
 */
#include "panel/shelf/ShelfView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPathStroker>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "model/AppModel.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextButton.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/ShelfIcon.h"
#include "panel/shelf/ShelfItemView.h"
#include "panel/shelf/ShelfText.h"
#include "panel/shelf/SideScroll.h"
#include "platform/DesktopLauncher.h"

namespace orlavo {

using shelf::qt;

namespace {

QColor mix(const QColor& from, const QColor& to, double t) {
    // Each channel, alpha included, moves linearly: t of 0 gives from, 1 gives to, and 0.5 the
    // midpoint.
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(from.redF(), to.redF())),
                            static_cast<float>(lerp(from.greenF(), to.greenF())),
                            static_cast<float>(lerp(from.blueF(), to.blueF())),
                            static_cast<float>(lerp(from.alphaF(), to.alphaF())));
}

QFont headerFont() {
    // The same font sizes the header's room, places Clear and paints the header, so the three line
    // up.
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

} // namespace

ShelfActions ShelfActions::desktop() {
    return {[](const std::filesystem::path& file) { DesktopLauncher::openFile(file); },
            [](const std::filesystem::path& file) { DesktopLauncher::showInFolder(file); }};
}

ShelfView::ShelfView(AppModel& model, QWidget* parent, ShelfFiles::Resolver resolver)
    : ShelfItemHost(parent), model_(model), actions_(ShelfActions::desktop()) {
    // The answers come back on this thread through take; files_ is a child of this view.
    files_ = new ShelfFiles(
        std::move(resolver),
        [this](std::uint64_t search, const std::vector<ShelfFiles::Found>& found) { take(search, found); },
        this);
    setObjectName(QStringLiteral("shelf"));
    setAcceptDrops(true);
    setFixedHeight(static_cast<int>(ShelfContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    const int padding = static_cast<int>(ShelfContent::kPadding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(static_cast<int>(ShelfContent::kSpacing));

    // The symbol and "SHELF" are painted by the card over the header's room; "Clear" is placed on it
    // by resizeEvent.
    auto* clear = new TextButton(qt(content_.clearLabel), TextStyles::caption(), ColorRole::secondary,
                                 Qt::AlignRight, this);
    clear->setObjectName(QStringLiteral("shelfClear"));
    clear->setAccessibleName(qt(content_.clearAccessibleName));
    // Emptying the shelf goes through the model, whose changed signal rebuilds the card.
    connect(clear, &QAbstractButton::clicked, this, [this] { model_.setShelf({}); });
    clear_ = clear;
    const QFontMetricsF headerMetrics(headerFont());
    auto* headerRoom = new QWidget(this);
    headerRoom->setFixedHeight(static_cast<int>(std::ceil(headerMetrics.height())));
    column->addWidget(headerRoom);
    // headerRoom was created after Clear and would otherwise sit above it and take its clicks.
    clear_->raise();

    scroll_ = new shelf::SideScroll(this);
    scroll_->setFixedHeight(static_cast<int>(ShelfContent::kRowHeight));
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    const int rowPadding = static_cast<int>(ShelfContent::kRowPadding);
    rowLayout_->setContentsMargins(rowPadding, 0, rowPadding, 0);
    rowLayout_->setSpacing(static_cast<int>(ShelfContent::kItemSpacing));
    // The stretch stays last; items are inserted before it by index, so they pack at the leading
    // edge.
    rowLayout_->addStretch(1);
    scroll_->setWidget(row_);
    // The card shows through the row.
    row_->setAutoFillBackground(false);
    column->addWidget(scroll_);
    column->addStretch(1);

    highlighting_ = new QVariantAnimation(this);
    highlighting_->setDuration(ShelfContent::kHighlightMilliseconds);
    highlighting_->setEasingCurve(Motion::easeOut());
    connect(highlighting_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // highlight_ runs from 0, idle, to 1, fully targeted, and blends the fill and the border
        // in paintEvent.
        highlight_ = value.toDouble();
        update();
    });

    // The first build uses the bookmarks' recorded paths, since known_ is still empty; the search
    // then corrects them.
    rebuild();
    files_->request(model_.shelf());
    // Of the model the card reads only the shelf: the theme comes with the view context's change and
    // the ticks of the clock, twice a second, leave it alone.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field != AppModel::Field::shelf) {
            return;
        }
        // A change of the shelf forgets the files of removed items and looks again.
        std::erase_if(known_, [this](const auto& entry) {
            return std::none_of(model_.shelf().begin(), model_.shelf().end(),
                                [&](const ShelfItem& item) { return item.id == entry.first; });
        });
        rebuild();
        files_->request(model_.shelf());
    });
}

ShelfView::~ShelfView() {
    if (previewWindow_) {
        // The closed callback captures this; emptying it keeps the window, if it closes after this
        // destructor runs, from writing to this view's members.
        previewWindow_->setClosed({});
    }
}

std::vector<ShelfItemView*> ShelfView::itemViews() const {
    std::vector<ShelfItemView*> views;
    for (int index = 0; index < rowLayout_->count(); ++index) {
        // The trailing stretch has no widget, so the cast gives null and it is skipped.
        if (auto* view = dynamic_cast<ShelfItemView*>(rowLayout_->itemAt(index)->widget())) {
            views.push_back(view);
        }
    }
    return views;
}

std::optional<std::filesystem::path> ShelfView::fileOf(const ShelfItem& item) const {
    // A file searched for and found missing stays missing here, even if the bookmark still records
    // a path.
    if (const auto known = known_.find(item.id); known != known_.end()) {
        return known->second.file;
    }
    // Until a search answers, the path comes from the bookmark alone, without touching the disk.
    return ShelfFiles::recorded(item);
}

QIcon ShelfView::iconOf(const ShelfItem& item) const {
    const auto known = known_.find(item.id);
    // A null icon until a search finds the file.
    return known != known_.end() ? known->second.icon : QIcon();
}

bool ShelfView::rebuild() {
    const ViewContext context = ViewContext::of(this);
    ShelfContent content = ShelfContent::build(ShelfInputs::of(
        model_, [this](const ShelfItem& item) { return fileOf(item); }, context.theme, targeted_));
    // built_ makes the first build count as a change even when it equals the default content_.
    const bool unchanged = built_ && content == content_;
    content_ = std::move(content);
    built_ = true;
    clear_->setVisible(content_.clear);
    scroll_->setVisible(!content_.items.empty());

    // The same items found again change in place, if at all, keeping the pointer's hover and the
    // focus; an icon found for a file where it was changes nothing else.
    const std::vector<ShelfItemView*> views = itemViews();
    // The two-range form also compares lengths, so only the same items in the same order update in
    // place; anything else replaces every view.
    if (std::equal(views.begin(), views.end(), content_.items.begin(), content_.items.end(),
                   [](const ShelfItemView* view, const ShelfItemContent& item) {
                       return view->content().item == item.item;
                   })) {
        for (std::size_t index = 0; index < views.size(); ++index) {
            views[index]->setContent(content_.items[index], iconOf(content_.items[index].item));
        }
    } else {
        // The old views go once the event that removed them is done: a menu of one may still be open.
        for (ShelfItemView* view : views) {
            rowLayout_->removeWidget(view);
            view->hide();
            view->deleteLater();
        }
        int index = 0;
        for (const ShelfItemContent& item : content_.items) {
            // Each new view is placed at its index, ahead of the trailing stretch.
            rowLayout_->insertWidget(index++, new ShelfItemView(*this, item, iconOf(item.item), row_));
        }
    }
    // The views are refreshed even when the card's content is unchanged, because icons live
    // outside ShelfContent; unchanged only skips the card's repaint.
    if (unchanged) {
        return false;
    }
    update();
    return true;
}

void ShelfView::setTargeted(bool targeted) {
    if (targeted == targeted_) {
        return;
    }
    targeted_ = targeted;
    const ViewContext context = ViewContext::of(this);
    ShelfInputs inputs;
    inputs.theme = context.theme;
    inputs.targeted = targeted;
    // Built from the theme and the flag alone; only its fill and border fields are copied, so the
    // items and texts in content_ stay as they were.
    const ShelfContent look = ShelfContent::build(inputs);
    content_.targetedFill = look.targetedFill;
    content_.border = look.border;
    content_.borderWidth = look.borderWidth;

    const double target = targeted ? 1 : 0;
    highlighting_->stop();
    if (Motion::reduceMotion()) {
        highlight_ = target;
        update();
        return;
    }
    // The animation starts from the current highlight_, so a drag leaving halfway through fades
    // back from where it is.
    highlighting_->setStartValue(highlight_);
    highlighting_->setEndValue(target);
    highlighting_->start();
}

void ShelfView::setPreview(std::optional<std::filesystem::path> file) {
    if (previewWindow_) {
        PreviewWindow* old = previewWindow_;
        previewWindow_ = nullptr;
        // The old callback is emptied before closing, so replacing the preview does not reset the
        // new preview_ or previewWindow_.
        old->setClosed({});
        old->close();
    }
    preview_ = std::move(file);
    if (!preview_) {
        return;
    }
    const std::filesystem::path shown = *preview_;
    auto* window = new PreviewWindow(
        shown, [this, shown] { actions_.open(shown); }, this);
    // Closing the window by hand forgets the preview.
    window->setClosed([this] {
        previewWindow_ = nullptr;
        preview_.reset();
    });
    previewWindow_ = window;
    window->show();
}

// "Clear" at the header's trailing end, its ring's room around its text.
void ShelfView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize text = clear_->textSize();
    const double padding = ShelfContent::kPadding;
    const double header = QFontMetricsF(headerFont()).height();
    const QPoint at(static_cast<int>(width() - padding) - text.width(),
                    static_cast<int>(std::lround(padding + (header - text.height()) / 2)));
    // TextButton::around grows the text's rectangle by the room its ring needs.
    clear_->setGeometry(TextButton::around(QRect(at, text)));
}

bool ShelfView::event(QEvent* event) {
    if (event->type() == ViewContext::changedEvent()) {
        // A change of theme or appearance rebuilds the content, because the content is built from
        // context.theme.
        rebuild();
    }
    return QWidget::event(event);
}

void ShelfView::recheck(const ShelfItem& item, Then then, QPoint at) {
    // The number returned is the search that will cover this item, which may be the one after the
    // current search.
    const std::uint64_t search = files_->request({item});
    if (then != Then::nothing) {
        // A plain recheck from hover or focus leaves an earlier waiting gesture in place; a new
        // menu or open replaces it.
        waiting_ = Waiting{item.id, search, then, at};
    }
}

void ShelfView::choose(ShelfMenuEntry::Kind kind, const ShelfItem& item,
                       const std::optional<std::filesystem::path>& file) {
    switch (kind) {
    case ShelfMenuEntry::Kind::open:
        // Open, preview and show-in-folder need a known file; without one the entry does nothing.
        if (file) {
            actions_.open(*file);
        }
        break;
    case ShelfMenuEntry::Kind::preview:
        if (file) {
            setPreview(*file);
        }
        break;
    case ShelfMenuEntry::Kind::showInFolder:
        if (file) {
            actions_.showInFolder(*file);
        }
        break;
    case ShelfMenuEntry::Kind::remove:
        // The model's changed signal then drops the item's known file and rebuilds the row.
        model_.removeFromShelf(item);
        break;
    case ShelfMenuEntry::Kind::separator:
        break;
    }
}

void ShelfView::take(std::uint64_t search, const std::vector<ShelfFiles::Found>& found) {
    for (const ShelfFiles::Found& entry : found) {
        // An item removed while it was looked for is left out.
        if (std::none_of(model_.shelf().begin(), model_.shelf().end(),
                         [&](const ShelfItem& item) { return item.id == entry.id; })) {
            continue;
        }
        QIcon icon;
        if (entry.file) {
            // The same icon as before keeps its drawing.
            const auto known = known_.find(entry.id);
            // A file with the same Source keeps its QIcon and cache key, so its view keeps the
            // rendered pixmap; a missing file gets a null icon.
            icon = known != known_.end() && known->second.file && known->second.source == entry.icon
                       ? known->second.icon
                       : ShelfIcon::of(entry.icon);
        }
        known_[entry.id] = {entry.file, entry.icon, icon};
    }
    rebuild();
    // An answer from an earlier search leaves the gesture waiting: a gesture made during search 4
    // waits for 5, so 4's answer passes it by.
    if (!waiting_ || search < waiting_->search) {
        return;
    }
    // The gesture is cleared before it is carried out, so each gesture acts at most once.
    const Waiting waiting = *std::exchange(waiting_, std::nullopt);
    for (ShelfItemView* view : itemViews()) {
        if (view->content().item.id != waiting.id) {
            continue;
        }
        if (waiting.then == Then::menu) {
            // The menu comes up whether or not the file was found, since its entries already
            // reflect that.
            view->popUpMenu(waiting.at);
        } else if (waiting.then == Then::open && view->content().file) {
            actions_.open(*view->content().file);
        }
    }
}

void ShelfView::showEvent(QShowEvent* event) {
    // A file that came back, or went, shows as such when the panel opens again.
    files_->request(model_.shelf());
    QWidget::showEvent(event);
}

void ShelfView::hideEvent(QHideEvent* event) {
    // Nothing comes up over a panel that was closed.
    waiting_.reset();
    QWidget::hideEvent(event);
}

void ShelfView::paintEvent(QPaintEvent*) {
    const ViewContext context = ViewContext::of(this);
    const Appearance appearance = context.appearance;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF bounds(rect());
    const double radius = ShelfContent::kRadius;
    const TileCard card = tileCard(context.theme, radius);
    painter.save();
    // The card's own background fades out as the blue fill fades in, so at highlight 0.5 each is
    // drawn at half opacity.
    painter.setOpacity(1 - highlight_);
    card.paintBackground(painter, bounds, appearance);
    painter.setOpacity(highlight_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(RoleColor{ColorRole::blue, ShelfContent::kTargetedFillOpacity}.resolve(appearance));
    painter.drawPath(continuousRoundedRect(bounds, {radius, radius, radius, radius}));
    painter.restore();

    const RoleColor idle{context.theme == PanelTheme::daylight ? ColorRole::primary : ColorRole::white, 0.07};
    // The border thickens from 0.5 when idle to 1.5 when targeted.
    const double borderWidth = 0.5 + highlight_;
    // The stroke is centred on the path, so insetting by half its width keeps it inside the
    // bounds; the radius shrinks by the same amount to stay concentric.
    const double inset = borderWidth / 2;
    const double inner = radius - inset;
    // Outlined as a shape and filled: a pen this thin takes Qt's hairline path, which counts dashes
    // in device pixels instead of pen widths.
    QPainterPathStroker stroker;
    stroker.setWidth(borderWidth);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    if (content_.dashed) {
        // QPainterPathStroker counts dash lengths in stroke widths, so dividing keeps the dash and
        // gap at kDash and kDashGap pixels whatever the width.
        stroker.setDashPattern({ShelfContent::kDash / borderWidth, ShelfContent::kDashGap / borderWidth});
    }
    painter.fillPath(
        stroker.createStroke(continuousRoundedRect(bounds.adjusted(inset, inset, -inset, -inset),
                                                   {inner, inner, inner, inner})),
        mix(idle.resolve(appearance), RoleColor{ColorRole::blue}.resolve(appearance), highlight_));

    // Header: the symbol and "SHELF".
    const double padding = ShelfContent::kPadding;
    const QFont font = headerFont();
    const QFontMetricsF metrics(font);
    const QRectF header(padding, padding, width() - 2 * padding, metrics.height());
    const QSizeF symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(header.left(), header.top(), symbol.width(), header.height()),
                  content_.symbol, 11, QFont::DemiBold, Theme::blueDeep().resolve(appearance));
    painter.setFont(font);
    painter.setPen(RoleColor{ColorRole::secondary}.resolve(appearance));
    // The text starts after the symbol and the header spacing and is uppercased when drawn.
    painter.drawText(header.adjusted(symbol.width() + ShelfContent::kHeaderSpacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, qt(content_.header).toUpper());

    // The hint is drawn only while the shelf is empty.
    if (!content_.items.empty()) {
        return;
    }
    // The hint, centred in the room under the header.
    const double top = header.bottom() + ShelfContent::kSpacing;
    const QRectF room(padding, top, width() - 2 * padding,
                      std::max(ShelfContent::kHintMinimumHeight, height() - padding - top));
    const QSizeF hintSymbol = Symbols::size(content_.hintSymbol, 14, QFont::Medium);
    const QFont caption = TextStyles::caption();
    const QFontMetricsF captionMetrics(caption);
    const QString hint = qt(content_.hint);
    // The hint's wrapped width is measured first, so the symbol and text can be centred together
    // as one block.
    const double textRoom = room.width() - hintSymbol.width() - ShelfContent::kHintSpacing;
    const QRectF textBounds = captionMetrics.boundingRect(QRectF(0, 0, textRoom, room.height()),
                                                          Qt::TextWordWrap | Qt::AlignLeft, hint);
    const double total = hintSymbol.width() + ShelfContent::kHintSpacing + textBounds.width();
    const double left = room.left() + (room.width() - total) / 2;
    Symbols::draw(painter, QRectF(left, room.top(), hintSymbol.width(), room.height()), content_.hintSymbol,
                  14, QFont::Medium, Theme::blueDeep().resolve(appearance));
    painter.setFont(caption);
    // One pixel is added to the measured width, so rounding does not wrap the last word onto a new
    // line.
    painter.drawText(QRectF(left + hintSymbol.width() + ShelfContent::kHintSpacing,
                            room.top() + (room.height() - textBounds.height()) / 2, textBounds.width() + 1,
                            textBounds.height()),
                     Qt::TextWordWrap | Qt::AlignLeft, hint);
}

void ShelfView::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted and light the card.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void ShelfView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ShelfView::dragLeaveEvent(QDragLeaveEvent*) {
    setTargeted(false);
}

void ShelfView::dropEvent(QDropEvent* event) {
    // The highlight is cleared before the files are checked, so a rejected drop also leaves the
    // card idle.
    setTargeted(false);
    const auto files = ShelfContent::localFiles(event->mimeData()->urls());
    // When localFiles gives nothing for the URLs, the drop is refused and the shelf stays as it
    // was.
    if (!files) {
        event->ignore();
        return;
    }
    model_.addToShelf(*files);
    event->acceptProposedAction();
}

} // namespace orlavo
