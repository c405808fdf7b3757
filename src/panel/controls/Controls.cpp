/*
 * Implements the panel's custom controls: capsule buttons, an icon button, a titled tile, the leaf
 * mark, the progress ring and a frame pulse, along with the painting helpers they share. Most
 * controls render their look once into a pixmap, keyed on everything that look depends on,
 * including the device-pixel ratio, and later paints only place that pixmap. Function-local static
 * maps hold drawings shared across widgets, namely capsule shadows, leaf marks and rings, and each
 * map empties itself when a new key arrives at its limit. Pulse drives timed repaints of one area
 * of a host widget, and runs only while the caller wants it and the host is visible.
 */
#include "panel/controls/AccentSymbol.h"
#include "panel/controls/CachedDrawing.h"
#include "panel/controls/ControlMetrics.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/ProgressRing.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Tile.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "panel/controls/Motion.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace ControlMetrics {

namespace {

// Linear blend: amount 0 gives from, amount 1 gives to, and values in between fall on the line.
double mix(double from, double to, double amount) {
    return from + (to - from) * amount;
}

} // namespace

PressLook prominent(double pressed) {
    // Fully pressed, the button scales to 0.97, and its shadow drops to opacity 0.1, blur 2 and
    // offset 1.
    return {mix(1, 0.97, pressed), mix(0.28, 0.1, pressed), mix(6, 2, pressed), mix(3, 1, pressed), 1};
}

PressLook soft(double pressed) {
    // Soft buttons have no shadow; only the fill deepens, from 0.09 to 0.16 opacity, as the button
    // is pressed.
    return {mix(1, 0.97, pressed), 0, 0, 0, mix(0.09, 0.16, pressed)};
}

double iconGlyphSize(double size) {
    // A 28-point button gets a symbol of about 12.9 points.
    return 0.46 * size;
}

double leafBorderWidth(double size) {
    // A 64-point mark gets a 1-point border; any mark under 32 points stays at 0.5.
    return std::max(size / 64, 0.5);
}

double ringProgress(double progress) {
    if (std::isnan(progress)) {
        // NaN would slip through min and max, since every comparison with it is false.
        return 0.001;
    }
    return std::max(std::min(progress, 1.0), 0.001);
}

RingArc ringArc(double progress) {
    // Example: progress 0.5 gives a start of 90 and a span of −180, the right half of the circle.
    return {90, -360 * ringProgress(progress)};
}

} // namespace ControlMetrics

namespace {

// Horizontal room on each side of a prominent button's label.
constexpr double kProminentPaddingX = 18;
// The capsule buttons' label, symbol and text alike.
constexpr double kLabelSize = 13;
// Horizontal room on each side of a soft button's label.
constexpr double kSoftPaddingX = 14;
constexpr double kPaddingY = 7;
// Padding on every side inside a tile, and the space between its header and content.
constexpr double kTilePadding = 14;
constexpr double kTileSpacing = 8;
// Between the tile header's symbol and its title.
constexpr double kHeaderSpacing = 6;
constexpr double kHeaderSymbolSize = 11;
// Blur radius of the glow under the progress ring's arc.
constexpr double kRingGlowBlur = 4;
// Between a prominent button's capsule and its keyboard ring.
constexpr double kRingGap = 2;

// A shadow's blur radius taken as twice the Gaussian's deviation.
double deviation(double blurRadius) {
    return blurRadius / 2;
}

// How far past a shape its blurred copy reaches.
double blurReach(double blurRadius) {
    // A blur of 4, the ring's glow, reaches 6 points past the shape.
    return std::ceil(3 * deviation(blurRadius));
}

// Three box passes along each axis: close to a Gaussian, and cheap on the small images here.
void blurAxis(QImage& alpha, int radius, bool horizontal) {
    // Rows for a horizontal pass, columns for a vertical one; count is the length of each line.
    const int lines = horizontal ? alpha.height() : alpha.width();
    const int count = horizontal ? alpha.width() : alpha.height();
    const int window = 2 * radius + 1;
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int index) -> uchar& {
            // A vertical line takes the same index from every scan line.
            return horizontal ? alpha.scanLine(line)[index] : alpha.scanLine(index)[line];
        };
        for (int pass = 0; pass < 3; ++pass) {
            for (int index = 0; index < count; ++index) {
                // This pass's input is snapshotted so results can be written back in place.
                values[static_cast<std::size_t>(index)] = at(index);
            }
            auto value = [&](int index) {
                // Outside the image counts as zero coverage.
                return index >= 0 && index < count ? values[static_cast<std::size_t>(index)] : 0;
            };
            int sum = 0;
            for (int index = -radius; index <= radius; ++index) {
                sum += value(index);
            }
            for (int index = 0; index < count; ++index) {
                at(index) = static_cast<uchar>(sum / window);
                // Slides the window one step: one pixel is added on the right and one dropped on
                // the left, so each output costs constant work whatever the radius.
                sum += value(index + radius + 1) - value(index - radius);
            }
        }
    }
}

