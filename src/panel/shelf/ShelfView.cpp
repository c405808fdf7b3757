#include "panel/shelf/ShelfView.h"
#include "panel/shelf/DraggableIfPresent.h"
#include "panel/shelf/PreviewWindow.h"
#include "panel/shelf/ShelfItemView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "core/OutsideText.h"
#include "model/AppModel.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/ShelfIcon.h"
#include "platform/DesktopLauncher.h"
#include "platform/FilePreview.h"

namespace orlavo {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QString qt(const std::filesystem::path& path) {
    return QFile::decodeName(path.c_str());
}

QUrl fileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(qt(path));
}

// Tool tips guess rich text; this one is always shown as the plain text it is.
QString plainToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

QColor mix(const QColor& from, const QColor& to, double t) {
    const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(static_cast<float>(lerp(from.redF(), to.redF())),
                            static_cast<float>(lerp(from.greenF(), to.greenF())),
                            static_cast<float>(lerp(from.blueF(), to.blueF())),
                            static_cast<float>(lerp(from.alphaF(), to.alphaF())));
}

QFont headerFont() {
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// "Clear": text only, no chrome, with room around the text for the keyboard's ring.
class ClearButton : public QAbstractButton {
  public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // The text alone.
    QSize textSize() const {
        const QFontMetricsF metrics(TextStyles::caption());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }
    QSize sizeHint() const override { return textSize().grownBy(KeyboardFocus::kTextMargins); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(TextStyles::caption());
        const Appearance appearance = ViewContext::of(this).appearance;
        QColor color = RoleColor{ColorRole::secondary}.resolve(appearance);
        if (isDown()) {
            color.setAlphaF(color.alphaF() * 0.6F);
        }
        painter.setPen(color);
        painter.drawText(rect().marginsRemoved(KeyboardFocus::kTextMargins),
                         Qt::AlignRight | Qt::AlignVCenter, text());
        if (hasFocus()) {
            KeyboardFocus::paintRing(painter, QRectF(rect()), height() / 2.0, appearance);
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!KeyboardFocus::clickOnReturn(*this, *event)) {
            QAbstractButton::keyPressEvent(event);
        }
    }
};

// Scrolls sideways only; a plain wheel turns into sideways movement.
class SideScroll : public QScrollArea {
  public:
    explicit SideScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        // The items take the keyboard, never the row that holds them.
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint pixels = event->pixelDelta();
        const QPoint angle = event->angleDelta();
        int delta = 0;
        if (!pixels.isNull()) {
            delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        } else {
            delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 4;
        }
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - delta);
        event->accept();
    }
};

// The file's icon by its name, and its name, centred one above the other.
void addIconAndName(QVBoxLayout& column, const std::filesystem::path& file, const QString& name) {
    QWidget* parent = column.parentWidget();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(qt(file), QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    auto* iconLabel = new QLabel(parent);
    iconLabel->setPixmap(icon.pixmap(64, 64));
    iconLabel->setAlignment(Qt::AlignCenter);
    column.addWidget(iconLabel);
    auto* nameLabel = new QLabel(name, parent);
    nameLabel->setObjectName(QStringLiteral("previewName"));
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setAlignment(Qt::AlignCenter);
    column.addWidget(nameLabel);
}

} // namespace

ShelfActions ShelfActions::desktop() {
    return {[](const std::filesystem::path& file) { DesktopLauncher::openFile(file); },
            [](const std::filesystem::path& file) { DesktopLauncher::showInFolder(file); }};
}

// The drag source.

DraggableIfPresent::DraggableIfPresent(QWidget* content, std::optional<QUrl> url)
    : QObject(content), content_(content), url_(std::move(url)) {
    content_->installEventFilter(this);
}

