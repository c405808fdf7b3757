/*
 * Turns the model into the two compact forms, the island and the pill, and paints their text
 * pieces with a private Line widget. Each form builds a content value from a CompactInputs
 * snapshot. When that value differs from the last one, the form sets each Line's look and each
 * indicator's visibility, then calls place() to lay the pieces out from the trailing edge. Line
 * draws an optional lead followed by one or two coloured texts, repaints only as much as a change
 * needs, and drives its Pulse for the dot's breathing or the waveform's layers. After each rebuild
 * the pill also queues its natural width back to the model.
 */
#include "panel/compact/CompactIsland.h"
#include "panel/compact/CompactPill.h"
#include "panel/compact/ShownText.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>

#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ToolBadge.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace compact {

namespace {

// Converts a content string for Qt; QString::fromStdString reads the bytes as UTF-8.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The amber dot's ring reaches this far from its centre.
constexpr double kDotReach =
    AttentionDotContent::kSize * AttentionDotContent::kRingScale / 2 + AttentionDotContent::kRingWidth + 1;

// One painted line: an optional lead (symbol, attention dot, tool badge or small circle), then a
// text in one or two colours. Its size is its natural size; only an eliding line is cut.
class Line : public QWidget {
  public:
    enum class Lead { none, symbol, attention, badge, circle };