// What `draw` paints (in logical coordinates, any opaque colour), blurred and in `color`, on an
// image of `logicalSize` at the device-pixel ratio.
QImage blurred(QSizeF logicalSize, qreal ratio, double blurRadius, const QColor& color,
               const std::function<void(QPainter&)>& draw) {
    // Whole device pixels, rounded up from the logical size.
    const QSize pixels(static_cast<int>(std::ceil(logicalSize.width() * ratio)),
                       static_cast<int>(std::ceil(logicalSize.height() * ratio)));
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The painter is scoped so it ends before the image is converted.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        draw(painter);
    }
    // Only the alpha channel is kept for blurring.
    QImage alpha = shape.convertToFormat(QImage::Format_Alpha8);
    // Box radius in device pixels, at least 1: blur 6 at ratio 1 gives 3.
    const int radius = std::max(1, static_cast<int>(std::lround(deviation(blurRadius) * ratio)));
    blurAxis(alpha, radius, true);
    blurAxis(alpha, radius, false);
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(color);
    {
        QPainter painter(&result);
        // Keeps the solid colour only where the blurred coverage is, scaled by it.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    result.setDevicePixelRatio(ratio);
    return result;
}

qreal ratioOf(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    // No device means ratio 1.
    return device != nullptr ? device->devicePixelRatio() : 1.0;
}

int hundredths(double value) {
    // Example: a ratio of 1.25 becomes 125.
    return static_cast<int>(std::lround(value * 100));
}

// Cached drawings stay few: a cache that grows past this starts over.
constexpr std::size_t kCacheLimit = 48;

template <typename Key> QPixmap& cached(std::map<Key, QPixmap>& cache, const Key& key, bool& made) {
    // A new key arriving at the limit clears the whole map before it is inserted, so the map never
    // holds more than 48 entries; a key already present is reused even at the limit.
    if (cache.size() >= kCacheLimit && cache.find(key) == cache.end()) {
        cache.clear();
    }
    // An empty pixmap is inserted only for a new key, and made tells the caller it still has to be
    // drawn.
    auto [place, inserted] = cache.try_emplace(key);
    made = inserted;
    return place->second;
}

QPainterPath capsule(const QRectF& rect) {
    const double radius = rect.height() / 2;
    // Half the height on every corner gives round ends.
    return continuousRoundedRect(rect, {radius, radius, radius, radius});
}

// A border of `width` inside the capsule's edge.
void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& color) {
    // Moved in by half the width so the centred stroke stays within rect.
    const QRectF inset = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(inset));
}

// The capsule's shadow at a blur, opaque, placed so that its capsule sits at the origin.
const QPixmap& capsuleShadow(QSizeF size, qreal ratio, double blurRadius, const QColor& color,
                             QPointF& origin) {
    using Key = std::tuple<int, int, int, int, QRgb>;
    // Shared by every prominent button, keyed on size, ratio and blur in hundredths and on the
    // exact colour.
    static std::map<Key, QPixmap> cache;
    const double reach = blurReach(blurRadius);
    // The image extends reach past the capsule on each side, so it is placed that far up and to
    // the left of the capsule's corner.
    origin = QPointF(-reach, -reach);
    bool made = false;
    QPixmap& pixmap = cached(cache,
                             Key{hundredths(size.width()), hundredths(size.height()), hundredths(ratio),
                                 hundredths(blurRadius), color.rgba()},
                             made);
    if (made) {
        // Example: a 100 by 30 capsule with blur 6 reaches 9, which gives a 118 by 48 area with
        // the capsule at (9, 9).
        const QSizeF area(size.width() + 2 * reach, size.height() + 2 * reach);
        pixmap = QPixmap::fromImage(blurred(area, ratio, blurRadius, color, [&](QPainter& painter) {
            // Drawn in opaque black because blurred reads only the alpha and recolours it.
            painter.fillPath(capsule(QRectF(QPointF(reach, reach), size)), Qt::black);
        }));
    }
    return pixmap;
}