std::unique_ptr<QMimeData> DraggableIfPresent::payload() const {
    if (!url_) {
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls({*url_});
    return data;
}

bool DraggableIfPresent::eventFilter(QObject* watched, QEvent* event) {
    if (watched != content_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        pressed_.reset();
        if (mouse->button() == Qt::LeftButton && url_) {
            pressed_ = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance()) {
            break;
        }
        pressed_.reset();
        if (auto data = payload()) {
            auto* drag = new QDrag(content_);
            drag->setMimeData(data.release());
            drag->setPixmap(content_->grab());
            drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_.reset();
        break;
    default:
        break;
    }
    return false;
}

// One item.

QFont ShelfItemView::nameFont() {
    return TextStyles::system(ShelfItemContent::kNameSize / kNameScale);
}

QSize ShelfItemView::itemSize() {
    const QFontMetricsF metrics(nameFont());
    const double width = ShelfItemContent::kNameWidth + 2 * ShelfItemContent::kHorizontalPadding;
    const double height = 2 * ShelfItemContent::kVerticalPadding + ShelfItemContent::kIconSize +
                          ShelfItemContent::kSpacing + metrics.height() * kNameScale;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

ShelfItemView::ShelfItemView(ShelfView& shelf, ShelfItemContent content, QIcon icon, QWidget* parent)
    : QWidget(parent), shelf_(shelf), content_(std::move(content)), icon_(std::move(icon)) {
    setObjectName(QStringLiteral("shelfItem"));
    setFixedSize(itemSize());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    draggable_ = new DraggableIfPresent(this, std::nullopt);
    present();
}

void ShelfItemView::setContent(ShelfItemContent content, QIcon icon) {
    if (content == content_ && icon.cacheKey() == icon_.cacheKey()) {
        return;
    }
    content_ = std::move(content);
    if (icon.cacheKey() != icon_.cacheKey()) {
        icon_ = std::move(icon);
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
    painter.setOpacity(content_.iconOpacity);
    if (!content_.iconSymbol.empty()) {
        Symbols::draw(painter, iconRect, content_.iconSymbol, size, QFont::Normal,
                      RoleColor{ColorRole::primary}.resolve(appearance));
    } else {
        const double scale = devicePixelRatioF();
        if (!icon_.isNull() && (pixmap_.isNull() || !qFuzzyCompare(pixmap_.devicePixelRatio(), scale))) {
            pixmap_ = icon_.pixmap(QSize(static_cast<int>(size), static_cast<int>(size)), scale);
        }
        painter.drawPixmap(iconRect, pixmap_, QRectF(QPointF(), QSizeF(pixmap_.size())));
    }
    painter.setOpacity(1);

    painter.setFont(nameFont());
    painter.setPen(RoleColor{content_.nameColor}.resolve(appearance));
    const double top = iconRect.bottom() + ShelfItemContent::kSpacing;
    const QRectF name(0, top, width(), height() - top - ShelfItemContent::kVerticalPadding);
    if (hasFocus()) {
        KeyboardFocus::paintRing(painter, QRectF(rect()), ShelfItemContent::kRadius, appearance);
    }
    painter.scale(kNameScale, kNameScale);
    painter.drawText(QRectF(name.topLeft() / kNameScale, name.size() / kNameScale),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shownName_);
}

void ShelfItemView::focusInEvent(QFocusEvent* event) {
    // The file may have gone since it was last looked for.
    shelf_.recheck(content_.item);
    QWidget::focusInEvent(event);
    // An item reached by the keyboard comes into view in the sideways row.
    if (QScrollArea* row = shelf_.scrollArea()) {
        row->ensureWidgetVisible(this, static_cast<int>(ShelfContent::kRowPadding), 0);
    }
}

// Space and Return open the file, as a double-click does, once it is found still there.
void ShelfItemView::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (KeyboardFocus::isReturn(*event) || (plain && event->key() == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat()) {
            shelf_.recheck(content_.item, ShelfView::Then::open);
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
        shelf_.recheck(content_.item, ShelfView::Then::open);
    }
}

QMenu* ShelfItemView::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    ShelfView* shelf = &shelf_;
    const ShelfItem item = content_.item;
    const std::optional<std::filesystem::path> file = content_.file;
    for (const ShelfMenuEntry& entry : content_.menu) {
        if (entry.kind == ShelfMenuEntry::Kind::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(qt(entry.label));
        // Only the shelf and values are captured: removing the item replaces this view.
        QObject::connect(action, &QAction::triggered, shelf, [shelf, item, file, kind = entry.kind] {
            switch (kind) {
            case ShelfMenuEntry::Kind::open:
                if (file) {
                    shelf->actions().open(*file);
                }
                break;
            case ShelfMenuEntry::Kind::preview:
                if (file) {
                    shelf->setPreview(*file);
                }
                break;
            case ShelfMenuEntry::Kind::showInFolder:
                if (file) {
                    shelf->actions().showInFolder(*file);
                }
                break;
            case ShelfMenuEntry::Kind::remove:
                shelf->model().removeFromShelf(item);
                break;
            case ShelfMenuEntry::Kind::separator:
                break;
            }
        });
    }
    return menu;
}

void ShelfItemView::popUpMenu(QPoint at) {
    QMenu* menu = makeMenu(nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void ShelfItemView::contextMenuEvent(QContextMenuEvent* event) {
    // Its entries depend on whether the file is still there.
    shelf_.recheck(content_.item, ShelfView::Then::menu, event->globalPos());
}

// The card.

ShelfView::ShelfView(AppModel& model, QWidget* parent, ShelfFiles::Resolver resolver)
    : QWidget(parent), model_(model), actions_(ShelfActions::desktop()) {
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

    // The symbol and "SHELF" are painted by the card; the row holds their room and "Clear".
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addStretch(1);
    auto* clear = new ClearButton(this);
    clear->setObjectName(QStringLiteral("shelfClear"));
    clear->setText(qt(content_.clearLabel));
    clear->setAccessibleName(qt(content_.clearAccessibleName));
    connect(clear, &QAbstractButton::clicked, this, [this] { model_.setShelf({}); });
    clear_ = clear;
    const QFontMetricsF headerMetrics(headerFont());
    auto* headerRoom = new QWidget(this);
    headerRoom->setFixedHeight(static_cast<int>(std::ceil(headerMetrics.height())));
    headerRoom->setLayout(header);
    column->addWidget(headerRoom);
    clear_->raise();

    scroll_ = new SideScroll(this);
    scroll_->setFixedHeight(static_cast<int>(ShelfContent::kRowHeight));
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    const int rowPadding = static_cast<int>(ShelfContent::kRowPadding);
    rowLayout_->setContentsMargins(rowPadding, 0, rowPadding, 0);
    rowLayout_->setSpacing(static_cast<int>(ShelfContent::kItemSpacing));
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
        highlight_ = value.toDouble();
        update();
    });

    rebuild();
    files_->request(model_.shelf());
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field != AppModel::Field::shelf) {
            return;
        }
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
        previewWindow_->setClosed({});
    }
}

std::vector<ShelfItemView*> ShelfView::itemViews() const {
    std::vector<ShelfItemView*> views;
    for (int index = 0; index < rowLayout_->count(); ++index) {
        if (auto* view = dynamic_cast<ShelfItemView*>(rowLayout_->itemAt(index)->widget())) {
            views.push_back(view);
        }
    }
    return views;
}

std::optional<std::filesystem::path> ShelfView::fileOf(const ShelfItem& item) const {
    if (const auto known = known_.find(item.id); known != known_.end()) {
        return known->second.file;
    }
    return ShelfFiles::recorded(item);
}

QIcon ShelfView::iconOf(const ShelfItem& item) const {
    const auto known = known_.find(item.id);
    return known != known_.end() ? known->second.icon : QIcon();
}

bool ShelfView::rebuild() {
    const ViewContext context = ViewContext::of(this);
    ShelfContent content = ShelfContent::build(ShelfInputs::of(
        model_, [this](const ShelfItem& item) { return fileOf(item); }, context.theme, targeted_));
    const bool unchanged = built_ && content == content_;
    content_ = std::move(content);
    built_ = true;
    clear_->setVisible(content_.clear);
    scroll_->setVisible(!content_.items.empty());

    // The same items found again change in place, if at all, keeping the pointer's hover and the
    // focus; an icon found for a file where it was changes nothing else.
    const std::vector<ShelfItemView*> views = itemViews();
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
            rowLayout_->insertWidget(index++, new ShelfItemView(*this, item, iconOf(item.item), row_));
        }
    }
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
    highlighting_->setStartValue(highlight_);
    highlighting_->setEndValue(target);
    highlighting_->start();
}