    // Mouse events pass through the line to the form beneath, and the fixed size policy keeps
    // layouts from stretching it past its hint. The pulse starts with the dot's period at the
    // breath frame rate; followMotion later sets the period for whichever lead is in use.
    explicit Line(const char* name, QWidget* parent)
        : QWidget(parent),
          pulse_(new Pulse(this, std::chrono::milliseconds(AttentionDotContent::kPulseMilliseconds))) {
        setObjectName(QString::fromLatin1(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        pulse_->setFramesPerSecond(Pulse::kBreathFramesPerSecond);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Everything one line shows; set() compares a new Look with the current one field by field to
    // decide how much to repaint.
    struct Look {
        Lead lead = Lead::none;
        std::string symbol;
        double symbolSize = 10;
        // Colours the symbol lead and the circle lead; the other leads ignore it.
        RoleColor leadColor{ColorRole::blue, 1};
        // Read only when the lead is the attention dot.
        AttentionDotContent dot;
        // The symbol's layers light up in turn (the waveform), unless motion is reduced.
        bool symbolEffect = false;
        // Read only when the lead is the tool badge.
        ToolBadgeContent badge;
        double leadSpacing = 5;
        QString text;
        RoleColor textColor{ColorRole::primary, 1};
        // Drawn right after the text in its own colour; the island's limit status puts the reset
        // countdown here after the percent.
        QString rest;
        RoleColor restColor{ColorRole::primary, 1};
        QFont font;
        // Cut at the tail with an ellipsis, never mid-letter, when the line gets less than its
        // natural width: the text, or only the rest after it.
        bool elide = false;
        bool elideRest = false;
        // When empty, the accessible name falls back to the text followed by the rest.
        QString accessibleName;
    };

    // The natural width is measured once here, on text plus rest in the exact font, and geometry
    // is updated only when that width moves, so a tick that keeps the width causes no relayout.
    // The repaint has three cases: a change beyond the text, or a new width, repaints everything;
    // a change of text alone repaints from the text's x; no change repaints nothing.
    void set(Look look) {
        // A countdown's tick changes only the text: only the text is repainted.
        const bool onlyText =
            look.lead == look_.lead && look.symbol == look_.symbol && look.leadColor == look_.leadColor &&
            look.font == look_.font && look.textColor == look_.textColor && look.rest == look_.rest &&
            look.restColor == look_.restColor && look.symbolEffect == look_.symbolEffect &&
            look.dot.pulses == look_.dot.pulses && look.dot.ringOpacity == look_.dot.ringOpacity &&
            look.badge == look_.badge && look.leadSpacing == look_.leadSpacing;
        // Compared before look_ is replaced, since the move below overwrites the old text.
        const bool sameText = look.text == look_.text;
        look_ = std::move(look);
        exact_ = TextStyles::ExactFont(look_.font);
        const double natural = exact_.advance(look_.text + look_.rest);
        // natural_ starts at -1, so the first set always counts as resized and asks for geometry.
        const bool resized = natural != natural_;
        natural_ = natural;
        setAccessibleName(look_.accessibleName.isEmpty() ? look_.text + look_.rest : look_.accessibleName);
        if (resized) {
            updateGeometry();
        }
        // Runs before the repaint so the pulse's period, look and area match the new lead.
        followMotion();
        if (!onlyText || resized) {
            update();
        } else if (!sameText) {
            // The text starts after the lead and its spacing. For example, a lead 10 wide with
            // spacing 5 gives x = 15, so only the strip from 15 to the right edge is repainted.
            const double x = leadWidth() > 0 ? leadWidth() + look_.leadSpacing : 0;
            update(QRectF(x, 0, width() - x, height()).toAlignedRect());
        }
    }
    const Look& look() const { return look_; }
    // Width of the lead column. Square leads also use it as their height in sizeHint, and zero
    // means no lead and no spacing.
    double leadWidth() const {
        switch (look_.lead) {
        case Lead::none:
            return 0;
        case Lead::symbol:
            return Symbols::size(look_.symbol, look_.symbolSize, QFont::DemiBold).width();
        case Lead::attention:
            // Room for the pulse's ring, which reaches past the dot.
            return AttentionDotContent::kSize * AttentionDotContent::kRingScale +
                   AttentionDotContent::kRingWidth;
        case Lead::badge:
            return ToolBadgeContent::kSize;
        case Lead::circle:
            return FocusIndicatorContent::kDotSize;
        }
        return 0;
    }
    // Adds the spacing only when there is a lead. For example, a lead 6 wide with spacing 5 before
    // 40 of text gives 51.
    double naturalWidth() const {
        const double lead = leadWidth();
        return (lead > 0 ? lead + look_.leadSpacing : 0) + natural_;
    }
    // What the last paint drew after eliding; it is empty until the first paint.
    QString shown() const { return shown_; }
    // A text's width in this line's font.
    double textWidth(const QString& text) const { return exact_.advance(text); }
    const Pulse* pulse() const { return pulse_; }
    // The height is the tallest of the font's height, the lead column and, for the attention dot,
    // its ring's full reach on both sides. Both sizes are rounded up so neither the text nor the
    // ring is clipped.
    QSize sizeHint() const override {
        const double height =
            std::max({exact_.height(), leadWidth(), look_.lead == Lead::attention ? 2 * kDotReach : 0});
        return {static_cast<int>(std::ceil(naturalWidth())), static_cast<int>(std::ceil(height))};
    }
    // An eliding line reports zero as its minimum width so it can be squeezed; any other line asks
    // for its full natural size.
    QSize minimumSizeHint() const override {
        return look_.elide ? QSize(0, sizeHint().height()) : sizeHint();
    }

  protected:
    // The pulse's area depends on the height, so it is refreshed on each resize.
    void resizeEvent(QResizeEvent*) override { followMotion(); }
    // Paints the lead vertically centred in its column, then the text on a baseline that centres
    // the font's height. The pulse's phase is used only while the pulse runs, so a stopped pulse
    // leaves the lead in its still look.
    void paintEvent(QPaintEvent* event) override {
        const Appearance appearance = ViewContext::of(this).appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double h = height();
        const double lead = leadWidth();
        switch (look_.lead) {
        case Lead::none:
            break;
        case Lead::symbol:
            paintSymbolEffect(painter, QRectF(0, 0, lead, h), look_.symbol, look_.symbolSize,
                              look_.leadColor.resolve(appearance),
                              pulse_->running() ? std::optional<double>(pulse_->phase()) : std::nullopt);
            break;
        case Lead::attention:
            // A stopped pulse draws the dot at full fade, 1.
            paintAttentionDot(painter, QPointF(lead / 2, h / 2), look_.dot, appearance,
                              pulse_->running() ? AttentionDotContent::fade(pulse_->phase()) : 1);
            break;
        case Lead::badge:
            paintToolBadge(painter, QPointF(0, (h - lead) / 2), look_.badge);
            break;
        case Lead::circle:
            painter.setPen(Qt::NoPen);
            painter.setBrush(look_.leadColor.resolve(appearance));
            painter.drawEllipse(QRectF(0, (h - lead) / 2, lead, lead));
            break;
        }
        double x = lead > 0 ? lead + look_.leadSpacing : 0;
        // A pulse frame repaints only the dot: the text is left alone.
        if (event->rect().right() < x) {
            return;
        }
        // For example, a row 24 high and a font 14 high with ascent 11 put the baseline at 5 + 11
        // = 16.
        const double baseline = (h - exact_.height()) / 2 + exact_.ascent();
        // Elision gets the room after the lead; the rest, if any, gets only what remains after the
        // drawn text.
        const QString text = look_.elide ? exact_.elided(look_.text, width() - x) : look_.text;
        painter.setPen(look_.textColor.resolve(appearance));
        exact_.draw(painter, QPointF(x, baseline), text);
        // Recorded while painting, so shownText reports the string as last drawn; a dot-only frame
        // returns before this point and leaves it unchanged.
        shown_ = text;
        if (!look_.rest.isEmpty()) {
            // Advances by the width of the text actually drawn, which is the elided one when
            // eliding.
            x += exact_.advance(text);
            // The pill's limit sets elideRest, so its percent stays whole and only the reset text
            // after it is cut.
            const QString rest = look_.elideRest ? exact_.elided(look_.rest, width() - x) : look_.rest;
            painter.setPen(look_.restColor.resolve(appearance));
            exact_.draw(painter, QPointF(x, baseline), rest);
            shown_ += rest;
        }
    }

  private:
    // A square twice kDotReach wide around the dot's centre, so pulse repaints cover the ring at
    // its widest.
    QRectF dotRect() const {
        const QPointF centre(leadWidth() / 2, height() / 2.0);
        return {centre.x() - kDotReach, centre.y() - kDotReach, 2 * kDotReach, 2 * kDotReach};
    }

    // The attention dot pulses and the waveform lights up its bars; each repaints only its lead.
    void followMotion() {
        // Each branch sets the period, the look and the area before setWanted, so a pulse started
        // here runs with the current lead's settings.
        if (look_.lead == Lead::attention) {
            pulse_->setPeriod(std::chrono::milliseconds(AttentionDotContent::kPulseMilliseconds));
            pulse_->setLook(&AttentionDotContent::look);
            pulse_->setArea(dotRect());
            pulse_->setWanted(look_.dot.pulses);
        } else if (look_.lead == Lead::symbol && look_.symbolEffect) {
            pulse_->setPeriod(std::chrono::milliseconds(SymbolEffectContent::kCycleMilliseconds));
            // The layers are captured when the look is set, so a new symbol needs another
            // followMotion, which set() and resizeEvent both call.
            pulse_->setLook([layers = Symbols::layers(look_.symbol)](double phase) {
                return SymbolEffectContent::look(layers, phase);
            });
            pulse_->setArea(QRectF(0, 0, leadWidth(), height()));
            pulse_->setWanted(true);
        } else {
            // Any other lead, including a symbol without the effect, stops the pulse and clears
            // its area.
            pulse_->setWanted(false);
            pulse_->setArea(std::nullopt);
        }
    }

    Look look_;
    // Measures and draws the text; set() rebuilds it from the look's font.
    TextStyles::ExactFont exact_{QFont()};
    double natural_ = -1;
    QString shown_;
    // Created as a child of this line, so Qt deletes it with the line.
    Pulse* pulse_;
};

// Shared by both forms: a circle in the focus dot's colour before the countdown, with the size and
// text colour chosen by the caller.
Line::Look focusLook(const FocusIndicatorContent& focus, double size, RoleColor color) {
    Line::Look look;
    look.lead = Line::Lead::circle;
    look.leadColor = {focus.dot, 1};
    look.text = qt(focus.countdown);
    look.textColor = color;
    look.font = TextStyles::system(size, QFont::Medium);
    look.accessibleName = qt(focus.accessibleName);
    return look;
}

// The model's fields the compact forms read.
bool readByCompactForms(AppModel::Field field) {
    using F = AppModel::Field;
    // A field not named here returns false and triggers no rebuild, so the forms re-read the model
    // only when a listed field changes.
    switch (field) {
    case F::now:
    case F::clock:
    case F::nowPlaying:
    case F::nowPlayingEnabled:
    case F::nextMeeting:
    case F::meetingsEnabled:
    case F::agents:
    case F::agentsEnabled:
    case F::usage:
    case F::trackClaude:
    case F::trackCodex:
    case F::trackGemini:
    case F::micIndicator:
    case F::micLive:
    case F::showBattery:
    case F::battery:
    case F::focusEnabled:
    case F::minutes:
    case F::notchWidth:
    case F::topBand:
    case F::island:
    case F::onboarded:
        return true;
    default:
        return false;
    }
}

// Both forms pass the model's current time as the system time; the island content uses it to tell
// whether a meeting is in progress.
TimePoint systemNow(const AppModel& model) {
    return model.currentTime();
}

// Places a widget at x, `width` wide, at its own height centred in a row `rowHeight` high.
void placeCentred(QWidget* widget, double x, double width, double rowHeight) {
    // The widget keeps its hint height. x and the vertical offset are rounded to the nearest pixel
    // and the width is rounded up. For example, a widget 14 high in a row 24 high, at x 30.4 with
    // width 40.2, lands at (30, 5) with size 41 × 14.
    const int height = widget->sizeHint().height();
    widget->setGeometry(static_cast<int>(std::lround(x)),
                        static_cast<int>(std::lround((rowHeight - height) / 2)),
                        static_cast<int>(std::ceil(width)), height);
}

} // namespace

// dynamic_cast yields null for any widget that is not a Line, and that case returns an empty
// string.
QString shownText(const QWidget* line) {
    const auto* painted = dynamic_cast<const Line*>(line);
    return painted != nullptr ? painted->shown() : QString();
}

} // namespace compact

using compact::Line;

// Creates every child before the first rebuild so rebuild can set their looks. That first rebuild
// always applies because built_ is still false, and only afterwards are model changes connected.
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
    // Only changes to fields the compact forms read lead to a rebuild.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (compact::readByCompactForms(field)) {
            rebuild();
        }
    });
}

