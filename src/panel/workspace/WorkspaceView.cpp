/*
 * Builds the panel's widget tree once: the expanded workspace of top band, header and scrolling
 * content column, and the OLED-care layer holding the compact island and pill. Each place is then
 * filled with its feature view. Every model change recomputes inputs and layout through
 * layoutWorkspace, and apply acts only when the layout differs: it sets visibility and heights and
 * the view context, starts the expand or collapse animation, and fades or glides the care values.
 * The surface is painted behind everything, grown from the compact rectangle while opening and
 * otherwise cached in a pixmap. Hover, clicks and Tab order are handled here too, with a timer for
 * the hover collapse and a watched popup menu that can hold that collapse back.
 */
#include "panel/workspace/WorkspaceView.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include "model/AppModel.h"
#include "panel/cards/BudgetStrip.h"
#include "panel/cards/FocusCard.h"
#include "panel/cards/OnboardingCard.h"
#include "panel/compact/CompactIsland.h"
#include "panel/compact/CompactIslandContent.h"
#include "panel/compact/CompactPill.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"
#include "panel/controls/Surfaces.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/ShelfView.h"
#include "panel/tiles/AgentsTile.h"
#include "panel/tiles/LimitAlertStrip.h"
#include "panel/tiles/MeetingTile.h"
#include "panel/tiles/MoveNotice.h"
#include "panel/tiles/NowPlayingStrip.h"
#include "panel/tiles/QuotaStrip.h"
#include "panel/tiles/UsageTile.h"
#include "panel/workspace/Capsule.h"
#include "panel/workspace/Drift.h"
#include "panel/workspace/FooterMark.h"
#include "panel/workspace/Header.h"
#include "panel/workspace/ScrollKeys.h"
#include "panel/workspace/Slide.h"
#include "panel/workspace/TextLine.h"
#include "platform/SystemAppearance.h"

namespace orlavo {

using workspace::Drift;
using workspace::FooterMark;
using workspace::Slide;
using workspace::TextLine;

namespace {

// Without the spring (reduce motion, or no compositor) the content only fades, this quickly.
constexpr int kFadeDuration = 200;
// Durations in milliseconds: care dimming fades over 1.2 s and care drift glides over 2 s.
constexpr int kCareLevelDuration = 1200;
constexpr int kCareShiftDuration = 2000;

// An empty place a later view fills; it takes no room until it has content.
QWidget* makePlace(const char* name, QWidget* parent, QBoxLayout* layout) {
    // Zero margins and spacing so a place adds nothing around its content; the caller's layout
    // becomes the place's own.
    auto* place = new QWidget(parent);
    place->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    place->setLayout(layout);
    return place;
}

// Texts painted by our own widgets read as static text.
QAccessibleInterface* accessibleText(const QString&, QObject* object) {
    // Installed as an accessibility factory; returning nullptr leaves every other object to the
    // factories Qt already has.
    if (auto* line = dynamic_cast<TextLine*>(object)) {
        return new QAccessibleWidget(line, QAccessible::StaticText);
    }
    if (auto* footer = dynamic_cast<FooterMark*>(object)) {
        return new QAccessibleWidget(footer, QAccessible::StaticText);
    }
    return nullptr;
}

// The reading order of rectangles: lines from top to bottom, and in a line leading to trailing. A
// line is what lies beside its first (topmost) rectangle: each rectangle whose middle falls within
// that one's height.
std::vector<std::size_t> readingOrder(const std::vector<QRectF>& places, bool rightToLeft) {
    // Indices sorted by top edge; the stable sort keeps input order for equal tops.
    std::vector<std::size_t> byTop(places.size());
    std::iota(byTop.begin(), byTop.end(), std::size_t{0});
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](std::size_t a, std::size_t b) { return places[a].top() < places[b].top(); });
    std::vector<std::size_t> order;
    std::vector<bool> placed(places.size(), false);
    // Example: A at top 0 height 20, B at top 5 height 10 (middle 10), C at top 30. A leads; B's
    // middle lies within 0..20, so A and B form one line, sorted by edge; C starts the next line.
    for (const std::size_t first : byTop) {
        if (placed[first]) {
            continue;
        }
        const QRectF& lead = places[first];
        std::vector<std::size_t> line;
        // Scans every index, skipping those already placed; the lead always joins its own line
        // because its middle lies within its own height.
        for (const std::size_t other : byTop) {
            const double middle = places[other].center().y();
            if (!placed[other] && middle >= lead.top() && middle <= lead.bottom()) {
                line.push_back(other);
                placed[other] = true;
            }
        }
        // Right to left puts the rightmost edge first; otherwise the leftmost comes first. Stable,
        // so equal edges keep their order by top.
        std::stable_sort(line.begin(), line.end(), [&](std::size_t a, std::size_t b) {
            return rightToLeft ? places[a].right() > places[b].right() : places[a].left() < places[b].left();
        });
        order.insert(order.end(), line.begin(), line.end());
    }
    return order;
}

} // namespace