// The press feedback of a capsule button: animates between released (0) and pressed (1) only
// while the pressed state changes.
QVariantAnimation* pressFeedback(QAbstractButton* button) {
    auto* animation = new QVariantAnimation(button);
    animation->setDuration(Motion::kPressDuration);
    animation->setEasingCurve(Motion::easeOut());
    // Each animated value only schedules a repaint; paintEvent reads the current value.
    QObject::connect(animation, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
    auto toward = [animation](double target) {
        // Turns back from the current value, so a quick release mid-press reverses smoothly; an
        // unstarted animation reads as 0.
        const double now = animation->currentValue().toDouble();
        animation->stop();
        animation->setStartValue(now);
        animation->setEndValue(target);
        animation->start();
    };
    QObject::connect(button, &QAbstractButton::pressed, animation, [toward] { toward(1); });
    QObject::connect(button, &QAbstractButton::released, animation, [toward] { toward(0); });
    return animation;
}

void scaleAboutCentre(QPainter& painter, const QRectF& rect, double scale) {
    const QPointF centre = rect.center();
    // Scales about the rect's centre, so a pressed button shrinks toward its middle and stays in
    // place.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

// Shared by the header height and the tile's painting, so the room kept and the text drawn use the
// same font.
QFont tileTitleFont() {
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

double tileHeaderHeight() {
    // Computed on first use and kept for the rest of the run: the taller of the title line and the
    // header symbol, rounded up to a whole point.
    static const double height =
        std::ceil(std::max(QFontMetricsF(tileTitleFont()).height(),
                           Symbols::size("chart.bar.xaxis", kHeaderSymbolSize, QFont::DemiBold).height()));
    return height;
}

QPainterPath leafGlyph(double unit) {
    // A leaf from its stem at the lower left to its tip at the upper right, with its midrib.
    QPainterPath path(QPointF(14, 51));
    // Coordinates are on a 64-unit grid. The path runs up the stem, along one side of the blade to
    // the tip and back down the other side, then out along the midrib.
    path.lineTo(21, 44);
    path.cubicTo(18, 30, 30, 21, 49, 20);
    path.cubicTo(50, 37, 38, 48, 21, 44);
    path.lineTo(35, 31);
    QTransform scale;
    // Scaling by unit maps the grid onto the mark: at 128 points unit is 2, and the tip lands at
    // (98, 40).
    scale.scale(unit, unit);
    return scale.map(path);
}

QImage renderLeafMark(double side, qreal ratio) {
    // Whole device pixels, rounded up; the layers draw in logical units after the ratio scale.
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter into(&image);
        into.setRenderHint(QPainter::Antialiasing);
        into.scale(ratio, ratio);
        // The layers are painted in order, each with its own pen and brush, so later layers cover
        // earlier ones.
        for (const LeafMarkLayer& layer : leafMarkLayers(side)) {
            into.setPen(layer.stroke);
            into.setBrush(layer.fill);
            into.drawPath(layer.path);
        }
    }
    // The ratio is set so the pixmap is placed at its logical size.
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

void CachedDrawing::paint(QPainter& painter, QPointF topLeft, QSizeF size, size_t key,
                          const std::function<void(QPainter&)>& draw) {
    const qreal ratio = ratioOf(painter);
    const size_t full =
        qHashMulti(key, hundredths(ratio), hundredths(size.width()), hundredths(size.height()));
    // Redraws on the first paint, after clear(), or whenever the combined key changes.
    if (pixmap_.isNull() || full != key_) {
        const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                           static_cast<int>(std::ceil(size.height() * ratio)));
        // An empty pixel area keeps the old pixmap and key and draws nothing.
        if (pixels.isEmpty()) {
            return;
        }
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter into(&image);
            into.setRenderHint(QPainter::Antialiasing);
            into.scale(ratio, ratio);
            // draw works in logical units from the origin, because the painter is scaled by the
            // ratio.
            draw(into);
        }
        image.setDevicePixelRatio(ratio);
        pixmap_ = QPixmap::fromImage(std::move(image));
        key_ = full;
    }
    painter.drawPixmap(topLeft, pixmap_);
}

namespace {

std::chrono::nanoseconds monotonicNow() {
    // Started on first use; each reading counts nanoseconds from that moment, so only differences
    // between readings have meaning.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return std::chrono::nanoseconds(clock.nsecsElapsed());
}

constexpr std::chrono::nanoseconds kSecond = std::chrono::seconds(1);

} // namespace

Pulse::Pulse(QWidget* host, std::chrono::milliseconds period, Repeat repeat, Clock clock)
    : QObject(host), host_(host), timer_(new QTimer(this)), repeat_(repeat),
      clock_(clock ? std::move(clock) : Clock(monotonicNow)) {
    setPeriod(period);
    timer_->setTimerType(Qt::PreciseTimer);
    // Sets the timer's interval, so it must run after the timer is created in the initialiser
    // list.
    setFramesPerSecond(kFramesPerSecond);
    connect(timer_, &QTimer::timeout, this, &Pulse::frame);
    // Watching the host's show and hide events lets sync start or stop the timer with the host's
    // visibility.
    host->installEventFilter(this);
}

void Pulse::setArea(std::optional<QRectF> area) {
    if (area == area_) {
        return;
    }
    // The old area is asked to repaint before it is replaced, so whatever was drawn there gets
    // redrawn.
    if (area_ && running()) {
        repaint();
    }
    area_ = area;
    // A new area, or none, may start or stop the timer.
    sync();
}

void Pulse::setPeriod(std::chrono::milliseconds period) {
    // Never shorter than one frame, which also keeps the modulo in frame() from dividing by a zero
    // period.
    period_ = std::max(std::chrono::nanoseconds(period), kSecond / kFramesPerSecond);
}

void Pulse::setFramesPerSecond(int frames) {
    // Limited to between 1 and the maximum rate. For example, 60 frames gives an interval of (1000
    // + 59) / 60 + 1, which is 18 ms.
    frames_ = std::clamp(frames, 1, kFramesPerSecond);
    // Rounded up and a little more: a timer a hair early would miss its frame and wait for the next.
    timer_->setInterval((1000 + frames_ - 1) / frames_ + 1);
}

void Pulse::setLook(std::function<long long(double phase)> look) {
    // frame() compares the look at the new and old phase and skips the repaint when the two are
    // equal.
    look_ = std::move(look);
}

void Pulse::setWanted(bool wanted) {
    // For a once pulse, asking again while it is already wanted restarts it from the beginning.
    const bool again = wanted && repeat_ == Repeat::once;
    if (wanted == wanted_ && !again) {
        return;
    }
    wanted_ = wanted;
    if (again) {
        // With the timer stopped, sync sees the pulse as not running and starts it afresh with a
        // new start time.
        timer_->stop();
        phase_ = 0;
    }
    sync();
}

bool Pulse::running() const {
    return timer_->isActive();
}

void Pulse::frame() {
    // A timeout that is already queued after a stop is ignored.
    if (!running()) {
        return;
    }
    const std::chrono::nanoseconds now = clock_();
    // No frame comes sooner after the last than its share of a second.
    if (lastFrame_ && now - *lastFrame_ < kSecond / frames_) {
        return;
    }
    // Only frames that pass the rate check update the last-frame time.
    lastFrame_ = now;
    const std::chrono::nanoseconds elapsed = now - start_;
    double phase = 1;
    // A once pulse past its period stops and keeps phase 1, its final look.
    if (repeat_ == Repeat::once && elapsed >= period_) {
        timer_->stop();
    } else {
        // A repeating phase is the fraction of the current period: 1.5 periods in gives 0.5.
        phase = static_cast<double>((elapsed % period_).count()) / static_cast<double>(period_.count());
    }
    // The repaint is skipped when the look is the same at both phases; a once pulse that has just
    // stopped is no longer running, so its final phase always repaints.
    if (look_ && running() && look_(phase) == look_(phase_)) {
        return;
    }
    phase_ = phase;
    repaint();
}

bool Pulse::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        sync();
    }
    // Returning false lets the host still receive every event.
    return false;
}

