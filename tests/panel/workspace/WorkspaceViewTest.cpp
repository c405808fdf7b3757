#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QCursor>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

#include "model/AppModelFakes.h"
#include "panel/controls/Motion.h"
#include "panel/controls/ViewContext.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/MotionPreference.h"

namespace orlavo::test {
namespace {

class WorkspaceViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Motion::usePreference(&motion);
        model = &harness.make();
        harness.settle();
        QObject::connect(model, &AppModel::openPanel,
                         [this](bool explicitly) { opens.push_back(explicitly); });
        QObject::connect(model, &AppModel::collapsePanel, [this] {
            ++collapses;
            collapsedAfter = sinceLeave.elapsed();
        });
        QObject::connect(model, &AppModel::openSettings, [this] { ++settingsOpened; });
    }
    void TearDown() override { Motion::usePreference(nullptr); }

    // A view the size the model asks for, shown offscreen.
    std::unique_ptr<WorkspaceView> makeView() {
        auto view = std::make_unique<WorkspaceView>(*model);
        resize(*view);
        view->show();
        runEventsFor(10);
        // The offscreen pointer starts inside the new window.
        opens.clear();
        return view;
    }
    // An open panel with the focus card and a meeting, 420 points tall: shorter than its column,
    // whose full height goes to `full`.
    std::unique_ptr<WorkspaceView> makeCutShortView(int* full = nullptr) {
        model->setOnboarded(true);
        model->setMeetingsEnabled(true);
        model->setFocusEnabled(true);
        model->setExpanded(true);
        auto view = makeView();
        // The focus card reports its laid-out height; the panel follows.
        resize(*view);
        if (full != nullptr) {
            *full = view->height();
        }
        view->resize(460, 420);
        runEventsFor(10);
        return view;
    }
    void resize(WorkspaceView& view) {
        const Size size = model->panelSize();
        view.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        runEventsFor(5);
    }

    static bool shows(const WorkspaceView& view, const char* name) {
        const auto* child = view.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child != nullptr && child->isVisibleTo(&view);
    }

