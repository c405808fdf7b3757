/*
 * Holds the panel's state and settings for the view: it loads stored settings, the shelf and the
 * focus clock at start, writes each change back through a delayed save, and publishes every
 * changed value through `announce`, emitting `reposition` where the panel's size may change. Usage
 * and agent scans run on thread pools held to one thread at lowered priority and hand their
 * results back to the main thread with queued calls, where a generation counter and a waiting flag
 * drop or repeat overlapping scans. Battery, meetings, now-playing and microphone monitors report
 * through callbacks that hold a `QPointer` to the model, so a report after it is gone does
 * nothing. `tick` reconciles the focus clock with the wall clock and rebuilds its one-second timer
 * whenever the phase changes, and `panelSize` adds up the shown cards' heights from constants and
 * measured sizes.
 */
#include "model/AppModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUuid>

#include "core/PanelGeometry.h"
#include "platform/BookmarkResolver.h"
#include "platform/FileBookmark.h"
#include "platform/ProcessInfo.h"
#include "platform/SettingsDefaults.h"
#include "platform/ThreadPriority.h"
#include "platform/UserCalendar.h"

namespace orlavo {

namespace {

// The first-run card's room within the 404 points of a panel that has not been onboarded, and the
// focus card's counted height with its spacing above.
constexpr double kOnboardingRoom = 280;
constexpr double kFocusCardHeight = 150;
constexpr double kCardSpacing = 14;
// The header as counted until the view reports its laid-out height, and the column's paddings and
// the spacing above the footer that the expanded panel always holds besides.
constexpr double kHeaderHeight = 60;
constexpr double kColumnRoom = 38;
// The collapsed pill's least width; a wider width reported through `setMeasuredPillWidth` replaces
// it in `panelSize`.
constexpr double kPillWidth = 268;

// A setting as the store holds it, read by its declaration: the initial value while the key holds
// nothing of the setting's kind, except that a number key holding anything goes through the range,
// where what is no number counts as the minimum.
template <typename T> auto loaded(const UserDefaults& defaults, const Setting<T>& setting) {
    if constexpr (std::is_same_v<T, bool>) {
        return defaults.boolean(setting.key).value_or(setting.initial);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!defaults.contains(setting.key)) {
            return setting.initial;
        }
        return setting.accepted(
            defaults.number(setting.key).value_or(std::numeric_limits<double>::quiet_NaN()));
    } else if constexpr (std::is_same_v<T, PanelTheme>) {
        const std::optional<std::string> text = defaults.text(setting.key);
        // Stored text that names no theme falls back to the initial theme instead of failing the
        // load.
        return text ? PanelTheme::fromRawValue(*text).value_or(setting.initial) : setting.initial;
    } else {
        return defaults.text(setting.key).value_or(std::string(setting.initial));
    }
}

// Writes a setting's value in the form its kind is stored in: a number as given, never held to
// the range, and the theme as its text.
template <typename T, typename Value>
void store(UserDefaults& defaults, const Setting<T>& setting, const Value& value) {
    if constexpr (std::is_same_v<T, bool>) {
        defaults.setBoolean(setting.key, value);
    } else if constexpr (std::is_same_v<T, double>) {
        defaults.setNumber(setting.key, value);
    } else if constexpr (std::is_same_v<T, PanelTheme>) {
        defaults.setText(setting.key, value.rawValue());
    } else {
        defaults.setText(setting.key, value);
    }
}

// Days of history each usage scan is asked for, passed to `scan` with the calendar and the time
// the scan starts.
constexpr int kScanDays = 8;
// Timer intervals in milliseconds: usage every two minutes, agents every 20 seconds, screen care
// every 15 seconds and a running focus clock every second.
constexpr int kUsageInterval = 120'000;
constexpr int kAgentInterval = 20'000;
constexpr int kCareInterval = 15'000;
constexpr int kFocusInterval = 1'000;
// Settings are written this long after the last change, and no later than the cap after the
// first unsaved one, so a slider drag or a drop of many files costs one write.
constexpr auto kSaveQuiet = std::chrono::seconds(1);
constexpr auto kSaveCap = std::chrono::seconds(5);
// The care offset moves once every this many care ticks, so with 15-second ticks the content
// shifts every 90 seconds.
constexpr std::int64_t kCareTicksPerShift = 6;
// At most this many agent rows count towards the panel's height, so with 5 sessions `visibleRows`
// gives 3.
constexpr std::size_t kVisibleAgentRows = 3;

// The time from `from` to `to` counted in `Seconds`; negative when `to` is the earlier.
double seconds(TimePoint from, TimePoint to) {
    return std::chrono::duration_cast<Seconds>(to - from).count();
}

// A time point `secondsLater` after `now`, cut to the clock's tick; a negative count gives a past
// time, as the demo agents use.
TimePoint after(TimePoint now, double secondsLater) {
    return now + std::chrono::duration_cast<TimePoint::duration>(Seconds(secondsLater));
}

std::size_t visibleRows(std::size_t sessions) {
    return std::min(sessions, kVisibleAgentRows);
}

// The file's own name as text: bytes that are not UTF-8 are replaced, never lost from the shelf.
std::string displayName(const std::filesystem::path& file) {
    return QFile::decodeName(QByteArray::fromStdString(file.filename().native())).toStdString();
}

// An absolute, lexically normal form of a path, used to spot the same file dropped twice without
// touching the file system; if `absolute` fails the path is used as given, and a trailing
// separator is dropped so "dir/" and "dir" compare equal while "/" stays as it is.
std::filesystem::path standardised(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) {
        absolute = file;
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path();
    }
    return absolute;
}

