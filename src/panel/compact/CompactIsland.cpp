/*
 * Builds the collapsed island from the model. The constructor creates the status and focus lines,
 * the mic dot, the battery glyph and the open button, builds once, then rebuilds on every model
 * change. rebuild() turns a CompactInputs snapshot into CompactIslandContent and does nothing when
 * that equals the last content. Otherwise it gives the status and focus their looks, sets the
 * indicators' visibility and the fixed height, and calls place(). place() fills the right half
 * from the trailing edge and fits the status into what is left; paintEvent draws only the leaf
 * mark.
 */
#include "panel/compact/CompactIsland.h"

#include <algorithm>

#include <QPainter>

#include "panel/compact/CompactLine.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Pulse.h"

namespace orlavo {

using compact::Line;

CompactIsland::CompactIsland(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("compactIslandContent"));
    setAccessibleName(QStringLiteral("Orlavo island"));
    status_ = new Line("islandStatus", this);
    focus_ = new Line("islandFocus", this);
    mic_ = new MicDot(this);
    mic_->setObjectName(QStringLiteral("islandMicDot"));
    battery_ = new BatteryGlyph(true, true, this);
    battery_->setObjectName(QStringLiteral("islandBattery"));
    button_ = new IconButton(CompactIslandContent::kButtonSymbol,
                             QString::fromLatin1(CompactIslandContent::kButtonLabel),
                             CompactIslandContent::kButtonSize, this);
    button_->setObjectName(QStringLiteral("islandOpenButton"));
    connect(button_, &QAbstractButton::clicked, this, [this] { emit model_.openPanel(true); });
    rebuild();
    // Every change signal rebuilds, whatever field it names; the content comparison in rebuild
    // keeps unchanged results from relaying out or repainting.
    connect(&model_, &AppModel::changed, this, &CompactIsland::rebuild);
}

const Pulse* CompactIsland::pulse() const {
    return static_cast<Line*>(status_)->pulse();
}

void CompactIsland::rebuild() {
    CompactIslandContent next = CompactIslandContent::build(
        CompactInputs::of(model_, compact::systemNow(model_), Motion::reduceMotion()));
    // built_ makes the first call apply even when the new content equals a default-built one.
    if (built_ && next == content_) {
        return;
    }
    built_ = true;
    content_ = std::move(next);
    setAccessibleName(compact::qt(content_.accessibleName));

    Line::Look status;
    status.font = TextStyles::system(content_.textSize, content_.textWeight);
    status.text = compact::qt(content_.text);
    // A lone text takes the primary colour; with a rest, the text is the limit's percent and takes
    // the quota's tint.
    status.textColor = {content_.rest.empty() ? ColorRole::primary : content_.percentColor, 1};
    status.rest = compact::qt(content_.rest);
    status.elide = content_.elideTail;
    status.accessibleName = compact::qt(content_.statusAccessibleName);
    // A symbol wins over the attention dot, which wins over the badge; with none of them the
    // status has no lead.
    if (!content_.symbol.empty()) {
        status.lead = Line::Lead::symbol;
        status.symbol = content_.symbol;
        status.symbolEffect = content_.symbolEffect;
        status.leadSpacing = 5;
    } else if (content_.attentionDot) {
        status.lead = Line::Lead::attention;
        status.dot = *content_.attentionDot;
        status.leadSpacing = 6;
    } else if (content_.badge) {
        status.lead = Line::Lead::badge;
        status.badge = *content_.badge;
        status.leadSpacing = 6;
    }
    static_cast<Line*>(status_)->set(std::move(status));

    focus_->setVisible(content_.focus.has_value());
    if (content_.focus) {
        static_cast<Line*>(focus_)->set(
            compact::focusLook(*content_.focus, content_.focus->textSize, {ColorRole::primary, 1}));
    }
    mic_->setVisible(content_.micDot);
    battery_->setVisible(content_.battery.has_value());
    // The battery state comes from the model and is set only when the content and the model both
    // have one; the percent shows only when the content built percent text.
    if (content_.battery && model_.battery()) {
        battery_->setShowPercent(content_.battery->percentText.has_value());
        battery_->setState(*model_.battery());
    }
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    // The island itself paints only the mark, which moves with its height alone.
    place();
}

void CompactIsland::resizeEvent(QResizeEvent*) {
    place();
}

void CompactIsland::place() {
    using C = CompactIslandContent;
    const double h = height();
    const auto centred = [h](QWidget* widget, double x, double width) {
        compact::placeCentred(widget, x, width, h);
    };
    // Right half, from the trailing edge.
    double right = width() - C::kTrailingPadding;
    right -= C::kButtonSize;
    centred(button_, right, C::kButtonSize);
    // Each visible indicator takes its hint width plus kRightSpacing, moving right inward; hidden
    // ones take no room.
    for (QWidget* widget : {static_cast<QWidget*>(battery_), focus_, static_cast<QWidget*>(mic_)}) {
        if (!widget->isVisibleTo(this)) {
            continue;
        }
        const double w = widget->sizeHint().width();
        right -= C::kRightSpacing + w;
        centred(widget, right, w);
    }
    // Left half: the status keeps its natural width, into the gap but never past the right half.
    const double left = C::kLeadingPadding + C::kMarkSize + C::kLeftSpacing;
    auto* status = static_cast<Line*>(status_);
    // An eliding status is capped at the left half, any other stops one spacing before the last
    // indicator placed, and neither goes below zero.
    const double room = content_.elideTail ? C::kHalfWidth - left : right - C::kRightSpacing - left;
    centred(status_, left, std::max(0.0, std::min(status->naturalWidth(), room)));
}

void CompactIsland::paintEvent(QPaintEvent* event) {
    const QRectF mark(CompactIslandContent::kLeadingPadding, (height() - CompactIslandContent::kMarkSize) / 2,
                      CompactIslandContent::kMarkSize, CompactIslandContent::kMarkSize);
    if (!event->rect().intersects(mark.toAlignedRect())) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLeafMark(painter, mark);
}

} // namespace orlavo