    static void click(QWidget& widget, Qt::MouseButton button) {
        const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
        const QPointF global = widget.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &release);
    }

    // The view's pending collapse, which the tests fire in place of the clock: its one single-shot
    // timer with the hover delay.
    static QTimer* collapseTimer(const WorkspaceView& view) {
        QTimer* found = nullptr;
        int matches = 0;
        for (QTimer* timer : view.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->isSingleShot() && timer->interval() == Motion::kHoverCollapseDelay) {
                found = timer;
                ++matches;
            }
        }
        EXPECT_EQ(matches, 1);
        return found;
    }

    static QImage render(WorkspaceView& view, double scale = 1) {
        QImage image((QSizeF(view.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    FixedMotionPreference motion{true};
    ModelHarness harness;
    AppModel* model = nullptr;
    std::vector<bool> opens;
    int collapses = 0;
    int settingsOpened = 0;
    QElapsedTimer sinceLeave;
    qint64 collapsedAfter = -1;
};

TEST_F(WorkspaceViewTest, ShowsOneFormAtATime) {
    auto view = makeView();
    EXPECT_TRUE(shows(*view, "compactIsland"));
    EXPECT_FALSE(shows(*view, "compactPill"));
    EXPECT_FALSE(shows(*view, "expandedWorkspace"));

    model->setIsland(false);
    EXPECT_FALSE(shows(*view, "compactIsland"));
    EXPECT_TRUE(shows(*view, "compactPill"));
    EXPECT_FALSE(shows(*view, "expandedWorkspace"));

    model->setExpanded(true);
    EXPECT_TRUE(shows(*view, "expandedWorkspace"));
    EXPECT_FALSE(shows(*view, "careDimming"));
    EXPECT_FALSE(shows(*view, "topBand"));

    model->setIsland(true);
    EXPECT_TRUE(shows(*view, "topBand"));
    resize(*view);
    EXPECT_EQ(view->findChild<QWidget*>("topBand")->height(), 37);
}

TEST_F(WorkspaceViewTest, NotOnboardedShowsOnlyTheOnboardingPlaceThenTheRows) {
    model->setExpanded(true);
    auto view = makeView();
    for (const char* row :
         {"row.moveNotice", "row.limitAlert", "row.usageTile", "row.budgetStrip", "row.quotaStrip",
          "row.agents", "row.focusCard", "row.meetingTile", "row.nowPlaying", "row.shelf"}) {
        EXPECT_FALSE(shows(*view, row)) << row;
    }
    EXPECT_TRUE(shows(*view, "row.onboarding"));
    EXPECT_TRUE(shows(*view, "footer"));

    model->setOnboarded(true);
    model->setMeetingsEnabled(true);
    resize(*view);
    EXPECT_FALSE(shows(*view, "row.onboarding"));
    for (const char* row : {"row.usageTile", "row.budgetStrip", "row.meetingTile", "row.shelf"}) {
        EXPECT_TRUE(shows(*view, row)) << row;
    }
    for (const char* row :
         {"row.moveNotice", "row.limitAlert", "row.quotaStrip", "row.agents", "row.nowPlaying"}) {
        EXPECT_FALSE(shows(*view, row)) << row;
    }
    // The usage tile's frame holds even while its place is empty; the budget strip is as tall as counted.
    EXPECT_EQ(view->place(WorkspaceRow::usageTile)->height(), static_cast<int>(model->tileHeight()));
    EXPECT_EQ(view->place(WorkspaceRow::budgetStrip)->height(), 72);
}

TEST_F(WorkspaceViewTest, ContentTallerThanThePanelIsCutOffAtTheBottom) {
    model->setOnboarded(true);
    model->setExpanded(true);
    auto view = makeView();
    view->resize(460, 200);
    runEventsFor(10);
    EXPECT_EQ(view->place(WorkspaceRow::usageTile)->height(), static_cast<int>(model->tileHeight()));
    const auto* footer = view->findChild<QWidget*>("footer");
    EXPECT_GT(footer->mapTo(view.get(), QPoint(0, footer->height())).y(), view->height());
    EXPECT_GT(footer->height(), 0);
}

// Where a child's bottom edge lies in the view.
int bottomIn(const WorkspaceView& view, const char* name) {
    const auto* child = view.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child == nullptr ? 0 : child->mapTo(&view, QPoint(0, child->height())).y();
}

int topIn(const WorkspaceView& view, const char* name) {
    const auto* child = view.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child == nullptr ? 0 : child->mapTo(&view, QPoint(0, 0)).y();
}

// The model counts the header as laid out: the panel is as tall as its column, the footer 18 points
// above the bottom edge with the shelf's spacing above it, in both forms.
TEST_F(WorkspaceViewTest, ExpandedPanelEndsEighteenPointsBelowTheFooter) {
    model->setOnboarded(true);
    model->setExpanded(true);
    for (const bool island : {true, false}) {
        SCOPED_TRACE(island ? "island" : "pill");
        model->setIsland(island);
        auto view = makeView();
        const auto* header = view->findChild<QWidget*>("header");
        EXPECT_EQ(header->height(), header->sizeHint().height());
        EXPECT_EQ(view->height() - bottomIn(*view, "footer"), 18);
        EXPECT_EQ(topIn(*view, "footer") - bottomIn(*view, "row.shelf"), 14);
    }
}

// Before onboarding the column holds the card, then the footer, inside the panel, in both forms:
// the column is as tall as its wrapped texts at the panel's width.
TEST_F(WorkspaceViewTest, OnboardingCardHasTheFooterBelowIt) {
    model->setExpanded(true);
    for (const bool island : {true, false}) {
        SCOPED_TRACE(island ? "island" : "pill");
        model->setIsland(island);
        auto view = makeView();
        // The card reports its height for the width it got; the panel follows.
        runEventsFor(20);
        resize(*view);
        EXPECT_TRUE(shows(*view, "footer"));
        EXPECT_EQ(view->height() - bottomIn(*view, "footer"), 18);
        EXPECT_LE(bottomIn(*view, "row.onboarding") + 14, topIn(*view, "footer"));
    }
}

// A column taller than the panel scrolls under the fixed header by wheel, touchpad and keys, its bar
// shown only while it scrolls; it starts from the top again after a collapse.
TEST_F(WorkspaceViewTest, ColumnTallerThanThePanelScrollsUnderTheHeader) {
    int full = 0;
    auto view = makeCutShortView(&full);
    auto* content = view->findChild<QWidget*>("content");
    auto* bar = view->findChild<QWidget*>("scrollBar");
    auto* slide = view->findChild<QWidget*>("slide");
    const int headerBottom = bottomIn(*view, "header");
    EXPECT_EQ(content->y(), 0);
    EXPECT_FALSE(bar->isVisible());

    const auto wheel = [&](QPoint pixels, QPoint angle) {
        const QPointF at(slide->width() / 2.0, slide->height() / 2.0);
        QWheelEvent event(at, slide->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(slide, &event);
    };
    // A wheel's notch moves three lines of 20 points; a touchpad moves by its pixels.
    wheel({}, {0, -120});
    EXPECT_EQ(content->y(), -60);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->x(), view->width() - 12);
    wheel({0, 25}, {0, 120});
    EXPECT_EQ(content->y(), -35);
    EXPECT_EQ(bottomIn(*view, "header"), headerBottom);
    ASSERT_TRUE(runEventsUntil([&] { return !bar->isVisible(); }));

    // Keys reach the window first, whichever child has the focus.
    const auto key = [&](int which) {
        QKeyEvent press(QEvent::KeyPress, which, Qt::NoModifier);
        QCoreApplication::sendEvent(view->windowHandle(), &press);
    };
    key(Qt::Key_End);
    EXPECT_EQ(view->height() - bottomIn(*view, "footer"), 18);
    EXPECT_EQ(content->y(), 420 - full);
    // Past the end nothing moves.
    wheel({}, {0, -120});
    EXPECT_EQ(content->y(), 420 - full);
    key(Qt::Key_PageUp);
    EXPECT_GT(content->y(), 420 - full);
    key(Qt::Key_Home);
    EXPECT_EQ(content->y(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(content->y(), -60);

    model->setExpanded(false);
    model->setExpanded(true);
    view->resize(460, 420);
    runEventsFor(10);
    EXPECT_EQ(content->y(), 0);

    // A column that fits doesn't scroll.
    view->resize(460, full);
    runEventsFor(10);
    wheel({}, {0, -120});
    key(Qt::Key_End);
    EXPECT_EQ(content->y(), 0);
    EXPECT_FALSE(bar->isVisible());
}

// Tab to a control in the cut-off part of the column scrolls just enough to show it; a control
// already in view moves nothing.
TEST_F(WorkspaceViewTest, FocusOnACutOffControlScrollsItIntoView) {
    auto view = makeCutShortView();
    view->activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return view->isActiveWindow(); }));
    auto* content = view->findChild<QWidget*>("content");
    auto* slide = view->findChild<QWidget*>("slide");
    ASSERT_EQ(content->y(), 0);

    // The column's tab-focusable controls, top to bottom.
    std::vector<QWidget*> controls;
    for (QWidget* child : content->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) != 0 && child->isVisibleTo(view.get())) {
            controls.push_back(child);
        }
    }
    std::ranges::sort(controls, {}, [&](QWidget* w) { return w->mapTo(content, QPoint(0, 0)).y(); });
    ASSERT_GE(controls.size(), 2U);
    const auto inView = [&](QWidget* widget) {
        const QRect rect(widget->mapTo(slide, QPoint(0, 0)), widget->size());
        return rect.top() >= 0 && rect.bottom() < slide->height();
    };
    QWidget* first = controls.front();
    QWidget* last = controls.back();
    ASSERT_TRUE(inView(first));
    ASSERT_FALSE(inView(last));

    // Already in view: nothing moves.
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return first->hasFocus(); }));
    runEventsFor(10);
    EXPECT_EQ(content->y(), 0);

    last->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return inView(last); }));
    // Just enough: its bottom edge sits a small margin above the room's bottom.
    const int below = slide->height() - last->mapTo(slide, QPoint(0, last->height())).y();
    EXPECT_GE(below, 0);
    EXPECT_LE(below, 16);

    // Shift+Tab back to the top control, scrolled out of view, scrolls back up to it.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(view->windowHandle(), &end);
    ASSERT_FALSE(inView(first));
    first->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(runEventsUntil([&] { return inView(first); }));
    EXPECT_LE(first->mapTo(slide, QPoint(0, 0)).y(), 16);
    EXPECT_EQ(collapses, 0);
}