// Random bytes from `QUuid` in RFC 4122 order; the copy is bounded by both sizes, so it never
// reads or writes past either buffer.
Uuid randomUuid() {
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    Uuid uuid;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                std::min<std::size_t>(uuid.bytes.size(), static_cast<std::size_t>(bytes.size())),
                uuid.bytes.begin());
    return uuid;
}

// The timer is owned by `owner`, so Qt deletes it with the owner; it is not started here.
QTimer* repeatingTimer(QObject* owner, int interval) {
    auto* timer = new QTimer(owner);
    timer->setInterval(interval);
    // Coarse timers may fire a little late, which lets the system bundle wake-ups.
    timer->setTimerType(Qt::CoarseTimer);
    return timer;
}

} // namespace

// A window at 95 percent used or more tints red; one below that, or with no used figure, tints
// orange.
Tint Quota::tint() const {
    return window.usedPercent && *window.usedPercent >= 95 ? Tint::red : Tint::orange;
}

// Builds the real services: the settings store, wall clock, user calendar, scanners rooted at the
// home directory, and factories for the monitors, which the constructor calls with its own
// callbacks. `ClaudeLink` is read once, and its state and temporary-location flag are copied in.
AppModel::Services AppModel::systemServices(bool demo) {
    Services services;
    const std::filesystem::path home = ProcessInfo::home();
    const ClaudeLink link = ClaudeLink::current(demo);
    services.defaults = std::make_unique<SettingsDefaults>();
    services.clock = [] { return std::chrono::system_clock::now(); };
    services.calendar = [] { return userCalendar(); };
    services.usageScanner = std::make_unique<UsageScanner>(home, link.file());
    services.agentScanner = std::make_unique<AgentScanner>(home);
    services.batteryMonitor = [](BatteryMonitor::OnChange onChange) {
        return BatteryMonitor::create(std::move(onChange));
    };
    services.meetingsMonitor = [](MeetingsReport onChange) {
        return std::make_unique<MeetingsMonitor>(std::move(onChange));
    };
    services.nowPlayingMonitor = [](NowPlayingMonitor::OnChange onChange) {
        return NowPlayingMonitor::create(std::move(onChange));
    };
    services.micMonitor = [](MicMonitor::OnChange onChange) {
        return MicMonitor::create(std::move(onChange));
    };
    services.claudeLink = link.state();
    services.temporaryLocation = link.temporaryLocation();
    services.demo = demo;
#ifdef ORLAVO_DISPLAY_NAME
    // Without this build definition `displayName` stays empty and `title` falls back to its fixed
    // name.
    services.displayName = ORLAVO_DISPLAY_NAME;
#endif
    services.screens = [] { return QGuiApplication::screens(); };
    return services;
}

