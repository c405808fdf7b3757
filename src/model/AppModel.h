#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include "claude/ClaudeLink.h"
#include "core/AgentSession.h"
#include "core/BatteryState.h"
#include "core/Calendar.h"
#include "core/FocusClock.h"
#include "core/Geometry.h"
#include "core/OLEDCare.h"
#include "core/PanelTheme.h"
#include "core/QuotaWindow.h"
#include "core/ShelfItem.h"
#include "core/StoredSettings.h"
#include "monitors/AgentScanner.h"
#include "monitors/BatteryMonitor.h"
#include "monitors/MeetingsMonitor.h"
#include "monitors/MicMonitor.h"
#include "monitors/NowPlayingMonitor.h"
#include "monitors/UsageScanner.h"
#include "platform/UserDefaults.h"

class QScreen;
class QTimer;

namespace orlavo {

class BookmarkResolver;

// The platform colour a limit window is tinted with; the views hold the palette.
enum class Tint { orange, red };

// One limit window to show.
struct Quota {
    // A Claude Code window; else a Codex one.
    bool claude = false;
    QuotaWindow window;

    // Red from 95 % used, else orange (also without a percent).
    Tint tint() const;

    friend bool operator==(const Quota&, const Quota&) = default;
};

// The one central model: every setting, every value the panel and the settings window show, the
// scanners and monitors that feed them and the timers that drive them. Lives on the main thread.
// Every assignment of a published value is announced through changed(), also an unchanged one, and
// every setting's setter saves it and runs its side effects on each call.
class AppModel : public QObject {
    Q_OBJECT

  public:
    // The published values, for changed().
    enum class Field {
        expanded,
        clock,
        now,
        screens,
        hoverOpen,
        fullscreen,
        displayID,
        appearance,
        minutes,
        onboarded,
        settingsTab,
        battery,
        usage,
        scanning,
        focusEnabled,
        showBattery,
        trackClaude,
        trackCodex,
        trackGemini,
        panelTheme,
        island,
        meetingsEnabled,
        nowPlayingEnabled,
        micIndicator,
        nextMeeting,
        calendarStatus,
        nowPlaying,
        micLive,
        agents,
        agentsEnabled,
        budgetUSD,
        oledCare,
        careLevel,
        careShift,
        notchWidth,
        topBand,
        shelf,
        claudeLink,
        // Announced when changes to the settings stop outliving the run, when the reason changes,
        // and when a write succeeds again.
        settingsKept,
    };
    Q_ENUM(Field)

