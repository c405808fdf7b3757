/*
 * Draws a capsule-shaped accent button with white text and an optional symbol, a soft blue shadow
 * beneath it, and a press animation that scales the capsule and changes the shadow. The widget's
 * rectangle includes fixed shadow margins, and the capsule body is what remains inside them. The
 * face is kept in a CachedDrawing, while the shadow comes from a static pixmap cache keyed on
 * size, ratio, blur and colour. pressFeedback supplies the animated press amount, which
 * ControlMetrics::prominent turns into scale and shadow values; KeyboardFocus supplies the ring
 * and the Return handling.
 */
#include "panel/controls/ProminentButton.h"

#include <cmath>
#include <map>
#include <tuple>

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "panel/controls/ControlMetrics.h"
#include "panel/controls/ControlPainting.h"
#include "panel/controls/KeyboardFocus.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

using namespace controls;

namespace {

// Horizontal room between each end of the capsule and the label.
constexpr double kProminentPaddingX = 18;

// Between a prominent button's capsule and its keyboard ring.
constexpr double kRingGap = 2;

// The capsule's shadow at a blur, opaque, placed so that its capsule sits at the origin.
const QPixmap& capsuleShadow(QSizeF size, qreal ratio, double blurRadius, const QColor& color,
                             QPointF& origin) {
    using Key = std::tuple<int, int, int, int, QRgb>;
    static std::map<Key, QPixmap> cache;
    const double reach = blurReach(blurRadius);
    // The blurred image is larger than the capsule by `reach` on each side, so its capsule starts
    // at (reach, reach); the origin tells the caller to draw it that much up and to the left.
    origin = QPointF(-reach, -reach);
    bool made = false;
    // The colour enters the key as its ARGB value, so a change of opacity alone also gives a
    // separate shadow.
    QPixmap& pixmap = cached(cache,
                             Key{hundredths(size.width()), hundredths(size.height()), hundredths(ratio),
                                 hundredths(blurRadius), color.rgba()},
                             made);
    if (made) {
        const QSizeF area(size.width() + 2 * reach, size.height() + 2 * reach);
        pixmap = QPixmap::fromImage(blurred(area, ratio, blurRadius, color, [&](QPainter& painter) {
            // The capsule is filled in black; blurred() is given the shadow colour separately.
            painter.fillPath(capsule(QRectF(QPointF(reach, reach), size)), Qt::black);
        }));
    }
    return pixmap;
}

} // namespace

// Delegates with an empty symbol, for which labelPlaces leaves no symbol width and no gap.
ProminentButton::ProminentButton(const QString& text, QWidget* parent) : ProminentButton(text, {}, parent) {}

ProminentButton::ProminentButton(const QString& text, std::string symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(text);
    setFont(TextStyles::system(kLabelSize, QFont::DemiBold));
    // A fixed policy keeps the button at its sizeHint, shadow margins included.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // press_ is the animation whose current value pressAmount() reads on each paint.
    press_ = pressFeedback(this);
}

void ProminentButton::setSymbol(std::string symbol) {
    if (symbol != symbol_) {
        symbol_ = std::move(symbol);
        // A new symbol changes the label's width, so the layout is asked for a new size as well as
        // a repaint.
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

constexpr double kLabelSymbolSpacing = 5;

// The label's symbol and text side by side, centred together in the area.
struct LabelPlaces {
    QRectF symbol;
    QRectF text;
};

LabelPlaces labelPlaces(const QRectF& area, const QFont& font, const std::string& symbol,
                        const QString& text) {
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const double symbolWidth = symbol.empty() ? 0 : Symbols::size(symbol, kLabelSize, font.weight()).width();
    // The spacing appears only when there is both a symbol and text.
    const double gap = symbol.empty() || text.isEmpty() ? 0 : kLabelSymbolSpacing;
    // Symbol, gap and text are centred as one run: a 12-point symbol, the 5-point gap and 60
    // points of text (77 in all) in an area centred at 100 start at 61.5.
    const double left = area.center().x() - (symbolWidth + gap + textWidth) / 2;
    return {QRectF(left, area.top(), symbolWidth, area.height()),
            QRectF(left + symbolWidth + gap, area.top(), textWidth, area.height())};
}

} // namespace

QSize ProminentButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = shadowMargins();
    // An empty area centres the run on 0; only its span from the symbol's left to the text's right
    // is used, which is the run's width.
    const LabelPlaces places = labelPlaces(QRectF(), font(), symbol_, text());
    const double label = places.text.right() - places.symbol.left();
    // The label plus padding rounds up before the margins are added: a 77-point label gives
    // ceil(77 + 36) = 113, plus 12 for the side margins, 125.
    return {static_cast<int>(std::ceil(label + 2 * kProminentPaddingX)) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY)) + margins.top() + margins.bottom()};
}

double ProminentButton::pressAmount() const {
    return press_->currentValue().toDouble();
}

void ProminentButton::paintEvent(QPaintEvent*) {
    const Appearance appearance = ViewContext::of(this).appearance;
    const ControlMetrics::PressLook look = ControlMetrics::prominent(pressAmount());
    // The body is the widget less the shadow margins, the capsule before any press scaling.
    const QRectF body = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
    QPainter painter(this);
    // Smooth scaling is turned on only while the scale differs from 1, when the cached shadow and
    // face are drawn scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, look.scale != 1);
    // The scale about the body's centre applies to everything painted after it: shadow, face and
    // ring.
    scaleAboutCentre(painter, body, look.scale);

    QPointF origin;
    // The shadow is cached at the unscaled body size; the painter's scale resizes it together with
    // the capsule.
    const QPixmap& shadow = capsuleShadow(body.size(), ratioOf(painter), look.shadowBlur,
                                          Theme::blueDeep().resolve(appearance), origin);
    painter.save();
    // The opacity is set inside save and restore, so it reaches only the shadow, not the face.
    painter.setOpacity(look.shadowOpacity);
    painter.drawPixmap(body.topLeft() + origin + QPointF(0, look.shadowOffset), shadow);
    painter.restore();

    capsule_.paint(painter, body.topLeft(), body.size(),
                   qHashMulti(0, static_cast<int>(appearance), text(), QString::fromStdString(symbol_)),
                   [&](QPainter& into) {
                       const QRectF area(QPointF(0, 0), body.size());
                       into.fillPath(capsule(area), Theme::accent(appearance, area));
                       // A faint white edge, 0.5 wide, drawn over the accent fill.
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
        // The outline stands 4 points outside the body, and paintRing's half-width inset puts the
        // stroke between 4 and 2 points out, leaving a 2-point gap to the capsule, within the 6-
        // and 8-point shadow margins.
        const QRectF ring = body.adjusted(-gap, -gap, gap, gap);
        // Half the ring's height as its radius keeps the ring a capsule.
        KeyboardFocus::paintRing(painter, ring, ring.height() / 2, appearance);
    }
}

void ProminentButton::keyPressEvent(QKeyEvent* event) {
    // Return clicks the button; every other key, Space included, goes to QAbstractButton.
    if (!KeyboardFocus::clickOnReturn(*this, *event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace orlavo