// The cast relies on status_ being the Line created in the constructor.
const Pulse* CompactIsland::pulse() const {
    return static_cast<Line*>(status_)->pulse();
}

// Builds a fresh content from a model snapshot and returns early when it equals the last one, so
// repeated change signals cost no relayout or repaint.
void CompactIsland::rebuild() {
    CompactIslandContent next = CompactIslandContent::build(
        CompactInputs::of(model_, compact::systemNow(model_), Motion::reduceMotion()));
    if (built_ && next == content_) {
        return;
    }
    built_ = true;
    content_ = std::move(next);
    setAccessibleName(compact::qt(content_.accessibleName));

    Line::Look status;
    status.font = TextStyles::system(content_.textSize, content_.textWeight);
    status.text = compact::qt(content_.text);
    // A lone text takes the primary colour. With a rest, the text is the limit's percent and takes
    // the quota's tint.
    status.textColor = {content_.rest.empty() ? ColorRole::primary : content_.percentColor, 1};
    status.rest = compact::qt(content_.rest);
    status.elide = content_.elideTail;
    status.accessibleName = compact::qt(content_.statusAccessibleName);
    // At most one lead: a symbol wins over the attention dot, which wins over the badge; with none
    // of them the status has no lead.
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

    // Visibility is set before place(), which skips pieces hidden relative to the island.
    focus_->setVisible(content_.focus.has_value());
    if (content_.focus) {
        static_cast<Line*>(focus_)->set(
            compact::focusLook(*content_.focus, content_.focus->textSize, {ColorRole::primary, 1}));
    }
    mic_->setVisible(content_.micDot);
    battery_->setVisible(content_.battery.has_value());
    // The battery's state is read from the model, not the content, and is set only when both
    // exist; the percent shows only when the content built percent text.
    if (content_.battery && model_.battery()) {
        battery_->setShowPercent(content_.battery->percentText.has_value());
        battery_->setState(*model_.battery());
    }
    // The height is the rounded top band, for example 32.6 becomes 33.
    setFixedHeight(static_cast<int>(std::lround(content_.height)));
    // The island itself paints only the mark, which moves with its height alone.
    place();
}

