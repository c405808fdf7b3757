/*
 * Fakes a calendar store for tests. Access requests wait until answerAccess, and queries wait
 * until answerQueries when deferQueries is set; otherwise they are answered at once. Each call is
 * recorded in a public counter or list for the test to inspect.
 */
#include "platform/MemoryCalendarStore.h"

namespace orlavo {

void MemoryCalendarStore::requestAccess(std::function<void(bool granted)> answer) {
    ++accessRequests;
    accessAnswers_.push_back(std::move(answer));
}

void MemoryCalendarStore::events(TimePoint from, TimePoint to,
                                 std::function<void(std::vector<CalendarEvent>)> done) {
    queries.push_back({from, to});
    if (deferQueries) {
        waitingQueries_.push_back(std::move(done));
    } else {
        done(storedEvents);
    }
}

void MemoryCalendarStore::answerAccess(CalendarAuthorization newStatus) {
    status = newStatus;
    // The list is moved out before any callback runs, so a callback that asks again is kept for
    // the next answerAccess rather than added to the list being walked.
    auto answers = std::move(accessAnswers_);
    accessAnswers_.clear();
    for (auto& answer : answers) {
        answer(newStatus == CalendarAuthorization::fullAccess);
    }
}

void MemoryCalendarStore::answerQueries() {
    // The same move-out is used here, so a query made from inside a callback waits for the next
    // call.
    auto waiting = std::move(waitingQueries_);
    waitingQueries_.clear();
    for (auto& done : waiting) {
        done(storedEvents);
    }
}

void MemoryCalendarStore::announceChange() {
    if (changeHandler_) {
        changeHandler_();
    }
}

} // namespace orlavo
