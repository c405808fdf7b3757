/*
 * Defines three model-driven panel tiles: the agents card with one painted row per session, the
 * meeting tile with caption, headline, detail and an action button, and the now-playing strip with
 * artwork, two text lines and transport buttons. Each constructor sets up its fixed size and
 * children and ends with start(). Each rebuild builds a content value from the model, returns
 * false when it equals the last one, and otherwise refreshes texts and child widgets. Card
 * backgrounds are cached per theme and appearance and cleared on resize, and replaced children go
 * through retire so they are deleted only after the current event returns.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/Time.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/Motion.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Tile.h"
#include "panel/controls/ToolBadge.h"
#include "panel/controls/ViewContext.h"
#include "panel/tiles/AgentsTile.h"
#include "panel/tiles/MeetingTile.h"
#include "panel/tiles/NowPlayingStrip.h"
#include "panel/tiles/TilePainting.h"
#include "platform/DesktopLauncher.h"

namespace orlavo {

using tiles::resolve;

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Demi-bold caption font with 0.5 px absolute letter spacing; the meeting tile applies it to its
// upper-cased caption.
QFont capitals() {
    QFont font = TextStyles::withWeight(TextStyles::caption(), QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

// The cache key covers only theme and appearance, not size, so both callers clear their cache in
// resizeEvent to force a redraw at the new size.
void paintCard(CachedDrawing& card, QPainter& painter, QSizeF size, PanelTheme theme, Appearance appearance,
               double radius) {
    card.paint(
        painter, QPointF(0, 0), size, qHashMulti(0, static_cast<int>(theme), static_cast<int>(appearance)),
        [&](QPainter& into) { tileCard(theme, radius).paint(into, QRectF(QPointF(), size), appearance); });
}

// A replaced child may be the sender of the click that led here: it goes once control returns.
void retire(QWidget* widget) {
    // Hiding and unparenting at once takes the widget off screen and out of its parent's children
    // (and so out of findChildren in rowWidths), while deleteLater leaves the object alive until
    // the event loop runs again.
    if (widget != nullptr) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
}

// Wall-clock now, truncated to TimePoint's duration; the meeting tile passes it next to the
// model's own now value.
TimePoint systemNow() {
    return std::chrono::time_point_cast<TimePoint::duration>(std::chrono::system_clock::now());
}

} // namespace

// One session: one spoken element; the dot, badge and texts are painted. The row starts kBleed
// to the left of its place, so the attention dot's ring has room to pulse there.
class AgentsTile::Row : public QWidget {
  public:
    // Pixels the row extends left of the tile's content area; the tile is told the same amount
    // through setContentBleed.
    static constexpr int kBleed = 6;

    // The object name carries the session id so each row can be found by name. Only rows marked
    // for attention get a Pulse, built with the reduce-motion setting; the others paint a plain
    // dot in the state colour.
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
            // Whether the pulse runs at all is taken from the dot content, which depends on
            // reduce-motion.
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
    // The dot's centre depends on the row's height, so the pulse's repaint area is moved whenever
    // the row is resized.
    void resizeEvent(QResizeEvent*) override {
        if (pulse_ != nullptr) {
            pulse_->setArea(attentionDotArea(dotCentre()));
        }
    }

    void paintEvent(QPaintEvent*) override {
        const ViewContext context = ViewContext::of(this);
        const Appearance appearance = context.appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The dot is painted on every frame outside the cache because its fade follows the pulse
        // phase; a stopped pulse paints it fully opaque.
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

    // Lays out the badge, name, project, summary and state label across the row. Example: a row
    // 300 px wide gives width 294 and right 300, so the state label ends at the row's right edge
    // and the badge starts one dot and one gap past the bleed.
    void draw(QPainter& painter, Appearance appearance) {
        const double h = height();
        const double gap = AgentRowContent::kSpacing;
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
        // The shares are recorded only while the cache is being refilled, so widths() reports the
        // layout of the last repaint of the texts and stays default before the first paint.
        widths_ = AgentsTileContent::share(
            width, stateWidth, natural(name_),
            content_.project ? std::optional<double>(natural(project_)) : std::nullopt,
            content_.summary ? std::optional<double>(natural(summary_)) : std::nullopt);
        name_.draw(painter, QRectF(x, 0, widths_.name, h), Theme::primary().resolve(appearance),
                   Qt::AlignLeft);
        if (content_.project) {
            // The project follows the name, one gap to its right.
            project_.draw(painter, QRectF(x + widths_.name + gap, 0, widths_.project, h),
                          tertiaryColor().resolve(appearance), Qt::AlignLeft);
        }
        if (content_.summary) {
            // The summary is right-aligned so that it ends one gap left of the state label.
            const double summaryRight = right - stateWidth - gap;
            summary_.draw(painter, QRectF(summaryRight - widths_.summary, 0, widths_.summary, h),
                          Theme::secondary().resolve(appearance), Qt::AlignRight);
        }
    }

  private:
    // Horizontally half a dot past the bleed, vertically at the row's middle.
    QPointF dotCentre() const { return {kBleed + AgentRowContent::kDotSize / 2, height() / 2.0}; }

    AgentRowContent content_;
    AttentionDotContent dot_;
    TextRun name_;
    TextRun project_;
    TextRun summary_;
    TextRun state_;
    Pulse* pulse_ = nullptr;
    AgentRowWidths widths_;
    // Holds the painted texts and badge, keyed by appearance alone, so a change of look redraws
    // them and nothing else does.
    CachedDrawing cache_;
};

// Listens only to the agents field; the zero-margin vertical layout lets the single Tile child
// fill the widget.
AgentsTile::AgentsTile(AppModel& model, QWidget* parent)
    : ModelTile(model, {AppModel::Field::agents}, parent) {
    setObjectName(QStringLiteral("agentsTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    start();
}

// Collects the last shares of the current tile's rows in child order; before the first build, with
// no tile, the result is empty.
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

// The first call always builds because tile_ starts null; after that, an unchanged content value
// leaves the existing tile and rows alone.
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
    // The widget's height comes from the content, rounded to the nearest pixel, so the parent
    // layout gives the card exactly the room its rows need.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    tile_->contentLayout()->setSpacing(static_cast<int>(AgentsTileContent::kRowSpacing));
    tile_->setContentBleed(Row::kBleed);
    for (const AgentRowContent& row : content_.rows) {
        // Each row is parented to the new tile, so retiring that tile later takes its rows with
        // it.
        tile_->contentLayout()->addWidget(new Row(row, tile_));
    }
    // The retired tile was already unparented, so the layout holds only this new tile.
    layout()->addWidget(tile_);
    return true;
}

// Rebuilds when the next meeting, the calendar status, the model's now or the clock changes.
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
    // The content is built from the model's meeting, status and now, plus the wall clock read at
    // this moment.
    MeetingTileContent next =
        MeetingTileContent::build({model_.nextMeeting(), model_.calendarStatus(), model_.now(), systemNow()});
    // An empty caption marks a tile that has not been built yet, so the first call always
    // proceeds.
    const bool first = caption_.text().isEmpty();
    if (!first && next == content_) {
        return false;
    }
    // The button is replaced only on the first build or when its content changes, so a running
    // click connection survives other updates.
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
        // A join button is prominent, the other calendar actions use a soft button, and the none
        // kind leaves the tile without one.
        if (button.kind == MeetingButtonContent::Kind::join) {
            button_ = new ProminentButton(qt(button.label), button.symbol, this);
        } else if (button.kind != MeetingButtonContent::Kind::none) {
            button_ = new SoftButton(qt(button.label), Theme::primary(), this);
        }
        if (button_ != nullptr) {
            button_->setObjectName(QStringLiteral("meetingButton"));
            button_->setAccessibleName(qt(button.accessibleName));
            connect(button_, &QAbstractButton::clicked, this, &MeetingTile::act);
            button_->show();
            // Called directly to place the new button at once; the event argument is unused and
            // the card cache is cleared as a side effect.
            resizeEvent(nullptr);
        }
    }
    return true;
}

// Reads content_ at click time, so the action follows the most recent rebuild.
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

// Places the button at its size hint against the right padding, vertically centred. Example: a
// tile 320 × 64 with a 80 × 28 hint and padding p puts it at x = 240 − p, y = 18.
void MeetingTile::resizeEvent(QResizeEvent*) {
    card_.clear();
    if (button_ != nullptr) {
        const QSize hint = button_->sizeHint();
        const int pad = static_cast<int>(MeetingTileContent::kPadding);
        button_->setGeometry(width() - pad - hint.width(), (height() - hint.height()) / 2, hint.width(),
                             hint.height());
    }
}

void MeetingTile::paintEvent(QPaintEvent*) {
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, MeetingTileContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    // Texts end at the right padding, or one spacing left of the button when there is one.
    const double pad = MeetingTileContent::kPadding;
    double right = width() - pad;
    if (button_ != nullptr) {
        right = button_->x() - MeetingTileContent::kSpacing;
    }
    const double headerHeight = 14;
    const double headlineHeight = QFontMetricsF(TextStyles::system(14, QFont::DemiBold)).height();
    const double detailHeight = content_.detail.empty() ? 0 : QFontMetricsF(TextStyles::caption()).height();
    // The header, headline and optional detail are stacked with 4 px gaps and centred. Example:
    // header 14, headline 18, detail 15 give 14 + 4 + 18 + 4 + 15 = 55, so in a 64 px tile the
    // stack starts at y = 4.5.
    const double total = headerHeight + 4 + headlineHeight + (detailHeight > 0 ? 4 + detailHeight : 0);
    double y = (height() - total) / 2;
    const double symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold).width();
    Symbols::draw(painter, QRectF(pad, y, symbol, headerHeight), content_.symbol, 11, QFont::DemiBold,
                  resolve(content_.symbolColor, appearance));
    // The caption starts 6 px after the symbol; its width is clamped at zero when the button
    // leaves no room.
    caption_.draw(painter, QRectF(pad + symbol + 6, y, std::max(0.0, right - pad - symbol - 6), headerHeight),
                  Theme::secondary().resolve(appearance), Qt::AlignLeft);
    y += headerHeight + 4;
    double x = pad;
    // A calendar colour puts a dot before the headline, shifting the headline right by the dot
    // plus 6 px.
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
    // The detail line is skipped when its text is empty, matching the zero height used for
    // centring.
    if (detailHeight > 0) {
        detail_.draw(painter, QRectF(pad, y, std::max(0.0, right - pad), detailHeight),
                     Theme::secondary().resolve(appearance), Qt::AlignLeft);
    }
}

// Transport buttons live in a separate row widget with a horizontal layout, placed by hand at the
// strip's right. The waveform effect pulse is made here, but its area and whether it runs are set
// only by followEffect.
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
    effect_ = new Pulse(this, std::chrono::milliseconds(SymbolEffectContent::kCycleMilliseconds));
    effect_->setLook(
        [](double phase) { return SymbolEffectContent::look(Symbols::layers("waveform"), phase); });
    effect_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
    start();
}

// built_ is needed because an empty content (no track) is a valid state, so the first call must
// proceed even when next equals the initial content_.
bool NowPlayingStrip::rebuild() {
    const std::optional<NowPlaying>& track = model_.nowPlaying();
    std::optional<NowPlayingStripContent> next;
    if (track) {
        next = NowPlayingStripContent::build(*track, Motion::reduceMotion());
    }
    if (built_ && next == content_) {
        return false;
    }
    built_ = true;
    content_ = std::move(next);
    title_.set(content_ ? qt(content_->title) : QString(), TextStyles::system(13, QFont::DemiBold));
    subtitle_.set(content_ ? qt(content_->subtitle) : QString(), TextStyles::caption());
    setAccessibleName(content_ ? qt(content_->accessibleName) : QString());
    // Buttons are only made or updated while there is a track; without one the texts are cleared
    // and paintEvent draws nothing.
    if (content_) {
        showButtons(content_->buttons);
    }
    followEffect();
    return true;
}

// Fills the three transport slots in order. The command each button sends is the one captured when
// it was created; later calls update only its symbol and label.
void NowPlayingStrip::showButtons(const std::array<TransportButtonContent, 3>& buttons) {
    // Made once; play and pause then trade the middle button's symbol and label in place.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons_[i] != nullptr) {
            buttons_[i]->setSymbol(buttons[i].symbol, qt(buttons[i].label));
            continue;
        }
        buttons_[i] = new IconButton(buttons[i].symbol, qt(buttons[i].label),
                                     NowPlayingStripContent::kButtonSize, buttonRow_);
        // Slot index names the buttons transport.0 to transport.2.
        buttons_[i]->setObjectName(QStringLiteral("transport.") + QString::number(i));
        const std::string command = buttons[i].command;
        connect(buttons_[i], &QAbstractButton::clicked, this, [this, command] {
            // The track of the moment of the click, not the one the strip was built from.
            NowPlayingStripContent::send(model_.nowPlayingMonitor(), model_.nowPlaying(), command);
        });
        buttonRow_->layout()->addWidget(buttons_[i]);
        // Shown before the row takes its size: a hidden child counts for nothing in it.
        buttons_[i]->show();
    }
    // Re-places the row after its buttons may have changed size or count.
    placeButtons();
}

bool NowPlayingStrip::symbolEffectRunning() const {
    return effect_->running();
}

// A square of artwork size at the left padding, vertically centred. Example: a 56 px strip with 40
// px artwork gives y = 8.
QRectF NowPlayingStrip::artworkRect() const {
    const double art = NowPlayingStripContent::kArtworkSize;
    return {NowPlayingStripContent::kHorizontalPadding, (height() - art) / 2, art, art};
}

// Keeps the effect over the artwork and running only while there is content that asks for the
// symbol effect.
void NowPlayingStrip::followEffect() {
    effect_->setArea(artworkRect());
    effect_->setWanted(content_ && content_->symbolEffect);
}

// Sizes the button row to its hint and right-aligns it inside the horizontal padding, vertically
// centred.
void NowPlayingStrip::placeButtons() {
    const QSize hint = buttonRow_->sizeHint();
    buttonRow_->setGeometry(width() - static_cast<int>(NowPlayingStripContent::kHorizontalPadding) -
                                hint.width(),
                            (height() - hint.height()) / 2, hint.width(), hint.height());
}

// Clears the card cache, then moves the buttons and effect area to the new size.
void NowPlayingStrip::resizeEvent(QResizeEvent*) {
    card_.clear();
    placeButtons();
    followEffect();
}

void NowPlayingStrip::paintEvent(QPaintEvent*) {
    // Without a track nothing is painted, not even the card.
    if (!content_) {
        return;
    }
    const Appearance appearance = this->appearance();
    QPainter painter(this);
    paintCard(card_, painter, QSizeF(size()), theme(), appearance, NowPlayingStripContent::kRadius);
    painter.setRenderHint(QPainter::Antialiasing);

    const double pad = NowPlayingStripContent::kHorizontalPadding;
    const double art = NowPlayingStripContent::kArtworkSize;
    const QRectF artwork = artworkRect();
    const double radius = NowPlayingStripContent::kArtworkRadius;
    painter.setPen(Qt::NoPen);
    // The artwork is an accent-filled continuous rounded rectangle with the track's symbol in
    // white on top.
    painter.setBrush(Theme::accent(appearance, artwork));
    painter.drawPath(continuousRoundedRect(artwork, {radius, radius, radius, radius}));
    paintSymbolEffect(painter, artwork, content_->artworkSymbol, NowPlayingStripContent::kArtworkSymbolSize,
                      Qt::white, effect_->running() ? std::optional<double>(effect_->phase()) : std::nullopt);

    const double x = pad + art + NowPlayingStripContent::kSpacing;
    // The texts end one spacing left of the button row, so placeButtons must have run before
    // painting, as resizeEvent and showButtons ensure.
    const double right = buttonRow_->x() - NowPlayingStripContent::kSpacing;
    const double titleHeight = QFontMetricsF(TextStyles::system(13, QFont::DemiBold)).height();
    const double subtitleHeight = QFontMetricsF(TextStyles::caption()).height();
    // The title and subtitle sit 1 px apart, with the pair centred vertically.
    const double y = (height() - titleHeight - 1 - subtitleHeight) / 2;
    title_.draw(painter, QRectF(x, y, std::max(0.0, right - x), titleHeight),
                Theme::primary().resolve(appearance), Qt::AlignLeft);
    subtitle_.draw(painter, QRectF(x, y + titleHeight + 1, std::max(0.0, right - x), subtitleHeight),
                   Theme::secondary().resolve(appearance), Qt::AlignLeft);
}

} // namespace orlavo
