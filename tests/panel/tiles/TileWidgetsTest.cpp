#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>

#include "panel/OffscreenWorkspace.h"
#include "panel/WidgetProbes.h"
#include "panel/cards/BudgetStripContent.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/Motion.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/ShelfContent.h"
#include "panel/tiles/AgentsTile.h"
#include "panel/tiles/AgentsTileContent.h"
#include "panel/tiles/LimitAlertStrip.h"
#include "panel/tiles/MeetingTile.h"
#include "panel/tiles/MoveNotice.h"
#include "panel/tiles/NowPlayingStrip.h"
#include "panel/tiles/QuotaStrip.h"
#include "panel/tiles/TilePainting.h"
#include "panel/tiles/UsageTile.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/MotionPreference.h"

namespace orlavo::test {
namespace {

TimePoint later(TimePoint time, int minutes) {
    return time + std::chrono::duration_cast<TimePoint::duration>(std::chrono::minutes(minutes));
}

// Near enough for antialiased edges and the premultiplied round trip.
void expectNear(QColor actual, QColor expected, const char* what) {
    EXPECT_NEAR(actual.red(), expected.red(), 3) << what;
    EXPECT_NEAR(actual.green(), expected.green(), 3) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), 3) << what;
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 3) << what;
}

// Motion allowed for the test's length, whatever the desktop says, until the test turns it off.
class MotionAllowed {
  public:
    MotionAllowed() { Motion::usePreference(&preference_); }
    ~MotionAllowed() { Motion::usePreference(nullptr); }
    MotionAllowed(const MotionAllowed&) = delete;
    MotionAllowed& operator=(const MotionAllowed&) = delete;
    void reduce() { preference_.set(true); }

  private:
    FixedMotionPreference preference_{false};
};

// The demo model, onboarded and expanded, in the floating form, with its workspace offscreen.
class ExpandedWorkspace : public OffscreenWorkspace {
  protected:
    // The model made from what the test put into `harness`.
    void open(bool demo) {
        harness.defaults->values["onboarded"] = true;
        harness.defaults->values["island"] = false;
        model = &harness.make(demo);
        harness.settle();
        model->setExpanded(true);
        showWorkspace();
    }
};

class TileWidgetsTest : public ExpandedWorkspace {
  protected:
    void SetUp() override {
        harness.monitors->initialBattery = BatteryState{20, false, false, {}};
        open(true);
    }
};

TEST_F(TileWidgetsTest, DemoShowsTheRowsItsDataCallsFor) {
    EXPECT_TRUE(shows("limitAlertStrip"));
    EXPECT_TRUE(shows("usageTile"));
    EXPECT_TRUE(shows("quotaStrip"));
    EXPECT_TRUE(shows("agentsTile"));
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
    EXPECT_EQ(alert->accessibleName().toStdString(), alert->content()->accessibleName);
    EXPECT_EQ(find<QWidget>("agentRow.demo-2")->accessibleName(),
              QStringLiteral("Codex session \u2068API pagination\u2069, Working. "));
    EXPECT_TRUE(find<QWidget>("batteryGlyphView")->accessibleName().startsWith("Battery 20 percent"));
}