WorkspaceView::WorkspaceView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The static's initialiser runs once, so the factory is installed only by the first view
    // constructed.
    static const bool accessible = [] {
        QAccessible::installFactory(&accessibleText);
        return true;
    }();
    Q_UNUSED(accessible);

    setObjectName(QStringLiteral("workspace"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel's keyboard rests here, with no control ringed: the window gives the keyboard to the
    // view as it is activated, and a click anywhere takes it back from a control.
    setFocusPolicy(Qt::StrongFocus);
    // build must run before fill, which adds views to the places build made.
    build();
    fill();

    // Single shot: a leave starts the countdown, and any later hover call stops it.
    collapseTimer_ = new QTimer(this);
    collapseTimer_->setSingleShot(true);
    // Qt's timers run on the monotonic clock.
    collapseTimer_->setTimerType(Qt::PreciseTimer);
    collapseTimer_->setInterval(Motion::kHoverCollapseDelay);
    connect(collapseTimer_, &QTimer::timeout, this, [this] {
        // Collapsed or clicked in the meantime: nothing to do.
        if (model_.expandedByHover) {
            emit model_.collapsePanel();
        }
    });

    // Opening progress from 0 to 1; duration and curve are set at each start, since they depend on
    // whether the spring is allowed.
    expanding_ = new QVariantAnimation(this);
    expanding_->setStartValue(0.0);
    expanding_->setEndValue(1.0);
    connect(expanding_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setExpandProgress(value.toDouble()); });
    // Fades a form in from 0 to 1: the expanded content when there is no spring, and the compact
    // forms after a collapse.
    formFading_ = new QVariantAnimation(this);
    formFading_->setStartValue(0.0);
    formFading_->setEndValue(1.0);
    connect(formFading_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setFormFade(value.toDouble()); });
    // Start and end values are set in apply for each change, from the opacity now shown to the new
    // one.
    careDimming_ = new QVariantAnimation(this);
    careDimming_->setDuration(kCareLevelDuration);
    careDimming_->setEasingCurve(Motion::easeInOut());
    connect(careDimming_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setCareOpacity(value.toDouble()); });
    careDrift_ = new QVariantAnimation(this);
    careDrift_->setDuration(kCareShiftDuration);
    careDrift_->setEasingCurve(Motion::easeInOut());
    connect(careDrift_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { care_->setOffset(value.toPointF()); });

    systemAppearance_ = new SystemAppearance(this);
    // Once setSystemAppearance has forced an appearance, the desktop's changes are ignored.
    connect(systemAppearance_, &SystemAppearance::changed, this, [this](Appearance appearance) {
        if (!system_) {
            inputs_.system = appearance;
            refresh();
        }
    });

    connect(&model_, &AppModel::changed, this, &WorkspaceView::refresh);

    // The first layout is compared with a default-constructed one; first makes apply set
    // everything and animate nothing.
    const WorkspaceInputs previous = inputs_;
    inputs_ = WorkspaceInputs::of(model_, systemAppearance_->current());
    const WorkspaceLayout before = layout_;
    layout_ = layoutWorkspace(inputs_);
    apply(before, previous, true);
    // Reports the header's height to the model once here; the header's relaidOut callback reports
    // it again whenever it is laid out anew.
    model_.setMeasuredHeaderHeight(header_->sizeHint().height());
}