AppModel::AppModel(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    // Each pool runs at most one task, so scans of one kind never run side by side on `scanner`.
    usageThread_.setMaxThreadCount(1);
    agentThread_.setMaxThreadCount(1);

    // The fixed parts first: the clock, the screens and where the program runs, which loading
    // and the timers read.
    now_ = services_.clock();
    readCalendar();
    if (services_.screens) {
        setScreens(services_.screens());
    }
    lastInteraction_ = services_.clock();
    // While set, `panelSize` adds a notice card's 50 points.
    needsMove_ = services_.temporaryLocation;
    claudeLink_ = services_.claudeLink;
    demo_ = services_.demo;

    // Writes the settings behind their changes.
    saveTimer_ = new QTimer(this);
    // Single-shot and precise: `scheduleSave` restarts it with the exact wait left until the save
    // is due.
    saveTimer_->setSingleShot(true);
    saveTimer_->setTimerType(Qt::PreciseTimer);
    connect(saveTimer_, &QTimer::timeout, this, &AppModel::saveSettings);

    // Settings, shelf and focus clock, with no side effects: nothing they would start exists yet.
    load();
    // Reads the store's problem right after loading, so an unreadable settings file is known
    // before any setter reaches `scheduleSave`.
    noteSettingsProblem();

    // The focus clock catches up with the time it was away, and its timer runs again if it runs.
    tick();
    schedule();

    // Callbacks hold this weak pointer instead of `this`, so a report arriving after the model is
    // destroyed does nothing.
    const QPointer<AppModel> self(this);
    // The battery monitor reports once before it returns, so the first panel shows the battery.
    if (services_.batteryMonitor) {
        batteryMonitor_ = services_.batteryMonitor([self](std::optional<BatteryState> state) {
            if (self) {
                self->setBattery(std::move(state));
            }
        });
    }
    // Made whatever the setting, so that calendar changes still arrive; started only while it is on.
    if (services_.meetingsMonitor) {
        meetings_ = services_.meetingsMonitor(
            [self](const std::optional<Meeting>& meeting, CalendarAuthorization status) {
                if (!self) {
                    return;
                }
                // The panel is repositioned only when a meeting appears or disappears, not when
                // the details of the next meeting change.
                const bool had = self->nextMeeting_.has_value();
                self->setNextMeeting(meeting);
                self->setCalendarStatus(status);
                if (had != meeting.has_value()) {
                    emit self->reposition();
                }
            });
    }
    // The authorisation status is read at once instead of waiting for the monitor's first report.
    if (meetings_) {
        setCalendarStatus(meetings_->authorizationStatus());
        if (meetingsEnabled_) {
            meetings_->start();
        }
    }
    // Now playing reports from its own thread: the value is taken over on the main thread.
    if (services_.nowPlayingMonitor) {
        nowPlayingMonitor_ = services_.nowPlayingMonitor([self](std::optional<NowPlaying> track) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, track = std::move(track)] {
                    if (!self) {
                        return;
                    }
                    const bool had = self->nowPlaying_.has_value();
                    self->setNowPlaying(track);
                    if (had != track.has_value()) {
                        emit self->reposition();
                    }
                },
                Qt::QueuedConnection);
        });
    }
    if (nowPlayingMonitor_ && nowPlayingEnabled_) {
        nowPlayingMonitor_->start();
    }
    // The microphone's reports are taken over on the main thread too.
    if (services_.micMonitor) {
        micMonitor_ = services_.micMonitor([self](bool live) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, live] {
                    if (self) {
                        self->setMicLive(live);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    // Scans and timers last, once everything they publish into exists.
    rescan();
    rescanTimer_ = repeatingTimer(this, kUsageInterval);
    connect(rescanTimer_, &QTimer::timeout, this, &AppModel::rescan);
    rescanTimer_->start();
    rescanAgents();
    agentTimer_ = repeatingTimer(this, kAgentInterval);
    connect(agentTimer_, &QTimer::timeout, this, &AppModel::rescanAgents);
    agentTimer_->start();
    careTimer_ = repeatingTimer(this, kCareInterval);
    connect(careTimer_, &QTimer::timeout, this, &AppModel::careTickFired);
    careTimer_->start();
}

AppModel::~AppModel() {
    // Scans finish first, then the monitors stop while everything they report into still stands.
    usageThread_.waitForDone();
    agentThread_.waitForDone();
    batteryMonitor_.reset();
    micMonitor_.reset();
    nowPlayingMonitor_.reset();
    meetings_.reset();
}

// Every setting goes through `loaded`, so missing or mistyped keys give initial values; no setter
// runs, so nothing is announced or saved back here.
void AppModel::load() {
    namespace S = StoredSettings;
    UserDefaults& defaults = *services_.defaults;
    hoverOpen_ = loaded(defaults, S::hoverOpen);
    fullscreen_ = loaded(defaults, S::fullscreen);
    displayID_ = loaded(defaults, S::displayID);
    appearance_ = loaded(defaults, S::appearance);
    minutes_ = loaded(defaults, S::minutes);
    onboarded_ = loaded(defaults, S::onboarded);
    focusEnabled_ = loaded(defaults, S::focusEnabled);
    showBattery_ = loaded(defaults, S::showBattery);
    trackClaude_ = loaded(defaults, S::trackClaude);
    trackCodex_ = loaded(defaults, S::trackCodex);
    trackGemini_ = loaded(defaults, S::trackGemini);
    panelTheme_ = loaded(defaults, S::panelTheme);
    island_ = loaded(defaults, S::island);
    meetingsEnabled_ = loaded(defaults, S::meetingsEnabled);
    nowPlayingEnabled_ = loaded(defaults, S::nowPlayingEnabled);
    micIndicator_ = loaded(defaults, S::micIndicator);
    agentsEnabled_ = loaded(defaults, S::agentsEnabled);
    budgetUSD_ = loaded(defaults, S::budgetUSD);
    oledCare_ = loaded(defaults, S::oledCare);

    // An unreadable shelf or clock starts empty; what is stored stays until the next save.
    if (const auto bytes = defaults.data(StoredSettings::shelfKey)) {
        shelf_ = Shelf::fromJson(*bytes).value_or(std::vector<ShelfItem>{});
    }
    if (const auto bytes = defaults.data(StoredSettings::focusClockKey)) {
        // `fromJson` is given the current time; a clock it refuses leaves `clock_` as it was.
        if (auto stored = FocusClock::fromJson(*bytes, services_.clock())) {
            clock_ = *stored;
        }
    }
}

// Saving.

template <typename T, typename Value> void AppModel::save(const Setting<T>& setting, const Value& value) {
    // The value goes into the store at once; only the flush to disk waits for `saveTimer_`.
    store(*services_.defaults, setting, value);
    scheduleSave();
}

void AppModel::saveData(std::string_view key, std::string_view bytes) {
    services_.defaults->setData(key, bytes);
    scheduleSave();
}

void AppModel::scheduleSave() {
    // A file that could not be read whole is never written; after a failed write, try again.
    if (settingsProblem_ == UserDefaults::Problem::Kind::unreadable) {
        return;
    }
    const TimePoint now = services_.clock();
    // The first change since the last save fixes where the cap is counted from; later changes only
    // move the quiet deadline.
    if (!firstUnsaved_) {
        firstUnsaved_ = now;
    }
    // Example: a first change at 0 s and further ones every 0.8 s give due times 1.0, 1.8, 2.6 and
    // so on, until from 4.0 s on the cap holds the save at 5 s after the first change.
    const TimePoint due = std::min<TimePoint>(now + kSaveQuiet, *firstUnsaved_ + kSaveCap);
    // Bounded both ways, so a jump of the wall clock can neither hold the write back nor lose it.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    // The clamp keeps the wait between 0 and 5000 ms, which also keeps the `int` cast in range.
    saveTimer_->start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        wait.count(), 0, std::chrono::milliseconds(kSaveCap).count())));
}

