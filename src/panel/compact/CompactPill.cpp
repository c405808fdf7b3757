/*
 * Builds and lays out the pill's row from the model. On each model change, rebuild turns the model
 * into a CompactPillContent, stops if nothing differs, and otherwise fills each Line's Look and
 * shows or hides each piece. It then places the pieces and reports the row's natural width to the
 * model. place asks CompactPillContent::fit how much the title and limit get, laying the mark and
 * title from the left and the rest from the right edge. Any resize re-runs place through
 * resizeEvent.
 */
#include "panel/compact/CompactPill.h"

#include <cmath>

#include <QPainter>

#include "panel/compact/CompactLine.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"

namespace orlavo {

using compact::Line;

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
    // Run once before connecting so every piece has content and geometry from the start; built_
    // being false keeps this first pass from returning early.
    rebuild();
    connect(&model_, &AppModel::changed, this, &CompactPill::rebuild);
}

CompactPillContent::Widths CompactPill::widths() const {
    using C = CompactPillContent;
    C::Widths widths;
    // Mark, title, spacer and button, then each shown piece, with the spacing between each two.
    int pieces = 4;
    // With nothing optional shown this is 2·11 + 22 + 8 + 26 = 78 over four pieces, and the
    // spacing below adds 3·10, giving 108.
    widths.fixed = 2 * C::kHorizontalPadding + C::kMarkSize + C::kMinimumSpacer + C::kButtonSize;
    for (const QWidget* piece :
         {agents_, static_cast<QWidget*>(mic_), static_cast<QWidget*>(battery_), focus_}) {
        if (!piece->isHidden()) {
            widths.fixed += piece->sizeHint().width();
            ++pieces;
        }
    }
    if (!limit_->isHidden()) {
        // limit_ is created as a Line. limitKept is its lead, lead spacing and percent text only,
        // which is the part fit never takes away.
        const auto* limit = static_cast<const Line*>(limit_);
        widths.limit = limit->naturalWidth();
        widths.limitKept =
            limit->leadWidth() + limit->look().leadSpacing + limit->textWidth(limit->look().text);
        ++pieces;
    }
    // n pieces need n − 1 spacings; the spacer counts as a piece, so it is spaced on both sides.
    widths.fixed += (pieces - 1) * C::kSpacing;
    // The title stays out of fixed because fit shrinks it first.
    widths.title = static_cast<const Line*>(title_)->naturalWidth();
    return widths;
}

void CompactPill::resizeEvent(QResizeEvent*) {
    place();
}

void CompactPill::place() {
    using C = CompactPillContent;
    const double h = height();
    // widths() counts both paddings, but this widget spans only the content (the mark sits at x =
    // 0 and the right side starts at width()), so the paddings are added back before fitting.
    const C::Fit fit = C::fit(widths(), width() + 2 * C::kHorizontalPadding);
    compact::placeCentred(mark_, 0, C::kMarkSize, h);
    // The title starts one spacing after the mark, at whatever width fit left it, possibly 0.
    compact::placeCentred(title_, C::kMarkSize + C::kSpacing, fit.title, h);
    // From the trailing edge: every piece at its own width but the limit, which may lose its reset.
    double right = width();
    // Right to left: the button at the trailing edge and agents innermost. A hidden piece takes
    // neither room nor spacing.
    for (QWidget* piece : {static_cast<QWidget*>(button_), focus_, static_cast<QWidget*>(battery_),
                           static_cast<QWidget*>(mic_), limit_, agents_}) {
        if (piece->isHidden()) {
            continue;
        }
        const double w = piece == limit_ ? fit.limit : piece->sizeHint().width();
        right -= w;
        compact::placeCentred(piece, right, w, h);
        right -= C::kSpacing;
    }
}

void CompactPill::report() {
    // After this change has run its course: the model's answer resizes the window.
    QMetaObject::invokeMethod(
        this, [this] { model_.setMeasuredPillWidth(std::ceil(widths().natural())); }, Qt::QueuedConnection);
}

void CompactPill::rebuild() {
    CompactPillContent next = CompactPillContent::build(
        CompactInputs::of(model_, compact::systemNow(model_), Motion::reduceMotion()));
    // Equal content skips all widget work, so model changes that leave the pill alone cost no
    // repaint.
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

    // Visibility is set before place and report, because widths() and place() skip hidden pieces.
    agents_->setVisible(content_.agents.has_value());
    if (content_.agents) {
        Line::Look agents;
        agents.lead = Line::Lead::attention;
        // If the content has no dot, one is built for the current motion setting.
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
        // The text after the percent: "12% · 1h 40m" with percent "12%" leaves " · 1h 40m". It is
        // painted in the default colour and is the only part elided.
        limit.rest = compact::qt(content_.limit->text.substr(content_.limit->percent.size()));
        limit.elideRest = true;
        limit.font = TextStyles::system(CompactPillContent::kFigureSize, QFont::DemiBold);
        limit.accessibleName = compact::qt(content_.limit->accessibleName);
        static_cast<Line*>(limit_)->set(std::move(limit));
    }
    mic_->setVisible(content_.micDot);
    battery_->setVisible(content_.battery.has_value());
    // The glyph takes its state from the model directly, and only when both the content and the
    // model have a battery.
    if (content_.battery && model_.battery()) {
        battery_->setShowPercent(true);
        battery_->setState(*model_.battery());
    }
    focus_->setVisible(content_.focus.has_value());
    if (content_.focus) {
        // Secondary colour at the content's text size (12 in the pill), with the same group
        // spacing as the agent count.
        Line::Look look =
            compact::focusLook(*content_.focus, content_.focus->textSize, {ColorRole::secondary, 1});
        look.leadSpacing = CompactPillContent::kGroupSpacing;
        static_cast<Line*>(focus_)->set(std::move(look));
    }
    place();
    report();
}

} // namespace orlavo