void CompactIsland::resizeEvent(QResizeEvent*) {
    place();
}

// Lays out the right half from the trailing edge inward: the button first, then battery, focus and
// mic, each at its hint width with kRightSpacing before it. For example, with width 400, trailing
// padding 10, button 20, and a shown battery 30 wide with spacing 6, right ends at 400 − 10 − 20 −
// 36 = 334.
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
    for (QWidget* widget : {static_cast<QWidget*>(battery_), focus_, static_cast<QWidget*>(mic_)}) {
        // isVisibleTo checks visibility relative to the island, so hidden pieces are skipped even
        // while the island itself is not shown.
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
    // An eliding status is capped at the left half. Any other status may grow up to the spacing
    // before the last indicator placed.
    const double room = content_.elideTail ? C::kHalfWidth - left : right - C::kRightSpacing - left;
    // Clamped at zero, so a crowded row gives the status no width instead of a negative one.
    centred(status_, left, std::max(0.0, std::min(status->naturalWidth(), room)));
}

// Only the leaf mark is painted here, and only when the dirty rect touches it, so repaints
// elsewhere on the island skip the painter.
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

// Builds every child before the first rebuild, which always applies because built_ is false, then
// rebuilds only on changes to fields the compact forms read.
CompactPill::CompactPill(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("compactPillContent"));
    mark_ = new LeafMark(CompactPillContent::kMarkSize, this);
    mark_->setObjectName(QStringLiteral("pillMark"));
    title_ = new Line("pillTitle", this);
    agents_ = new Line("pillAgents", this);
    limit_ = new Line("pillLimit", this);
    mic_ = new MicDot(this);
    mic_->setObjectName(QStringLiteral("pillMicDot"));
    battery_ = new BatteryGlyph(true, true, this);
    battery_->setObjectName(QStringLiteral("pillBattery"));
    focus_ = new Line("pillFocus", this);
    button_ = new IconButton(CompactPillContent::kButtonSymbol,
                             QString::fromLatin1(CompactPillContent::kButtonLabel),
                             CompactPillContent::kButtonSize, this);
    button_->setObjectName(QStringLiteral("pillOpenButton"));
    connect(button_, &QAbstractButton::clicked, this, [this] { emit model_.openPanel(true); });
    rebuild();
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (compact::readByCompactForms(field)) {
            rebuild();
        }
    });
}