void Pulse::sync() {
    // Runs only when wanted, with an area, on a visible host, and, for a once pulse, not yet
    // finished.
    const bool wanted = wanted_ && area_ && host_->isVisible() && !(repeat_ == Repeat::once && phase_ >= 1);
    if (wanted && !running()) {
        start_ = clock_();
        // Each start takes a fresh start time and counts as a frame, so the first timed frame
        // waits a full frame interval.
        lastFrame_ = start_;
        phase_ = 0;
        timer_->start();
        repaint();
    } else if (!wanted && running()) {
        timer_->stop();
        // A stopped once pulse rests at its end and a repeating one at its start; the repaint
        // shows that resting phase.
        phase_ = repeat_ == Repeat::once ? 1 : 0;
        repaint();
    }
}

void Pulse::repaint() {
    if (area_) {
        // Only the pulse's area is invalidated, rounded out to whole pixels.
        host_->update(area_->toAlignedRect());
    }
}

Tile::Tile(const QString& title, std::string symbol, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), title_(title), symbol_(std::move(symbol)), tint_(std::move(tint)) {
    setAccessibleName(title_);
    // The column holds padding, a fixed spacer the height of the painted header, the caller's
    // content layout, and then a stretch that keeps the content at the top.
    auto* column = new QVBoxLayout(this);
    column_ = column;
    const int padding = static_cast<int>(kTilePadding);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(static_cast<int>(kTileSpacing));
    // The header is painted; the layout only keeps its room.
    column->addSpacerItem(
        new QSpacerItem(0, static_cast<int>(tileHeaderHeight()), QSizePolicy::Minimum, QSizePolicy::Fixed));
    // No margins of its own, because the column already supplies the padding.
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void Tile::setContentBleed(int left) {
    const int padding = static_cast<int>(kTilePadding);
    // Pulls only the left edge outward, by at most the padding: a bleed of 20 with padding 14
    // leaves a left margin of 0, and a negative bleed counts as 0.
    column_->setContentsMargins(padding - std::clamp(left, 0, padding), padding, padding, padding);
}

void Tile::paintEvent(QPaintEvent*) {
    const ViewContext context = ViewContext::of(this);
    const QColor tint = tint_.resolve(context.appearance);
    QPainter painter(this);
    const QSizeF size = QSizeF(this->size());
    // Theme, appearance and resolved tint form the key; the cache adds size and ratio.
    const size_t key =
        qHashMulti(0, static_cast<int>(context.theme), static_cast<int>(context.appearance), tint.rgba());
    card_.paint(painter, QPointF(0, 0), size, key, [&](QPainter& into) {
        const QRectF bounds(QPointF(0, 0), size);
        tileCard(context.theme, 16).paint(into, bounds, context.appearance);

        const double headerHeight = tileHeaderHeight();
        // The header sits inside the padding and is as tall as the spacer the layout keeps for it.
        const QRectF header(kTilePadding, kTilePadding, bounds.width() - 2 * kTilePadding, headerHeight);
        // The symbol's measured width decides where the title starts.
        const double symbolWidth = Symbols::size(symbol_, kHeaderSymbolSize, QFont::DemiBold).width();
        Symbols::draw(into, QRectF(header.left(), header.top(), symbolWidth, headerHeight), symbol_,
                      kHeaderSymbolSize, QFont::DemiBold, tint, Qt::AlignLeft | Qt::AlignVCenter);

        const QFont font = tileTitleFont();
        const QRectF titleArea = header.adjusted(symbolWidth + kHeaderSpacing, 0, 0, 0);
        // Upper-cased and cut at the right to fit the room after the symbol; a negative width
        // counts as zero.
        const QString shown = QFontMetricsF(font).elidedText(title_.toUpper(), Qt::ElideRight,
                                                             std::max(0.0, titleArea.width()));
        into.setFont(font);
        into.setPen(Theme::secondary().resolve(context.appearance));
        into.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    });
}

// The same button with no symbol.
ProminentButton::ProminentButton(const QString& text, QWidget* parent) : ProminentButton(text, {}, parent) {}

ProminentButton::ProminentButton(const QString& text, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(text);
    setFont(TextStyles::system(kLabelSize, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Owned by the button; pressAmount reads its current value.
    press_ = pressFeedback(this);
}

void ProminentButton::setSymbol(std::string symbol) {
    // A different symbol changes the label's width, so the geometry is asked for again.
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        updateGeometry();
        update();
    }
}

QMargins ProminentButton::shadowMargins() {
    // The released shadow, blur 6 moved 3 down, fades out within 5 points of the shifted capsule:
    // the same room above and below keeps the capsule centred.
    return {6, 8, 6, 8};
}

namespace {

// Between a label's symbol and its text.
constexpr double kLabelSymbolSpacing = 5;

// The label's symbol and text side by side, centred together in the area.
struct LabelPlaces {
    QRectF symbol;
    QRectF text;
};

LabelPlaces labelPlaces(const QRectF& area, const QFont& font, const std::string& symbol,
                        const QString& text) {
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // No symbol means no width for it.
    const double symbolWidth = symbol.empty() ? 0 : Symbols::size(symbol, kLabelSize, font.weight()).width();
    // A gap only when both symbol and text are present.
    const double gap = symbol.empty() || text.isEmpty() ? 0 : kLabelSymbolSpacing;
    // The symbol, gap and text are centred as one group: a 16-wide symbol, a 5 gap and 60 of text
    // start 40.5 left of the centre.
    const double left = area.center().x() - (symbolWidth + gap + textWidth) / 2;
    return {QRectF(left, area.top(), symbolWidth, area.height()),
            QRectF(left + symbolWidth + gap, area.top(), textWidth, area.height())};
}

} // namespace

QSize ProminentButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = shadowMargins();
    // Laid out in an empty rect only to measure: the text's right minus the symbol's left is the
    // label's total width, whatever the centre.
    const LabelPlaces places = labelPlaces(QRectF(), font(), symbol_, text());
    const double label = places.text.right() - places.symbol.left();
    // Label plus horizontal padding plus the shadow room on each side, rounded up to whole points.
    return {static_cast<int>(std::ceil(label + 2 * kProminentPaddingX)) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY)) + margins.top() + margins.bottom()};
}

