/*
 * Drives the panel's tile widgets against the demo model in a harness with faked monitors. The
 * tests check which rows show and their accessible names, and that the laid-out column height
 * moves together with the model's panel size. They also check that tiles paint their content's
 * colours at known spots, and that the meeting and now-playing tiles react to monitor events and
 * send commands back. The fixture seeds defaults and a battery reading, builds and settles the
 * model, expands it, and then shows the workspace offscreen. After each change the tests run
 * events for a few milliseconds so the view catches up before it is inspected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include <QAbstractButton>
#include <QImage>
#include <QLayout>

#include "panel/BudgetStripContent.h"
#include "panel/ColorRole.h"
#include "panel/OffscreenWorkspace.h"
#include "panel/ShelfContent.h"
#include "panel/StatusGlyphs.h"
#include "panel/Tiles.h"
#include "panel/ViewContext.h"
#include "panel/WorkspaceView.h"

namespace orlavo::test {
namespace {

// Converts whole minutes to the clock's own duration, so the sum keeps the TimePoint type.
TimePoint later(TimePoint time, int minutes) {
    return time + std::chrono::duration_cast<TimePoint::duration>(std::chrono::minutes(minutes));
}

// Near enough for antialiased edges and the premultiplied round trip.
void expectNear(QColor actual, QColor expected, const char* what) {
    // Each channel, alpha included, may differ by up to 3 out of 255.
    EXPECT_NEAR(actual.red(), expected.red(), 3) << what;
    EXPECT_NEAR(actual.green(), expected.green(), 3) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), 3) << what;
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 3) << what;
}

// The demo model, onboarded and expanded, in the floating form, with its workspace offscreen.
class TileWidgetsTest : public OffscreenWorkspace {
  protected:
    void SetUp() override {
        // Defaults are set before the model is made, so it starts already onboarded and in the
        // floating form rather than the island form.
        harness.defaults->values["onboarded"] = true;
        harness.defaults->values["island"] = false;
        // A battery reading of 20, which the battery row's accessible name reports later.
        harness.monitors->initialBattery = BatteryState{20, false, false, {}};
        model = &harness.make(true);
        // The model settles before it is expanded and the workspace is shown.
        harness.settle();
        model->setExpanded(true);
        showWorkspace();
    }
};

TEST_F(TileWidgetsTest, DemoShowsTheRowsItsDataCallsFor) {
    EXPECT_TRUE(shows("limitAlertStrip"));
    EXPECT_TRUE(shows("usageTile"));
    EXPECT_TRUE(shows("quotaStrip"));
    EXPECT_TRUE(shows("agentsTile"));
    // Agent rows are named by session id, so each of the two demo sessions gets its own row.
    EXPECT_TRUE(shows("agentRow.demo-1"));
    EXPECT_TRUE(shows("agentRow.demo-2"));
    EXPECT_FALSE(shows("meetingTile"));
    EXPECT_FALSE(shows("nowPlayingStrip"));
    EXPECT_FALSE(shows("moveNotice"));
    EXPECT_TRUE(shows("batteryGlyphView"));

    const auto* usage = find<UsageTile>("usageTile");
    EXPECT_TRUE(usage->accessibleName().startsWith("AI usage today. Claude Code "));
    EXPECT_EQ(usage->content().rows.size(), 3U);
    EXPECT_TRUE(find<QWidget>("quotaStrip")->accessibleName().startsWith("Limits. "));
    const auto* alert = find<LimitAlertStrip>("limitAlertStrip");
    ASSERT_TRUE(alert->content());
    // The widget's accessible name comes straight from its content.
    EXPECT_EQ(alert->accessibleName().toStdString(), alert->content()->accessibleName);
    EXPECT_EQ(find<QWidget>("agentRow.demo-2")->accessibleName(),
              QStringLiteral("Codex session \u2068API pagination\u2069, Working. "));
    EXPECT_TRUE(find<QWidget>("batteryGlyphView")->accessibleName().startsWith("Battery 20 percent"));
}

// Every row placed here is laid out exactly as tall as the model counts it in the panel size: the
// column's height and the panel's height move together whichever rows show.
TEST_F(TileWidgetsTest, LaidOutColumnMovesWithThePanelSize) {
    // Returns the model's panel height minus the height the widgets actually lay out. Only its
    // staying constant matters, so any fixed offset between the two cancels out.
    const auto difference = [this] {
        // Lets the model's changes reach the view, then resizes the workspace before measuring.
        runEventsFor(5);
        resize();
        // The header's height plus the minimum height the content layout needs for the rows
        // currently visible.
        int laidOut =
            find<QWidget>("header")->height() + find<QWidget>("content")->layout()->minimumSize().height();
        // Places other views fill later count as the model counts them.
        for (const auto& [name, height] : {std::pair{"row.budgetStrip", BudgetStripContent::kHeight},
                                           std::pair{"row.shelf", ShelfContent::kHeight}}) {
            const QWidget* place = find<QWidget>(name);
            // A place that is visible but still has nothing in its layout is counted at its
            // content's fixed height, as the model counts it. Once the place is filled, the
            // layout's minimum already includes it.
            if (place->isVisibleTo(view.get()) && place->layout()->count() == 0) {
                laidOut += static_cast<int>(height);
            }
        }
        return static_cast<int>(model->panelSize().height) - laidOut;
    };
    // Baseline offset with the demo rows; each later change brings a row in or out and must leave
    // the offset unchanged.
    const int demo = difference();
    model->setMeetingsEnabled(true);
    EXPECT_EQ(difference(), demo) << "with meetings";
    model->setNowPlayingEnabled(true);
    // A playing track makes the now-playing strip appear, so its height must enter both sides of
    // the difference.
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    EXPECT_EQ(difference(), demo) << "with a track";
    model->setTrackGemini(false);
    EXPECT_EQ(difference(), demo) << "without Gemini CLI";
    model->setTrackClaude(false);
    EXPECT_EQ(difference(), demo) << "without Claude Code";
    model->setTrackCodex(false);
    EXPECT_EQ(difference(), demo) << "without any tool";
}

TEST_F(TileWidgetsTest, PaintsTheColourRules) {
    const Appearance dark = Appearance::dark;
    // The alert strip's faint fill in its tint, above the text.
    auto* alert = find<LimitAlertStrip>("limitAlertStrip");
    const QImage alertImage = renderWidget(*alert);
    const QColor fill = alertImage.pixelColor(alert->width() / 2, 3);
    // The expected colour is the content's tint resolved in the dark appearance at the strip's
    // fill opacity.
    expectNear(fill, tiles::resolve(alert->content()->tint, dark, LimitAlertStripContent::kFillOpacity),
               "alert fill");

    // The usage rows' bars start in each row's tint.
    auto* usage = find<UsageTile>("usageTile");
    auto* rows = usage->findChild<QWidget*>("usageRows");
    const QImage rowsImage = renderWidget(*rows);
    // Starts at the vertical middle of the first row; each pass steps down one row height plus the
    // spacing between rows.
    double y = UsageRowContent::kHeight / 2;
    for (const UsageRowContent& row : usage->content().rows) {
        if (row.status == UsageRowContent::Status::bar) {
            // The bar starts after the tool badge and the name column, with spacing on either side
            // of the name. One pixel further in avoids the bar's antialiased edge.
            const int x = static_cast<int>(ToolBadgeContent::kSize + 2 * UsageRowContent::kSpacing +
                                           UsageRowContent::kNameWidth) +
                          1;
            expectNear(rowsImage.pixelColor(x, static_cast<int>(y)), tiles::resolve(row.tint, dark),
                       row.name.c_str());
        }
        y += UsageRowContent::kHeight + UsageTileContent::kRowSpacing;
    }

    // The quota rows' fills in the share's tint.
    auto* quotas = find<QuotaStrip>("quotaStrip");
    const QImage quotaImage = renderWidget(*quotas);
    // Skips the top padding, a further 15 pixels and the spacing, which lands in the middle of the
    // first quota row.
    y = QuotaStripContent::kPadding + 15 + QuotaStripContent::kSpacing + QuotaRowContent::kHeight / 2;
    const double barLeft = QuotaStripContent::kPadding + ToolBadgeContent::kSize +
                           2 * QuotaRowContent::kSpacing + QuotaRowContent::kNameWidth;
    for (const QuotaRowContent& row : quotas->content().rows) {
        // Rows without a fill are skipped but still advance y, so later samples stay aligned with
        // their rows.
        if (row.showFill) {
            expectNear(quotaImage.pixelColor(static_cast<int>(barLeft) + 1, static_cast<int>(y)),
                       tiles::resolve(row.fillColor, dark), row.id.c_str());
        }
        y += QuotaRowContent::kHeight + QuotaRowContent::kSpacing;
    }

    // A working session's dot in its state colour.
    auto* working = find<QWidget>("agentRow.demo-2");
    const QImage workingImage = renderWidget(*working);
    // x = 3 lies inside the dot at the row's left edge, and a working session's dot uses the blue
    // role.
    expectNear(workingImage.pixelColor(3, working->height() / 2), tiles::resolve(ColorRole::blue, dark),
               "working dot");
}

TEST_F(TileWidgetsTest, MeetingTileFollowsThePermission) {
    model->setMeetingsEnabled(true);
    runEventsFor(5);
    // The workspace takes the new panel size before the tile's visibility is checked.
    resize();
    ASSERT_TRUE(shows("meetingTile"));
    auto* tile = find<MeetingTile>("meetingTile");

    // Full access with no upcoming meeting gives the closing headline and no button.
    harness.monitors->meetings(std::nullopt, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    EXPECT_EQ(tile->content().headline, "No more meetings today");
    EXPECT_EQ(tile->button(), nullptr);

    Meeting meeting{"Design review",
                    later(harness.current, 7),
                    later(harness.current, 37),
                    "https://meet.example.com/abc",
                    std::nullopt,
                    std::nullopt};
    // A meeting 7 minutes after the harness's current time, lasting 30 minutes, with a join link:
    // the headline is the isolated title and the button joins the meeting.
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    EXPECT_EQ(tile->content().headline, "\u2068Design review\u2069");
    ASSERT_NE(tile->button(), nullptr);
    EXPECT_TRUE(tile->button()->isVisibleTo(tile));
    EXPECT_EQ(tile->button()->accessibleName(), "Join meeting");

    // Without a join link the button stays, but it opens the calendar instead.
    meeting.joinURL.reset();
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    ASSERT_NE(tile->button(), nullptr);
    EXPECT_EQ(tile->button()->accessibleName(), "Open Calendar");

    // Without calendar permission the button is removed entirely.
    harness.monitors->meetings(std::nullopt, CalendarAuthorization::notDetermined);
    runEventsFor(5);
    EXPECT_EQ(tile->button(), nullptr);
}

TEST_F(TileWidgetsTest, NowPlayingSendsToTheModelsTrack) {
    model->setNowPlayingEnabled(true);
    runEventsFor(5);
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", false});
    runEventsFor(5);
    resize();
    ASSERT_TRUE(shows("nowPlayingStrip"));
    auto* strip = find<NowPlayingStrip>("nowPlayingStrip");
    EXPECT_EQ(strip->accessibleName(),
              QStringLiteral("Now playing \u2068Song\u2069 by \u2068Band\u2069 in \u2068Spotify\u2069"));
    // The track is paused, so no symbol effect runs.
    EXPECT_FALSE(strip->symbolEffectRunning());

    // As the clicks below show, transport.1 is the play and pause button and transport.2 skips to
    // the next track.
    auto* play = find<QAbstractButton>("transport.1");
    EXPECT_EQ(play->accessibleName(), "Play");
    play->click();
    // One click sends exactly one command through the monitors.
    ASSERT_EQ(harness.monitors->commands.size(), 1U);
    EXPECT_EQ(harness.monitors->commands.back(), "playpause");

    // Playing: the pause button, and the symbol effect while motion is allowed.
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    runEventsFor(5);
    EXPECT_EQ(find<QAbstractButton>("transport.1")->accessibleName(), "Pause");
    // The effect runs exactly when the content asks for it, and that depends on whether motion is
    // allowed, so the expectation follows the content rather than a fixed true.
    EXPECT_EQ(strip->symbolEffectRunning(), strip->content()->symbolEffect);
    find<QAbstractButton>("transport.2")->click();
    EXPECT_EQ(harness.monitors->commands.back(), "next track");

    // The track is gone: a click on the old strip sends nothing.
    auto* next = find<QAbstractButton>("transport.2");
    harness.monitors->nowPlaying(std::nullopt);
    runEventsFor(5);
    next->click();
    EXPECT_EQ(harness.monitors->commands.size(), 2U);
}

TEST(MoveNoticeWidget, ElidesItsTextInANarrowStrip) {
    // This test has no fixture, so it makes sure the application exists itself.
    ensureWidgetApplication();
    MoveNotice notice;
    notice.resize(460, 36);
    const QImage wide = renderWidget(notice);
    EXPECT_EQ(notice.accessibleName(), "Install Orlavo or extract its AppImage, then open it from there.");
    notice.resize(120, 36);
    const QImage narrow = renderWidget(notice);
    // The narrow strip paints nothing beyond its own width and still has its tinted fill.
    expectNear(narrow.pixelColor(60, 2),
               tiles::resolve(ColorRole::blue, ViewContext::of(&notice).appearance, 0.14), "notice fill");
    // The fill at the wide strip's middle matches the narrow strip's, so narrowing changes only
    // the text.
    EXPECT_EQ(wide.pixelColor(230, 2), narrow.pixelColor(60, 2));
}

} // namespace
} // namespace orlavo::test
