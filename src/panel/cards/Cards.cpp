/*
 * Builds the panel's cards as Qt widgets: the shared card frame, the budget strip, the onboarding
 * card and the focus card, plus private helpers for labels, glyphs and a plain button. Each card
 * reads AppModel, turns it into a content value through its content type's build, and rebuilds
 * only when AppModel::changed names a field it shows and the new content differs. The budget strip
 * paints its content itself. The onboarding and focus cards lay out child widgets and report their
 * height back to the model from a queued call after each resize or show.
 */
#include "panel/cards/BudgetStrip.h"
#include "panel/cards/CardFrame.h"
#include "panel/cards/FocusCard.h"
#include "panel/cards/OnboardingCard.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "panel/controls/Motion.h"
#include "panel/controls/ProgressRing.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"

namespace orlavo {

namespace {

// Converts the content types' std::string texts into QString for the widgets.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A plain-text label in a font and a colour role that follows the view context.
class Text : public QLabel {
  public:
    // Plain-text format keeps the label from reading markup in the text, and the translucent
    // background lets the card show through. Calling recolor here gives the first paint the role's
    // colour.
    Text(const QString& text, QFont font, ColorRole role, bool wrap, QWidget* parent)
        : QLabel(parent), role_(role) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(font);
        setWordWrap(wrap);
        setAttribute(Qt::WA_TranslucentBackground);
        recolor();
    }

  protected:
    // Only the view-context change event triggers a recolor, so a theme or appearance switch
    // updates the palette without rebuilding the label.
    bool event(QEvent* event) override {
        if (event->type() == ViewContext::changedEvent()) {
            recolor();
        }
        return QLabel::event(event);
    }

  private:
    // Only WindowText is replaced; the rest of the inherited palette is kept.
    void recolor() {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, RoleColor{role_, 1}.resolve(ViewContext::of(this).appearance));
        setPalette(palette);
    }
    ColorRole role_;
};

// A symbol glyph in a fixed frame, hidden from accessibility.
class Glyph : public QWidget {
  public:
    Glyph(std::string symbol, double size, double frame, ColorRole role, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), size_(size), role_(role) {
        // The width is the given frame; the height is the glyph's rendered height rounded up.
        setFixedSize(static_cast<int>(frame),
                     static_cast<int>(std::ceil(Symbols::size(symbol_, size_, QFont::DemiBold).height())));
        // Clicks pass through the glyph to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so the glyph follows the appearance without
        // handling the change event.
        Symbols::draw(painter, QRectF(rect()), symbol_, size_, QFont::DemiBold,
                      RoleColor{role_, 1}.resolve(ViewContext::of(this).appearance));
    }

  private:
    std::string symbol_;
    double size_;
    ColorRole role_;
};

// A chrome-less text button.
class PlainButton : public QAbstractButton {
  public:
    PlainButton(const QString& text, QFont font, ColorRole role, QWidget* parent)
        : QAbstractButton(parent), role_(role) {
        setText(text);
        setFont(font);
        setCursor(Qt::PointingHandCursor);
        // A fixed policy keeps layouts from stretching the button beyond its size hint.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The hint is the text's advance and line height rounded up, with no padding, so the
        // button is exactly the size of its label.
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height()))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        QColor color = RoleColor{role_, 1}.resolve(ViewContext::of(this).appearance);
        if (isDown()) {
            // While pressed, the text drops to 60% of the role colour's alpha.
            color.setAlphaF(color.alphaF() * 0.6);
        }
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

  private:
    ColorRole role_;
};

// Takes the font by value and returns the modified copy, so the caller's font is untouched.
QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// none and onTrack both fall through to blueDeep, the same mapping build uses for statusColor.
ColorRole statusColor(BudgetStatus status) {
    if (status == BudgetStatus::warning) {
        return ColorRole::amber;
    }
    if (status == BudgetStatus::over) {
        return ColorRole::red;
    }
    return ColorRole::blueDeep;
}

} // namespace

CardFrame::CardFrame(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    // Expanding horizontally and fixed vertically: cards take the panel's width, while each card
    // sets its own height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CardFrame::paintEvent(QPaintEvent*) {
    const ViewContext context = ViewContext::of(this);
    QPainter painter(this);
    const size_t key = qHash(QSize(width(), height())) ^ (static_cast<size_t>(context.theme) << 8) ^
                       (static_cast<size_t>(context.appearance) << 12);
    const TileCard card = tileCard(context.theme, radius_);
    // The callback draws background then border over the whole widget rectangle from the origin.
    card_.paint(painter, QPointF(0, 0), QSizeF(size()), key, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(QPointF(0, 0), QSizeF(size()));
        card.paintBackground(p, bounds, context.appearance);
        card.paintBorder(p, bounds, context.appearance);
    });
}

