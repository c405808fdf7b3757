/*
 * Builds the agents card from the model: rebuild turns the agents and attention state into
 * AgentsTileContent and, when that changes, replaces the whole Tile with a fresh one holding one
 * Row per session. Each Row paints a state dot or a pulsing attention dot, a tool badge, the name,
 * optional project and summary, and a right-aligned state label. Everything but the dot is cached
 * per appearance, and the widths the texts receive while painting are kept so rowWidths can report
 * them.
 */
#include "panel/tiles/AgentsTile.h"

#include <cmath>

#include <QPainter>
#include <QVBoxLayout>

#include "panel/controls/Motion.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Tile.h"
#include "panel/controls/ToolBadge.h"
#include "panel/controls/ViewContext.h"
#include "panel/tiles/TilePainting.h"

namespace orlavo {

using tiles::qt;
using tiles::resolve;
using tiles::retire;

// One session: one spoken element; the dot, badge and texts are painted. The row starts kBleed
// to the left of its place, so the attention dot's ring has room to pulse there.
class AgentsTile::Row : public QWidget {
  public:
    // The row reaches this many pixels left of its slot; the same value goes to the tile through
    // setContentBleed.
    static constexpr int kBleed = 6;

    // Only rows with an attention dot create a Pulse, built with the reduce-motion setting; the
    // rest paint a plain dot in the state colour.
    Row(const AgentRowContent& content, QWidget* parent) : QWidget(parent), content_(content) {
        setObjectName(QStringLiteral("agentRow.") + qt(content.id));
        setAccessibleName(qt(content.accessibleName));
        setFixedHeight(static_cast<int>(AgentRowContent::kHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        name_.set(qt(content.name), TextStyles::system(12, QFont::DemiBold));
        if (content.project) {
            project_.set(qt(*content.project), TextStyles::caption());
        }
        if (content.summary) {
            summary_.set(qt(*content.summary), TextStyles::caption());
        }
        state_.set(qt(content.stateLabel), TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold));
        if (content.attentionDot) {
            dot_ = AttentionDotContent::build(Motion::reduceMotion());
            pulse_ = new Pulse(this, std::chrono::milliseconds(AttentionDotContent::kPulseMilliseconds));
            pulse_->setLook(&AttentionDotContent::look);
            pulse_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
            pulse_->setArea(attentionDotArea(dotCentre()));
            pulse_->setWanted(dot_.pulses);
        }
    }
    const AgentRowContent& content() const { return content_; }
    const Pulse* pulse() const { return pulse_; }
    // The widths the texts were last given.
    const AgentRowWidths& widths() const { return widths_; }
    QString shownName() const { return name_.shown(); }
    QString shownSummary() const { return summary_.shown(); }

  protected:
    // The dot is centred on the row's height, so a resize must move the pulse's area with it.
    void resizeEvent(QResizeEvent*) override {
        if (pulse_ != nullptr) {
            pulse_->setArea(attentionDotArea(dotCentre()));
        }
    }

    // The dot sits outside the cache because it changes with the pulse phase; a stopped pulse
    // draws it at full opacity.
    void paintEvent(QPaintEvent*) override {
        const ViewContext context = ViewContext::of(this);
        const Appearance appearance = context.appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pulse_ != nullptr) {
            paintAttentionDot(painter, dotCentre(), dot_, appearance,
                              pulse_->running() ? AttentionDotContent::fade(pulse_->phase()) : 1);
        } else {
            const double dot = AgentRowContent::kDotSize;
            painter.setPen(Qt::NoPen);
            painter.setBrush(resolve(content_.stateColor, appearance));
            painter.drawEllipse(dotCentre(), dot / 2, dot / 2);
        }
        // The rest never changes for this row but with the look: its pixels are kept.
        cache_.paint(painter, QPointF(0, 0), QSizeF(size()), static_cast<std::size_t>(appearance),
                     [&](QPainter& into) { draw(into, appearance); });
    }

