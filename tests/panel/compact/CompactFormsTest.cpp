/*
 * Drives the panel's compact forms (island and pill), the budget strip, the onboarding card and
 * the focus card through a model harness and an offscreen workspace view. Each fixture test calls
 * make() to set the onboarded and island defaults, build the demo or plain model, hook counters to
 * its openSettings and openPanel signals, settle it and show the workspace. It then finds widgets
 * by object name, changes the model and checks layout, accessible names, rendered pixels and which
 * rectangles get repainted. Tests that install a motion preference reset it to null before the
 * preference object leaves scope.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QTimer>

#include "panel/OffscreenWorkspace.h"
#include "panel/WidgetProbes.h"
#include "panel/cards/BudgetStrip.h"
#include "panel/cards/FocusCard.h"
#include "panel/cards/OnboardingCard.h"
#include "panel/compact/CompactIsland.h"
#include "panel/compact/CompactPill.h"
#include "panel/compact/ShownText.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/MotionPreference.h"

namespace orlavo::test {
namespace {

// Whether some pixel of the image is this colour, give or take antialiasing.
bool holds(const QImage& image, QColor colour, QRect area) {
    // Scans the area with its edges included and stops at the first match; an area with no pixels
    // gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may be off by up to 4, and the pixel must be nearly opaque (alpha above
            // 240), so a half-covered edge pixel does not count.
            if (std::abs(pixel.red() - colour.red()) <= 4 && std::abs(pixel.green() - colour.green()) <= 4 &&
                std::abs(pixel.blue() - colour.blue()) <= 4 && pixel.alpha() > 240) {
                return true;
            }
        }
    }
    return false;
}

// The demo model with its workspace offscreen; each test picks the form.
class CompactFormsTest : public OffscreenWorkspace {
  protected:
    void make(bool onboarded, bool island, bool demo = true) {
        // Both defaults are written before harness.make, so the model is built with the chosen
        // onboarding state and form.
        harness.defaults->values["onboarded"] = onboarded;
        harness.defaults->values["island"] = island;
        // A fixed initial battery reading of 64, so the battery glyphs have a percent to show, as
        // the pill and island tests expect.
        harness.monitors->initialBattery = BatteryState{64, false, false, {}};
        model = &harness.make(demo);
        // settingsOpened counts openSettings emissions; opened records the explicitly flag of each
        // openPanel emission in order.
        QObject::connect(model, &AppModel::openSettings, [this] { ++settingsOpened; });
        QObject::connect(model, &AppModel::openPanel,
                         [this](bool explicitly) { opened.push_back(explicitly); });
        harness.settle();
        showWorkspace();
    }

    int settingsOpened = 0;
    std::vector<bool> opened;
};

TEST_F(CompactFormsTest, IslandShowsItsStatusWithTheGapAndOpens) {
    make(true, true);
    // ASSERT so that find below runs only when the island is actually shown.
    ASSERT_TRUE(shows("compactIslandContent"));
    EXPECT_FALSE(shows("compactPillContent"));
    const auto* island = find<CompactIsland>("compactIslandContent");
    EXPECT_EQ(island->accessibleName(), QString::fromStdString(model->title() + " island"));
    // The demo has waiting agents: their sentence, read as shown, after a pulsing dot.
    EXPECT_EQ(island->content().status, CompactIslandContent::Status::agents);
    EXPECT_EQ(island->status()->accessibleName().toStdString(), island->content().text);
    EXPECT_TRUE(island->status()->accessibleName().endsWith("you")) << island->content().text;
    // The pulse runs exactly when reduce motion is off.
    EXPECT_EQ(island->pulse()->running(), !Motion::reduceMotion());
    EXPECT_TRUE(shows("islandBattery"));
    EXPECT_FALSE(shows("islandFocus"));

    // The status keeps its natural width and stays clear of the right half.
    const QRect status = island->status()->geometry();
    EXPECT_GE(status.width(), island->status()->sizeHint().width());
    // rightHalf starts at the full width and shrinks to the left edge of whichever of the open
    // button and battery is visible, so the status must end before the first of them.
    int rightHalf = island->width();
    for (const QWidget* widget : {static_cast<const QWidget*>(island->openButton()),
                                  static_cast<const QWidget*>(island->battery())}) {
        if (widget->isVisibleTo(island)) {
            rightHalf = std::min(rightHalf, widget->geometry().left());
        }
    }
    EXPECT_LE(status.right(), rightHalf);
    // 320 is the island width with no notch, as CompactIslandContent builds it.
    EXPECT_EQ(island->width(), 320);

    // Cleared so only this click's openPanel emission is compared.
    opened.clear();
    island->openButton()->click();
    EXPECT_EQ(opened, std::vector<bool>{true});
}

TEST_F(CompactFormsTest, AttentionPulseRepaintsOnlyItsDotAndStopsUnderReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        FixedMotionPreference motion{reduce};
        // The preference is local to this pass; the usePreference(nullptr) at the end of the pass
        // keeps Motion from pointing at it after it is destroyed.
        Motion::usePreference(&motion);
        // A fresh harness rather than the fixture's, so each pass builds its model under the
        // preference just set.
        ModelHarness fresh;
        fresh.defaults->values["onboarded"] = true;
        AppModel& demo = fresh.make(true);
        fresh.settle();
        WorkspaceView island(demo);
        const Size size = demo.panelSize();
        island.resize(static_cast<int>(size.width), static_cast<int>(size.height));
        island.show();
        // The first paints are done before the log starts.
        processPendingEvents();
        auto* content = island.findChild<CompactIsland*>("compactIslandContent");
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->pulse()->running(), !reduce);
        PaintLog log;
        // Installed on the status widget alone, so the log records only that widget's paint
        // rectangles.
        content->status()->installEventFilter(&log);
        QElapsedTimer clock;
        clock.start();
        if (reduce) {
            // Nothing within a second.
            runEventsFor(1000);
            EXPECT_TRUE(log.rects.empty());
        } else {
            ASSERT_TRUE(runEventsUntil([&] { return log.rects.size() >= 3; }));
            // At most 15 frames a second: a frame's timer fires at most once per interval, less 5 %
            // of leeway; a busy machine only makes frames later.
            const qint64 elapsed = clock.elapsed();
            // For example, with a 67 ms interval and 600 ms elapsed the bound is 1 + 60000 / 6365
            // = 10 frames; the leading 1 allows a frame at the very start.
            EXPECT_LE(static_cast<qint64>(log.rects.size()),
                      1 + elapsed * 100 / (95 * content->pulse()->timer()->interval()))
                << "in " << elapsed << " ms";
            for (const QRect& rect : log.rects) {
                // Each repaint is at most 18 pixels wide and lies in the left half of the status,
                // where the dot sits before the text.
                EXPECT_LE(rect.width(), 18);
                EXPECT_LT(rect.right(), content->status()->width() / 2);
            }
        }
        Motion::usePreference(nullptr);
    }
}

TEST_F(CompactFormsTest, IslandFocusHidesTheBatteryPercentAndCutsOnlyTheTrack) {
    make(true, true);
    auto* island = find<CompactIsland>("compactIslandContent");
    EXPECT_TRUE(island->battery()->content().percentText.has_value());
    FocusClock clock = FocusCardContent::press(FocusCardContent::Action::start, {}, 25, harness.current);
    // Starting and then pausing at the same instant leaves a paused clock holding the full 25
    // minutes.
    clock = FocusCardContent::press(FocusCardContent::Action::pause, clock, 25, harness.current);
    model->setClock(clock);
    runEventsFor(5);
    EXPECT_TRUE(shows("islandFocus"));
    EXPECT_EQ(island->focus()->accessibleName(), "Paused, 25:00 remaining");
    // Its countdown is measured at 11.5 points, as it is drawn, not at 12.
    const double countdown = TextStyles::ExactFont(TextStyles::system(11.5, QFont::Medium)).advance("25:00");
    // The 11.5-point advance must be more than a point narrower than the 12-point one, so
    // measuring at the wrong size would be caught.
    EXPECT_LT(countdown, QFontMetricsF(TextStyles::system(12, QFont::Medium)).horizontalAdvance("25:00") - 1);
    // The width is the dot, 5 pixels of space and the countdown, rounded up.
    EXPECT_EQ(island->focus()->sizeHint().width(),
              static_cast<int>(std::ceil(FocusIndicatorContent::kDotSize + 5 + countdown)));
    // While the focus indicator is shown, the battery drops its percent.
    EXPECT_FALSE(island->battery()->content().percentText.has_value());

    model->setNowPlayingEnabled(true);
    // A title far wider than the left half, so the track status has to be cut to fit.
    harness.monitors->nowPlaying(NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify",
                                            "A very long song title that never fits the left half", "Band",
                                            true});
    runEventsFor(5);
    EXPECT_EQ(island->content().status, CompactIslandContent::Status::track);
    // Even a cut track keeps the status within kHalfWidth.
    EXPECT_LE(island->status()->geometry().right(), static_cast<int>(CompactIslandContent::kHalfWidth));
}

TEST_F(CompactFormsTest, PillShowsCountAndLimitGroupsAndOpens) {
    make(true, false);
    ASSERT_TRUE(shows("compactPillContent"));
    EXPECT_FALSE(shows("compactIslandContent"));
    const auto* pill = find<CompactPill>("compactPillContent");
    // ASSERT because content().agents is dereferenced on the next line.
    ASSERT_TRUE(pill->content().agents);
    EXPECT_EQ(pill->agents()->accessibleName().toStdString(), pill->content().agents->accessibleName);
    ASSERT_TRUE(pill->content().limit);
    EXPECT_TRUE(shows("pillLimit"));
    EXPECT_TRUE(pill->limit()->accessibleName().endsWith(" percent left"));
    EXPECT_TRUE(pill->battery()->content().percentText.has_value());
    EXPECT_EQ(pill->openButton()->sizeHint(), QSize(26, 26));
    opened.clear();
    pill->openButton()->click();
    EXPECT_EQ(opened, std::vector<bool>{true});

    // A running focus run: its countdown without a label of its own, in blue.
    model->setClock(FocusCardContent::press(FocusCardContent::Action::start, {}, 25, harness.current));
    runEventsFor(5);
    ASSERT_TRUE(shows("pillFocus"));
    // The name may be empty or just the countdown, never a label of its own.
    EXPECT_TRUE(pill->focus()->accessibleName().isEmpty() || pill->focus()->accessibleName() == "25:00");
    QImage image = renderWidget(*pill->focus());
    // Blue is looked for in a 6-pixel strip at the left edge, resolved for the dark appearance.
    EXPECT_TRUE(holds(image, Theme::blue().resolve(Appearance::dark), QRect(0, 0, 6, image.height() - 1)));
}

// With the battery, the limit, the agents and a focus run the pill is as wide as its row and cuts
// nothing; where the screen gives less, the title gives way first, then the reset, each with an
// ellipsis, and the battery keeps its size.
TEST_F(CompactFormsTest, PillIsAsWideAsItsRowAndGivesUpTheTitleFirst) {
    make(true, false);
    // With a focus run added, all four groups are present, and the next lines expect the natural
    // width to exceed kWidth.
    model->setClock(FocusCardContent::press(FocusCardContent::Action::start, {}, 25, harness.current));
    runEventsFor(20);
    resize();
    auto* pill = find<CompactPill>("compactPillContent");
    ASSERT_TRUE(pill->content().agents && pill->content().limit && pill->content().battery &&
                pill->content().focus);
    const CompactPillContent::Widths widths = pill->widths();
    EXPECT_GT(widths.natural(), CompactPillContent::kWidth);
    // The panel size is the natural width rounded up, by a fixed height of 40.
    EXPECT_EQ(model->panelSize(), (Size{std::ceil(widths.natural()), 40}));
    EXPECT_EQ(view->width(), static_cast<int>(std::ceil(widths.natural())));

    const auto* title = find<QWidget>("pillTitle");
    const auto check = [&](const char* name, int width, const std::function<bool(const QString&)>& titleShown,
                           const std::function<bool(const QString&)>& limitShown) {
        SCOPED_TRACE(name);
        // Each case resizes and renders the view, so elision is laid out and drawn before the
        // texts are read.
        view->resize(width, 40);
        runEventsFor(5);
        renderWidget(*view);
        // A line given no width shows nothing.
        const QString titleText = title->width() > 0 ? compact::shownText(title) : QString();
        EXPECT_TRUE(titleShown(titleText)) << titleText.toStdString();
        EXPECT_TRUE(limitShown(compact::shownText(pill->limit())))
            << compact::shownText(pill->limit()).toStdString();
        // In every case the battery keeps its size-hint width.
        EXPECT_EQ(pill->battery()->width(), pill->battery()->sizeHint().width());
        // Side by side in order, inside the row.
        int right = 0;
        const std::vector<const QWidget*> row = {
            find<QWidget>("pillMark"), title,         pill->agents(),    pill->limit(),
            pill->battery(),           pill->focus(), pill->openButton()};
        for (const QWidget* piece : row) {
            if (piece->width() > 0) {
                EXPECT_GE(piece->x(), right) << piece->objectName().toStdString();
                right = piece->geometry().right() + 1;
            }
        }
        EXPECT_LE(right, pill->width());
    };
    const QString limit = QString::fromStdString(pill->content().limit->text);
    const QString percent = QString::fromStdString(pill->content().limit->percent);
    const auto whole = [](const QString& expected) {
        return [expected](const QString& shown) { return shown == expected; };
    };
    const auto cut = [](const QString& start) {
        return [start](const QString& shown) {
            // A cut text keeps its start and ends with the ellipsis character U+2026.
            return shown.startsWith(start) && shown.endsWith(QChar(0x2026));
        };
    };
    const int natural = static_cast<int>(std::ceil(widths.natural()));
    check("natural", natural, whole("Orlavo"), whole(limit));
    // Twenty pixels short comes out of the title alone: it is cut after its first letter and the
    // limit stays whole.
    check("a little short", natural - 20, cut("O"), whole(limit));
    // Short by the whole title and 25 more: the title is down to at most one character, and the
    // limit is cut after its percent and a space, losing the part after it.
    check(
        "short by more than the title", natural - static_cast<int>(widths.title) - 25,
        [](const QString& shown) { return shown.size() <= 1; }, cut(percent + " "));
}

TEST_F(CompactFormsTest, BudgetStripOpensSettingsOnMonitorsAndPaintsItsStatus) {
    make(true, false);
    model->setExpanded(true);
    resize();
    ASSERT_TRUE(shows("budgetStrip"));
    auto* strip = find<BudgetStrip>("budgetStrip");
    // 72 pixels high in the expanded panel.
    EXPECT_EQ(strip->height(), 72);
    EXPECT_TRUE(strip->accessibleName().startsWith("AI budget. "));
    ASSERT_TRUE(strip->setBudgetButton()->isVisibleTo(strip));
    strip->setBudgetButton()->click();
    // The button selects the monitors tab and emits openSettings exactly once.
    EXPECT_EQ(model->settingsTab(), "monitors");
    EXPECT_EQ(settingsOpened, 1);

    // Over a tiny budget: the button goes and the bar turns red.
    model->setBudgetUSD(0.01);
    runEventsFor(5);
    EXPECT_FALSE(strip->setBudgetButton()->isVisibleTo(strip));
    ASSERT_EQ(strip->content().status, BudgetStatus::over);
    const QImage image = renderWidget(*strip);
    // Red is looked for in the bar area, inset 14 pixels from each side and 20 from the top, 32
    // high.
    EXPECT_TRUE(holds(image, Theme::red().resolve(Appearance::dark), QRect(14, 20, strip->width() - 28, 32)));
}

// Finding the system's zone reads the file system: the strip, built again at every announcement,
// asks the model, which reads the zone again only when it rescans.
TEST_F(CompactFormsTest, BudgetStripReadsTheTimeZoneOnlyAtARescan) {
    make(true, false);
    model->setExpanded(true);
    resize();
    ASSERT_TRUE(shows("budgetStrip"));
    // The count is taken after the strip has been built, so only reads caused by the steps below
    // are compared.
    const int reads = harness.calendarReads;
    harness.current += std::chrono::seconds(1);
    // A tick, a minutes change and a budget change each announce a change, and none of them may
    // read the zone.
    model->tick();
    model->setMinutes(model->minutes() + 5);
    model->setBudgetUSD(50);
    EXPECT_EQ(harness.calendarReads, reads);
    model->rescan();
    // Only rescan reads it, and exactly once.
    EXPECT_EQ(harness.calendarReads, reads + 1);
}

TEST_F(CompactFormsTest, OnboardingCardGetsStartedAndCountsItsHeight) {
    // Not onboarded, so the onboarding card takes the budget strip's place.
    make(false, false);
    model->setExpanded(true);
    resize();
    ASSERT_TRUE(shows("onboardingCard"));
    EXPECT_FALSE(shows("budgetStrip"));
    // Resized again, so the view matches the panel size once it counts the shown card.
    resize();
    auto* card = find<OnboardingCard>("onboardingCard");
    // The panel is tall enough for the whole card: the button lies inside the view.
    const QPoint bottom = card->button()->mapTo(view.get(), QPoint(0, card->button()->height()));
    EXPECT_LE(bottom.y(), view->height());
    EXPECT_GE(model->panelSize().height, 404);

    // The click sets onboarded at once; after events run, the card gives way to the budget strip.
    card->button()->click();
    EXPECT_TRUE(model->onboarded());
    runEventsFor(5);
    EXPECT_FALSE(shows("onboardingCard"));
    EXPECT_TRUE(shows("budgetStrip"));
}

TEST_F(CompactFormsTest, FocusCardButtonsDriveTheClock) {
    // The plain model rather than the demo, with focus enabled before expanding.
    make(true, false, false);
    model->setFocusEnabled(true);
    // For 12.7 minutes the centre shows the whole minutes, 12, and the run lasts 12.7 × 60 = 762
    // seconds.
    model->setMinutes(12.7);
    model->setExpanded(true);
    resize();
    ASSERT_TRUE(shows("focusCard"));
    auto* card = find<FocusCard>("focusCard");
    EXPECT_EQ(card->content().centre, "12");
    EXPECT_EQ(card->ring()->accessibleName(), "12 minute focus session");
    EXPECT_EQ(card->mainButton()->text(), "Start");
    EXPECT_FALSE(card->stopButton()->isVisibleTo(card));

    // The harness clock moves before the click to check that the click brings the model's now up
    // to date first.
    harness.current += std::chrono::seconds(30);
    card->mainButton()->click();
    EXPECT_EQ(model->now(), harness.current);
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::running);
    EXPECT_EQ(model->clock().total, 762);
    // A running clock holds a timer and saves itself under the focus default; pausing drops the
    // timer again.
    EXPECT_NE(model->timer(), nullptr);
    EXPECT_TRUE(harness.defaults->values.count("focus"));
    EXPECT_EQ(card->mainButton()->text(), "Pause");
    EXPECT_TRUE(card->stopButton()->isVisibleTo(card));

    card->mainButton()->click();
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::paused);
    EXPECT_EQ(model->timer(), nullptr);
    EXPECT_EQ(card->mainButton()->text(), "Resume");
    card->stopButton()->click();
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::idle);
    // After stop the centre returns to the set minutes.
    EXPECT_EQ(card->content().centre, "12");

    // Laid out no taller than the panel counts it.
    resize();
    const QPoint bottom = card->mapTo(view.get(), QPoint(0, card->height()));
    EXPECT_LE(bottom.y(), view->height());
}

// A second of the focus run repaints its countdown's text and nothing else of the island.
TEST_F(CompactFormsTest, IslandCountdownRepaintsOnlyItsText) {
    make(true, true, false);
    model->setClock(FocusCardContent::press(FocusCardContent::Action::start, {}, 25, harness.current));
    runEventsFor(20);
    auto* island = find<CompactIsland>("compactIslandContent");
    ASSERT_TRUE(shows("islandFocus"));
    PaintLog islandLog;
    PaintLog focusLog;
    island->installEventFilter(&islandLog);
    island->focus()->installEventFilter(&focusLog);
    // Three one-second steps of the model clock take 25:00 to 24:57, with events run after each so
    // its repaint happens.
    for (int second = 1; second <= 3; ++second) {
        harness.current += std::chrono::seconds(1);
        model->setNow(harness.current);
        runEventsFor(10);
    }
    EXPECT_EQ(island->focus()->accessibleName(), "Focus running, 24:57 remaining");
    ASSERT_GE(focusLog.rects.size(), 3U);
    // The circle before the text stays as it was.
    const QRect text(8, 0, island->focus()->width() - 8, island->focus()->height());
    expectWithin(focusLog.rects, text, "focus line");
    expectWithin(islandLog.rects, island->focus()->geometry(), "island");
}

// Over a window of one second: the island's waveform lights its bars in frames of the symbol alone.
// Motion turned off changes only the waveform's effect, which the island follows.
TEST_F(CompactFormsTest, IslandWaveformRepaintsOnlyItsSymbolAndStopsWithMotion) {
    FixedMotionPreference motion{false};
    // Motion starts on, so the track's waveform carries its effect and the pulse runs.
    Motion::usePreference(&motion);
    make(true, true, false);
    model->setNowPlayingEnabled(true);
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    runEventsFor(20);
    auto* island = find<CompactIsland>("compactIslandContent");
    ASSERT_EQ(island->content().status, CompactIslandContent::Status::track);
    ASSERT_TRUE(island->content().symbolEffect);
    EXPECT_TRUE(island->pulse()->running());
    // The waveform's width at 10 points demi-bold, rounded up, bounds the area every status frame
    // may repaint.
    const double symbol = Symbols::size("waveform", 10, QFont::DemiBold).width();
    expectFramesWithin(*island->status(),
                       QRect(0, 0, static_cast<int>(std::ceil(symbol)), island->status()->height()),
                       "status");

    // Turning motion off changes only the effect: the island follows it and stops it.
    FixedMotionPreference still{true};
    Motion::usePreference(&still);
    PaintLog log;
    island->status()->installEventFilter(&log);
    // rebuild reads the new preference: the content loses its effect, the pulse stops, and at
    // least one repaint must follow.
    island->rebuild();
    EXPECT_FALSE(island->content().symbolEffect);
    EXPECT_FALSE(island->pulse()->running());
    EXPECT_TRUE(runEventsUntil([&] { return !log.rects.empty(); }));
    // Removed before the log leaves scope.
    island->status()->removeEventFilter(&log);
    Motion::usePreference(nullptr);
}

// A second of the focus run repaints the figure in the ring, not the ring; the buttons carry
// their symbols.
TEST_F(CompactFormsTest, FocusFigureCountsAloneAndTheButtonsCarrySymbols) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        FixedMotionPreference motion{reduce};
        Motion::usePreference(&motion);
        ModelHarness fresh;
        fresh.defaults->values["onboarded"] = true;
        fresh.defaults->values["island"] = false;
        fresh.defaults->values["focusCard"] = true;
        AppModel& focus = fresh.make(false);
        fresh.settle();
        focus.setFocusEnabled(true);
        // 600 minutes, so the centre reads 600:00 and after three seconds 599:57; every repaint of
        // that figure must fit the bounds checked below.
        focus.setMinutes(600);
        focus.setExpanded(true);
        WorkspaceView panel(focus);
        panel.setSystemAppearance(Appearance::dark);
        // place resizes the view to the model's current panel size and runs events, after any step
        // that may change that size.
        const auto place = [&] {
            const Size size = focus.panelSize();
            panel.resize(static_cast<int>(size.width), static_cast<int>(size.height));
            runEventsFor(20);
        };
        panel.show();
        place();
        auto* card = panel.findChild<FocusCard*>("focusCard");
        ASSERT_NE(card, nullptr);
        auto* main = static_cast<ProminentButton*>(card->mainButton());
        EXPECT_EQ(main->symbol(), "play.fill");
        // The click swaps the main button's symbol along with its text, from play.fill to
        // pause.fill.
        main->click();
        EXPECT_EQ(main->text(), "Pause");
        EXPECT_EQ(main->symbol(), "pause.fill");
        place();
        if (!reduce) {
            saveScreenshot(panel, "focus-card-symbol-buttons");
        }
        // The Pause capsule and the Stop capsule share their middle.
        const QRect pause(main->mapTo(card, QPoint(0, 0)), main->size());
        const QRect stop(card->stopButton()->mapTo(card, QPoint(0, 0)), card->stopButton()->size());
        // The two capsules' vertical centres agree within a pixel.
        EXPECT_NEAR(pause.center().y(), stop.center().y(), 1);

        // Events run for 400 ms before the log is installed, so repaints from the click and
        // relayout are not counted.
        runEventsFor(400);
        PaintLog log;
        card->ring()->installEventFilter(&log);
        for (int second = 1; second <= 3; ++second) {
            fresh.current += std::chrono::seconds(1);
            focus.setNow(fresh.current);
            runEventsFor(reduce ? 20 : 450);
        }
        EXPECT_EQ(card->content().centre, "599:57");
        ASSERT_GE(log.rects.size(), 3U);
        const QRect ring = card->ring()->rect();
        // Each repaint stays within an 82 by 50 box centred on the ring within 2 pixels: the
        // figure is redrawn, not the ring.
        for (const QRect& rect : log.rects) {
            EXPECT_LE(rect.width(), 82);
            EXPECT_LE(rect.height(), 50);
            EXPECT_NEAR(rect.center().x(), ring.center().x(), 2);
        }
        Motion::usePreference(nullptr);
    }
}

} // namespace
} // namespace orlavo::test