    // Everything the model reads from outside, so tests can give it their own.
    struct Services {
        std::unique_ptr<UserDefaults> defaults;
        std::function<TimePoint()> clock;
        std::function<Calendar()> calendar;
        std::unique_ptr<UsageSource> usageScanner;
        std::unique_ptr<AgentSessionSource> agentScanner;
        std::function<std::unique_ptr<BatteryMonitor>(BatteryMonitor::OnChange)> batteryMonitor;
        MeetingsSourceFactory meetingsMonitor;
        std::function<std::unique_ptr<NowPlayingMonitor>(NowPlayingMonitor::OnChange)> nowPlayingMonitor;
        std::function<std::unique_ptr<MicMonitor>(MicMonitor::OnChange)> micMonitor;
        // The link state at creation and whether this copy runs from a place that won't last.
        ClaudeLink::State claudeLink = ClaudeLink::State::noClaude;
        bool temporaryLocation = false;
        bool demo = false;
        std::optional<std::string> displayName;
        std::function<QList<QScreen*>()> screens;
    };
    // The running system's: the settings file, the home folder's logs, the desktop's services;
    // sample data with `demo` ("--demo").
    static Services systemServices(bool demo);

    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Published values. Settings save under their key; the others only announce.
    bool expanded() const { return expanded_; }
    void setExpanded(bool value);
    const FocusClock& clock() const { return clock_; }
    void setClock(const FocusClock& value);
    TimePoint now() const { return now_; }
    void setNow(TimePoint value);
    // The screens as last read; a screen that went away is left out.
    QList<QScreen*> screens() const;
    void setScreens(const QList<QScreen*>& value);
    bool hoverOpen() const { return hoverOpen_; }
    void setHoverOpen(bool value);
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool value);
    const std::string& displayID() const { return displayID_; }
    void setDisplayID(const std::string& value);
    const std::string& appearance() const { return appearance_; }
    void setAppearance(const std::string& value);
    double minutes() const { return minutes_; }
    void setMinutes(double value);
    bool onboarded() const { return onboarded_; }
    void setOnboarded(bool value);
    const std::string& settingsTab() const { return settingsTab_; }
    void setSettingsTab(const std::string& value);
    const std::optional<BatteryState>& battery() const { return battery_; }
    const UsageSnapshot& usage() const { return usage_; }
    bool scanning() const { return scanning_; }
    bool focusEnabled() const { return focusEnabled_; }
    void setFocusEnabled(bool value);
    bool showBattery() const { return showBattery_; }
    void setShowBattery(bool value);
    bool trackClaude() const { return trackClaude_; }
    void setTrackClaude(bool value);
    bool trackCodex() const { return trackCodex_; }
    void setTrackCodex(bool value);
    bool trackGemini() const { return trackGemini_; }
    void setTrackGemini(bool value);
    PanelTheme panelTheme() const { return panelTheme_; }
    void setPanelTheme(PanelTheme value);
    bool island() const { return island_; }
    void setIsland(bool value);
    bool meetingsEnabled() const { return meetingsEnabled_; }
    void setMeetingsEnabled(bool value);
    bool nowPlayingEnabled() const { return nowPlayingEnabled_; }
    void setNowPlayingEnabled(bool value);
    bool micIndicator() const { return micIndicator_; }
    void setMicIndicator(bool value);
    const std::optional<Meeting>& nextMeeting() const { return nextMeeting_; }
    CalendarAuthorization calendarStatus() const { return calendarStatus_; }
    const std::optional<NowPlaying>& nowPlaying() const { return nowPlaying_; }
    bool micLive() const { return micLive_; }
    const std::vector<AgentSession>& agents() const { return agents_; }
    bool agentsEnabled() const { return agentsEnabled_; }
    void setAgentsEnabled(bool value);
    double budgetUSD() const { return budgetUSD_; }
    void setBudgetUSD(double value);
    bool oledCare() const { return oledCare_; }
    void setOledCare(bool value);
    OLEDCare::Level careLevel() const { return careLevel_; }
    Size careShift() const { return careShift_; }
    std::optional<double> notchWidth() const { return notchWidth_; }
    void setNotchWidth(std::optional<double> value);
    double topBand() const { return topBand_; }
    void setTopBand(double value);
    const std::vector<ShelfItem>& shelf() const { return shelf_; }
    void setShelf(const std::vector<ShelfItem>& value);
    ClaudeLink::State claudeLink() const { return claudeLink_; }
    // Why Claude Code's settings are left alone, shown by the settings window's link row.
    ClaudeLink::Reason claudeLinkReason() const { return claudeLinkReason_; }
    void setClaudeLink(ClaudeLink::State value, ClaudeLink::Reason reason = ClaudeLink::Reason::none);
    // False while the settings file could not be read whole or its last write failed: changes then
    // last until the program ends, unless a later write succeeds.
    bool settingsKept() const { return !settingsProblem_; }
    std::optional<UserDefaults::Problem::Kind> settingsProblem() const { return settingsProblem_; }

    // Plain fields.
    TimePoint lastInteraction() const { return lastInteraction_; }
    std::int64_t careTick() const { return careTick_; }
    // Set by the delegate while the panel was opened by hovering.
    bool expandedByHover = false;
    bool needsMove() const { return needsMove_; }
    bool demo() const { return demo_; }
    // The now-playing strip sends its transport commands through it.
    NowPlayingMonitor* nowPlayingMonitor() const { return nowPlayingMonitor_.get(); }
    const QTimer* rescanTimer() const { return rescanTimer_; }
    const QTimer* agentTimer() const { return agentTimer_; }
    const QTimer* careTimer() const { return careTimer_; }
    // The 1-second focus tick; present only while the focus clock runs.
    const QTimer* timer() const { return timer_; }
    // Writes the settings behind their changes: at most 1 s after the last one and 5 s after the
    // first unsaved one. Idle while nothing is unsaved.
    const QTimer* saveTimer() const { return saveTimer_; }