WorkspaceView::~WorkspaceView() = default;

void WorkspaceView::build() {
    // The expanded workspace: band, header, content column.
    expanded_ = new QWidget(this);
    expanded_->setObjectName(QStringLiteral("expandedWorkspace"));
    auto* column = new QVBoxLayout(expanded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The band has no content; apply gives it its fixed height and its visibility.
    topBand_ = new QWidget(expanded_);
    topBand_->setObjectName(QStringLiteral("topBand"));
    column->addWidget(topBand_);

    auto* header = new workspace::Header(expanded_);
    // The model counts the header as laid out, which fonts may make taller than its fixed sizes.
    header->relaidOut = [this] { model_.setMeasuredHeaderHeight(header_->sizeHint().height()); };
    header_ = header;
    header_->setObjectName(QStringLiteral("header"));
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(10);
    auto* mark = new LeafMark(28, header_);
    mark->setObjectName(QStringLiteral("leafMark"));
    row->addWidget(mark);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    title_ = new TextLine(QString::fromStdString(model_.title()), TextStyles::system(15, QFont::DemiBold),
                          Theme::primary(), header_);
    title_->setObjectName(QStringLiteral("title"));
    titles->addWidget(title_);
    auto* subtitle = new TextLine(QStringLiteral("Your AI usage. Right at the top of your screen."),
                                  TextStyles::caption(), Theme::secondary(), header_);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    micCapsule_ = new workspace::Capsule(header_);
    micCapsule_->setObjectName(QStringLiteral("micCapsule"));
    auto* capsuleRow = new QHBoxLayout(micCapsule_);
    capsuleRow->setContentsMargins(8, 4, 8, 4);
    capsuleRow->setSpacing(5);
    // Empty until fill adds the mic dot.
    micDot_ = makePlace("micDot", micCapsule_, new QHBoxLayout);
    capsuleRow->addWidget(micDot_);
    auto* micText =
        new TextLine(QStringLiteral("Mic live"), TextStyles::caption2(), Theme::secondary(), micCapsule_);
    micText->setObjectName(QStringLiteral("micText"));
    capsuleRow->addWidget(micText);
    micCapsule_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(micCapsule_);

    batteryGlyph_ = makePlace("batteryGlyph", header_, new QHBoxLayout);
    batteryGlyph_->layout()->setContentsMargins(0, 0, 2, 0);
    row->addWidget(batteryGlyph_);

    auto* settings = new IconButton("gearshape", QStringLiteral("Settings"), 26, header_);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, [this] { emit model_.openSettings(); });
    row->addWidget(settings);
    auto* collapse = new IconButton("chevron.up", QStringLiteral("Collapse workspace"), 26, header_);
    collapse->setObjectName(QStringLiteral("collapseButton"));
    connect(collapse, &QAbstractButton::clicked, this, [this] { emit model_.collapsePanel(); });
    row->addWidget(collapse);
    column->addWidget(header_);

    slide_ = new Slide(expanded_);
    slide_->setObjectName(QStringLiteral("slide"));
    content_ = new QWidget(slide_);
    content_->setObjectName(QStringLiteral("content"));
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(20, 6, 20, 18);
    rows->setSpacing(14);
    // One place per enumerator in enum order, so rows_[i] matches layout_.rows[i] in apply.
    for (std::size_t i = 0; i < kWorkspaceRowCount; ++i) {
        const auto which = static_cast<WorkspaceRow>(i);
        rows_[i] = makePlace(rowName(which).data(), content_, new QVBoxLayout);
        rows->addWidget(rows_[i]);
    }
    // The stretch keeps the footer at the bottom when the rows take less height than the column
    // has.
    rows->addStretch(1);
    auto* footer = new workspace::FooterMark(content_);
    footer->setObjectName(QStringLiteral("footer"));
    rows->addWidget(footer);
    slide_->setContent(content_);
    // The keys act only while the expanded form shows; showEvent installs this filter on the
    // native window.
    scrollKeys_ = new workspace::ScrollKeys(
        slide_, [this] { return layout_.form == PanelForm::expanded; }, this);
    // Starts disabled; setOpacity enables the effect only while the content is dimmed.
    contentFade_ = new QGraphicsOpacityEffect(content_);
    contentFade_->setEnabled(false);
    content_->setGraphicsEffect(contentFade_);
    column->addWidget(slide_, 1);

    // The collapsed forms, moved and dimmed together by OLED care.
    care_ = new Drift(this);
    care_->setObjectName(QStringLiteral("careDimming"));
    compactIsland_ = makePlace("compactIsland", care_, new QHBoxLayout);
    compactPill_ = makePlace("compactPill", care_, new QHBoxLayout);
    compactPill_->layout()->setContentsMargins(11, 7, 11, 7);
    compactPill_->layout()->setSpacing(10);
    // Carries the product of care opacity and form fade; see applyCareOpacity.
    careFade_ = new QGraphicsOpacityEffect(care_);
    careFade_->setEnabled(false);
    care_->setGraphicsEffect(careFade_);
}