bool AppModel::saveSettings() {
    // Stopping the timer leaves no pending timeout when the save runs outside its own timeout;
    // clearing `firstUnsaved_` starts a new cap for the next change.
    saveTimer_->stop();
    firstUnsaved_.reset();
    const bool saved = services_.defaults->flush();
    // A failed flush is recorded here, and the next change schedules another attempt because only
    // an unreadable file stops `scheduleSave`.
    noteSettingsProblem();
    return saved;
}

void AppModel::noteSettingsProblem() {
    const std::optional<UserDefaults::Problem> problem = services_.defaults->problem();
    const auto kind = problem ? std::optional(problem->kind) : std::nullopt;
    // Only a change of problem kind is reported, so repeated failures of one kind print once; a
    // problem clearing announces without printing.
    if (kind == settingsProblem_) {
        return;
    }
    settingsProblem_ = kind;
    if (problem) {
        std::fprintf(stderr, "Orlavo: %s; changes last until you quit.\n", problem->text.c_str());
    }
    announce(Field::settingsKept);
}

// Published values.

void AppModel::setExpanded(bool value) {
    // Every setter stores, then announces its field; persisted ones also `save`, and those that
    // change the panel's layout emit `reposition`.
    expanded_ = value;
    announce(Field::expanded);
}

void AppModel::setClock(const FocusClock& value) {
    clock_ = value;
    announce(Field::clock);
}

void AppModel::setNow(TimePoint value) {
    now_ = value;
    announce(Field::now);
}

// Screens are held by `QPointer`, so one removed since `setScreens` is left out here instead of
// being returned dangling.
QList<QScreen*> AppModel::screens() const {
    QList<QScreen*> live;
    for (const QPointer<QScreen>& screen : screens_) {
        if (screen) {
            live.append(screen.data());
        }
    }
    return live;
}

void AppModel::setScreens(const QList<QScreen*>& value) {
    screens_.clear();
    for (QScreen* screen : value) {
        screens_.append(QPointer<QScreen>(screen));
    }
    announce(Field::screens);
}

void AppModel::setHoverOpen(bool value) {
    hoverOpen_ = value;
    announce(Field::hoverOpen);
    save(StoredSettings::hoverOpen, value);
}

void AppModel::setFullscreen(bool value) {
    fullscreen_ = value;
    announce(Field::fullscreen);
    save(StoredSettings::fullscreen, value);
    emit reposition();
}

void AppModel::setDisplayID(const std::string& value) {
    displayID_ = value;
    announce(Field::displayID);
    save(StoredSettings::displayID, value);
    emit reposition();
}

void AppModel::setAppearance(const std::string& value) {
    appearance_ = value;
    announce(Field::appearance);
    save(StoredSettings::appearance, value);
    emit reposition();
}

void AppModel::setMinutes(double value) {
    minutes_ = value;
    announce(Field::minutes);
    save(StoredSettings::minutes, value);
}

void AppModel::setOnboarded(bool value) {
    onboarded_ = value;
    announce(Field::onboarded);
    save(StoredSettings::onboarded, value);
    emit reposition();
}

void AppModel::setSettingsTab(const std::string& value) {
    settingsTab_ = value;
    announce(Field::settingsTab);
}

void AppModel::setBattery(std::optional<BatteryState> value) {
    battery_ = std::move(value);
    announce(Field::battery);
}

void AppModel::setUsage(UsageSnapshot value) {
    usage_ = std::move(value);
    announce(Field::usage);
}

void AppModel::setScanning(bool value) {
    scanning_ = value;
    announce(Field::scanning);
}

void AppModel::setFocusEnabled(bool value) {
    focusEnabled_ = value;
    announce(Field::focusEnabled);
    save(StoredSettings::focusEnabled, value);
    emit reposition();
}

void AppModel::setShowBattery(bool value) {
    showBattery_ = value;
    announce(Field::showBattery);
    save(StoredSettings::showBattery, value);
}

void AppModel::setTrackClaude(bool value) {
    trackClaude_ = value;
    announce(Field::trackClaude);
    save(StoredSettings::trackClaude, value);
    // Turning a source on or off rescans at once; with all three off, `rescan` publishes an empty
    // snapshot.
    rescan();
}

void AppModel::setTrackCodex(bool value) {
    trackCodex_ = value;
    announce(Field::trackCodex);
    save(StoredSettings::trackCodex, value);
    rescan();
}

void AppModel::setTrackGemini(bool value) {
    trackGemini_ = value;
    announce(Field::trackGemini);
    save(StoredSettings::trackGemini, value);
    rescan();
}

void AppModel::setPanelTheme(PanelTheme value) {
    panelTheme_ = value;
    announce(Field::panelTheme);
    save(StoredSettings::panelTheme, value);
    emit reposition();
}

void AppModel::setIsland(bool value) {
    island_ = value;
    announce(Field::island);
    save(StoredSettings::island, value);
    emit reposition();
}

void AppModel::setMeetingsEnabled(bool value) {
    meetingsEnabled_ = value;
    announce(Field::meetingsEnabled);
    save(StoredSettings::meetingsEnabled, value);
    // The monitor exists whatever the setting, so switching only starts or stops it.
    if (meetings_) {
        if (value) {
            meetings_->start();
        } else {
            meetings_->stop();
        }
    }
    emit reposition();
}