// Every row placed here is laid out exactly as tall as the model counts it in the panel size: the
// column's height and the panel's height move together whichever rows show.
TEST_F(TileWidgetsTest, LaidOutColumnMovesWithThePanelSize) {
    const auto difference = [this] {
        runEventsFor(5);
        resize();
        int laidOut =
            find<QWidget>("header")->height() + find<QWidget>("content")->layout()->minimumSize().height();
        // Places other views fill later count as the model counts them.
        for (const auto& [name, height] : {std::pair{"row.budgetStrip", BudgetStripContent::kHeight},
                                           std::pair{"row.shelf", ShelfContent::kHeight}}) {
            const QWidget* place = find<QWidget>(name);
            if (place->isVisibleTo(view.get()) && place->layout()->count() == 0) {
                laidOut += static_cast<int>(height);
            }
        }
        return static_cast<int>(model->panelSize().height) - laidOut;
    };
    const int demo = difference();
    model->setMeetingsEnabled(true);
    EXPECT_EQ(difference(), demo) << "with meetings";
    model->setNowPlayingEnabled(true);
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
    expectNear(fill, tiles::resolve(alert->content()->tint, dark, LimitAlertStripContent::kFillOpacity),
               "alert fill");

    // The usage rows' bars start in each row's tint.
    auto* usage = find<UsageTile>("usageTile");
    auto* rows = usage->findChild<QWidget*>("usageRows");
    const QImage rowsImage = renderWidget(*rows);
    double y = UsageRowContent::kHeight / 2;
    for (const UsageRowContent& row : usage->content().rows) {
        if (row.status == UsageRowContent::Status::bar) {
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
    y = QuotaStripContent::kPadding + 15 + QuotaStripContent::kSpacing + QuotaRowContent::kHeight / 2;
    const double barLeft = QuotaStripContent::kPadding + ToolBadgeContent::kSize +
                           2 * QuotaRowContent::kSpacing + QuotaRowContent::kNameWidth;
    for (const QuotaRowContent& row : quotas->content().rows) {
        if (row.showFill) {
            expectNear(quotaImage.pixelColor(static_cast<int>(barLeft) + 1, static_cast<int>(y)),
                       tiles::resolve(row.fillColor, dark), row.id.c_str());
        }
        y += QuotaRowContent::kHeight + QuotaRowContent::kSpacing;
    }

    // A working session's dot in its state colour.
    auto* working = find<QWidget>("agentRow.demo-2");
    const QImage workingImage = renderWidget(*working);
    // The dot starts the card's content, 14 in from its edge.
    expectNear(workingImage.pixelColor(14 + 3 - working->x(), working->height() / 2),
               tiles::resolve(ColorRole::blue, dark), "working dot");
}

TEST_F(TileWidgetsTest, MeetingTileFollowsThePermission) {
    model->setMeetingsEnabled(true);
    runEventsFor(5);
    resize();
    ASSERT_TRUE(shows("meetingTile"));
    auto* tile = find<MeetingTile>("meetingTile");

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
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    EXPECT_EQ(tile->content().headline, "\u2068Design review\u2069");
    ASSERT_NE(tile->button(), nullptr);
    EXPECT_TRUE(tile->button()->isVisibleTo(tile));
    EXPECT_EQ(tile->button()->accessibleName(), "Join meeting");

    meeting.joinURL.reset();
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    ASSERT_NE(tile->button(), nullptr);
    EXPECT_EQ(tile->button()->accessibleName(), "Open Calendar");

    harness.monitors->meetings(std::nullopt, CalendarAuthorization::notDetermined);
    runEventsFor(5);
    EXPECT_EQ(tile->button(), nullptr);
}

TEST_F(TileWidgetsTest, JoinCarriesItsSymbolInTheMiddleOfTheTile) {
    model->setMeetingsEnabled(true);
    runEventsFor(5);
    resize();
    const Meeting meeting{"Design review",
                          later(harness.current, 7),
                          later(harness.current, 37),
                          "https://meet.example.com/abc",
                          std::string("Meet"),
                          std::nullopt};
    harness.monitors->meetings(meeting, CalendarAuthorization::fullAccess);
    runEventsFor(5);
    auto* tile = find<MeetingTile>("meetingTile");
    auto* join = dynamic_cast<ProminentButton*>(tile->button());
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->text(), "Join");
    EXPECT_EQ(join->symbol(), "video.fill");
    EXPECT_EQ(join->accessibleName(), "Join Meet");
    // Its capsule sits in the middle of the widget, and the widget in the middle of the tile.
    EXPECT_NEAR(join->geometry().center().y(), (tile->height() - 1) / 2.0, 1);
    saveScreenshot(*view, "meeting-join");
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
    EXPECT_FALSE(strip->symbolEffectRunning());

    auto* play = find<QAbstractButton>("transport.1");
    EXPECT_EQ(play->accessibleName(), "Play");
    play->click();
    ASSERT_EQ(harness.monitors->commands.size(), 1U);
    EXPECT_EQ(harness.monitors->commands.back(), "playpause");

    // Playing: the pause button, and the symbol effect while motion is allowed.
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    runEventsFor(5);
    EXPECT_EQ(find<QAbstractButton>("transport.1")->accessibleName(), "Pause");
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

TEST_F(TileWidgetsTest, TransportButtonsStayThroughPauseAndPlay) {
    model->setNowPlayingEnabled(true);
    runEventsFor(5);
    const NowPlaying playing{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true};
    harness.monitors->nowPlaying(playing);
    runEventsFor(5);
    resize();
    ASSERT_TRUE(shows("nowPlayingStrip"));
    auto* strip = find<NowPlayingStrip>("nowPlayingStrip");
    const auto allShown = [&](const char* when) {
        const QRect inside = strip->rect();
        for (const char* name : {"transport.0", "transport.1", "transport.2"}) {
            auto* button = find<QAbstractButton>(name);
            ASSERT_NE(button, nullptr) << when;
            EXPECT_TRUE(button->isVisibleTo(strip)) << name << " " << when;
            const QRect placed(button->mapTo(strip, QPoint(0, 0)), button->size());
            EXPECT_EQ(placed.size(), QSize(26, 26)) << name << " " << when;
            EXPECT_TRUE(inside.contains(placed)) << name << " " << when;
        }
    };
    allShown("playing");
    NowPlaying paused = playing;
    paused.playing = false;
    harness.monitors->nowPlaying(paused);
    runEventsFor(20);
    allShown("after Pause");
    EXPECT_EQ(find<QAbstractButton>("transport.1")->accessibleName(), "Play");
    saveScreenshot(*view, "now-playing-after-pause");
    harness.monitors->nowPlaying(playing);
    runEventsFor(20);
    allShown("after Play");
    EXPECT_EQ(find<QAbstractButton>("transport.1")->accessibleName(), "Pause");
}

// Over a window of one second: the waveform lights its bars in frames of the artwork alone, at
// most 15 a second; paused, nothing moves.
TEST_F(TileWidgetsTest, WaveformRepaintsOnlyTheArtwork) {
    MotionAllowed motion;
    model->setNowPlayingEnabled(true);
    runEventsFor(5);
    NowPlaying track{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true};
    harness.monitors->nowPlaying(track);
    runEventsFor(5);
    resize();
    auto* strip = find<NowPlayingStrip>("nowPlayingStrip");
    ASSERT_TRUE(strip->content()->symbolEffect);
    ASSERT_TRUE(strip->symbolEffectRunning());
    runEventsFor(50);
    const QRect artwork(12, (strip->height() - 32) / 2, 32, 32);
    expectFramesWithin(*strip, artwork.adjusted(-1, -1, 1, 1), "strip");
    track.playing = false;
    harness.monitors->nowPlaying(track);
    runEventsFor(5);
    EXPECT_FALSE(strip->symbolEffectRunning());
}

// A tile shows what its builder makes of the model whatever the model announced last: motion
// turned off while a track plays stops the waveform at the model's next change of anything.
TEST_F(TileWidgetsTest, AnyChangeOfTheModelBringsATileUpToDate) {
    MotionAllowed motion;
    model->setNowPlayingEnabled(true);
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    runEventsFor(5);
    resize();
    auto* strip = find<NowPlayingStrip>("nowPlayingStrip");
    ASSERT_TRUE(strip->content()->symbolEffect);
    ASSERT_TRUE(strip->symbolEffectRunning());
    motion.reduce();
    model->tick();
    EXPECT_FALSE(strip->content()->symbolEffect);
    EXPECT_FALSE(strip->symbolEffectRunning());
}

// The demo's workspace with motion reduced: nothing on it moves by itself.
class StillWorkspace : public ExpandedWorkspace {
  protected:
    void SetUp() override {
        Motion::usePreference(&still_);
        open(true);
    }
    void TearDown() override { Motion::usePreference(nullptr); }

  private:
    FixedMotionPreference still_{true};
};

// Every view builds its content again at each announcement of the model, and repaints only when
// what it shows changed: announcing values that stayed the same repaints nothing anywhere.
TEST_F(StillWorkspace, AnnouncementsOfUnchangedValuesRepaintNothing) {
    model->setFocusEnabled(true);
    model->setNowPlayingEnabled(true);
    harness.monitors->nowPlaying(
        NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", true});
    runEventsFor(5);
    resize();
    ASSERT_TRUE(shows("nowPlayingStrip"));
    ASSERT_TRUE(shows("budgetStrip"));
    ASSERT_TRUE(shows("shelf"));
    // The first paints are done before counting starts.
    runEventsFor(50);
    PaintLog log;
    view->installEventFilter(&log);
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        widget->installEventFilter(&log);
    }
    model->tick();
    model->rescan();
    model->rescanAgents();
    model->setTrackClaude(model->trackClaude());
    model->setTrackCodex(model->trackCodex());
    model->setTrackGemini(model->trackGemini());
    model->setBudgetUSD(model->budgetUSD());
    model->setMinutes(model->minutes());
    model->setShelf(model->shelf());
    model->setPanelTheme(model->theme());
    runEventsFor(100);
    EXPECT_TRUE(log.rects.empty()) << log.rects.size() << " repaints";

    // A change that shows is seen.
    model->setPanelTheme(PanelTheme::graphite);
    EXPECT_TRUE(runEventsUntil([&] { return !log.rects.empty(); }));
}

// Today's tokens in the hundreds of millions.
class TokenCellsTest : public ExpandedWorkspace {
  protected:
    void SetUp() override {
        UsageSnapshot usage = AppModel::sampleUsage(harness.current);
        usage.claude.today.tokens = {150'000'000, 0, 0, 0};
        usage.codex.today.tokens = {530'500'000, 0, 0, 0};
        harness.usage->fallback = usage;
        open(false);
    }
};

TEST_F(TokenCellsTest, TokenCellsFitTheirWidestText) {
    auto* tile = find<UsageTile>("usageTile");
    renderWidget(*tile);
    ASSERT_GE(tile->content().rows.size(), 2U);
    EXPECT_EQ(tile->content().rows[0].tokens, "150.0M");
    EXPECT_EQ(tile->shownTokens(0), "150.0M");
    EXPECT_EQ(tile->shownTokens(1), "530.5M");
    const QFontMetricsF metrics(TextStyles::system(12));
    EXPECT_GE(tile->tokenCellWidth(), metrics.horizontalAdvance(QStringLiteral("530.5M")));
}

TEST_F(TileWidgetsTest, LongTooltipsWrap) {
    for (const char* name : {"quotaStrip", "usageTileCard", "agentsTileCard"}) {
        const QString tip = find<QWidget>(name)->toolTip();
        // Qt wraps a tooltip only when it is rich text.
        EXPECT_TRUE(Qt::mightBeRichText(tip)) << name;
    }
    auto* quotas = find<QuotaStrip>("quotaStrip");
    QTextDocument shown;
    shown.setHtml(quotas->toolTip());
    EXPECT_EQ(shown.toPlainText().toStdString(), quotas->content().tooltip);
    // The usage tooltip keeps its lines.
    auto* usage = find<UsageTile>("usageTile");
    shown.setHtml(find<QWidget>("usageTileCard")->toolTip());
    EXPECT_EQ(shown.toPlainText().toStdString(), usage->content().tooltip);
}

// A running session with a long name, and a waiting one: every text keeps a share of the row and
// the waiting dot's ring is drawn whole.
class AgentRowsTest : public ExpandedWorkspace {
  protected:
    void SetUp() override {
        harness.agents->fallback = {
            {"long", AgentTool::claude,
             "Refactor the authentication middleware to use the new session store everywhere",
             "backend-services", AgentState::needsYou, harness.current,
             "Needs approval to run the database migrations"},
            {"short", AgentTool::codex, "API pagination", "backend", AgentState::working, harness.current,
             std::nullopt},
        };
        open(false);
    }
    MotionAllowed motion;
};

TEST_F(AgentRowsTest, ALongNameSharesTheRow) {
    ASSERT_TRUE(shows("agentsTile"));
    auto* tile = find<AgentsTile>("agentsTile");
    auto* card = find<QWidget>("agentsTileCard");
    const QImage image = renderWidget(*card);
    const std::vector<AgentRowWidths> widths = tile->rowWidths();
    ASSERT_EQ(widths.size(), 2U);
    EXPECT_GT(widths[0].project, 40);
    EXPECT_GT(widths[0].summary, 60);
    EXPECT_GT(widths[0].name, 60);
    saveScreenshot(*view, "agents-long-name");

    // The ring reaches left of the dot, into the tile's padding, and is drawn there.
    auto* row = find<QWidget>("agentRow.long");
    const QPoint centre = row->mapTo(card, QPoint(0, row->height() / 2));
    // The dot's centre is 3.5 into the content, which starts after the padding of 14; the ring's
    // stroke lies 5.2 to 8.1 from the centre.
    const QColor ring = image.pixelColor(11, centre.y());
    EXPECT_GT(ring.alpha(), 30);
    EXPECT_GT(ring.red(), ring.blue() + 30);
}

// Over a window of one second: the waiting dot pulses in frames of its own square, at most 15 a
// second.
TEST_F(AgentRowsTest, AttentionDotRepaintsOnlyItsSquare) {
    auto* row = find<QWidget>("agentRow.long");
    runEventsFor(50);
    // The dot's centre is 9.5 in: its ring reaches a little over 9 either way.
    expectFramesWithin(*row, QRect(0, 0, 20, row->height()), "row");
}

TEST(MoveNoticeWidget, ElidesItsTextInANarrowStrip) {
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
    EXPECT_EQ(wide.pixelColor(230, 2), narrow.pixelColor(60, 2));
}

} // namespace
} // namespace orlavo::test