// The feature views, each in its place; they read the model themselves.
void WorkspaceView::fill() {
    const auto put = [this](WorkspaceRow row, QWidget* widget) { place(row)->layout()->addWidget(widget); };
    put(WorkspaceRow::moveNotice, new MoveNotice(place(WorkspaceRow::moveNotice)));
    put(WorkspaceRow::limitAlert, new LimitAlertStrip(model_, place(WorkspaceRow::limitAlert)));
    put(WorkspaceRow::usageTile, new UsageTile(model_, place(WorkspaceRow::usageTile)));
    put(WorkspaceRow::quotaStrip, new QuotaStrip(model_, place(WorkspaceRow::quotaStrip)));
    put(WorkspaceRow::agents, new AgentsTile(model_, place(WorkspaceRow::agents)));
    put(WorkspaceRow::meetingTile, new MeetingTile(model_, place(WorkspaceRow::meetingTile)));
    put(WorkspaceRow::nowPlaying, new NowPlayingStrip(model_, place(WorkspaceRow::nowPlaying)));

    auto* mic = new MicDot(micDot_);
    mic->setObjectName(QStringLiteral("micDotGlyph"));
    micDot_->layout()->addWidget(mic);

    auto* battery = new BatteryGlyph(true, true, batteryGlyph_);
    battery->setObjectName(QStringLiteral("batteryGlyphView"));
    batteryGlyph_->layout()->addWidget(battery);
    // Follows the model on each change; with no battery the glyph keeps its last state.
    const auto follow = [battery, this] {
        if (model_.battery()) {
            battery->setState(*model_.battery());
        }
    };
    follow();
    connect(&model_, &AppModel::changed, battery, follow);

    compactIsland_->layout()->addWidget(new CompactIsland(model_, compactIsland_));
    compactPill_->layout()->addWidget(new CompactPill(model_, compactPill_));

    // The order of creation doesn't set the order on screen: each view goes into its own fixed
    // place.
    put(WorkspaceRow::budgetStrip, new BudgetStrip(model_, place(WorkspaceRow::budgetStrip)));
    put(WorkspaceRow::onboarding, new OnboardingCard(model_, place(WorkspaceRow::onboarding)));
    put(WorkspaceRow::focusCard, new FocusCard(model_, place(WorkspaceRow::focusCard)));

    put(WorkspaceRow::shelf, new ShelfView(model_, place(WorkspaceRow::shelf)));
}

// A forced appearance sticks: refresh uses it from now on, and the desktop's changes are ignored.
void WorkspaceView::setSystemAppearance(Appearance appearance) {
    system_ = appearance;
    inputs_.system = appearance;
    refresh();
}

bool WorkspaceView::active() const {
    return focusActive(model_.clock());
}

void WorkspaceView::refresh() {
    const WorkspaceInputs previous = inputs_;
    // The forced appearance wins; otherwise the desktop's current one is read.
    inputs_ = WorkspaceInputs::of(model_, system_.value_or(systemAppearance_->current()));
    const WorkspaceLayout before = layout_;
    layout_ = layoutWorkspace(inputs_);
    // An equal layout means nothing to apply, so model changes that alter no layout value cost no
    // widget work.
    if (!(layout_ == before)) {
        apply(before, previous, false);
    }
}