void AppModel::setNowPlayingEnabled(bool value) {
    nowPlayingEnabled_ = value;
    announce(Field::nowPlayingEnabled);
    save(StoredSettings::nowPlayingEnabled, value);
    if (nowPlayingMonitor_) {
        if (value) {
            nowPlayingMonitor_->start();
        } else {
            nowPlayingMonitor_->stop();
        }
    }
    emit reposition();
}

void AppModel::setMicIndicator(bool value) {
    micIndicator_ = value;
    announce(Field::micIndicator);
    save(StoredSettings::micIndicator, value);
}

void AppModel::setNextMeeting(std::optional<Meeting> value) {
    nextMeeting_ = std::move(value);
    announce(Field::nextMeeting);
}

void AppModel::setCalendarStatus(CalendarAuthorization value) {
    calendarStatus_ = value;
    announce(Field::calendarStatus);
}

void AppModel::setNowPlaying(std::optional<NowPlaying> value) {
    nowPlaying_ = std::move(value);
    announce(Field::nowPlaying);
}

void AppModel::setMicLive(bool value) {
    micLive_ = value;
    announce(Field::micLive);
}

void AppModel::setAgents(std::vector<AgentSession> value) {
    agents_ = std::move(value);
    announce(Field::agents);
}

void AppModel::setAgentsEnabled(bool value) {
    agentsEnabled_ = value;
    announce(Field::agentsEnabled);
    save(StoredSettings::agentsEnabled, value);
    // Switching agents off clears the list at once, so `showAgents` turns false, and a scan that
    // finishes later is dropped by `publishAgents`.
    if (value) {
        rescanAgents();
    } else {
        setAgents({});
    }
    emit reposition();
}

void AppModel::setBudgetUSD(double value) {
    budgetUSD_ = value;
    announce(Field::budgetUSD);
    save(StoredSettings::budgetUSD, value);
}

void AppModel::setOledCare(bool value) {
    oledCare_ = value;
    announce(Field::oledCare);
    save(StoredSettings::oledCare, value);
    // `touch` wakes the care level and, with care now off, clears any leftover shift.
    touch();
}

void AppModel::setCareLevel(OLEDCare::Level value) {
    careLevel_ = value;
    announce(Field::careLevel);
}

void AppModel::setCareShift(Size value) {
    careShift_ = value;
    announce(Field::careShift);
}

void AppModel::setNotchWidth(std::optional<double> value) {
    notchWidth_ = value;
    announce(Field::notchWidth);
}

void AppModel::setTopBand(double value) {
    topBand_ = value;
    announce(Field::topBand);
}

void AppModel::setShelf(const std::vector<ShelfItem>& value) {
    shelf_ = value;
    announce(Field::shelf);
    // Every shelf change is written back through `saveShelf`.
    saveShelf();
}

void AppModel::setClaudeLink(ClaudeLink::State value, ClaudeLink::Reason reason) {
    claudeLink_ = value;
    claudeLinkReason_ = reason;
    announce(Field::claudeLink);
}

// Derived values.

std::optional<Appearance> AppModel::scheme() const {
    // Nothing means follow the system; any stored value other than "system" or "dark" reads as
    // light.
    if (appearance_ == "system") {
        return std::nullopt;
    }
    return appearance_ == "dark" ? Appearance::dark : Appearance::light;
}

std::string AppModel::title() const {
    return services_.displayName.value_or("Orlavo");
}

std::string AppModel::id(const QScreen* screen) {
    // A null screen or one with no name gets the fixed id "unknown".
    if (screen == nullptr || screen->name().isEmpty()) {
        return "unknown";
    }
    return screen->name().toStdString();
}

bool AppModel::showFocus() const {
    // The focus card stays while a session runs or is paused, even with focus switched off.
    return focusEnabled_ || clock_.phase == FocusClock::Phase::running ||
           clock_.phase == FocusClock::Phase::paused;
}

bool AppModel::showAgents() const {
    return agentsEnabled_ && !agents_.empty();
}

int AppModel::attention() const {
    return static_cast<int>(std::count_if(agents_.begin(), agents_.end(), [](const AgentSession& session) {
        return session.state.needsAttention();
    }));
}

bool AppModel::usageEnabled() const {
    // `trackGemini_` counts only once a scan has found that source available, while the other two
    // count as soon as they are tracked.
    return trackClaude_ || trackCodex_ || (trackGemini_ && usage_.gemini.available);
}

double AppModel::tileHeight() const {
    if (!usageEnabled()) {
        return 96;
    }
    // The tile grows from 96 to 118 points only when all three sources are shown.
    const bool allThree = trackClaude_ && trackCodex_ && trackGemini_ && usage_.gemini.available;
    return allThree ? 118 : 96;
}

void AppModel::setMeasuredCardHeight(Card card, double points) {
    setMeasured(card == Card::onboarding ? measuredOnboarding_ : measuredFocus_, points);
}

void AppModel::setMeasuredHeaderHeight(double points) {
    setMeasured(measuredHeader_, points);
}

void AppModel::setMeasuredPillWidth(double points) {
    setMeasured(measuredPill_, points);
}

void AppModel::setMeasured(double& stored, double points) {
    // A negative or NaN size is ignored (NaN fails `>= 0`), and an unchanged one emits no
    // `reposition`.
    if (!(points >= 0) || points == stored) {
        return;
    }
    stored = points;
    emit reposition();
}