// The budget strip paints its own content over the card; only "Set budget" is a widget.
BudgetStrip::BudgetStrip(AppModel& model, QWidget* parent)
    : CardFrame(BudgetStripContent::kRadius, parent), model_(model) {
    setObjectName(QStringLiteral("budgetStrip"));
    // The strip is fixed at kHeight pixels tall (72).
    setFixedHeight(static_cast<int>(BudgetStripContent::kHeight));
    // The button exists before the first rebuild, which shows or hides it and places it.
    setBudget_ = new PlainButton(qt(content_.setBudgetLabel), semibold(TextStyles::caption()),
                                 ColorRole::blueDeep, this);
    setBudget_->setObjectName(QStringLiteral("setBudgetButton"));
    // The monitors tab is set on the model before openSettings is emitted, so the settings window
    // opens on that tab.
    connect(setBudget_, &QAbstractButton::clicked, this, [this] {
        model_.setSettingsTab("monitors");
        emit model_.openSettings();
    });
    // built_ is still false here, so this first rebuild always applies its content.
    rebuild();
    // Changes to other fields are ignored, so unrelated model updates never repaint the strip.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        using F = AppModel::Field;
        if (field == F::usage || field == F::budgetUSD || field == F::now || field == F::trackCodex ||
            field == F::trackClaude) {
            rebuild();
        }
    });
}

void BudgetStrip::rebuild() {
    // Held in a local so the Calendar reference stored in inputs stays valid while build runs.
    const Calendar calendar = model_.calendar();
    // quotas is true when the model lists any limit window, which hides the Codex reset countdown.
    const BudgetStripInputs inputs{model_.usage(), model_.budgetUSD(),  model_.now(),
                                   calendar,       model_.trackCodex(), !model_.quotas().empty()};
    BudgetStripContent next = BudgetStripContent::build(inputs);
    // Not the whole content: the month's share moves with every tick of `now` and is drawn only as
    // the fill without a budget; the colours and look follow the status.
    if (built_ && next.headline == content_.headline && next.detail == content_.detail &&
        next.status == content_.status && next.fillFraction == content_.fillFraction &&
        next.setBudget == content_.setBudget && next.accessibleName == content_.accessibleName) {
        return;
    }
    // From here on, later rebuilds may skip unchanged content.
    built_ = true;
    content_ = std::move(next);
    // The accessible name is set on the strip itself; the painted texts are not separate elements.
    setAccessibleName(qt(content_.accessibleName));
    setBudget_->setVisible(content_.setBudget);
    const QSize hint = setBudget_->sizeHint();
    const double pad = BudgetStripContent::kPadding;
    // The button goes to the bottom-right corner, inset by the padding. For width 300, hint 60×16
    // and pad 14 it lands at (226, 42); paintEvent later aligns its top with the detail line.
    setBudget_->setGeometry(static_cast<int>(width() - pad - hint.width()),
                            static_cast<int>(height() - pad - hint.height()), hint.width(), hint.height());
    // Schedules a repaint; the texts and the bar exist only in paintEvent.
    update();
}