void WorkspaceView::apply(const WorkspaceLayout& before, const WorkspaceInputs& previous, bool first) {
    const ViewContext context{layout_.theme, layout_.appearance};
    if (first || context != ViewContext::of(this)) {
        ViewContext::set(this, context);
    }

    const bool expanded = layout_.form == PanelForm::expanded;
    // Rounded to whole pixels; when the band doesn't show, the layout gives it height 0.
    topBand_->setFixedHeight(static_cast<int>(std::lround(layout_.topBandHeight)));
    topBand_->setVisible(layout_.topBandShown);
    micCapsule_->setVisible(layout_.micCapsule);
    batteryGlyph_->setVisible(layout_.batteryPlace);
    for (std::size_t i = 0; i < kWorkspaceRowCount; ++i) {
        const RowPlace& place = layout_.rows[i];
        // A fixed height pins the place; otherwise the limits are reset, so a place that once had
        // a fixed height takes its own size again.
        if (place.height) {
            rows_[i]->setFixedHeight(static_cast<int>(std::lround(*place.height)));
        } else {
            rows_[i]->setMinimumHeight(0);
            rows_[i]->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        rows_[i]->setVisible(place.shown);
    }
    compactIsland_->setVisible(layout_.form == PanelForm::compactIsland);
    compactPill_->setVisible(layout_.form == PanelForm::compactPill);
    expanded_->setVisible(expanded);
    care_->setVisible(!expanded);
    if (!expanded) {
        // The next opening starts at the top.
        slide_->scrollTo(0, false);
    } else if (first || before.form != PanelForm::expanded) {
        // Every opening starts with no control ringed; Tab then starts from the top.
        setFocus(Qt::OtherFocusReason);
    }

    // The first application, or reduce motion, sets the care values at once without animating.
    const bool still = first || Motion::reduceMotion();
    // Only a change into or out of the expanded form animates; a switch between island and pill is
    // immediate.
    if (!first && before.form != layout_.form) {
        if (expanded) {
            startExpanding();
        } else if (before.form == PanelForm::expanded) {
            startCollapsing();
        }
    }

    // Care: only a change of the level fades and only a change of the drift glides.
    if (still || previous.careLevel == inputs_.careLevel) {
        careDimming_->stop();
        setCareOpacity(layout_.careOpacity);
    } else if (layout_.careOpacity != before.careOpacity) {
        careDimming_->stop();
        // Starts from the opacity now shown, so an interrupted fade continues from where it stood.
        careDimming_->setStartValue(careOpacity_);
        careDimming_->setEndValue(layout_.careOpacity);
        careDimming_->start();
    }
    const QPointF offset(layout_.careOffset.width, layout_.careOffset.height);
    if (still || previous.careShift == inputs_.careShift) {
        careDrift_->stop();
        care_->setOffset(offset);
    } else if (care_->offset() != offset) {
        careDrift_->stop();
        careDrift_->setStartValue(care_->offset());
        careDrift_->setEndValue(offset);
        careDrift_->start();
    }

    // The painted surface depends on these and the size, so a repaint is requested only when one
    // of them changed.
    if (first || before.bottomRadius != layout_.bottomRadius || before.topRadius != layout_.topRadius ||
        before.appearance != layout_.appearance || before.theme != layout_.theme) {
        update();
    }
}

void WorkspaceView::startExpanding() {
    formFading_->stop();
    expanding_->stop();
    // Resets the fade to 1 so the compact layer no longer carries a collapse fade that was cut
    // short.
    formFade_ = 1;
    applyCareOpacity();
    // With the spring the surface grows and the content slides down; otherwise the surface is full
    // at once and the content fades in over 200 ms.
    if (springAllowed_ && !Motion::reduceMotion()) {
        expanding_->setDuration(Motion::springDuration());
        expanding_->setEasingCurve(Motion::spring());
        setExpandProgress(0);
        expanding_->start();
    } else {
        setExpandProgress(1);
        formFading_->setDuration(kFadeDuration);
        formFading_->setEasingCurve(Motion::easeInOut());
        setFormFade(0);
        formFading_->start();
    }
}

void WorkspaceView::startCollapsing() {
    expanding_->stop();
    formFading_->stop();
    // Ends any opening at full progress, which clears the mask and the slide offset.
    setExpandProgress(1);
    // The window has already shrunk to the compact form, which comes in with a fade.
    const bool spring = springAllowed_ && !Motion::reduceMotion();
    formFading_->setDuration(spring ? Motion::springDuration() : kFadeDuration);
    formFading_->setEasingCurve(spring ? Motion::spring() : Motion::easeInOut());
    setFormFade(0);
    formFading_->start();
}

void WorkspaceView::setExpandProgress(double progress) {
    expandProgress_ = progress;
    // Example: slide height 300 and content height 500 at progress 0.25 give (1 - 0.25) * -500 =
    // -375, so the column sits 375 above its place. At progress 1 or more the offset is 0.
    const double slide = (1 - progress) * -std::max(slide_->height(), content_->height());
    slide_->setOffset(progress >= 1 ? 0 : slide);
    // The content's opacity follows progress, clamped to 0..1.
    setOpacity(contentFade_, std::clamp(progress, 0.0, 1.0));
    if (progress >= 1) {
        expanded_->clearMask();
    } else {
        // What lies outside the growing surface isn't drawn yet.
        expanded_->setMask(surfaceRect().toAlignedRect());
    }
    update();
}

void WorkspaceView::setFormFade(double opacity) {
    formFade_ = std::clamp(opacity, 0.0, 1.0);
    // In the expanded form the fade acts on the content; in the compact forms it multiplies with
    // care opacity on the care layer.
    if (layout_.form == PanelForm::expanded) {
        setOpacity(contentFade_, formFade_);
    } else {
        applyCareOpacity();
    }
}

void WorkspaceView::setCareOpacity(double opacity) {
    careOpacity_ = opacity;
    applyCareOpacity();
}

void WorkspaceView::applyCareOpacity() {
    setOpacity(careFade_, careOpacity_ * formFade_);
}

void WorkspaceView::setOpacity(QGraphicsOpacityEffect* effect, double opacity) {
    // A fully opaque form is drawn directly, not through the effect's offscreen pass.
    const bool dimmed = opacity < 1;
    if (dimmed) {
        effect->setOpacity(opacity);
    }
    if (effect->isEnabled() != dimmed) {
        effect->setEnabled(dimmed);
    }
}

// Turning the spring off during an opening ends it at once at full progress, so the surface isn't
// left half grown.
void WorkspaceView::setSpringAllowed(bool allowed) {
    springAllowed_ = allowed;
    if (!allowed && expanding_->state() == QAbstractAnimation::Running) {
        expanding_->stop();
        setExpandProgress(1);
    }
}

QRectF WorkspaceView::compactRect() const {
    const QRectF full(rect());
    // Until the view has been sized in a compact form, the whole rect is used.
    if (!compactSize_) {
        return full;
    }
    const double width = std::min(compactSize_->width(), full.width());
    const double height = std::min(compactSize_->height(), full.height());
    // Centred horizontally, hanging from the top edge, and no larger than the view's current size.
    return {full.center().x() - width / 2, full.top(), width, height};
}

QRectF WorkspaceView::surfaceRect() const {
    const QRectF full(rect());
    // Also before the spring's first step: the surface grows from the compact form.
    if (expandProgress_ >= 1) {
        return full;
    }
    const QRectF from = compactRect();
    // Linear mix: a compact width of 200 and a full width of 400 at progress 0.5 give 300, centred
    // on the view; never below 0.
    const auto mix = [this](double a, double b) { return a + (b - a) * expandProgress_; };
    const double width = std::max(0.0, mix(from.width(), full.width()));
    const double height = std::max(0.0, mix(from.height(), full.height()));
    return {full.center().x() - width / 2, full.top(), width, height};
}

QPainterPath WorkspaceView::surfaceShape() const {
    return IslandSurface{layout_.theme, layout_.bottomRadius, layout_.topRadius}.shape(surfaceRect());
}

void WorkspaceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A shrink with the pointer already outside means the window moved away from under the
    // pointer; hover then drops the leave that follows.
    const bool shrunk = event->size().width() < event->oldSize().width() ||
                        event->size().height() < event->oldSize().height();
    if (hovered_ && shrunk && !pointerInside()) {
        shrunkAway_ = true;
    }
    // Both layers cover the whole view; apply shows only one of them.
    expanded_->setGeometry(rect());
    care_->setGeometry(rect());
    if (layout_.form != PanelForm::expanded) {
        // Records the compact size while compact; the next opening grows from it.
        compactSize_ = QSizeF(size());
    } else if (expandProgress_ < 1) {
        // The window takes its expanded size after the spring began: grow from the new middle.
        setExpandProgress(expandProgress_);
    }
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window exists once the view shows in it; it may be a new one after a move.
    QWindow* window = this->window()->windowHandle();
    // Moves the scroll-key filter to the current native window and takes it off the previous one,
    // so only one window carries it.
    if (window != keyWindow_) {
        if (keyWindow_ != nullptr) {
            keyWindow_->removeEventFilter(scrollKeys_);
        }
        keyWindow_ = window;
        if (window != nullptr) {
            window->installEventFilter(scrollKeys_);
        }
    }
}

