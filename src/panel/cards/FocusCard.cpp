/*
 * Builds the focus timer card and the ring inside it. FocusCard turns the model into a
 * FocusCardContent on every model change and hands it to the ring, the title and subtitle labels
 * and the two buttons, skipping work when nothing changed. Button clicks go back to the model
 * through pressFocus. The private FocusRing compares each new content with the last one to choose
 * between a full repaint and a repaint of the centre figure alone, and rolls changed digits while
 * a short one-shot pulse runs. On resize and show the card queues a measurement of its laid-out
 * height for the model.
 */
#include "panel/cards/FocusCard.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "panel/cards/CardText.h"
#include "panel/controls/Motion.h"
#include "panel/controls/ProgressRing.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

using cards::Text;

// fromStdString reads the bytes as UTF-8, so labels built as std::string keep any non-ASCII text.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The ring with the time or a check mark in the middle; one spoken element. A tick of the clock
// repaints the figure alone; the ring is repainted when its arc moved by about half a pixel.
class FocusRing : public QWidget {
  public:
    // The ring is drawn again when its progress crossed one of this many steps.
    static constexpr double kRingSteps = 720;
    // Length of the digit roll, handed to a Pulse that runs once per change rather than repeating.
    static constexpr std::chrono::milliseconds kTransition{350};

    // The pulse is created with this widget as its Qt parent, so the ring owns and destroys it.
    explicit FocusRing(QWidget* parent)
        : QWidget(parent), transition_(new Pulse(this, kTransition, Pulse::Repeat::once)) {
        setObjectName(QStringLiteral("focusRing"));
        const int side = static_cast<int>(FocusCardContent::kRingSize);
        // A fixed square, 118 by 118 with the current kRingSize, so the card's row layout never
        // stretches the ring.
        setFixedSize(side, side);
    }

    // The first call always counts as a full change, because restChanged includes first, so the
    // ring is painted completely once before any partial repaint.
    void set(const FocusCardContent& content) {
        const bool first = !set_;
        set_ = true;
        const bool figureChanged = content.centre != content_.centre ||
                                   content.checkmark != content_.checkmark ||
                                   content.centreSize != content_.centreSize;
        const bool restChanged =
            first || content.caption != content_.caption || content.checkmark != content_.checkmark ||
            content.centreSize != content_.centreSize || step(content.progress) != step(content_.progress);
        // Digits roll only when the old and new figures can be matched character by character: not
        // on the first set, not with reduced motion, only while visible, never to or from the
        // check mark, and only at the same font size and string length. For example "10:00" to
        // "09:59" rolls, while "25" to "9" is drawn straight away.
        if (figureChanged && !first && !Motion::reduceMotion() && isVisible() && !content_.checkmark &&
            !content.checkmark && content.centreSize == content_.centreSize &&
            content.centre.size() == content_.centre.size()) {
            // The old figure must be kept before content_ is overwritten on the next line, since
            // paintFigure rolls from it.
            previous_ = qt(content_.centre);
            transition_->setArea(figureRect(content));
            transition_->setWanted(true);
        }
        content_ = content;
        // The caption is reset on every call, in capitals and allowed to shrink to 70% of its size
        // to fit the column.
        caption_.set(qt(content_.caption).toUpper(), captionFont(), FocusCardContent::kCaptionMinimumScale);
        setAccessibleName(qt(content_.ringAccessibleName));
        // A ring step, caption or check mark change repaints everything; a countdown tick that
        // leaves the step unchanged repaints only the figure's rectangle.
        if (restChanged) {
            update();
        } else if (figureChanged) {
            update(figureRect(content_).toAlignedRect());
        }
    }

    // The figure's own rectangle, all a countdown's tick repaints.
    QRectF figureRect() const { return figureRect(content_); }
    // Read-only access to the roll's pulse, so its state can be inspected from outside the ring.
    const Pulse& transition() const { return *transition_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ViewContext::of(this).appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At its step, so a tick between steps finds the ring already drawn.
        paintProgressRing(painter, QRectF(rect()), static_cast<double>(step(content_.progress)) / kRingSteps,
                          FocusCardContent::kRingLineWidth, appearance);
        // Layout is recomputed on every paint from the current content, so a change of centre size
        // moves the caption too.
        const Layout places = layout(content_);
        if (content_.checkmark) {
            Symbols::draw(painter, places.figure, content_.checkmarkSymbol, FocusCardContent::kCheckmarkSize,
                          QFont::DemiBold, Theme::blue().resolve(appearance));
        } else {
            paintFigure(painter, places.figure, appearance);
        }
        // The caption is drawn in both states, below the figure or the check mark.
        caption_.draw(painter, places.caption, Theme::secondary().resolve(appearance), Qt::AlignHCenter);
    }