    // Derived values.
    PanelTheme theme() const { return panelTheme_; }
    bool careOn() const { return oledCare_; }
    // Nothing means: follow the system.
    std::optional<Appearance> scheme() const;
    std::string title() const;
    // A screen's id: its name, or "unknown".
    static std::string id(const QScreen* screen);
    bool showFocus() const;
    bool showAgents() const;
    int attention() const;
    bool usageEnabled() const;
    double tileHeight() const;
    Size panelSize() const;
    // The cards whose laid-out height the view reports, as fonts and texts may make them taller
    // than the height counted for them.
    enum class Card { onboarding, focus };
    // Counted as the larger of this and the card's own height; repositions when it changes.
    void setMeasuredCardHeight(Card card, double points);
    // The expanded header's laid-out height, counted in its place; 60 until reported. Repositions
    // when it changes.
    void setMeasuredHeaderHeight(double points);
    // The collapsed pill's natural width, counted as at least 268; the placement keeps it within
    // the screen. Repositions when it changes.
    void setMeasuredPillWidth(double points);
    // The current time, for the panel's buttons.
    TimePoint currentTime() const;
    // The user's calendar, for the budget's month: read again at each rescan, not at each question,
    // as finding the system's zone reads the file system.
    const Calendar& calendar() const { return calendar_; }
    std::vector<Quota> quotas() const;
    std::optional<Quota> limitAlert() const;
    // The focus countdown, "25:00".
    std::string countdown() const;

    // Refreshing.
    void rescan();
    void rescanAgents();
    // Moves now to the current time and reconciles the focus clock, saving it and rescheduling the
    // tick when its phase changed. Also runs at every OLED-care tick and with every published usage
    // snapshot, so countdowns and time texts never stand still for long.
    void tick();
    void schedule();
    void persist();
    // A focus button: the clock moves as pressed at the current time, which `now` takes, is saved
    // and its tick rescheduled. Start runs the chosen minutes.
    void pressFocus(FocusClock::Action action);
    // The settings window's focus reset: stops the clock the same way, at `now`.
    void clearFocus(TimePoint now);
    // Writes the unsaved settings now: when the save timer fires, and at quit. False when they
    // could not be written, which is reported once until a write succeeds; a failed write is tried
    // again with the next change and at quit.
    bool saveSettings();
    void touch();
    // The OLED-care tick, every 15 seconds.
    void careTickFired();

    // The shelf.
    void addToShelf(const std::vector<std::filesystem::path>& files);
    void removeFromShelf(const ShelfItem& item);
    // Where the item's file is now; nothing when its bookmark no longer leads to a file. Searches a
    // vanished file's folder: the shelf's views look through a `resolver` on a worker thread.
    static std::optional<std::filesystem::path> resolve(const ShelfItem& item,
                                                        BookmarkResolver* resolver = nullptr);

    static UsageSnapshot sampleUsage(TimePoint now);
    static std::vector<AgentSession> sampleAgents(TimePoint now);

  signals:
    void changed(AppModel::Field field);
    // Connected by the delegate at launch; emitted before then they do nothing.
    void reposition();
    // True when the user clicked, false when the pointer hovered.
    void openPanel(bool explicitly);
    void openSettings();
    void collapsePanel();

  private:
    void announce(Field field) { emit changed(field); }
    void load();
    // Each stores the value in its stored form and schedules the write behind it.
    template <typename T, typename Value> void save(const Setting<T>& setting, const Value& value);
    void saveData(std::string_view key, std::string_view bytes);
    void scheduleSave();
    // Takes the store's problem: says on standard error why changes stop outliving the run, once
    // per reason, and announces every change of it.
    void noteSettingsProblem();
    void saveShelf();
    void publishUsage(UsageSnapshot snapshot);
    void publishAgents(std::vector<AgentSession> sessions);
    // Start a scan on the scanner's thread with the current time; the one waiting, if any, starts
    // when it ends.
    void startUsageScan();
    // The user's calendar as the system gives it now.
    void readCalendar();
    void startAgentScan();
    void setUsage(UsageSnapshot value);
    void setScanning(bool value);
    void setBattery(std::optional<BatteryState> value);
    void setNextMeeting(std::optional<Meeting> value);
    void setCalendarStatus(CalendarAuthorization value);
    void setNowPlaying(std::optional<NowPlaying> value);
    void setMicLive(bool value);
    void setAgents(std::vector<AgentSession> value);
    void setCareLevel(OLEDCare::Level value);
    void setCareShift(Size value);
    void setMeasured(double& stored, double points);
    void moveFocus(const FocusClock& next, TimePoint now);