double ProminentButton::pressAmount() const {
    return press_->currentValue().toDouble();
}

void ProminentButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    const ControlMetrics::PressLook look = ControlMetrics::prominent(pressAmount());
    // The capsule is the widget rect minus the shadow room on every side.
    const QRectF body = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
    QPainter painter(this);
    // Smooth pixmap scaling only while the press shrinks the button.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, look.scale != 1);
    // The scale covers both the shadow and the cached capsule, so they shrink together about the
    // capsule's centre.
    scaleAboutCentre(painter, body, look.scale);

    QPointF origin;
    // Fetched from the shared cache for the current blur, which changes with the press amount.
    const QPixmap& shadow = capsuleShadow(body.size(), ratioOf(painter), look.shadowBlur,
                                          Theme::blueDeep().resolve(appearance), origin);
    // Save and restore keep the shadow's opacity from reaching the capsule; the shadow also moves
    // down by the press-dependent offset.
    painter.save();
    painter.setOpacity(look.shadowOpacity);
    painter.drawPixmap(body.topLeft() + origin + QPointF(0, look.shadowOffset), shadow);
    painter.restore();

    // Keyed on appearance, text and symbol; the press changes only the transform, so the cached
    // capsule is reused throughout.
    capsule_.paint(painter, body.topLeft(), body.size(),
                   qHashMulti(0, static_cast<int>(appearance), text(), QString::fromStdString(symbol_)),
                   [&](QPainter& into) {
                       const QRectF area(QPointF(0, 0), body.size());
                       into.fillPath(capsule(area), Theme::accent(appearance, area));
                       // A faint white border drawn inside the capsule's edge.
                       strokeInside(into, area, 0.5, Theme::srgb(1, 1, 1, 0.25));
                       const LabelPlaces places = labelPlaces(area, font(), symbol_, text());
                       if (!symbol_.empty()) {
                           Symbols::draw(into, places.symbol, symbol_, kLabelSize, font().weight(), Qt::white,
                                         Qt::AlignLeft | Qt::AlignVCenter);
                       }
                       into.setFont(font());
                       into.setPen(Qt::white);
                       into.drawText(places.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                     text());
                   });
    if (hasFocus()) {
        // Clear of the capsule, in the room its shadow has.
        const double gap = kRingGap + KeyboardFocus::kRingWidth;
        // Grown on every side by the gap plus the ring's width, then drawn with half its height as
        // the radius so it stays a capsule.
        const QRectF ring = body.adjusted(-gap, -gap, gap, gap);
        KeyboardFocus::paintRing(painter, ring, ring.height() / 2, appearance);
    }
}