  private:
    struct Layout {
        QRectF figure;
        QRectF caption;
    };

    // Absolute spacing adds kCaptionTracking (0.6) pixels between letters, whatever the font size.
    static QFont captionFont() {
        QFont font = TextStyles::caption2();
        font.setLetterSpacing(QFont::AbsoluteSpacing, FocusCardContent::kCaptionTracking);
        return font;
    }

    // Light weight at the phase's size: 30 when idle, 24 in the other phases.
    static QFont figureFont(const FocusCardContent& content) {
        return TextStyles::system(content.centreSize, QFont::Light);
    }

    // Maps progress to a whole step from 0 to 720. Values outside 0...1 are clamped and a
    // non-finite value gives 0. For example 0.5 gives 360 and 0.3337 gives 240.264, rounded to
    // 240.
    static long long step(double progress) {
        return std::isfinite(progress) ? std::llround(std::clamp(progress, 0.0, 1.0) * kRingSteps) : 0;
    }

    // Centres a fixed-width column, with the figure stacked over the caption, inside the ring.
    // With a 118-pixel ring and the 78-pixel column, left is (118 - 78) / 2 = 20.
    Layout layout(const FocusCardContent& content) const {
        const double figureHeight =
            content.checkmark
                ? Symbols::size(content.checkmarkSymbol, FocusCardContent::kCheckmarkSize, QFont::DemiBold)
                      .height()
                : QFontMetricsF(figureFont(content)).height();
        const double captionHeight = QFontMetricsF(captionFont()).height();
        const double total = figureHeight + FocusCardContent::kCentreSpacing + captionHeight;
        const double maxWidth = FocusCardContent::kCentreMaxWidth;
        const double left = (width() - maxWidth) / 2;
        const double top = (height() - total) / 2;
        return {QRectF(left, top, maxWidth, figureHeight),
                QRectF(left, top + figureHeight + FocusCardContent::kCentreSpacing, maxWidth, captionHeight)};
    }

    QRectF figureRect(const FocusCardContent& content) const {
        // Grown by one pixel on each side so antialiased glyph edges are included in a figure-only
        // repaint.
        return layout(content).figure.adjusted(-1, -1, 1, 1);
    }

    // The figure counts: while the transition runs, each changed digit rolls up out of its place as
    // the new one rises into it from below (a count up, as the figure's numeric transition asks).
    void paintFigure(QPainter& painter, const QRectF& area, Appearance appearance) {
        const QFont font = figureFont(content_);
        const QFontMetricsF metrics(font);
        const QString now = qt(content_.centre);
        const double textWidth = metrics.horizontalAdvance(now);
        const double left = area.center().x() - textWidth / 2;
        // The baseline sits where the font's full line height is centred vertically in the figure
        // area.
        const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        const QColor colour = Theme::primary().resolve(appearance);
        painter.setFont(font);
        // The length check also keeps before.at(i) in range below if the figure changed length
        // after the roll began.
        const bool rolling = transition_->running() && previous_.size() == now.size();
        if (!rolling) {
            painter.setPen(colour);
            painter.drawText(QPointF(left, baseline), now);
            return;
        }
        const QString before = previous_;
        // Eased progress of the roll; the old digit fades as the new one appears.
        const double t = transitionProgress(transition_->phase());
        // Each changed digit travels 60% of the line height; with a 30-pixel line that is 18
        // pixels.
        const double rise = metrics.height() * 0.6;
        painter.save();
        // Clipping to the figure area keeps moving digits inside the rectangle that set repaints.
        painter.setClipRect(area);
        for (qsizetype i = 0; i < now.size(); ++i) {
            // Each character is placed at the advance of the text before it, so unchanged digits
            // land exactly where drawing the whole string would put them.
            const double x = left + metrics.horizontalAdvance(now.left(i));
            if (before.at(i) == now.at(i)) {
                painter.setPen(colour);
                painter.drawText(QPointF(x, baseline), QString(now.at(i)));
                continue;
            }
            // The old digit fades out while moving up by rise × t, and the new one fades in as it
            // rises from rise below the baseline to its place.
            painter.setPen(Theme::withOpacity(colour, 1 - t));
            painter.drawText(QPointF(x, baseline - rise * t), QString(before.at(i)));
            painter.setPen(Theme::withOpacity(colour, t));
            painter.drawText(QPointF(x, baseline + rise * (1 - t)), QString(now.at(i)));
        }
        painter.restore();
    }

    // Eased out: quick to start, settling into place.
    static double transitionProgress(double phase) {
        // Out-of-range phases are clamped first. At phase 0.5 the result is 1 - 0.25 = 0.75.
        const double t = std::clamp(phase, 0.0, 1.0);
        return 1 - (1 - t) * (1 - t);
    }