    Services services_;

    bool expanded_ = false;
    FocusClock clock_;
    TimePoint now_;
    Calendar calendar_ = Calendar::utc();
    QList<QPointer<QScreen>> screens_;
    bool hoverOpen_ = StoredSettings::hoverOpen.initial;
    bool fullscreen_ = StoredSettings::fullscreen.initial;
    std::string displayID_{StoredSettings::displayID.initial};
    std::string appearance_{StoredSettings::appearance.initial};
    double minutes_ = StoredSettings::minutes.initial;
    bool onboarded_ = StoredSettings::onboarded.initial;
    std::string settingsTab_ = "general";
    std::optional<BatteryState> battery_;
    UsageSnapshot usage_;
    bool scanning_ = false;
    bool focusEnabled_ = StoredSettings::focusEnabled.initial;
    bool showBattery_ = StoredSettings::showBattery.initial;
    bool trackClaude_ = StoredSettings::trackClaude.initial;
    bool trackCodex_ = StoredSettings::trackCodex.initial;
    bool trackGemini_ = StoredSettings::trackGemini.initial;
    PanelTheme panelTheme_ = StoredSettings::panelTheme.initial;
    bool island_ = StoredSettings::island.initial;
    bool meetingsEnabled_ = StoredSettings::meetingsEnabled.initial;
    bool nowPlayingEnabled_ = StoredSettings::nowPlayingEnabled.initial;
    bool micIndicator_ = StoredSettings::micIndicator.initial;
    std::optional<Meeting> nextMeeting_;
    CalendarAuthorization calendarStatus_ = CalendarAuthorization::notDetermined;
    std::optional<NowPlaying> nowPlaying_;
    bool micLive_ = false;
    std::vector<AgentSession> agents_;
    bool agentsEnabled_ = StoredSettings::agentsEnabled.initial;
    double budgetUSD_ = StoredSettings::budgetUSD.initial;
    bool oledCare_ = StoredSettings::oledCare.initial;
    OLEDCare::Level careLevel_ = OLEDCare::Level::awake;
    Size careShift_;
    std::optional<double> notchWidth_;
    double topBand_ = 37;
    double measuredOnboarding_ = 0;
    double measuredFocus_ = 0;
    // 0 until the view reports one.
    double measuredHeader_ = 0;
    double measuredPill_ = 0;
    std::vector<ShelfItem> shelf_;
    ClaudeLink::State claudeLink_ = ClaudeLink::State::noClaude;
    ClaudeLink::Reason claudeLinkReason_ = ClaudeLink::Reason::none;

    TimePoint lastInteraction_;
    std::int64_t careTick_ = 0;
    bool needsMove_ = false;
    bool demo_ = false;
    std::unique_ptr<MeetingsSource> meetings_;
    std::unique_ptr<NowPlayingMonitor> nowPlayingMonitor_;
    std::unique_ptr<MicMonitor> micMonitor_;
    std::unique_ptr<BatteryMonitor> batteryMonitor_;
    QTimer* rescanTimer_ = nullptr;
    QTimer* agentTimer_ = nullptr;
    QTimer* careTimer_ = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* saveTimer_ = nullptr;
    // When the oldest change not yet written was made.
    std::optional<TimePoint> firstUnsaved_;
    std::optional<UserDefaults::Problem::Kind> settingsProblem_;
    // Only the newest usage scan may publish; each rescan takes the next number. A running scan
    // whose number is no longer the newest is followed by one more scan when it ends.
    std::uint64_t usageGeneration_ = 0;
    // At most one scan of each kind runs and at most one waits behind it: a rescan asked for while
    // one runs is folded into the waiting one, so timer ticks and wake-ups never pile up scans.
    bool usageScanRunning_ = false;
    bool agentScanRunning_ = false;
    bool agentScanWaiting_ = false;
    // One worker thread per scanner, each at background priority; declared last so they stop
    // before anything a scan uses goes away.
    QThreadPool usageThread_;
    QThreadPool agentThread_;
};

} // namespace orlavo