// The fixed part is the padding on both sides, the mark, the minimum spacer and the button, plus
// each shown agents, mic, battery and focus piece at its hint width, with kSpacing between every
// two pieces. The limit is measured twice: as its full natural width, and as limitKept, which is
// its lead, spacing and percent without the reset text. This lets fit() cut only the rest. For
// example, with only the limit shown, pieces is 5 and four spacings are added.
CompactPillContent::Widths CompactPill::widths() const {
    using C = CompactPillContent;
    C::Widths widths;
    // Mark, title, spacer and button, then each shown piece, with the spacing between each two.
    int pieces = 4;
    widths.fixed = 2 * C::kHorizontalPadding + C::kMarkSize + C::kMinimumSpacer + C::kButtonSize;
    for (const QWidget* piece :
         {agents_, static_cast<QWidget*>(mic_), static_cast<QWidget*>(battery_), focus_}) {
        // isHidden reads the widget's own hidden flag, so the sums are right even before the pill
        // is shown.
        if (!piece->isHidden()) {
            widths.fixed += piece->sizeHint().width();
            ++pieces;
        }
    }
    if (!limit_->isHidden()) {
        const auto* limit = static_cast<const Line*>(limit_);
        widths.limit = limit->naturalWidth();
        widths.limitKept =
            limit->leadWidth() + limit->look().leadSpacing + limit->textWidth(limit->look().text);
        ++pieces;
    }
    widths.fixed += (pieces - 1) * C::kSpacing;
    widths.title = static_cast<const Line*>(title_)->naturalWidth();
    return widths;
}

void CompactPill::resizeEvent(QResizeEvent*) {
    place();
}