TimePoint AppModel::currentTime() const {
    return services_.clock();
}

Size AppModel::panelSize() const {
    // Collapsed: the pill is at least `kPillWidth` wide and 40 high; the island's width comes from
    // `compactIslandWidth` with the notch width, and its height is the top band.
    if (!expanded_) {
        if (!island_) {
            return {std::max(kPillWidth, measuredPill_), 40};
        }
        return {PanelGeometry::compactIslandWidth(notchWidth_, 132, 320), topBand_};
    }
    // Until the view reports a header height, `kHeaderHeight` is used, which makes the header term
    // of the onboarding height zero.
    const double header = measuredHeader_ > 0 ? measuredHeader_ : kHeaderHeight;
    if (!onboarded_) {
        // Example: a header measured at 72 and an onboarding card at 300 give 404 + 12 + 20 = 436
        // points, plus the top band on an island.
        return {460, 404 + (header - kHeaderHeight) + std::max(0.0, measuredOnboarding_ - kOnboardingRoom) +
                         (island_ ? topBand_ : 0)};
    }
    // Example: a 60-point header with the focus card shown gives 60 + 38 + 14 + 150 = 262 before
    // the other cards are added.
    double height = header + kColumnRoom;
    if (island_) {
        height += topBand_;
    }
    if (showFocus()) {
        height += kCardSpacing + std::max(kFocusCardHeight, measuredFocus_);
    }
    const std::vector<Quota> shown = quotas();
    if (usageEnabled()) {
        height += tileHeight() + 14;
        height += 86;
    }
    if (limitAlert()) {
        height += 50;
    }
    if (needsMove_) {
        height += 50;
    }
    if (usageEnabled() && !shown.empty()) {
        // Each quota row is 24 points plus 57 for the card, so two quotas add 105.
        height += static_cast<double>(shown.size()) * 24 + 57;
    }
    if (showAgents()) {
        // Five sessions count as `kVisibleAgentRows` rows and add 3 × 24 + 57 = 129.
        height += static_cast<double>(visibleRows(agents_.size())) * 24 + 57;
    }
    if (meetingsEnabled_) {
        height += 98;
    }
    if (nowPlayingEnabled_ && nowPlaying_) {
        height += 70;
    }
    // A fixed 106 points are added in every expanded, onboarded layout.
    height += 106;
    return {460, height};
}

std::vector<Quota> AppModel::quotas() const {
    // `usage_.claude` windows come first, marked `true`, then `usage_.codex` windows; any window
    // whose reset is not after `now_` is dropped, so past windows never show.
    std::vector<Quota> list;
    if (trackClaude_) {
        for (const QuotaWindow& window : usage_.claude.windows) {
            list.push_back({true, window});
        }
    }
    if (trackCodex_) {
        for (const QuotaWindow& window : usage_.codex.windows) {
            list.push_back({false, window});
        }
    }
    std::erase_if(list, [this](const Quota& quota) { return !(quota.window.resetsAt > now_); });
    return list;
}

std::optional<Quota> AppModel::limitAlert() const {
    const std::vector<Quota> list = quotas();
    std::vector<QuotaWindow> windows;
    windows.reserve(list.size());
    for (const Quota& quota : list) {
        windows.push_back(quota.window);
    }
    // `mostUrgent` picks among the live windows; matching it back by equal window recovers its
    // source, the first match if two sources hold equal windows.
    const std::optional<QuotaWindow> urgent = LimitLevel::mostUrgent(windows, now_);
    if (!urgent) {
        return std::nullopt;
    }
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const Quota& quota) { return quota.window == *urgent; });
    return found == list.end() ? std::nullopt : std::optional<Quota>(*found);
}

std::string AppModel::countdown() const {
    const double remaining = clock_.remaining(now_);
    // A stored clock could hold anything; the text stays a time.
    const double whole = std::isfinite(remaining) ? std::clamp(std::ceil(remaining), 0.0, 1e15) : 0.0;
    const auto total = static_cast<long long>(whole);
    char text[48];
    // Example: 125.2 seconds left rounds up to 126 and reads "02:06"; hours stay in the minutes,
    // so 3700 seconds reads "61:40".
    std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

// Refreshing.

void AppModel::readCalendar() {
    // Without a calendar service the days are bucketed in UTC.
    calendar_ = services_.calendar ? services_.calendar() : Calendar::utc();
}

void AppModel::rescan() {
    // The zone may have changed since: the next scan buckets its days in the new one.
    readCalendar();
    // Demo mode publishes sample figures at once and never touches the scanner.
    if (demo_) {
        publishUsage(sampleUsage(services_.clock()));
        return;
    }
    // With every source off, an empty snapshot replaces the old one at once.
    if (!(trackClaude_ || trackCodex_ || trackGemini_)) {
        publishUsage(UsageSnapshot{});
        return;
    }
    if (!services_.usageScanner) {
        return;
    }
    // The running scan's result, if any, is dropped: a new scan follows it when it ends.
    ++usageGeneration_;
    setScanning(true);
    // While a scan runs, the raised generation is enough: its completion sees the mismatch and
    // starts the next scan itself.
    if (usageScanRunning_) {
        return;
    }
    startUsageScan();
}

void AppModel::startUsageScan() {
    usageScanRunning_ = true;
    // Everything the worker needs is copied into the lambda, so it reads no model state while the
    // main thread changes it; only `scanner` is shared.
    const std::uint64_t generation = usageGeneration_;
    const Calendar calendar = calendar_;
    const TimePoint now = services_.clock();
    UsageSource* scanner = services_.usageScanner.get();
    usageThread_.start([this, scanner, generation, calendar, now] {
        ThreadPriority::lowerCurrentThread();
        UsageSnapshot snapshot = scanner->scan(kScanDays, calendar, now);
        // The result is posted as a queued call bound to `this`, so it runs on the main thread,
        // and Qt drops it if the model is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, generation, snapshot = std::move(snapshot)]() mutable {
                usageScanRunning_ = false;
                // A rescan was asked for meanwhile: its scan counts, not this one.
                if (generation != usageGeneration_) {
                    startUsageScan();
                    return;
                }
                // `tick` follows the new usage so `now_` and the focus clock are current when the
                // view repositions.
                setUsage(std::move(snapshot));
                setScanning(false);
                tick();
                emit reposition();
            },
            Qt::QueuedConnection);
    });
}