    void draw(QPainter& painter, Appearance appearance) {
        const double h = height();
        const double gap = AgentRowContent::kSpacing;
        // The usable width excludes the bleed; adding it back to get right puts the state label at
        // the row's true right edge. Example: a 300 px row gives width 294 and right 300.
        const double width = this->width() - kBleed;
        double x = kBleed + AgentRowContent::kDotSize + gap;
        paintToolBadge(painter, QPointF(x, (h - ToolBadgeContent::kSize) / 2), content_.badge);
        x += ToolBadgeContent::kSize + gap;

        // The state label keeps its size; the texts share what is left.
        const double stateWidth = std::ceil(state_.naturalWidth());
        const double right = kBleed + width;
        state_.draw(painter, QRectF(right - stateWidth, 0, stateWidth, h),
                    resolve(content_.stateColor, appearance), Qt::AlignRight);
        const auto natural = [](const TextRun& text) { return std::ceil(text.naturalWidth()); };
        // The name, project and summary share what the state label leaves, starting from their
        // rounded-up natural widths; the result is stored for widths() on every cache refill.
        widths_ = AgentsTileContent::share(
            width, stateWidth, natural(name_),
            content_.project ? std::optional<double>(natural(project_)) : std::nullopt,
            content_.summary ? std::optional<double>(natural(summary_)) : std::nullopt);
        name_.draw(painter, QRectF(x, 0, widths_.name, h), Theme::primary().resolve(appearance),
                   Qt::AlignLeft);
        if (content_.project) {
            project_.draw(painter, QRectF(x + widths_.name + gap, 0, widths_.project, h),
                          tertiaryColor().resolve(appearance), Qt::AlignLeft);
        }
        if (content_.summary) {
            // The summary is right-aligned so it ends one gap before the state label.
            const double summaryRight = right - stateWidth - gap;
            summary_.draw(painter, QRectF(summaryRight - widths_.summary, 0, widths_.summary, h),
                          Theme::secondary().resolve(appearance), Qt::AlignRight);
        }
    }

  private:
    // Half a dot past the bleed, at the row's vertical middle.
    QPointF dotCentre() const { return {kBleed + AgentRowContent::kDotSize / 2, height() / 2.0}; }

    AgentRowContent content_;
    AttentionDotContent dot_;
    TextRun name_;
    TextRun project_;
    TextRun summary_;
    TextRun state_;
    Pulse* pulse_ = nullptr;
    AgentRowWidths widths_;
    CachedDrawing cache_;
};

// The zero-margin layout lets the single Tile fill the widget; start() runs once it exists.
AgentsTile::AgentsTile(AppModel& model, QWidget* parent) : ModelTile(model, parent) {
    setObjectName(QStringLiteral("agentsTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    start();
}

// Only direct Row children of the current tile count, in child order; with no tile yet the list is
// empty.
std::vector<AgentRowWidths> AgentsTile::rowWidths() const {
    std::vector<AgentRowWidths> widths;
    if (tile_ != nullptr) {
        for (const QWidget* child : tile_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (const auto* row = dynamic_cast<const Row*>(child)) {
                widths.push_back(row->widths());
            }
        }
    }
    return widths;
}

// The first call always builds because tile_ starts null; an equal content value afterwards
// returns false and keeps the rows as they are.
bool AgentsTile::rebuild() {
    AgentsTileContent next = AgentsTileContent::build(model_.agents(), model_.attention());
    if (tile_ != nullptr && next == content_) {
        return false;
    }
    content_ = std::move(next);
    // The tile's title and tint are fixed at its making: a change makes a new one.
    retire(tile_);
    tile_ = new Tile(qt(content_.title), content_.symbol, adaptiveColor(content_.tint), this);
    tile_->setObjectName(QStringLiteral("agentsTileCard"));
    tile_->setToolTip(tiles::wrappedToolTip(content_.tooltip));
    setToolTip(tiles::wrappedToolTip(content_.tooltip));
    setAccessibleName(qt(content_.title));
    // The widget's height follows the content, rounded to the nearest pixel.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    tile_->contentLayout()->setSpacing(static_cast<int>(AgentsTileContent::kRowSpacing));
    // Lets the rows extend left by their bleed so the attention ring is not clipped.
    tile_->setContentBleed(Row::kBleed);
    for (const AgentRowContent& row : content_.rows) {
        tile_->contentLayout()->addWidget(new Row(row, tile_));
    }
    // The retired tile was unparented, so this new tile is the layout's only child.
    layout()->addWidget(tile_);
    return true;
}

} // namespace orlavo