void CompactPill::place() {
    using C = CompactPillContent;
    const double h = height();
    // The width passed to fit is the widget's width plus both horizontal paddings, the same
    // paddings that widths() counts in its fixed part.
    const C::Fit fit = C::fit(widths(), width() + 2 * C::kHorizontalPadding);
    compact::placeCentred(mark_, 0, C::kMarkSize, h);
    // The title sits after the mark and one spacing, at the width fit gives it.
    compact::placeCentred(title_, C::kMarkSize + C::kSpacing, fit.title, h);
    // From the trailing edge: every piece at its own width but the limit, which may lose its reset.
    double right = width();
    for (QWidget* piece : {static_cast<QWidget*>(button_), focus_, static_cast<QWidget*>(battery_),
                           static_cast<QWidget*>(mic_), limit_, agents_}) {
        if (piece->isHidden()) {
            continue;
        }
        // Only the limit takes fit's width; every other piece keeps its hint width. A spacing is
        // taken after each placed piece, including the last.
        const double w = piece == limit_ ? fit.limit : piece->sizeHint().width();
        right -= w;
        compact::placeCentred(piece, right, w, h);
        right -= C::kSpacing;
    }
}

// Queued, so the width is read after the current rebuild and any layout it sets off; the width
// from natural() is rounded up before it is reported.
void CompactPill::report() {
    // After this change has run its course: the model's answer resizes the window.
    QMetaObject::invokeMethod(
        this, [this] { model_.setMeasuredPillWidth(std::ceil(widths().natural())); }, Qt::QueuedConnection);
}

// Returns early on unchanged content. Otherwise it ends with place() and report(), so every
// applied change re-lays the pill and re-reports its width.
void CompactPill::rebuild() {
    CompactPillContent next = CompactPillContent::build(
        CompactInputs::of(model_, compact::systemNow(model_), Motion::reduceMotion()));
    if (built_ && next == content_) {
        return;
    }
    built_ = true;
    content_ = std::move(next);

    Line::Look title;
    title.text = compact::qt(content_.title);
    title.font = TextStyles::system(CompactPillContent::kTitleSize, QFont::DemiBold);
    title.elide = true;
    static_cast<Line*>(title_)->set(std::move(title));

    agents_->setVisible(content_.agents.has_value());
    if (content_.agents) {
        Line::Look agents;
        agents.lead = Line::Lead::attention;
        // Uses the content's attention dot when there is one, else builds one under the current
        // reduce-motion setting.
        agents.dot = content_.attentionDot.value_or(AttentionDotContent::build(Motion::reduceMotion()));
        agents.leadSpacing = CompactPillContent::kGroupSpacing;
        agents.text = compact::qt(content_.agents->count);
        agents.font = TextStyles::system(CompactPillContent::kFigureSize, QFont::DemiBold);
        agents.accessibleName = compact::qt(content_.agents->accessibleName);
        static_cast<Line*>(agents_)->set(std::move(agents));
    }
    limit_->setVisible(content_.limit.has_value());
    if (content_.limit) {
        Line::Look limit;
        limit.lead = Line::Lead::symbol;
        limit.symbol = content_.limit->symbol;
        limit.leadColor = {content_.limit->symbolColor, 1};
        limit.leadSpacing = CompactPillContent::kLimitSpacing;
        limit.text = compact::qt(content_.limit->percent);
        // The rest is the limit text after its leading percent, so the text must begin with the
        // percent; substr throws std::out_of_range if the percent is longer than the text. For
        // example, text "42% · 2h" with percent "42%" gives the rest " · 2h".
        limit.rest = compact::qt(content_.limit->text.substr(content_.limit->percent.size()));
        limit.elideRest = true;
        limit.font = TextStyles::system(CompactPillContent::kFigureSize, QFont::DemiBold);
        limit.accessibleName = compact::qt(content_.limit->accessibleName);
        static_cast<Line*>(limit_)->set(std::move(limit));
    }
    mic_->setVisible(content_.micDot);
    battery_->setVisible(content_.battery.has_value());
    if (content_.battery && model_.battery()) {
        // Unlike the island, the pill always shows the battery's percent.
        battery_->setShowPercent(true);
        battery_->setState(*model_.battery());
    }
    focus_->setVisible(content_.focus.has_value());
    if (content_.focus) {
        Line::Look look =
            compact::focusLook(*content_.focus, content_.focus->textSize, {ColorRole::secondary, 1});
        // The focus takes the group spacing between its circle and the countdown, and secondary
        // text instead of the island's primary.
        look.leadSpacing = CompactPillContent::kGroupSpacing;
        static_cast<Line*>(focus_)->set(std::move(look));
    }
    place();
    report();
}

} // namespace orlavo