void BudgetStrip::paintEvent(QPaintEvent* event) {
    // The card is painted first, then the content over it with a separate painter.
    CardFrame::paintEvent(event);
    const ViewContext context = ViewContext::of(this);
    const Appearance appearance = context.appearance;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pad = BudgetStripContent::kPadding;
    // w is the inner width between the left and right padding.
    const double w = width() - 2 * pad;

    const QFont header = semibold(TextStyles::caption());
    const QFont headline = TextStyles::system(12, QFont::DemiBold);
    const QFont detail = TextStyles::caption();
    const QFontMetricsF headerMetrics(header);
    const QFontMetricsF headlineMetrics(headline);
    const QFontMetricsF detailMetrics(detail);
    const double rowHeight = std::max(headerMetrics.height(), headlineMetrics.height());
    const double total = rowHeight + BudgetStripContent::kSpacing + BudgetStripContent::kBarHeight +
                         BudgetStripContent::kSpacing + detailMetrics.height();
    // Header row, bar and detail line are stacked and centred vertically. With row 16 and detail
    // 14, the total is 16+5+6+5+14 = 46, so y starts at (72−46)/2 = 13.
    double y = (height() - total) / 2;

    // Tinted from the status, the same mapping that gives content_.statusColor.
    const ColorRole tint = statusColor(content_.status);
    const QSizeF symbol = Symbols::size(content_.symbol, 11, QFont::DemiBold);
    Symbols::draw(painter, QRectF(pad, y, symbol.width(), rowHeight), content_.symbol, 11, QFont::DemiBold,
                  RoleColor{tint, 1}.resolve(appearance));
    QFont capitals = header;
    capitals.setCapitalization(QFont::AllUppercase);
    // The header is drawn in capitals with 0.5 px tracking, 6 px right of the symbol.
    capitals.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(capitals);
    painter.setPen(Theme::secondary().resolve(appearance));
    painter.drawText(QRectF(pad + symbol.width() + 6, y, w, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     qt(content_.header));
    painter.setFont(headline);
    painter.setPen(RoleColor{content_.headlineColor, 1}.resolve(appearance));
    // The headline is right-aligned across the same row as the header.
    painter.drawText(QRectF(pad, y, w, rowHeight), Qt::AlignRight | Qt::AlignVCenter, qt(content_.headline));
    y += rowHeight + BudgetStripContent::kSpacing;

    const double bar = BudgetStripContent::kBarHeight;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::tileFill(context.theme, appearance));
    // The track spans the full width. A corner radius of half the bar height gives round ends.
    painter.drawRoundedRect(QRectF(pad, y, w, bar), bar / 2, bar / 2);
    // The fill is at least kMinimumFill (4 px), so an empty bar still shows a stub, and at most w.
    // For w 272 and fraction 0.25 it is 68 px.
    const double fill = std::max(BudgetStripContent::kMinimumFill, w * content_.fillFraction);
    const QRectF fillRect(pad, y, std::min(fill, w), bar);
    if (content_.gradient) {
        // The gradient runs across the fill alone, from blueSoft at its left end to blue at its
        // right.
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        gradient.setColorAt(0, Theme::blueSoft().resolve(appearance));
        gradient.setColorAt(1, Theme::blue().resolve(appearance));
        painter.setBrush(gradient);
    } else {
        painter.setBrush(RoleColor{content_.statusColor, 1}.resolve(appearance));
    }
    painter.drawRoundedRect(fillRect, bar / 2, bar / 2);
    y += bar + BudgetStripContent::kSpacing;

    // While the button shows, the detail text leaves room for its width plus a 4 px gap.
    const double buttonRoom = setBudget_->isVisible() ? setBudget_->sizeHint().width() + 4 : 0;
    painter.setFont(detail);
    painter.setPen(Theme::secondary().resolve(appearance));
    // Text that would run under the button is cut with an ellipsis.
    const QString line = detailMetrics.elidedText(qt(content_.detail), Qt::ElideRight, w - buttonRoom);
    painter.drawText(QRectF(pad, y, w - buttonRoom, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    if (setBudget_->isVisible()) {
        const QSize hint = setBudget_->sizeHint();
        const QRect place(static_cast<int>(width() - pad - hint.width()), static_cast<int>(y), hint.width(),
                          hint.height());
        // The button's top follows the detail line's y. The geometry is set only when it differs
        // from what the button already has.
        if (setBudget_->geometry() != place) {
            setBudget_->setGeometry(place);
        }
    }
}

QWidget* principle(const PrincipleContent& content, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("principle"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(PrincipleContent::kSpacing));
    // The glyph is top-aligned so it stays level with the title when the detail wraps onto more
    // lines.
    layout->addWidget(new Glyph(content.symbol, PrincipleContent::kSymbolSize, PrincipleContent::kSymbolFrame,
                                ColorRole::blue, row),
                      0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(static_cast<int>(PrincipleContent::kTextSpacing));
    texts->addWidget(new Text(qt(content.title),
                              TextStyles::system(PrincipleContent::kTitleSize, QFont::DemiBold),
                              ColorRole::primary, false, row));
    texts->addWidget(new Text(qt(content.detail), TextStyles::caption(), ColorRole::secondary, true, row));
    // Stretch factor 1 gives the texts all width beside the glyph, which the wrapping detail
    // needs.
    layout->addLayout(texts, 1);
    return row;
}

OnboardingCard::OnboardingCard(AppModel& model, QWidget* parent)
    : CardFrame(OnboardingCardContent::kRadius, parent), model_(model) {
    setObjectName(QStringLiteral("onboardingCard"));
    // The content is built once from the model's title; this card does not listen for model
    // changes.
    const OnboardingCardContent content = OnboardingCardContent::build(model_.title());
    auto* column = new QVBoxLayout(this);
    const int pad = static_cast<int>(OnboardingCardContent::kPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(static_cast<int>(OnboardingCardContent::kSpacing));
    auto* heading = new Text(qt(content.heading),
                             TextStyles::system(OnboardingCardContent::kHeadingSize, QFont::DemiBold),
                             ColorRole::primary, true, this);
    heading->setObjectName(QStringLiteral("onboardingHeading"));
    column->addWidget(heading);
    introduction_ =
        new Text(qt(content.introduction), TextStyles::callout(), ColorRole::secondary, true, this);
    introduction_->setObjectName(QStringLiteral("onboardingIntroduction"));
    column->addWidget(introduction_);
    auto* principles = new QVBoxLayout;
    principles->setSpacing(static_cast<int>(OnboardingCardContent::kPrincipleSpacing));
    for (const PrincipleContent& each : content.principles) {
        principles->addWidget(principle(each, this));
    }
    column->addLayout(principles);
    column->addSpacing(static_cast<int>(OnboardingCardContent::kButtonTopPadding));
    button_ = new ProminentButton(qt(content.button), this);
    button_->setObjectName(QStringLiteral("getStartedButton"));
    // The button only marks the user as onboarded in the model.
    connect(button_, &QAbstractButton::clicked, this, [this] { model_.setOnboarded(true); });
    column->addWidget(button_, 0, Qt::AlignLeft);
    // A Minimum vertical policy lets the card grow to the height its wrapped text needs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void OnboardingCard::resizeEvent(QResizeEvent* event) {
    CardFrame::resizeEvent(event);
    // Both resize and show report, because the height the model needs depends on the current
    // width.
    report();
}

void OnboardingCard::showEvent(QShowEvent* event) {
    CardFrame::showEvent(event);
    report();
}

void OnboardingCard::report() {
    // After this layout pass: the model's answer resizes the window, which must not happen inside it.
    QMetaObject::invokeMethod(
        this, [this] { measure(); }, Qt::QueuedConnection);
}

void OnboardingCard::measure() {
    // Wrapped text is as tall as the width it is given.
    if (width() > 0) {
        // With wrapping labels the layout has height-for-width, so the height is computed for this
        // width; otherwise the size hint's height is used.
        model_.setMeasuredCardHeight(AppModel::Card::onboarding, layout()->hasHeightForWidth()
                                                                     ? layout()->totalHeightForWidth(width())
                                                                     : layout()->totalSizeHint().height());
    }
}

namespace {

// The ring with the time or a check mark in the middle; one spoken element. A tick of the clock
// repaints the figure alone; the ring is repainted when its arc moved by about half a pixel.
class FocusRing : public QWidget {
  public:
    // The ring is drawn again when its progress crossed one of this many steps.
    static constexpr double kRingSteps = 720;
    // The roll of changed digits lasts 350 ms and runs once for each change.
    static constexpr std::chrono::milliseconds kTransition{350};

    explicit FocusRing(QWidget* parent)
        : QWidget(parent), transition_(new Pulse(this, kTransition, Pulse::Repeat::once)) {
        setObjectName(QStringLiteral("focusRing"));
        const int side = static_cast<int>(FocusCardContent::kRingSize);
        // The ring is a fixed square kRingSize wide.
        setFixedSize(side, side);
    }

    void set(const FocusCardContent& content) {
        // The first set always repaints everything, since nothing has been drawn yet.
        const bool first = !set_;
        set_ = true;
        const bool figureChanged = content.centre != content_.centre ||
                                   content.checkmark != content_.checkmark ||
                                   content.centreSize != content_.centreSize;
        const bool restChanged =
            first || content.caption != content_.caption || content.checkmark != content_.checkmark ||
            content.centreSize != content_.centreSize || step(content.progress) != step(content_.progress);
        // The roll runs only when both old and new figures are text, not a check mark, with the
        // same size and character count, so digits can be paired by position. Example: "12:05" to
        // "12:04". It also needs motion not reduced, the ring visible, and a set that is not the
        // first.
        if (figureChanged && !first && !Motion::reduceMotion() && isVisible() && !content_.checkmark &&
            !content.checkmark && content.centreSize == content_.centreSize &&
            content.centre.size() == content_.centre.size()) {
            // The old figure is kept so paintFigure can draw it leaving while the new one arrives.
            previous_ = qt(content_.centre);
            transition_->setArea(figureRect(content));
            transition_->setWanted(true);
        }
        content_ = content;
        // The caption is upper-cased and fitted by TextRun, which may shrink it down to
        // kCaptionMinimumScale.
        caption_.set(qt(content_.caption).toUpper(), captionFont(), FocusCardContent::kCaptionMinimumScale);
        setAccessibleName(qt(content_.ringAccessibleName));
        if (restChanged) {
            update();
        } else if (figureChanged) {
            update(figureRect(content_).toAlignedRect());
        }
    }

    // The figure's own rectangle, all a countdown's tick repaints.
    QRectF figureRect() const { return figureRect(content_); }
    const Pulse& transition() const { return *transition_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Appearance appearance = ViewContext::of(this).appearance;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At its step, so a tick between steps finds the ring already drawn.
        paintProgressRing(painter, QRectF(rect()), static_cast<double>(step(content_.progress)) / kRingSteps,
                          FocusCardContent::kRingLineWidth, appearance);
        const Layout places = layout(content_);
        if (content_.checkmark) {
            // A finished session shows the check mark symbol in blue in place of the figure.
            Symbols::draw(painter, places.figure, content_.checkmarkSymbol, FocusCardContent::kCheckmarkSize,
                          QFont::DemiBold, Theme::blue().resolve(appearance));
        } else {
            paintFigure(painter, places.figure, appearance);
        }
        // The caption is centred under the figure in the secondary colour.
        caption_.draw(painter, places.caption, Theme::secondary().resolve(appearance), Qt::AlignHCenter);
    }

  private:
    struct Layout {
        QRectF figure;
        QRectF caption;
    };

    static QFont captionFont() {
        QFont font = TextStyles::caption2();
        font.setLetterSpacing(QFont::AbsoluteSpacing, FocusCardContent::kCaptionTracking);
        return font;
    }

    static QFont figureFont(const FocusCardContent& content) {
        return TextStyles::system(content.centreSize, QFont::Light);
    }

    static long long step(double progress) {
        // Progress is clamped to 0..1 and rounded to one of 720 steps; NaN or infinity gives 0.
        // Example: 0.5 becomes 360 and 0.5007 becomes 361.
        return std::isfinite(progress) ? std::llround(std::clamp(progress, 0.0, 1.0) * kRingSteps) : 0;
    }

    Layout layout(const FocusCardContent& content) const {
        const double figureHeight =
            content.checkmark
                ? Symbols::size(content.checkmarkSymbol, FocusCardContent::kCheckmarkSize, QFont::DemiBold)
                      .height()
                : QFontMetricsF(figureFont(content)).height();
        const double captionHeight = QFontMetricsF(captionFont()).height();
        // Figure, spacing and caption are centred together in the ring, each kCentreMaxWidth wide.
        const double total = figureHeight + FocusCardContent::kCentreSpacing + captionHeight;
        const double maxWidth = FocusCardContent::kCentreMaxWidth;
        const double left = (width() - maxWidth) / 2;
        const double top = (height() - total) / 2;
        return {QRectF(left, top, maxWidth, figureHeight),
                QRectF(left, top + figureHeight + FocusCardContent::kCentreSpacing, maxWidth, captionHeight)};
    }

    QRectF figureRect(const FocusCardContent& content) const {
        // Grown by 1 px on each side so the partial repaint also covers antialiased glyph edges.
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
        // The text is centred horizontally. The baseline puts the line's full height in the middle
        // of the area.
        const double baseline = area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
        const QColor colour = Theme::primary().resolve(appearance);
        painter.setFont(font);
        // A roll needs the transition running and a previous figure of the same length; otherwise
        // the current figure is drawn plainly.
        const bool rolling = transition_->running() && previous_.size() == now.size();
        if (!rolling) {
            painter.setPen(colour);
            painter.drawText(QPointF(left, baseline), now);
            return;
        }
        const QString before = previous_;
        const double t = transitionProgress(transition_->phase());
        // A digit travels 60% of the line height as it leaves or enters.
        const double rise = metrics.height() * 0.6;
        painter.save();
        // Clipping to the figure area hides digits while they slide in from below or out above.
        painter.setClipRect(area);
        for (qsizetype i = 0; i < now.size(); ++i) {
            // Each character's x is the advance of the prefix before it, so character positions
            // match the whole string drawn at once.
            const double x = left + metrics.horizontalAdvance(now.left(i));
            if (before.at(i) == now.at(i)) {
                painter.setPen(colour);
                painter.drawText(QPointF(x, baseline), QString(now.at(i)));
                continue;
            }
            // The old digit fades out as it rises. The new one fades in from rise below. At t =
            // 0.5 each sits 0.3 line heights off the baseline at half opacity.
            painter.setPen(Theme::withOpacity(colour, 1 - t));
            painter.drawText(QPointF(x, baseline - rise * t), QString(before.at(i)));
            painter.setPen(Theme::withOpacity(colour, t));
            painter.drawText(QPointF(x, baseline + rise * (1 - t)), QString(now.at(i)));
        }
        painter.restore();
    }

    // Eased out: quick to start, settling into place.
    static double transitionProgress(double phase) {
        const double t = std::clamp(phase, 0.0, 1.0);
        // Quadratic ease-out: a phase of 0.5 gives 0.75.
        return 1 - (1 - t) * (1 - t);
    }

    FocusCardContent content_;
    bool set_ = false;
    QString previous_;
    TextRun caption_;
    Pulse* transition_;
};

} // namespace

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
    // Title and subtitle start empty; the rebuild at the end of the constructor fills them.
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
    // The main button sends whichever action the current content holds at click time.
    connect(main_, &QAbstractButton::clicked, this, [this] { press(content_.main.action); });
    buttons->addWidget(main_);
    stop_ = new SoftButton(QStringLiteral("Stop"), Theme::primary(), this);
    stop_->setObjectName(QStringLiteral("focusStopButton"));
    connect(stop_, &QAbstractButton::clicked, this, [this] { press(FocusCardContent::Action::stop); });
    buttons->addWidget(stop_);
    // The stretch keeps both buttons packed to the left.
    buttons->addStretch(1);
    column->addSpacing(static_cast<int>(FocusCardContent::kButtonTopPadding));
    column->addLayout(buttons);
    row->addLayout(column, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    rebuild();
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        using F = AppModel::Field;
        // Only the clock, now and minutes fields rebuild the card.
        if (field == F::clock || field == F::now || field == F::minutes) {
            rebuild();
        }
    });
}

void FocusCard::press(FocusCardContent::Action action) {
    model_.pressFocus(action);
}

void FocusCard::rebuild() {
    FocusCardContent next = FocusCardContent::build(FocusCardInputs::of(model_));
    // After the first build, content equal to the last build changes nothing.
    if (built_ && next == content_) {
        return;
    }
    built_ = true;
    content_ = std::move(next);
    // ring_ always holds the FocusRing made in the constructor, so the cast is to that type.
    static_cast<FocusRing*>(ring_)->set(content_);
    title_->setText(qt(content_.title));
    subtitle_->setText(qt(content_.subtitle));
    auto* main = static_cast<ProminentButton*>(main_);
    // Text and symbol are reset only when they differ; updateGeometry then lets the layout resize
    // the button for its new label.
    if (main->text() != qt(content_.main.label) || main->symbol() != content_.main.symbol) {
        main->setText(qt(content_.main.label));
        main->setSymbol(content_.main.symbol);
        main->updateGeometry();
    }
    // The Stop button shows only when the content asks for it.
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

void FocusCard::report() {
    // Deferred to after the current layout pass, for the same reason as the onboarding card's
    // report.
    QMetaObject::invokeMethod(
        this, [this] { measure(); }, Qt::QueuedConnection);
}

void FocusCard::measure() {
    // Uses the height for the current width when the layout supports it, else the size hint's
    // height, and reports nothing while the width is 0.
    if (width() > 0 && layout()->hasHeightForWidth()) {
        model_.setMeasuredCardHeight(AppModel::Card::focus, layout()->totalHeightForWidth(width()));
    } else if (width() > 0) {
        model_.setMeasuredCardHeight(AppModel::Card::focus, layout()->totalSizeHint().height());
    }
}

} // namespace orlavo
