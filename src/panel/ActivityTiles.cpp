/*
 * Builds the panel's agents, meeting and now-playing tiles from the app model and paints them with
 * Qt. Each tile's rebuild() makes a content value from the model and returns false when it matches
 * what is shown. Otherwise it updates its text runs and replaces only the child widgets whose
 * content changed. Replaced children are hidden, detached and deleted later through retire,
 * because one of them may be the button whose click is still being handled. Card backgrounds are
 * cached by theme and appearance and cleared on every resize. An agent row caches its texts but
 * paints its state dot on every paint.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/Time.h"
#include "panel/Motion.h"
#include "panel/StatusGlyphs.h"
#include "panel/Surfaces.h"
#include "panel/Symbols.h"
#include "panel/TextStyles.h"
#include "panel/Tiles.h"
#include "panel/ToolBadge.h"
#include "panel/ViewContext.h"
#include "platform/DesktopLauncher.h"

namespace orlavo {

using tiles::resolve;
using tiles::TextRun;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Caption font for the meeting header, which rebuild upper-cases before setting; the letter
// spacing of 0.5 is absolute, so it does not scale with the font size.
QFont capitals() {
    QFont font = TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// The cache key holds only the theme and the appearance, not the size, so callers clear the cached
// card in their resizeEvent or a stale size would be painted.
void paintCard(CachedDrawing& card, QPainter& painter, QSizeF size, PanelTheme theme, Appearance appearance,
               double radius) {
    card.paint(
        painter, QPointF(0, 0), size, qHashMulti(0, static_cast<int>(theme), static_cast<int>(appearance)),
        [&](QPainter& into) { tileCard(theme, radius).paint(into, QRectF(QPointF(), size), appearance); });
}

// A replaced child may be the sender of the click that led here: it goes once control returns.
void retire(QWidget* widget) {
    // Null is accepted so callers can pass a slot that no widget has filled yet, as on a tile's
    // first build.
    if (widget != nullptr) {
        // Hidden and detached at once so it leaves the screen and its layout now, though the
        // object itself lives until control returns to the event loop.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

// The wall clock cut to TimePoint's resolution, handed to the meeting content next to the model's
// own time.
TimePoint systemNow() {
    return std::chrono::time_point_cast<TimePoint::duration>(std::chrono::system_clock::now());
}

} // namespace

// One session: one spoken element; the dot, badge and texts are painted.
class AgentsTile::Row : public QWidget {
  public:
    // The text runs are set up once here, since a row is rebuilt whole rather than updated;
    // project and summary runs stay empty when the content has none.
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
            // The reduce-motion setting is read once, when the row is made, so a change to it
            // reaches only rows built later.
            pulse_ = new AttentionPulse(this, Motion::reduceMotion());
        }
    }
    const AgentRowContent& content() const { return content_; }
    const AttentionPulse* pulse() const { return pulse_; }

  protected:
    // The dot is painted outside the cache on every call because the attention pulse animates it;
    // everything after it comes from cached pixels.
    void paintEvent(QPaintEvent*) override {
        const ViewContext context = ViewContext::of(this);
        const Appearance appearance = context.appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        const double dot = AgentRowContent::kDotSize;
        // The dot sits at the row's left edge, vertically centred; draw starts its texts one gap
        // to the right of it.
        const QPointF center(dot / 2, h / 2);
        if (pulse_ != nullptr) {
            paintAttentionDot(painter, center, pulse_->content(), appearance, pulse_->fade());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(resolve(content_.stateColor, appearance));
            painter.drawEllipse(center, dot / 2, dot / 2);
        }
        // The rest never changes for this row but with the look: its pixels are kept.
        cache_.paint(painter, QPointF(0, 0), QSizeF(size()), static_cast<std::size_t>(appearance),
                     [&](QPainter& into) { draw(into, appearance); });
    }

    // Widths are worked out from the right edge inward. For instance, with right at 244 after the
    // state label, x at 36, a gap of 6 and a minimum gap of 12, a name of natural width 120 gets
    // 120, a project of 100 gets 244−36−120−6−12 = 70, and the summary then has 244−244 = 0 left.
    void draw(QPainter& painter, Appearance appearance) {
        const double h = height();
        const double gap = AgentRowContent::kSpacing;
        const double dot = AgentRowContent::kDotSize;
        double x = dot + gap;
        paintToolBadge(painter, QPointF(x, (h - ToolBadgeContent::kSize) / 2), content_.badge);
        x += ToolBadgeContent::kSize + gap;

        // The state label keeps its size; the summary gives way first, then the project, then the name.
        double right = width();
        const double stateWidth = std::ceil(state_.naturalWidth());
        state_.draw(painter, QRectF(right - stateWidth, 0, stateWidth, h),
                    resolve(content_.stateColor, appearance), Qt::AlignRight);
        right -= stateWidth + gap;
        // Capped at the room between x and right and never negative, so a long name is clipped by
        // its rect instead of running under the state label.
        const double nameWidth = std::min(std::ceil(name_.naturalWidth()), std::max(0.0, right - x));
        // The project gets only what the name leaves, minus one gap and the minimum gap kept
        // before the summary; it is zero when there is no project.
        const double projectWidth =
            content_.project
                ? std::min(std::ceil(project_.naturalWidth()),
                           std::max(0.0, right - x - nameWidth - gap - AgentRowContent::kMinimumGap))
                : 0;
        if (content_.summary) {
            // The space used by the name, the project and the minimum gap; the summary ends at
            // right, so it gets whatever lies between this and right.
            const double used =
                x + nameWidth + (content_.project ? gap + projectWidth : 0) + AgentRowContent::kMinimumGap;
            // Limited three ways, by its natural width, by the fixed maximum and by the remaining
            // room, so the summary is the first text to shrink to nothing.
            const double summaryWidth =
                std::min({std::ceil(summary_.naturalWidth()), AgentRowContent::kSummaryMaxWidth,
                          std::max(0.0, right - used)});
            summary_.draw(painter, QRectF(right - summaryWidth, 0, summaryWidth, h),
                          Theme::secondary().resolve(appearance), Qt::AlignRight);
        }
        // The name is drawn after the summary, but their rects cannot overlap because the
        // summary's width was cut to the room the name left.
        name_.draw(painter, QRectF(x, 0, nameWidth, h), Theme::primary().resolve(appearance), Qt::AlignLeft);
        if (content_.project) {
            project_.draw(painter, QRectF(x + nameWidth + gap, 0, projectWidth, h),
                          tertiaryColor().resolve(appearance), Qt::AlignLeft);
        }
    }

  private:
    AgentRowContent content_;
    TextRun name_;
    TextRun project_;
    TextRun summary_;
    TextRun state_;
    AttentionPulse* pulse_ = nullptr;
    CachedDrawing cache_;
};

// Subscribes only to the agents field; the layout is created before start() so the first rebuild
// has somewhere to add the card.
AgentsTile::AgentsTile(AppModel& model, QWidget* parent)
    : ModelTile(model, {AppModel::Field::agents}, parent) {
    setObjectName(QStringLiteral("agentsTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    start();
}

// Returns false and keeps every widget when a card exists and the title, tint, rows and tooltip
// all match; any difference rebuilds the whole card with all its rows.
bool AgentsTile::rebuild() {
    AgentsTileContent next = AgentsTileContent::build(model_.agents(), model_.attention());
    if (tile_ != nullptr && next.title == content_.title && next.tint == content_.tint &&
        next.rows == content_.rows && next.tooltip == content_.tooltip) {
        return false;
    }
    content_ = std::move(next);
    // The tile's title and tint are fixed at its making: a change makes a new one.
    retire(tile_);
    // The new card is parented to this tile, and each row below to the card, so a later retire of
    // the card takes its rows with it.
    tile_ = new Tile(qt(content_.title), content_.symbol, adaptiveColor(content_.tint), this);
    tile_->setObjectName(QStringLiteral("agentsTileCard"));
    tile_->setToolTip(qt(content_.tooltip));
    setToolTip(qt(content_.tooltip));
    setAccessibleName(qt(content_.title));
    // The tile's height comes from the content, which sizes it for the number of rows.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    tile_->contentLayout()->setSpacing(static_cast<int>(AgentsTileContent::kRowSpacing));
    for (const AgentRowContent& row : content_.rows) {
        tile_->contentLayout()->addWidget(new Row(row, tile_));
    }
    layout()->addWidget(tile_);
    return true;
}

// Also watches now and clock so that time-dependent text in the caption and headline is rebuilt as
// time passes, not only when the meeting changes.
MeetingTile::MeetingTile(AppModel& model, QWidget* parent)
    : ModelTile(model,
                {AppModel::Field::nextMeeting, AppModel::Field::calendarStatus, AppModel::Field::now,
                 AppModel::Field::clock},
                parent) {
    setObjectName(QStringLiteral("meetingTile"));
    setFixedHeight(static_cast<int>(MeetingTileContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    start();
}

bool MeetingTile::rebuild() {
    MeetingTileContent next =
        MeetingTileContent::build({model_.nextMeeting(), model_.calendarStatus(), model_.now(), systemNow()});
    // The caption run is empty until the first rebuild sets it, which tells the first call apart
    // from later ones.
    const bool first = caption_.text().isEmpty();
    if (!first && next.caption == content_.caption && next.calendarColor == content_.calendarColor &&
        next.headline == content_.headline && next.detail == content_.detail &&
        next.button == content_.button) {
        return false;
    }
    // The button is replaced only on the first build or when its content changed, so a time-driven
    // text update leaves a button that is being clicked in place.
    const bool newButton = first || !(next.button == content_.button);
    content_ = std::move(next);
    caption_.set(qt(content_.caption).toUpper(), capitals());
    headline_.set(qt(content_.headline), TextStyles::system(14, QFont::DemiBold));
    detail_.set(qt(content_.detail), TextStyles::caption());
    setAccessibleName(qt(content_.caption) + QStringLiteral(". ") + qt(content_.headline));
    if (newButton) {
        retire(button_);
        button_ = nullptr;
        const MeetingButtonContent& button = content_.button;
        // Joining gets the prominent button, the calendar actions a soft one, and kind none gets
        // no button, leaving button_ null.
        if (button.kind == MeetingButtonContent::Kind::join) {
            button_ = new ProminentButton(qt(button.label), this);
        } else if (button.kind != MeetingButtonContent::Kind::none) {
            button_ = new SoftButton(qt(button.label), Theme::primary(), this);
        }
        if (button_ != nullptr) {
            button_->setObjectName(QStringLiteral("meetingButton"));
            button_->setAccessibleName(qt(button.accessibleName));
            // act reads content_.button when the click arrives, so it follows the button's current
            // content and not a copy taken here.
            connect(button_, &QAbstractButton::clicked, this, &MeetingTile::act);
            button_->show();
            // A new button gets no resize event of its own, so the layout step runs now to put it
            // in place.
            resizeEvent(nullptr);
        }
    }
    return true;
}

void MeetingTile::act() {
    const MeetingButtonContent& button = content_.button;
    switch (button.kind) {
    case MeetingButtonContent::Kind::join:
        // Only a web link leaves the panel, whatever the calendar held.
        if (button.link.isValid() && (button.link.scheme() == QLatin1String("https") ||
                                      button.link.scheme() == QLatin1String("http"))) {
            DesktopLauncher::openWebLink(button.link);
        }
        break;
    case MeetingButtonContent::Kind::openCalendar:
        DesktopLauncher::openCalendar();
        break;
    case MeetingButtonContent::Kind::openCalendarSettings:
        DesktopLauncher::openCalendarSettings();
        break;
    case MeetingButtonContent::Kind::none:
        break;
    }
}

// Places the button at the right padding, centred vertically: with width 320, padding 12, a hint
// of 80×24 and height 64 it lands at x 228, y 20.
void MeetingTile::resizeEvent(QResizeEvent*) {
    card_.clear();
    if (button_ != nullptr) {
        const QSize hint = button_->sizeHint();
        const int pad = static_cast<int>(MeetingTileContent::kPadding);
        button_->setGeometry(width() - pad - hint.width(), (height() - hint.height()) / 2, hint.width(),
                             hint.height());
    }
}

// The texts end one spacing before the button when there is one, otherwise at the right padding.
void MeetingTile::paintEvent(QPaintEvent*) {
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, MeetingTileContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = MeetingTileContent::kPadding;
    double right = width() - pad;
    if (button_ != nullptr) {
        right = button_->x() - MeetingTileContent::kSpacing;
    }
    const double headerHeight = 14;
    const double headlineHeight = QFontMetricsF(TextStyles::system(14, QFont::DemiBold)).height();
    const double detailHeight = content_.detail.empty() ? 0 : QFontMetricsF(TextStyles::caption()).height();
    // Header, a 4-pixel gap, the headline, and the detail with its own 4-pixel gap only when there
    // is detail text. For example, with a 17-high headline and a 14-high detail the total is
    // 14+4+17+4+14 = 53, so in a 64-high tile y starts at 5.5.
    const double total = headerHeight + 4 + headlineHeight + (detailHeight > 0 ? 4 + detailHeight : 0);
    double y = (height() - total) / 2;
    const double symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold).width();
    Symbols::draw(painter, QRectF(pad, y, symbol, headerHeight), content_.symbol, 11, QFont::DemiBold,
                  resolve(content_.symbolColor, appearance));
    caption_.draw(painter, QRectF(pad + symbol + 6, y, std::max(0.0, right - pad - symbol - 6), headerHeight),
                  Theme::secondary().resolve(appearance), Qt::AlignLeft);
    y += headerHeight + 4;
    double x = pad;
    // The calendar's colour dot sits before the headline and pushes it right by the dot plus 6,
    // while the detail line stays at the padding.
    if (content_.calendarColor) {
        const double dot = MeetingTileContent::kDotSize;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*content_.calendarColor);
        painter.drawEllipse(QPointF(x + dot / 2, y + headlineHeight / 2), dot / 2, dot / 2);
        x += dot + 6;
    }
    headline_.draw(painter, QRectF(x, y, std::max(0.0, right - x), headlineHeight),
                   Theme::primary().resolve(appearance), Qt::AlignLeft);
    y += headlineHeight + 4;
    if (detailHeight > 0) {
        detail_.draw(painter, QRectF(pad, y, std::max(0.0, right - pad), detailHeight),
                     Theme::secondary().resolve(appearance), Qt::AlignLeft);
    }
}

// The effect runs from 0 to 3 over 1500 ms and loops without end, and each new value repaints the
// strip; it is not started here, since followEffect decides whether it runs.
NowPlayingStrip::NowPlayingStrip(AppModel& model, QWidget* parent)
    : ModelTile(model, {AppModel::Field::nowPlaying}, parent) {
    setObjectName(QStringLiteral("nowPlayingStrip"));
    setFixedHeight(static_cast<int>(NowPlayingStripContent::kHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonRow_ = new QWidget(this);
    buttonRow_->setObjectName(QStringLiteral("transport"));
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(NowPlayingStripContent::kButtonSpacing));
    effect_ = new QVariantAnimation(this);
    effect_->setStartValue(0.0);
    effect_->setEndValue(3.0);
    effect_->setDuration(1500);
    effect_->setLoopCount(-1);
    connect(effect_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    start();
}

// built_ tells the first call apart from a later one with no track, because content_ is empty in
// both cases.
bool NowPlayingStrip::rebuild() {
    const std::optional<NowPlaying>& track = model_.nowPlaying();
    std::optional<NowPlayingStripContent> next;
    if (track) {
        next = NowPlayingStripContent::build(*track, Motion::reduceMotion());
    }
    const auto same = [](const NowPlayingStripContent& a, const NowPlayingStripContent& b) {
        return a.artworkSymbol == b.artworkSymbol && a.symbolEffect == b.symbolEffect && a.title == b.title &&
               a.subtitle == b.subtitle && a.buttons == b.buttons;
    };
    if (built_ && next.has_value() == content_.has_value() && (!next || same(*next, *content_))) {
        return false;
    }
    // Buttons are made again only when there is a track and they were never made or their content
    // changed; when the track goes, the old buttons are kept.
    const bool newButtons = next && (buttons_[0] == nullptr || !(next->buttons == content_->buttons));
    built_ = true;
    content_ = std::move(next);
    title_.set(content_ ? qt(content_->title) : QString(), TextStyles::system(13, QFont::DemiBold));
    subtitle_.set(content_ ? qt(content_->subtitle) : QString(), TextStyles::caption());
    setAccessibleName(content_ ? qt(content_->accessibleName) : QString());
    if (newButtons) {
        // content_ has a value here because newButtons requires next, which was just moved into
        // it.
        const std::array<TransportButtonContent, 3>& buttons = content_->buttons;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            retire(buttons_[i]);
            buttons_[i] = new IconButton(buttons[i].symbol, qt(buttons[i].label),
                                         NowPlayingStripContent::kButtonSize, buttonRow_);
            buttons_[i]->setObjectName(QStringLiteral("transport.") + QString::number(i));
            // The command is copied into the click handler so it stays valid after content_ is
            // replaced by a later rebuild.
            const std::string command = buttons[i].command;
            connect(buttons_[i], &QAbstractButton::clicked, this, [this, command] {
                // The track of the moment of the click, not the one the strip was built from.
                NowPlayingStripContent::send(model_.nowPlayingMonitor(), model_.nowPlaying(), command);
            });
            buttonRow_->layout()->addWidget(buttons_[i]);
        }
        buttonRow_->adjustSize();
        // The row's size hint changed with its new buttons, so it is placed again now rather than
        // waiting for a resize.
        resizeEvent(nullptr);
    }
    // Called after every change because a new track can turn the symbol effect on or off.
    followEffect();
    return true;
}

bool NowPlayingStrip::symbolEffectRunning() const {
    return effect_->state() == QAbstractAnimation::Running;
}

// The effect runs only while there is content with a symbol effect and the strip is visible.
// Stopping it also repaints, so the symbol returns to full opacity at once instead of keeping the
// last animated value.
void NowPlayingStrip::followEffect() {
    const bool run = content_ && content_->symbolEffect && isVisible();
    if (run && effect_->state() != QAbstractAnimation::Running) {
        effect_->start();
    } else if (!run && effect_->state() != QAbstractAnimation::Stopped) {
        effect_->stop();
        update();
    }
}

void NowPlayingStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followEffect();
}

void NowPlayingStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followEffect();
}

// Clears the card cache, whose key holds no size, and places the transport row flush with the
// right padding, centred vertically.
void NowPlayingStrip::resizeEvent(QResizeEvent*) {
    card_.clear();
    const QSize hint = buttonRow_->sizeHint();
    buttonRow_->setGeometry(width() - static_cast<int>(NowPlayingStripContent::kHorizontalPadding) -
                                hint.width(),
                            (height() - hint.height()) / 2, hint.width(), hint.height());
}

void NowPlayingStrip::paintEvent(QPaintEvent*) {
    // Without a track nothing is drawn, not even the card.
    if (!content_) {
        return;
    }
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, NowPlayingStripContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = NowPlayingStripContent::kHorizontalPadding;
    const double art = NowPlayingStripContent::kArtworkSize;
    const QRectF artwork(pad, (height() - art) / 2, art, art);
    const double radius = NowPlayingStripContent::kArtworkRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent(appearance, artwork));
    painter.drawPath(continuousRoundedRect(artwork, {radius, radius, radius, radius}));
    // The effect lights the symbol up in turn: a travelling brightness while it runs.
    double opacity = 1;
    if (effect_->state() == QAbstractAnimation::Running) {
        const double phase = effect_->currentValue().toDouble();
        // cos(phase·π/3) goes from 1 to −1 over one loop, and its absolute value dips to 0
        // halfway. So opacity is 1 at the start and end of each 1.5-second loop and 0.55 at 750
        // ms; at phase 1 it is 0.55+0.45·0.5 = 0.775.
        opacity = 0.55 + 0.45 * std::abs(std::cos(phase * 3.14159265358979 / 3));
    }
    painter.setOpacity(opacity);
    Symbols::draw(painter, artwork, content_->artworkSymbol, 14, QFont::DemiBold, Qt::white);
    // Reset so the title and subtitle below are drawn fully opaque.
    painter.setOpacity(1);

    const double x = pad + art + NowPlayingStripContent::kSpacing;
    const double right = buttonRow_->x() - NowPlayingStripContent::kSpacing;
    const double titleHeight = QFontMetricsF(TextStyles::system(13, QFont::DemiBold)).height();
    const double subtitleHeight = QFontMetricsF(TextStyles::caption()).height();
    // The title and subtitle are centred together as one block, with 1 pixel between them.
    const double y = (height() - titleHeight - 1 - subtitleHeight) / 2;
    title_.draw(painter, QRectF(x, y, std::max(0.0, right - x), titleHeight),
                Theme::primary().resolve(appearance), Qt::AlignLeft);
    subtitle_.draw(painter, QRectF(x, y + titleHeight + 1, std::max(0.0, right - x), subtitleHeight),
                   Theme::secondary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