void ProminentButton::keyPressEvent(QKeyEvent* event) {
    // Return may click the button; any other key goes to the base class.
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

SoftButton::SoftButton(const QString& text, AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), tint_(std::move(tint)) {
    setText(text);
    setFont(TextStyles::system(kLabelSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    press_ = pressFeedback(this);
}

void SoftButton::setTint(AdaptiveColor tint) {
    tint_ = std::move(tint);
    update();
}

QSize SoftButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Text width plus padding on both sides, and line height plus vertical padding, each rounded
    // up.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kSoftPaddingX)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY))};
}

double SoftButton::pressAmount() const {
    return press_->currentValue().toDouble();
}

void SoftButton::paintEvent(QPaintEvent*) {
    const QColor tint = tint_.resolve(ViewContext::of(this).appearance);
    const ControlMetrics::PressLook look = ControlMetrics::soft(pressAmount());
    // No shadow room, so the capsule fills the whole widget.
    const QRectF body = rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, look.scale != 1);
    scaleAboutCentre(painter, body, look.scale);
    // Fill opacity is in the key, so each step of the press animation is its own cached image; the
    // scale is applied outside the cache.
    const size_t key = qHashMulti(0, tint.rgba(), hundredths(look.fillOpacity), text());
    capsule_.paint(painter, body.topLeft(), body.size(), key, [&](QPainter& into) {
        const QRectF area(QPointF(0, 0), body.size());
        into.fillPath(capsule(area), Theme::withOpacity(tint, look.fillOpacity));
        // A faint border in the tint, drawn inside the edge.
        strokeInside(into, area, 0.5, Theme::withOpacity(tint, 0.12));
        into.setFont(font());
        into.setPen(tint);
        into.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
    });
    if (hasFocus()) {
        // The focus ring follows the widget's full rect, with round ends.
        KeyboardFocus::paintRing(painter, body, body.height() / 2, ViewContext::of(this).appearance);
    }
}

void SoftButton::keyPressEvent(QKeyEvent* event) {
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

IconButton::IconButton(std::string symbol, const QString& label, double size, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), size_(size) {
    // A fixed square, rounded up from the requested size.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
    // The symbol already matches here, so this call only sets the tooltip and spoken name.
    setSymbol(symbol_, label);
}

void IconButton::setSymbol(std::string symbol, const QString& label) {
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        update();
    }
    // Tooltips take rich text when they look like it: the label is escaped and marked as such.
    setToolTip(QStringLiteral("<qt>") + label.toHtmlEscaped() + QStringLiteral("</qt>"));
    // The spoken name is the label as plain text.
    setAccessibleName(label);
}

QSize IconButton::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void IconButton::enterEvent(QEnterEvent* event) {
    // Hover changes the face colours, so the button repaints.
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool IconButton::hitButton(const QPoint& position) const {
    const QPointF centre(size_ / 2, size_ / 2);
    // Clicks count only inside the circle, using the pixel's centre: on a 28-point button, a press
    // at pixel (0, 0) lies about 19.1 from the middle and misses.
    return QLineF(centre, QPointF(position) + QPointF(0.5, 0.5)).length() <= size_ / 2;
}

void IconButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    QPainter painter(this);
    // Keyed on appearance, hover and symbol, the three things the face's colours and glyph depend
    // on.
    face_.paint(painter, QPointF(0, 0), QSizeF(size_, size_),
                qHashMulti(0, static_cast<int>(appearance), hovering_, QString::fromStdString(symbol_)),
                [&](QPainter& into) {
                    const QColor primary = Theme::primary().resolve(appearance);
                    const QRectF frame(0, 0, size_, size_);
                    into.setPen(Qt::NoPen);
                    // A faint disc whose opacity rises on hover.
                    into.setBrush(Theme::withOpacity(primary, hovering_ ? 0.1 : 0.04));
                    into.drawEllipse(frame);
                    // The symbol fills the button's frame centred, at 0.46 of its size, in primary
                    // when hovered and secondary otherwise.
                    Symbols::draw(into, frame, symbol_, ControlMetrics::iconGlyphSize(size_), QFont::DemiBold,
                                  hovering_ ? primary : Theme::secondary().resolve(appearance));
                });
    if (hasFocus()) {
        // The focus ring traces the circle, its radius half the size.
        KeyboardFocus::paintRing(painter, QRectF(0, 0, size_, size_), size_ / 2, appearance);
    }
}

void IconButton::keyPressEvent(QKeyEvent* event) {
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

void paintAccentSymbol(QPainter& painter, const QRectF& rect, std::string_view symbol, double pointSize,
                       QFont::Weight weight, Appearance appearance) {
    // The gradient runs over the glyph's ink, not its line box.
    const QSizeF box = Symbols::size(symbol, pointSize, weight);
    // Metrics of the same font the symbol is drawn with, so ascent and tight bounds match the
    // drawn glyph.
    const QFontMetricsF metrics(Symbols::font(pointSize, weight));
    const QPointF origin(rect.center().x() - box.width() / 2,
                         rect.center().y() - box.height() / 2 + metrics.ascent());
    // The glyph's inked bounds, moved from its baseline to where it is drawn in rect.
    const QRectF ink = metrics.tightBoundingRect(Symbols::glyph(symbol)).translated(origin);
    Symbols::drawFilled(painter, rect, symbol, pointSize, weight, Theme::accent(appearance, ink));
}

std::vector<LeafMarkLayer> leafMarkLayers(double side) {
    // Everything is laid out on a 64-unit grid with a corner radius of 18 units.
    const double unit = side / 64;
    const QRectF frame(0, 0, side, side);
    const double radius = 18 * unit;
    std::vector<LeafMarkLayer> layers;
    // First layer: the dark filled rounded square.
    layers.push_back({continuousRoundedRect(frame, {radius, radius, radius, radius}),
                      Theme::srgb(0.043, 0.043, 0.059), Qt::NoPen});

    const double border = ControlMetrics::leafBorderWidth(side);
    const QRectF inset = frame.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const double insetRadius = std::max(0.0, radius - border / 2);
    // Second layer: a faint white border moved in by half its width so the stroke stays within the
    // frame; its radius shrinks to match but not below zero.
    layers.push_back({continuousRoundedRect(inset, {insetRadius, insetRadius, insetRadius, insetRadius}),
                      Qt::NoBrush, QPen(Theme::srgb(1, 1, 1, 0.14), border)});

    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    gradient.setColorAt(0, Theme::srgb(0.55, 0.78, 1.00));
    gradient.setColorAt(1, Theme::srgb(0.04, 0.52, 1.00));
    // Third layer: the leaf stroked 7 units wide with round caps and joins, in a blue gradient
    // running from the top-left corner to the bottom-right.
    layers.push_back({leafGlyph(unit), Qt::NoBrush,
                      QPen(QBrush(gradient), 7 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)});

    // Fourth layer: a light capsule 18 by 6 units centred at (32, 10).
    const QRectF bud(32 * unit - 9 * unit, 10 * unit - 3 * unit, 18 * unit, 6 * unit);
    layers.push_back({capsule(bud), Theme::srgb(0.84, 0.92, 1.00), Qt::NoPen});
    return layers;
}

QImage leafMarkImage(int pixels) {
    // Ratio 1, so points and pixels are the same.
    return renderLeafMark(pixels, 1);
}

void paintLeafMark(QPainter& painter, const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    // Also rejects NaN, which fails every comparison.
    if (!(side > 0)) {
        return;
    }
    const qreal ratio = ratioOf(painter);
    using Key = std::pair<int, int>;
    static std::map<Key, QPixmap> cache;
    bool made = false;
    // Keyed on side and ratio only, because the mark draws the same in every appearance.
    QPixmap& pixmap = cached(cache, Key{hundredths(side), hundredths(ratio)}, made);
    if (made) {
        pixmap = QPixmap::fromImage(renderLeafMark(side, ratio));
    }
    // Centred in rect, at the smaller of its two sides.
    const QPointF topLeft(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.drawPixmap(topLeft, pixmap);
}

LeafMark::LeafMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

QSize LeafMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void LeafMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLeafMark(painter, QRectF(0, 0, size_, size_));
}

void paintProgressRing(QPainter& painter, const QRectF& rect, double progress, double lineWidth,
                       Appearance appearance) {
    const double side = std::min(rect.width(), rect.height());
    // Rejects zero, negative and NaN sizes or line widths.
    if (!(side > 0) || !(lineWidth > 0)) {
        return;
    }
    // Progress is limited to the shown range before it becomes part of the key.
    const double shown = ControlMetrics::ringProgress(progress);
    const qreal ratio = ratioOf(painter);
    // The glow's blur of 4 reaches 6 points past the arc.
    const double reach = blurReach(kRingGlowBlur);
    using Key = std::tuple<int, int, int, int, int>;
    static std::map<Key, QPixmap> cache;
    bool made = false;
    // Progress enters the key in ten-thousandths, finer than the hundredths used for sizes.
    QPixmap& pixmap = cached(cache,
                             Key{hundredths(side), hundredths(lineWidth), hundredths(ratio),
                                 static_cast<int>(std::lround(shown * 10000)), static_cast<int>(appearance)},
                             made);
    if (made) {
        // The circle sits reach in from the image edge and is inset by half the line width, so the
        // stroke stays within the ring's side.
        const QRectF circle = QRectF(reach, reach, side, side)
                                  .adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
        const ControlMetrics::RingArc arc = ControlMetrics::ringArc(shown);
        QPainterPath path;
        // Moves to the arc's start first, so the path does not join from the origin.
        path.arcMoveTo(circle, arc.startDegrees);
        path.arcTo(circle, arc.startDegrees, arc.spanDegrees);
        const QSizeF area(side + 2 * reach, side + 2 * reach);

        // The glow is the arc stroked with round caps, then blurred and tinted blue at 0.35.
        QImage image =
            blurred(area, ratio, kRingGlowBlur, Theme::withOpacity(Theme::blue().resolve(appearance), 0.35),
                    [&](QPainter& into) {
                        into.strokePath(path, QPen(Qt::black, lineWidth, Qt::SolidLine, Qt::RoundCap));
                    });
        QImage ring(image.size(), QImage::Format_ARGB32_Premultiplied);
        ring.fill(Qt::transparent);
        {
            QPainter into(&ring);
            into.setRenderHint(QPainter::Antialiasing);
            into.scale(ratio, ratio);
            // The track is the full circle in faint soft blue, with flat caps, drawn beneath
            // everything else.
            into.setPen(QPen(Theme::withOpacity(Theme::blueSoft().resolve(appearance), 0.28), lineWidth,
                             Qt::SolidLine, Qt::FlatCap));
            into.setBrush(Qt::NoBrush);
            into.drawEllipse(circle);
            // The glow under the arc, over the track.
            into.drawImage(QPointF(0, 0), image);
            // The arc itself goes on top, in the ring gradient taken about the circle's centre.
            into.strokePath(path, QPen(QBrush(Theme::ring(appearance, circle.center())), lineWidth,
                                       Qt::SolidLine, Qt::RoundCap));
        }
        ring.setDevicePixelRatio(ratio);
        pixmap = QPixmap::fromImage(ring);
    }
    // Offset by reach so the ring, not its glow, is centred in rect.
    const QPointF topLeft(rect.center().x() - side / 2 - reach, rect.center().y() - side / 2 - reach);
    painter.drawPixmap(topLeft, pixmap);
}

ProgressRing::ProgressRing(double lineWidth, QWidget* parent) : QWidget(parent), lineWidth_(lineWidth) {}

void ProgressRing::setProgress(double progress) {
    // An unchanged progress causes no repaint.
    if (progress != progress_) {
        progress_ = progress;
        update();
    }
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ring fills the widget's rect, centred at its smaller side.
    paintProgressRing(painter, rect(), progress_, lineWidth_, ViewContext::of(this).appearance);
}

} // namespace orlavo