    FocusCardContent content_;
    // Marks that set has run at least once; until then the default content_ is not a real previous
    // state.
    bool set_ = false;
    QString previous_;
    TextRun caption_;
    Pulse* transition_;
};

} // namespace

// Lays out the ring on the left and a column on the right holding the title, the wrapped subtitle
// and the button row. It fills them once, then follows the model's changed signal.
FocusCard::FocusCard(AppModel& model, QWidget* parent)
    : CardFrame(FocusCardContent::kRadius, parent), model_(model) {
    setObjectName(QStringLiteral("focusCard"));
    auto* row = new QHBoxLayout(this);
    const int pad = static_cast<int>(FocusCardContent::kPadding);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(static_cast<int>(FocusCardContent::kSpacing));
    ring_ = new FocusRing(this);
    row->addWidget(ring_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(static_cast<int>(FocusCardContent::kTextSpacing));
    QFont titleFont = TextStyles::system(FocusCardContent::kTitleSize, QFont::DemiBold);
    title_ = new Text(QString(), titleFont, ColorRole::primary, false, this);
    title_->setObjectName(QStringLiteral("focusTitle"));
    column->addWidget(title_);
    subtitle_ = new Text(QString(), TextStyles::callout(), ColorRole::secondary, true, this);
    subtitle_->setObjectName(QStringLiteral("focusSubtitle"));
    column->addWidget(subtitle_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(static_cast<int>(FocusCardContent::kButtonSpacing));
    main_ = new ProminentButton(QString(), this);
    main_->setObjectName(QStringLiteral("focusMainButton"));
    // The lambda reads content_.main.action at click time, so one button starts, pauses or resumes
    // according to the phase shown.
    connect(main_, &QAbstractButton::clicked, this, [this] { press(content_.main.action); });
    buttons->addWidget(main_);
    stop_ = new SoftButton(QStringLiteral("Stop"), Theme::primary(), this);
    stop_->setObjectName(QStringLiteral("focusStopButton"));
    connect(stop_, &QAbstractButton::clicked, this, [this] { press(FocusCardContent::Action::stop); });
    buttons->addWidget(stop_);
    // The stretch keeps both buttons at their natural width on the left of the row.
    buttons->addStretch(1);
    column->addSpacing(static_cast<int>(FocusCardContent::kButtonTopPadding));
    column->addLayout(buttons);
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Run before connecting so the card is filled even if the model never signals a change.
    rebuild();
    connect(&model_, &AppModel::changed, this, &FocusCard::rebuild);
}

// The card does not change its own state here; what it shows changes only when rebuild reads the
// model again.
void FocusCard::press(FocusCardContent::Action action) {
    model_.pressFocus(action);
}

void FocusCard::rebuild() {
    FocusCardContent next = FocusCardContent::build(FocusCardInputs::of(model_));
    // built_ forces the first build through even if it equals the default-constructed content_.
    if (built_ && next == content_) {
        return;
    }
    built_ = true;
    content_ = std::move(next);
    // ring_ is always the FocusRing made in the constructor, which is what makes this cast valid.
    static_cast<FocusRing*>(ring_)->set(content_);
    title_->setText(qt(content_.title));
    subtitle_->setText(qt(content_.subtitle));
    auto* main = static_cast<ProminentButton*>(main_);
    // The button is touched only on a real change, and updateGeometry lets the row resize it, for
    // example when "Pause" becomes "Resume".
    if (main->text() != qt(content_.main.label) || main->symbol() != content_.main.symbol) {
        main->setText(qt(content_.main.label));
        main->setSymbol(content_.main.symbol);
        main->updateGeometry();
    }
    // Stop shows only while the run counts down or is paused; its hidden state frees its room in
    // the row.
    stop_->setVisible(content_.stop);
}

void FocusCard::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    report();
}

void FocusCard::showEvent(QShowEvent* event) {
    CardFrame::showEvent(event);
    report();
}

// Queued so the height is measured after the current resize or show event has finished.
void FocusCard::report() {
    QMetaObject::invokeMethod(
        this, [this] { measure(); }, Qt::QueuedConnection);
}

void FocusCard::measure() {
    // A zero width has nothing to measure. Height-for-width is used when wrapped text makes height
    // depend on width; otherwise the size hint's height is used.
    if (width() > 0 && layout()->hasHeightForWidth()) {
        model_.setMeasuredCardHeight(AppModel::Card::focus, layout()->totalHeightForWidth(width()));
    } else if (width() > 0) {
        model_.setMeasuredCardHeight(AppModel::Card::focus, layout()->totalSizeHint().height());
    }
}

} // namespace orlavo