void AppModel::publishUsage(UsageSnapshot snapshot) {
    setUsage(std::move(snapshot));
    tick();
}

void AppModel::rescanAgents() {
    // Disabled agents scan nothing; demo mode publishes fixed samples and always repositions.
    if (!agentsEnabled_) {
        return;
    }
    if (demo_) {
        setAgents(sampleAgents(services_.clock()));
        emit reposition();
        return;
    }
    if (!services_.agentScanner) {
        return;
    }
    // Requests during a scan are remembered once, however many arrive, and served when that scan
    // ends.
    if (agentScanRunning_) {
        agentScanWaiting_ = true;
        return;
    }
    startAgentScan();
}

void AppModel::startAgentScan() {
    agentScanRunning_ = true;
    const TimePoint now = services_.clock();
    AgentSessionSource* scanner = services_.agentScanner.get();
    agentThread_.start([this, scanner, now] {
        ThreadPriority::lowerCurrentThread();
        std::vector<AgentSession> sessions = scanner->scan(now);
        QMetaObject::invokeMethod(
            this,
            [this, sessions = std::move(sessions)]() mutable {
                agentScanRunning_ = false;
                // Switched off meanwhile: the waiting scan is no longer wanted.
                if (std::exchange(agentScanWaiting_, false) && agentsEnabled_) {
                    startAgentScan();
                }
                // The finished scan's sessions are published even when another scan has just
                // started; that one's result replaces them.
                publishAgents(std::move(sessions));
            },
            Qt::QueuedConnection);
    });
}

void AppModel::publishAgents(std::vector<AgentSession> sessions) {
    // An unchanged list announces nothing; `reposition` follows only when the number of visible
    // rows changes, since other list changes keep the panel's height.
    if (!agentsEnabled_ || sessions == agents_) {
        return;
    }
    const std::size_t rowsBefore = visibleRows(agents_.size());
    setAgents(std::move(sessions));
    if (visibleRows(agents_.size()) != rowsBefore) {
        emit reposition();
    }
}

void AppModel::tick() {
    setNow(services_.clock());
    // Only a phase change is persisted and rebuilds the timer; a tick that leaves the phase alone
    // writes nothing.
    const FocusClock::Phase before = clock_.phase;
    FocusClock reconciled = clock_;
    reconciled.reconcile(now_);
    setClock(reconciled);
    if (clock_.phase != before) {
        persist();
        schedule();
    }
}

void AppModel::schedule() {
    if (timer_ != nullptr) {
        // This may run inside the timer's own timeout.
        timer_->stop();
        // `deleteLater` instead of `delete`, so a timer stopped inside its own timeout is not
        // destroyed while Qt is still emitting from it.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    // Only a running clock gets the one-second timer; otherwise the clock is reconciled by the
    // ticks that care timeouts and finished scans make.
    if (clock_.phase != FocusClock::Phase::running) {
        return;
    }
    timer_ = new QTimer(this);
    timer_->setInterval(kFocusInterval);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &AppModel::tick);
    timer_->start();
}

void AppModel::persist() {
    saveData(StoredSettings::focusClockKey, clock_.json());
}

void AppModel::pressFocus(FocusClock::Action action) {
    // The minutes are read before the clock moves.
    const double seconds = minutes_ * 60;
    const TimePoint now = currentTime();
    FocusClock next = clock_;
    next.press(action, seconds, now);
    moveFocus(next, now);
}

void AppModel::clearFocus(TimePoint now) {
    FocusClock next = clock_;
    next.stop();
    moveFocus(next, now);
}

void AppModel::moveFocus(const FocusClock& next, TimePoint now) {
    // `now_` is set to the press time first so the countdown is computed against the instant the
    // clock moved; every move persists the clock and rebuilds its timer, phase change or not.
    setNow(now);
    setClock(next);
    persist();
    schedule();
}

void AppModel::touch() {
    // Any interaction restarts the idle time that care levels are counted from.
    lastInteraction_ = services_.clock();
    if (careLevel_ != OLEDCare::Level::awake) {
        setCareLevel(OLEDCare::Level::awake);
    }
    // The shift offset is cleared only when care is off; while care is on it stays until the next
    // shift.
    if (!(careShift_ == Size{}) && !careOn()) {
        setCareShift({});
    }
}