void WorkspaceView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSurface(painter);
}

void WorkspaceView::paintSurface(QPainter& painter) {
    const IslandSurface surface{layout_.theme, layout_.bottomRadius, layout_.topRadius};
    const QRectF area = surfaceRect();
    if (area != QRectF(rect())) {
        // Only while the surface grows: drawn directly, since every frame has another size.
        surface.paintBackground(painter, area, layout_.appearance);
        surface.paintBorder(painter, area, layout_.appearance);
        return;
    }
    // The larger of the device pixel ratio and the painter's horizontal scale, so the cached
    // pixmap stays sharp on a scaled device.
    const double scale = std::max(painter.device()->devicePixelRatioF(), painter.deviceTransform().m11());
    const SurfaceKey key{size(),           scale, layout_.theme, layout_.appearance, layout_.bottomRadius,
                         layout_.topRadius};
    // The pixmap is redrawn only when the size, scale, theme, appearance or a radius changes.
    if (surface_.isNull() || !(key == surfaceKey_)) {
        surfaceKey_ = key;
        surface_ = QPixmap((QSizeF(size()) * scale).toSize());
        surface_.setDevicePixelRatio(scale);
        surface_.fill(Qt::transparent);
        QPainter layer(&surface_);
        surface.paintBackground(layer, area, layout_.appearance);
        surface.paintBorder(layer, area, layout_.appearance);
    }
    painter.drawPixmap(QPointF(0, 0), surface_);
}