// The spring's first frame is the compact form's surface, the window already at its expanded size:
// nothing of the header is drawn outside it.
TEST_F(WorkspaceViewTest, SpringsFirstFrameDrawsNothingOutsideTheSurface) {
    motion.set(false);
    model->setIsland(false);
    auto view = makeView();
    const QSize compact = view->size();
    model->setExpanded(true);
    const Size size = model->panelSize();
    view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
    const QRectF surface = view->surfaceShape().boundingRect();
    EXPECT_EQ(surface.size(), QSizeF(compact));
    EXPECT_EQ(surface.center().x(), view->width() / 2.0);
    const QImage image = render(*view);
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (!surface.contains(QPointF(x + 0.5, y + 0.5))) {
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << ", " << y;
            }
        }
    }
}

TEST_F(WorkspaceViewTest, HeaderShowsMicCapsuleAndBatteryPlaceFromTheMonitors) {
    model->setExpanded(true);
    auto view = makeView();
    EXPECT_FALSE(shows(*view, "micCapsule"));
    EXPECT_FALSE(shows(*view, "batteryGlyph"));

    harness.monitors->mic(true);
    harness.monitors->battery(BatteryState{80, false, false, std::nullopt});
    runEventsFor(5);
    EXPECT_TRUE(shows(*view, "micCapsule"));
    EXPECT_TRUE(shows(*view, "batteryGlyph"));

    model->setMicIndicator(false);
    model->setShowBattery(false);
    EXPECT_FALSE(shows(*view, "micCapsule"));
    EXPECT_FALSE(shows(*view, "batteryGlyph"));
}