void AppModel::careTickFired() {
    // Care advances only while it is on and the panel is collapsed: the level follows idle time
    // and whether focus is running, and every sixth tick moves to shift `careTick_ / 6`, so tick
    // 12 takes shift 2.
    tick();
    if (careOn() && !expanded_) {
        ++careTick_;
        const double idle = seconds(lastInteraction_, now_);
        const OLEDCare::Level level = OLEDCare::level(idle, clock_.phase == FocusClock::Phase::running);
        if (level != careLevel_) {
            setCareLevel(level);
        }
        if (careTick_ % kCareTicksPerShift == 0) {
            const OLEDCare::Offset offset = OLEDCare::shift(careTick_ / kCareTicksPerShift);
            setCareShift({static_cast<double>(offset.x), static_cast<double>(offset.y)});
        }
    } else if (careLevel_ != OLEDCare::Level::awake) {
        setCareLevel(OLEDCare::Level::awake);
    }
}

// The shelf.

std::optional<std::filesystem::path> AppModel::resolve(const ShelfItem& item, BookmarkResolver* resolver) {
    // A bookmark that cannot be read or resolved, or a file that no longer exists, gives nothing;
    // an error from `exists` counts as missing.
    const auto bookmark = FileBookmark::fromData(item.bookmark);
    if (!bookmark) {
        return std::nullopt;
    }
    // A given resolver does the resolving; without one the bookmark resolves itself.
    const auto resolved = resolver ? resolver->resolve(*bookmark) : bookmark->resolve();
    std::error_code error;
    if (!resolved || !std::filesystem::exists(*resolved, error)) {
        return std::nullopt;
    }
    return resolved;
}

void AppModel::addToShelf(const std::vector<std::filesystem::path>& files) {
    // Existing items are resolved and standardised first, so a file dropped again under another
    // spelling of its path is skipped.
    std::vector<std::filesystem::path> present;
    for (const ShelfItem& item : shelf_) {
        if (const auto file = resolve(item)) {
            present.push_back(standardised(*file));
        }
    }
    for (const std::filesystem::path& given : files) {
        const std::filesystem::path file = standardised(given);
        // Files are also checked against those added earlier in the same drop.
        if (std::find(present.begin(), present.end(), file) != present.end()) {
            continue;
        }
        const auto bookmark = FileBookmark::make(file);
        if (!bookmark) {
            continue;
        }
        // Each added file goes through `setShelf`, which announces and saves; `scheduleSave` folds
        // the writes of one drop into one flush.
        std::vector<ShelfItem> next = shelf_;
        next.push_back({randomUuid(), displayName(file), bookmark->data()});
        setShelf(next);
        present.push_back(file);
    }
}

void AppModel::removeFromShelf(const ShelfItem& item) {
    std::vector<ShelfItem> next = shelf_;
    // Items match by their id, not by path, so only the chosen item is removed.
    std::erase_if(next, [&](const ShelfItem& kept) { return kept.id == item.id; });
    setShelf(next);
}

void AppModel::saveShelf() {
    // A shelf that cannot be written as JSON is not saved, and the stored one stays.
    if (const auto json = Shelf::json(shelf_)) {
        saveData(StoredSettings::shelfKey, *json);
    }
}

// Demo data.

UsageSnapshot AppModel::sampleUsage(TimePoint now) {
    // Each sample day has 40 calls and only input tokens set.
    const auto day = [](std::int64_t input, double cost) {
        DailyUsage usage;
        usage.tokens.input = input;
        usage.cost = cost;
        usage.calls = 40;
        return usage;
    };
    // A sample window resets the given number of seconds after `now`, so 8'940 seconds is 2 h 29
    // min away.
    const auto window = [now](std::int64_t minutes, double used, double resetsIn) {
        return QuotaWindow{minutes, used, after(now, resetsIn), false};
    };
    UsageSnapshot snapshot;
    snapshot.claude.available = true;
    snapshot.claude.today = day(5'800'000, 11.2);
    snapshot.claude.week = day(31'000'000, 58.0);
    snapshot.claude.month = day(34'000'000, 64.0);
    snapshot.claude.hourCost = 3.4;
    snapshot.claude.windows = {window(300, 13.0, 8'940), window(10'080, 46.0, 198'000)};

    snapshot.codex.available = true;
    snapshot.codex.today = day(1'200'000, 0);
    snapshot.codex.week = day(9'400'000, 0);
    snapshot.codex.month = day(9'400'000, 0);
    snapshot.codex.usedPercent = 86.0;
    snapshot.codex.windows = {window(300, 41.0, 2'880), window(10'080, 86.0, 284'400)};

    snapshot.gemini.available = true;
    snapshot.gemini.today = day(65'000, 0);
    snapshot.gemini.week = day(410'000, 0);
    snapshot.gemini.month = day(410'000, 0);

    snapshot.scannedAt = now;
    snapshot.filesScanned = 12;
    return snapshot;
}

std::vector<AgentSession> AppModel::sampleAgents(TimePoint now) {
    // Two fixed sessions whose times lie 120 and 20 seconds before `now`.
    return {
        {"demo-1", AgentTool::claude, "Checkout redesign", "shop-app", AgentState::needsYou, after(now, -120),
         "Tests pass. Ready for review."},
        {"demo-2", AgentTool::codex, "API pagination", "backend", AgentState::working, after(now, -20),
         std::nullopt},
    };
}

} // namespace orlavo
