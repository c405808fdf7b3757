#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "monitors/Meeting.h"
#include "platform/CalendarStore.h"

class QTimer;

namespace orlavo {

// Receives the meeting to show (or none) with the calendar permission as it is at that moment.
using MeetingsReport =
    std::function<void(const std::optional<Meeting>& meeting, CalendarAuthorization status)>;

// What the central model uses of the meetings monitor; tests give the model their own.
class MeetingsSource {
  public:
    virtual ~MeetingsSource() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual CalendarAuthorization authorizationStatus() const = 0;
};

// How the model makes its meetings source, handing it the callback it keeps for life.
using MeetingsSourceFactory = std::function<std::unique_ptr<MeetingsSource>(MeetingsReport onChange)>;

// Finds the next or current meeting and reports it on the main thread: on start, every minute
// while started, and on every calendar change, also after stop.
class MeetingsMonitor final : public MeetingsSource {
  public:
    static constexpr std::chrono::milliseconds kRefreshInterval{60'000};
    static constexpr std::chrono::seconds kLookBack{3'600};
    static constexpr std::chrono::seconds kLookAhead{43'200};

    struct Options {
        // The current time; the system clock when empty.
        std::function<TimePoint()> clock;
        std::chrono::milliseconds refreshInterval = kRefreshInterval;
    };

    // Over the desktop's calendars (Evolution Data Server). Needs the application object.
    explicit MeetingsMonitor(MeetingsReport onChange);
    MeetingsMonitor(std::unique_ptr<CalendarStore> store, MeetingsReport onChange, Options options);
    ~MeetingsMonitor() override;
    MeetingsMonitor(const MeetingsMonitor&) = delete;
    MeetingsMonitor& operator=(const MeetingsMonitor&) = delete;

    void start() override;
    void stop() override;
    CalendarAuthorization authorizationStatus() const override;

    // The refresh timer, absent until started and after stop.
    const QTimer* timer() const { return timer_.get(); }

    // The earliest-starting event at `now` that is timed, not over and not canceled; of equal
    // starts the first listed. A meeting in progress therefore wins over a later one.
    static std::optional<Meeting> nextMeeting(const std::vector<CalendarEvent>& events, TimePoint now);

  private:
    void refresh();
    void schedule();
    void report(const std::optional<Meeting>& meeting);

    std::unique_ptr<CalendarStore> store_;
    std::unique_ptr<QTimer> timer_;
    MeetingsReport onChange_;
    Options options_;
    bool started_ = false;
    bool askingForAccess_ = false;
    // Tells a query's answer whether a newer refresh or a stop came after it.
    std::uint64_t generation_ = 0;
};

} // namespace orlavo