TEST_F(WorkspaceViewTest, HeaderButtonsAndTextsSpeakTheirLabels) {
    model->setExpanded(true);
    auto view = makeView();
    auto* settings = view->findChild<QAbstractButton*>("settingsButton");
    auto* collapse = view->findChild<QAbstractButton*>("collapseButton");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(collapse, nullptr);
    EXPECT_EQ(settings->accessibleName(), "Settings");
    EXPECT_EQ(collapse->accessibleName(), "Collapse workspace");
    settings->click();
    collapse->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(collapses, 1);

    QAccessibleInterface* footer = QAccessible::queryAccessibleInterface(view->findChild<QWidget*>("footer"));
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->role(), QAccessible::StaticText);
    EXPECT_EQ(footer->text(QAccessible::Name), "Local by design");
    EXPECT_EQ(view->findChild<QWidget*>("subtitle")->accessibleName(),
              "Your AI usage. Right at the top of your screen.");
}

TEST_F(WorkspaceViewTest, LeftClickOpensTheCollapsedPanelOnly) {
    auto view = makeView();
    click(*view, Qt::RightButton);
    EXPECT_TRUE(opens.empty());
    // A click on an empty place inside reaches the view too.
    click(*view->compactIsland(), Qt::LeftButton);
    EXPECT_EQ(opens, std::vector<bool>{true});

    model->setExpanded(true);
    click(*view, Qt::LeftButton);
    EXPECT_EQ(opens, std::vector<bool>{true});
}

TEST_F(WorkspaceViewTest, EnteringOpensByHoverAndAlwaysWakesCare) {
    auto view = makeView();
    harness.current = at(30);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_EQ(opens, std::vector<bool>{false});
    EXPECT_EQ(model->lastInteraction(), at(30));

    model->setHoverOpen(false);
    harness.current = at(60);
    view->hover(true);
    EXPECT_EQ(opens, std::vector<bool>{false});
    EXPECT_EQ(model->lastInteraction(), at(60));
}

TEST_F(WorkspaceViewTest, LeavingAHoverOpenedPanelCollapsesItAfterTheDelay) {
    auto view = makeView();
    model->setExpanded(true);
    model->expandedByHover = true;
    sinceLeave.start();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.get(), &leave);
    ASSERT_TRUE(runEventsUntil([this] { return collapses == 1; }));
    // Not before the delay; how much later depends on how busy the machine is.
    EXPECT_GE(collapsedAfter, 440);
}

