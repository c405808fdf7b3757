/*
 * Turns calendar store queries into meeting reports. refresh bumps a generation counter and asks
 * the store for events from an hour back to twelve hours ahead. It reports nextMeeting only if no
 * later refresh or stop came before the answer. start either refreshes and starts the periodic
 * timer, or, while permission is undetermined, asks for access once and does both on the answer.
 * stop drops the timer, invalidates pending answers and reports no meeting.
 */
#include "monitors/MeetingsMonitor.h"

#include <QTimer>
#include <algorithm>

#include "core/MeetingLinkDetector.h"
#include "monitors/GlibMainContext.h"
#include "platform/EdsCalendarStore.h"

namespace orlavo {

namespace {

std::unique_ptr<CalendarStore> desktopCalendars() {
    // The desktop store relies on GLib's default main context being served, so that is arranged
    // before the store is made.
    serveGlibMainContext();
    return std::make_unique<EdsCalendarStore>();
}

} // namespace

MeetingsMonitor::MeetingsMonitor(MeetingsReport onChange)
    : MeetingsMonitor(desktopCalendars(), std::move(onChange), Options{}) {}

MeetingsMonitor::MeetingsMonitor(std::unique_ptr<CalendarStore> store, MeetingsReport onChange,
                                 Options options)
    : store_(std::move(store)), onChange_(std::move(onChange)), options_(std::move(options)) {
    if (!options_.clock) {
        options_.clock = [] { return std::chrono::system_clock::now(); };
    }
    // Registered once, for life: a change is reported whether or not the monitor is started.
    store_->setChangeHandler([this] { refresh(); });
}

MeetingsMonitor::~MeetingsMonitor() = default;

CalendarAuthorization MeetingsMonitor::authorizationStatus() const {
    return store_->authorizationStatus();
}

void MeetingsMonitor::start() {
    started_ = true;
    if (store_->authorizationStatus() != CalendarAuthorization::notDetermined) {
        refresh();
        schedule();
        return;
    }
    // A request already out is not repeated; its answer will refresh.
    if (askingForAccess_) {
        return;
    }
    askingForAccess_ = true;
    store_->requestAccess([this](bool) {
        askingForAccess_ = false;
        // The answer is a change of permission: reported even when stopped meanwhile, but only
        // a started monitor gets its timer back.
        refresh();
        if (started_) {
            schedule();
        }
    });
}

void MeetingsMonitor::stop() {
    started_ = false;
    timer_.reset();
    // Bumping the generation discards answers still pending from earlier refreshes.
    ++generation_;
    report(std::nullopt);
}

void MeetingsMonitor::schedule() {
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::CoarseTimer);
    timer_->setInterval(options_.refreshInterval);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { refresh(); });
    timer_->start();
}

void MeetingsMonitor::refresh() {
    const std::uint64_t generation = ++generation_;
    // Without full access no query runs; the empty report still carries the current permission.
    if (store_->authorizationStatus() != CalendarAuthorization::fullAccess) {
        report(std::nullopt);
        return;
    }
    const TimePoint now = options_.clock();
    store_->events(now - kLookBack, now + kLookAhead,
                   [this, generation, now](std::vector<CalendarEvent> events) {
                       // Example: refreshes 4 and 5 overlap, and only the answer captured with 5
                       // reports. A stop in between, making 6, silences both.
                       if (generation == generation_) {
                           report(nextMeeting(events, now));
                       }
                   });
}

void MeetingsMonitor::report(const std::optional<Meeting>& meeting) {
    if (onChange_) {
        onChange_(meeting, store_->authorizationStatus());
    }
}

std::optional<Meeting> MeetingsMonitor::nextMeeting(const std::vector<CalendarEvent>& events, TimePoint now) {
    const CalendarEvent* chosen = nullptr;
    for (const CalendarEvent& event : events) {
        // All-day, already-ended and canceled events are skipped; an event ending exactly at now
        // counts as over.
        if (event.allDay || event.end <= now || event.status == CalendarEventStatus::canceled) {
            continue;
        }
        // Strictly earlier only: of equal starts the store's first stays.
        if (chosen == nullptr || event.start < chosen->start) {
            chosen = &event;
        }
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    // The join link is looked for in the url, location and notes; the provider comes from the same
    // detection.
    const auto link = MeetingLinkDetector::detect({chosen->url, chosen->location, chosen->notes});
    const bool titled = chosen->title && !chosen->title->empty();
    return Meeting{
        titled ? *chosen->title : std::string(Meeting::kUntitled),
        chosen->start,
        chosen->end,
        link ? std::optional<std::string>(link->url) : std::nullopt,
        link ? std::optional<std::string>(link->provider) : std::nullopt,
        chosen->calendarColor,
    };
}

} // namespace orlavo
