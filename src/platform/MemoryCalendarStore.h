#pragma once

#include <vector>

#include "platform/CalendarStore.h"

namespace orlavo {

// A calendar store held in memory, for tests: the test sets the status and the events, answers
// access requests and announces changes itself.
class MemoryCalendarStore final : public CalendarStore {
  public:
    CalendarAuthorization status = CalendarAuthorization::fullAccess;
    // Returned as they are, whatever the range: the store's order is theirs.
    std::vector<CalendarEvent> storedEvents;
    // When set, queries wait for answerQueries() instead of answering at once.
    bool deferQueries = false;

    int accessRequests = 0;
    struct Query {
        TimePoint from;
        TimePoint to;
    };
    std::vector<Query> queries;

    CalendarAuthorization authorizationStatus() const override { return status; }
    void requestAccess(std::function<void(bool granted)> answer) override;
    void events(TimePoint from, TimePoint to, std::function<void(std::vector<CalendarEvent>)> done) override;
    void setChangeHandler(std::function<void()> handler) override { changeHandler_ = std::move(handler); }

    // Sets the status and answers every waiting access request.
    void answerAccess(CalendarAuthorization newStatus);
    // Answers every waiting query with the stored events, oldest first.
    void answerQueries();
    void announceChange();
    std::size_t waitingAccessRequests() const { return accessAnswers_.size(); }

  private:
    std::vector<std::function<void(bool)>> accessAnswers_;
    std::vector<std::function<void(std::vector<CalendarEvent>)>> waitingQueries_;
    std::function<void()> changeHandler_;
};

} // namespace orlavo