TEST_F(WorkspaceViewTest, CollapseIsCancelledOrSkipped) {
    auto view = makeView();
    model->setExpanded(true);
    model->expandedByHover = true;

    QTimer* pending = collapseTimer(*view);
    ASSERT_NE(pending, nullptr);

    // Back within the delay: stays open.
    view->hover(false);
    EXPECT_TRUE(pending->isActive());
    view->hover(true);
    EXPECT_FALSE(pending->isActive());
    EXPECT_EQ(collapses, 0);

    // Collapsed by other means during the wait: the task finds nothing to do.
    view->hover(false);
    model->expandedByHover = false;
    ASSERT_TRUE(pending->isActive());
    pending->stop();
    QMetaObject::invokeMethod(pending, "timeout");
    EXPECT_EQ(collapses, 0);

    // Opened by a click: leaving never collapses it.
    view->hover(false);
    EXPECT_FALSE(pending->isActive());
    EXPECT_EQ(collapses, 0);
}

// The panel's menu, or a shelf item's, takes the pointer from a hover-opened panel: the panel
// stays open while the menu is up; closed with the pointer outside, it collapses after the delay,
// closed with the pointer inside, it stays.
TEST_F(WorkspaceViewTest, AMenuOverAHoverOpenedPanelKeepsItOpenUntilItCloses) {
    auto view = makeView();
    model->setExpanded(true);
    model->expandedByHover = true;
    resize(*view);
    const QPoint inside = view->mapToGlobal(view->rect().center());
    const QPoint outside = view->mapToGlobal(QPoint(view->width() + 60, view->height() + 60));
    for (const bool closedOutside : {true, false}) {
        SCOPED_TRACE(closedOutside ? "closed outside" : "closed inside");
        QCursor::setPos(inside);
        runEventsFor(20);
        collapses = 0;
        QMenu menu;
        menu.addAction(QStringLiteral("Entry"));
        menu.popup(inside);
        ASSERT_TRUE(runEventsUntil([&] { return menu.isVisible(); }));
        // The menu's grab takes the pointer from the panel.
        view->hover(false);
        runEventsFor(700);
        EXPECT_EQ(collapses, 0) << "collapsed under the open menu";

        QCursor::setPos(closedOutside ? outside : inside);
        runEventsFor(20);
        sinceLeave.start();
        menu.hide();
        if (closedOutside) {
            ASSERT_TRUE(runEventsUntil([this] { return collapses == 1; }));
            EXPECT_GE(collapsedAfter, 440);
        } else {
            runEventsFor(700);
            EXPECT_EQ(collapses, 0);
        }
    }
}

// "Get started" may shrink a hover-opened panel from under the pointer: the leave that follows
// isn't the user's and keeps the panel open; the next visit's leave collapses it.
TEST_F(WorkspaceViewTest, ALeaveCausedByThePanelShrinkingDoesNotCollapseIt) {
    auto view = makeView();
    model->setExpanded(true);
    model->expandedByHover = true;
    resize(*view);
    const int height = view->height();
    QCursor::setPos(view->mapToGlobal(QPoint(view->width() / 2, height - 10)));
    runEventsFor(20);
    view->hover(true);
    view->resize(view->width(), height - 100);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view.get(), &leave);
    runEventsFor(700);
    EXPECT_EQ(collapses, 0) << "the shrinking's leave collapsed the panel";

    view->hover(true);
    sinceLeave.start();
    view->hover(false);
    ASSERT_TRUE(runEventsUntil([this] { return collapses == 1; })) << "the next real leave";
    EXPECT_GE(collapsedAfter, 440);

    // Shrinking with the pointer still inside: its next leave is the user's.
    view->resize(view->width(), height);
    QCursor::setPos(view->mapToGlobal(QPoint(view->width() / 2, 10)));
    runEventsFor(20);
    view->hover(true);
    view->resize(view->width(), height - 100);
    view->hover(false);
    EXPECT_TRUE(runEventsUntil([this] { return collapses == 2; }));
}

TEST_F(WorkspaceViewTest, ChildrenDrawInThePanelThemeAndAppearance) {
    auto view = makeView();
    view->setSystemAppearance(Appearance::light);
    EXPECT_EQ(ViewContext::of(view->place(WorkspaceRow::shelf)),
              (ViewContext{PanelTheme::midnight, Appearance::dark}));
    model->setPanelTheme(PanelTheme::daylight);
    EXPECT_EQ(ViewContext::of(view->place(WorkspaceRow::shelf)),
              (ViewContext{PanelTheme::daylight, Appearance::light}));
    model->setAppearance("dark");
    EXPECT_EQ(ViewContext::of(view->compactIsland()), (ViewContext{PanelTheme::daylight, Appearance::dark}));
}