void ShelfView::setPreview(std::optional<std::filesystem::path> file) {
    if (previewWindow_) {
        PreviewWindow* old = previewWindow_;
        previewWindow_ = nullptr;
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
    const QSize text = static_cast<ClearButton*>(clear_)->textSize();
    const double padding = ShelfContent::kPadding;
    const double header = QFontMetricsF(headerFont()).height();
    const QPoint at(static_cast<int>(width() - padding) - text.width(),
                    static_cast<int>(std::lround(padding + (header - text.height()) / 2)));
    clear_->setGeometry(QRect(at, text).marginsAdded(KeyboardFocus::kTextMargins));
}

bool ShelfView::event(QEvent* event) {
    if (event->type() == ViewContext::changedEvent()) {
        rebuild();
    }
    return QWidget::event(event);
}

void ShelfView::recheck(const ShelfItem& item, Then then, QPoint at) {
    const std::uint64_t search = files_->request({item});
    if (then != Then::nothing) {
        waiting_ = Waiting{item.id, search, then, at};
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
            icon = known != known_.end() && known->second.file && known->second.source == entry.icon
                       ? known->second.icon
                       : ShelfIcon::of(entry.icon);
        }
        known_[entry.id] = {entry.file, entry.icon, icon};
    }
    rebuild();
    if (!waiting_ || search < waiting_->search) {
        return;
    }
    const Waiting waiting = *std::exchange(waiting_, std::nullopt);
    for (ShelfItemView* view : itemViews()) {
        if (view->content().item.id != waiting.id) {
            continue;
        }
        if (waiting.then == Then::menu) {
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
    painter.setOpacity(1 - highlight_);
    card.paintBackground(painter, bounds, appearance);
    painter.setOpacity(highlight_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(RoleColor{ColorRole::blue, ShelfContent::kTargetedFillOpacity}.resolve(appearance));
    painter.drawPath(continuousRoundedRect(bounds, {radius, radius, radius, radius}));
    painter.restore();

    const RoleColor idle{context.theme == PanelTheme::daylight ? ColorRole::primary : ColorRole::white, 0.07};
    const double borderWidth = 0.5 + highlight_;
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
    painter.drawText(header.adjusted(symbol.width() + ShelfContent::kHeaderSpacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, qt(content_.header).toUpper());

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
    const double textRoom = room.width() - hintSymbol.width() - ShelfContent::kHintSpacing;
    const QRectF textBounds = captionMetrics.boundingRect(QRectF(0, 0, textRoom, room.height()),
                                                          Qt::TextWordWrap | Qt::AlignLeft, hint);
    const double total = hintSymbol.width() + ShelfContent::kHintSpacing + textBounds.width();
    const double left = room.left() + (room.width() - total) / 2;
    Symbols::draw(painter, QRectF(left, room.top(), hintSymbol.width(), room.height()), content_.hintSymbol,
                  14, QFont::Medium, Theme::blueDeep().resolve(appearance));
    painter.setFont(caption);
    painter.drawText(QRectF(left + hintSymbol.width() + ShelfContent::kHintSpacing,
                            room.top() + (room.height() - textBounds.height()) / 2, textBounds.width() + 1,
                            textBounds.height()),
                     Qt::TextWordWrap | Qt::AlignLeft, hint);
}

void ShelfView::dragEnterEvent(QDragEnterEvent* event) {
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
    setTargeted(false);
    const auto files = ShelfContent::localFiles(event->mimeData()->urls());
    if (!files) {
        event->ignore();
        return;
    }
    model_.addToShelf(*files);
    event->acceptProposedAction();
}

// The preview window.

PreviewWindow::PreviewWindow(const std::filesystem::path& file, std::function<void()> open, QWidget* parent,
                             Reader reader)
    : QWidget(parent, Qt::Window), file_(file),
      name_(qt(OutsideText::isolated(file.filename().native(), OutsideText::kFileNameLength))),
      open_(std::move(open)) {
    setObjectName(QStringLiteral("shelfPreview"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(name_);

    // Until the content is read: the file's icon and name.
    auto* column = new QVBoxLayout(this);
    placeholder_ = new QWidget(this);
    addIconAndName(*new QVBoxLayout(placeholder_), file_, name_);
    column->addWidget(placeholder_);

    // A large image takes a second or more to decode: never on the main thread.
    auto promise = std::make_shared<QPromise<FilePreview::Content>>();
    reading_ = new QFutureWatcher<FilePreview::Content>(this);
    connect(reading_, &QFutureWatcherBase::finished, this, [this] {
        if (reading_->future().resultCount() > 0) {
            present(reading_->result());
        }
    });
    reading_->setFuture(promise->future());
    const QSize box = QSize(720, 540) * devicePixelRatioF();
    QThreadPool::globalInstance()->start([promise, reader = std::move(reader), file, box] {
        promise->start();
        if (!promise->isCanceled()) {
            promise->addResult(reader(file, box));
        }
        promise->finish();
    });
}

PreviewWindow::~PreviewWindow() {
    reading_->future().cancel();
}

void PreviewWindow::present(const FilePreview::Content& content) {
    delete std::exchange(placeholder_, nullptr);
    loaded_ = true;
    auto* column = static_cast<QVBoxLayout*>(layout());
    switch (content.kind) {
    case FilePreview::Content::Kind::image: {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("previewImage"));
        QPixmap pixmap = QPixmap::fromImage(content.image);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        image->setPixmap(pixmap);
        image->setAlignment(Qt::AlignCenter);
        column->addWidget(image);
        adjustSize();
        break;
    }
    case FilePreview::Content::Kind::text: {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QStringLiteral("previewText"));
        text->setReadOnly(true);
        text->setPlainText(content.text);
        column->addWidget(text);
        resize(560, 420);
        break;
    }
    case FilePreview::Content::Kind::other:
    case FilePreview::Content::Kind::unreadable: {
        addIconAndName(*column, file_, name_);
        const QString detail = content.kind == FilePreview::Content::Kind::other
                                   ? QLocale().formattedDataSize(content.size)
                                   : content.error;
        auto* detailLabel = new QLabel(detail, this);
        detailLabel->setObjectName(QStringLiteral("previewDetail"));
        detailLabel->setTextFormat(Qt::PlainText);
        detailLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(detailLabel);
        if (content.kind == FilePreview::Content::Kind::other) {
            auto* button = new QPushButton(QStringLiteral("Open"), this);
            button->setObjectName(QStringLiteral("previewOpen"));
            connect(button, &QPushButton::clicked, this, [this] { open_(); });
            column->addWidget(button, 0, Qt::AlignCenter);
        }
        break;
    }
    }
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    if (auto closed = std::exchange(closed_, {})) {
        closed();
    }
    QWidget::closeEvent(event);
}

} // namespace orlavo