void WorkspaceView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hover(true);
}

void WorkspaceView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hover(false);
}

void WorkspaceView::hover(bool entered) {
    // Any later pointer event cancels a pending collapse.
    collapseTimer_->stop();
    hovered_ = entered;
    // A leave caused by the window shrinking away is dropped once; every hover call clears the
    // flag.
    if (std::exchange(shrunkAway_, false) && !entered) {
        return;
    }
    const HoverSteps steps =
        hoverSteps(entered, model_.expanded(), model_.hoverOpen(), model_.expandedByHover);
    if (steps.touch) {
        model_.touch();
    }
    if (steps.open) {
        emit model_.openPanel(false);
    }
    if (steps.startCollapse) {
        // Opening a menu takes the pointer from the panel; the menu's closing decides.
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu_ = menu;
            // The view watches the menu's events to learn when it hides; see eventFilter.
            menu->installEventFilter(this);
            return;
        }
        collapseTimer_->start();
    }
}

bool WorkspaceView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::Hide) {
        menu_->removeEventFilter(this);
        menu_ = nullptr;
        menuClosed();
    }
    return QWidget::eventFilter(watched, event);
}

// The leave the menu held back counts once the menu is gone with the pointer outside the panel.
void WorkspaceView::menuClosed() {
    // Rechecks the pointer, which may have come back over the panel while the menu was open.
    hovered_ = pointerInside();
    if (!hovered_ &&
        hoverSteps(false, model_.expanded(), model_.hoverOpen(), model_.expandedByHover).startCollapse) {
        collapseTimer_->start();
    }
}