TEST_F(WorkspaceViewTest, MidnightPaintsBlackAndDaylightLight) {
    model->setOnboarded(true);
    model->setExpanded(true);
    auto view = makeView();
    view->setSystemAppearance(Appearance::light);
    const QPoint inside(6, view->height() / 2);
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(*view, scale);
        EXPECT_EQ(image.pixelColor((QPointF(inside) * scale).toPoint()), QColor(Qt::black)) << scale;
        // The island's top corners are square, its bottom ones round.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255) << scale;
        EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0) << scale;
    }

    model->setPanelTheme(PanelTheme::daylight);
    const QColor light = render(*view).pixelColor(inside);
    EXPECT_GT(light.alpha(), 150);
    EXPECT_GT(light.lightnessF(), 0.8);

    view->setSystemAppearance(Appearance::dark);
    EXPECT_LT(render(*view).pixelColor(inside).lightnessF(), 0.3);
}

TEST_F(WorkspaceViewTest, CareDimsAndShiftsOnlyTheCompactFormsWhileOn) {
    auto view = makeView();
    auto* effect =
        qobject_cast<QGraphicsOpacityEffect*>(view->findChild<QWidget*>("careDimming")->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    model->setOledCare(true);
    harness.current = at(130);
    for (int tick = 0; tick < 6; ++tick) {
        model->careTickFired();
    }
    ASSERT_EQ(model->careLevel(), OLEDCare::Level::dim);
    // Reduced motion: no fade.
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.45);
    const OLEDCare::Offset shift = OLEDCare::shift(1);
    EXPECT_EQ(view->compactIsland()->pos(), QPoint(shift.x, shift.y));

    model->setOledCare(false);
    EXPECT_FALSE(effect->isEnabled());
    EXPECT_EQ(view->compactIsland()->pos(), QPoint(0, 0));
}

TEST_F(WorkspaceViewTest, SpringGrowsTheSurfaceAndThenStops) {
    motion.set(false);
    auto view = makeView();
    const QSize compact = view->size();
    model->setExpanded(true);
    resize(*view);
    const QRectF full(view->rect());
    const QRectF early = view->surfaceShape().boundingRect();
    EXPECT_LT(early.width(), full.width());
    EXPECT_GE(early.width(), compact.width() - 1);
    EXPECT_LT(view->findChild<QWidget*>("content")->y(), 0);

    const auto animations = view->findChildren<QVariantAnimation*>();
    ASSERT_TRUE(runEventsUntil([&] {
        return std::none_of(animations.begin(), animations.end(),
                            [](auto* a) { return a->state() == QAbstractAnimation::Running; });
    }));
    EXPECT_EQ(view->surfaceShape().boundingRect(), full);
    EXPECT_EQ(view->findChild<QWidget*>("content")->y(), 0);
    EXPECT_FALSE(view->findChild<QWidget*>("content")->graphicsEffect()->isEnabled());
}

TEST_F(WorkspaceViewTest, WithoutTheSpringTheSurfaceJumpsAndTheContentFades) {
    motion.set(false);
    auto view = makeView();
    view->setSpringAllowed(false);
    model->setExpanded(true);
    resize(*view);
    EXPECT_EQ(view->surfaceShape().boundingRect(), QRectF(view->rect()));
    EXPECT_EQ(view->findChild<QWidget*>("content")->y(), 0);
    EXPECT_TRUE(view->findChild<QWidget*>("content")->graphicsEffect()->isEnabled());
    ASSERT_TRUE(
        runEventsUntil([&] { return !view->findChild<QWidget*>("content")->graphicsEffect()->isEnabled(); }));
}

TEST_F(WorkspaceViewTest, ChangesThatDontMatterDontRepaint) {
    model->setOnboarded(true);
    model->setExpanded(true);
    auto view = makeView();
    // The first paints are done before counting starts.
    processPendingEvents();
    EventCounter paints(QEvent::Paint);
    view->installEventFilter(&paints);
    model->setMinutes(30);
    model->setSettingsTab("general");
    model->setHoverOpen(false);
    model->setExpanded(true);
    // No repaint within 100 ms.
    runEventsFor(100);
    EXPECT_EQ(paints.count, 0);

    model->setPanelTheme(PanelTheme::graphite);
    EXPECT_TRUE(runEventsUntil([&] { return paints.count > 0; }));
}

} // namespace
} // namespace orlavo::test