// The column as laid out, not as scrolled: the header lies above all of it.
QRectF WorkspaceView::readingPlace(const QWidget* widget) const {
    // Controls in the column are placed as if the column began right under the header, so
    // scrolling doesn't change their order; other controls are mapped into the expanded workspace.
    const QPoint at = content_->isAncestorOf(widget) ? widget->mapTo(content_, QPoint(0, 0)) +
                                                           QPoint(0, header_->y() + header_->height())
                                                     : widget->mapTo(expanded_, QPoint(0, 0));
    return {QPointF(at), QSizeF(widget->size())};
}

bool WorkspaceView::takesTab(const QWidget* widget) const {
    // isVisibleTo(this) means a control inside a hidden row place doesn't take Tab.
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() && widget->isVisibleTo(this);
}

std::vector<QWidget*> WorkspaceView::keyboardControls(const QWidget* focused) const {
    if (layout_.form != PanelForm::expanded) {
        return {};
    }
    std::vector<QWidget*> controls;
    std::vector<QRectF> places;
    for (QWidget* child : expanded_->findChildren<QWidget*>()) {
        // The focused widget is kept even if it can no longer take Tab, so focusNextPrevChild can
        // find where it stood.
        if (child == focused || takesTab(child)) {
            controls.push_back(child);
            places.push_back(readingPlace(child));
        }
    }
    std::vector<QWidget*> ordered;
    ordered.reserve(controls.size());
    for (const std::size_t index : readingOrder(places, layoutDirection() == Qt::RightToLeft)) {
        ordered.push_back(controls[index]);
    }
    return ordered;
}

// Tab and Shift+Tab go round the controls in reading order, from the view itself to the first or
// the last. A control that hides with the keyboard passes it on to the one after the place it had;
// with no control left (the panel collapsed) the keyboard goes back to the view.
bool WorkspaceView::focusNextPrevChild(bool next) {
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    QWidget* current = window()->focusWidget();
    // Only focus inside the expanded workspace counts; from the view itself or anywhere else, Tab
    // starts at the first or last control.
    const QWidget* focused = current != nullptr && expanded_->isAncestorOf(current) ? current : nullptr;
    const std::vector<QWidget*> controls = keyboardControls(focused);
    const auto at = std::find(controls.begin(), controls.end(), focused);
    QWidget* target = this;
    if (at != controls.end()) {
        const auto count = static_cast<std::ptrdiff_t>(controls.size());
        const std::ptrdiff_t index = at - controls.begin();
        // Wraps round: with 4 controls at index 3, next gives (3 + 1) % 4 = 0; at index 0,
        // previous gives (0 + 3) % 4 = 3.
        target = controls[static_cast<std::size_t>((index + (next ? 1 : count - 1)) % count)];
    } else if (!controls.empty()) {
        target = next ? controls.front() : controls.back();
    }
    // A control that hid was the only one.
    if (target == focused && !takesTab(target)) {
        target = this;
    }
    target->setFocus(reason);
    // Returning true keeps Qt from moving the focus on its own.
    return true;
}

bool WorkspaceView::pointerInside() const {
    // Reads the global cursor position, so it works outside mouse events, as after a resize or a
    // menu closing.
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void WorkspaceView::mousePressEvent(QMouseEvent* event) {
    // Only a left click on the collapsed panel is ours; a right click is left to the context menu.
    if (event->button() == Qt::LeftButton && !model_.expanded()) {
        // Accepting the press is what brings the release to this widget.
        event->accept();
        return;
    }
    event->ignore();
}

void WorkspaceView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !model_.expanded() &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        emit model_.openPanel(true);
        return;
    }
    event->ignore();
}

} // namespace orlavo
