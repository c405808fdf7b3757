/*
 * Reads calendar events from Evolution Data Server through libecal and tells its owner when they
 * change. requestAccess creates a source registry; each enabled calendar is connected and given a
 * view whose change signals only schedule a debounced refresh, and access is granted once every
 * calendar found at first has settled, connected or not. events() expands instances over a range
 * on each connected client and returns them together. Mutable state lives in a shared State that
 * asynchronous callbacks reach through weak pointers, so late results just release what they
 * carry.
 */
#include "platform/EdsCalendarStore.h"

#include <libecal/libecal.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/UserCalendar.h"

namespace orlavo {

namespace {

// How long a connection may wait for a remote calendar to come online before it is read from
// its offline copy.
constexpr guint32 kConnectWaitSeconds = 5;
// Changes come in bursts (a sync writes many events); one refresh per burst is enough.
constexpr guint kChangeSettleMilliseconds = 250;

// g_signal_connect takes a generic GCallback; the signal must really call with Function's
// signature, since the cast checks nothing.
template <typename Function> GCallback signalCallback(Function* function) {
    return reinterpret_cast<GCallback>(function);
}

TimePoint timePointFromTimeT(time_t seconds) {
    return std::chrono::system_clock::from_time_t(seconds);
}

// Floor for the range start and ceiling for its end widen a range to whole seconds and never
// narrow it: a range from 10.7 s to 20.2 s is asked as 10 to 21.
time_t timeTFloor(TimePoint time) {
    return static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
}

time_t timeTCeil(TimePoint time) {
    return static_cast<time_t>(std::chrono::ceil<std::chrono::seconds>(time.time_since_epoch()).count());
}

// The zone of times written without one: the user's, the zone the whole program reckons in.
ICalTimezone* floatingZone() {
    const std::string name(userCalendar().zoneName());
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(name.c_str())) {
        return zone;
    }
    // A zone name libical has no built-in zone for falls back to UTC.
    return i_cal_timezone_get_utc_timezone();
}

// Keeps a missing property (null) apart from an empty one, which becomes an empty string.
std::optional<std::string> text(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

// Any other status, an absent one included, maps to none.
CalendarEventStatus statusOf(ICalComponent* component) {
    switch (i_cal_component_get_status(component)) {
    case I_CAL_STATUS_CONFIRMED:
        return CalendarEventStatus::confirmed;
    case I_CAL_STATUS_TENTATIVE:
        return CalendarEventStatus::tentative;
    case I_CAL_STATUS_CANCELLED:
        return CalendarEventStatus::canceled;
    default:
        return CalendarEventStatus::none;
    }
}

// Date-only values (all-day) and times with no zone of their own are read in fallbackZone, so a
// floating 09:00 is 09:00 in the user's zone.
TimePoint instantOf(ICalTime* time, ICalTimezone* fallbackZone) {
    ICalTimezone* zone = i_cal_time_is_date(time) ? nullptr : i_cal_time_get_timezone(time);
    return timePointFromTimeT(i_cal_time_as_timet_with_zone(time, zone != nullptr ? zone : fallbackZone));
}

// An instance with no end is an instant at its start; allDay follows whether the start is a date
// without a time.
CalendarEvent eventFromInstance(ICalComponent* component, ICalTime* start, ICalTime* end,
                                ICalTimezone* fallbackZone, const std::optional<CalendarColor>& color) {
    CalendarEvent event;
    event.title = text(i_cal_component_get_summary(component));
    event.start = instantOf(start, fallbackZone);
    event.end = end != nullptr ? instantOf(end, fallbackZone) : event.start;
    event.allDay = i_cal_time_is_date(start) != 0;
    event.status = statusOf(component);
    if (ICalProperty* url = i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)) {
        event.url = text(i_cal_property_get_url(url));
        // The URL property obtained here is a reference of its own, released once its text is
        // copied.
        g_object_unref(url);
    }
    event.location = text(i_cal_component_get_location(component));
    event.notes = text(i_cal_component_get_description(component));
    event.calendarColor = color;
    return event;
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Only ASCII space, tab, newline and carriage return are stripped.
std::string_view trimmed(std::string_view value) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!value.empty() && isSpace(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && isSpace(value.back())) {
        value.remove_suffix(1);
    }
    return value;
}

// Takes the digits after '#': 3, 6 or 12 of them (one, two or four per channel); any other length,
// an empty one included, or a non-hex digit gives nothing. "fa0" gives 255, 170, 0; "ffff80800000"
// gives 255, 128, 0.
std::optional<CalendarColor> colorFromHex(std::string_view digits) {
    const std::size_t width = digits.size() / 3;
    if (digits.size() % 3 != 0 || (width != 1 && width != 2 && width != 4)) {
        return std::nullopt;
    }
    std::uint8_t channels[3] = {};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto digit = hexDigit(digits[channel * width + i]);
            if (!digit) {
                return std::nullopt;
            }
            value = value * 16 + *digit;
        }
        // One digit repeats ("#fa0" is "#ffaa00"); four keep their high byte.
        channels[channel] = static_cast<std::uint8_t>(width == 1   ? value * 17
                                                      : width == 2 ? value
                                                                   : value >> 8);
    }
    return CalendarColor{channels[0], channels[1], channels[2]};
}

// Parses exactly count comma-separated arguments: every part but the last must end at a comma and
// the last must have none, so "1,2" or "1,2,3,4" for count 3 is refused. Channels are integers 0
// to 255 with nothing after them, so "50%" or "1.5" is refused.
std::optional<CalendarColor> colorFromFunction(std::string_view arguments, std::size_t count) {
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = arguments.find(',');
        const bool last = i + 1 == count;
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::string_view part = trimmed(arguments.substr(0, comma));
        arguments = last ? std::string_view() : arguments.substr(comma + 1);
        if (i >= 3) {
            // The alpha: the calendar's colour is drawn opaque.
            double alpha = 0;
            const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), alpha);
            if (error != std::errc() || end != part.data() + part.size()) {
                return std::nullopt;
            }
            continue;
        }
        int value = -1;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value < 0 || value > 255) {
            return std::nullopt;
        }
        channels[i] = static_cast<std::uint8_t>(value);
    }
    return CalendarColor{channels[0], channels[1], channels[2]};
}

// A source without the calendar extension, or one with no colour set, has no colour; the
// duplicated string is freed after parsing.
std::optional<CalendarColor> sourceColor(ESource* source) {
    if (!e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) {
        return std::nullopt;
    }
    auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
    gchar* color = e_source_selectable_dup_color(selectable);
    std::optional<CalendarColor> result;
    if (color != nullptr) {
        result = EdsCalendarStore::colorFromText(color);
        g_free(color);
    }
    return result;
}

} // namespace

// Everything the store's asynchronous work touches, shared by the store and reached by callbacks
// through weak pointers.
struct EdsCalendarStore::State {
    struct Calendar {
        std::string uid;
        ESource* source = nullptr;
        ECalClient* client = nullptr;
        ECalClientView* view = nullptr;
        // Set while a connect is pending, so a resync in the meantime doesn't start a second one.
        bool connecting = false;
        // Access is granted once every calendar found at first is connected and watched, so
        // no change after the first report goes unseen.
        bool awaited = false;
    };

    // One events query across the calendars; it outlives the store when the store goes first.
    struct Query {
        // A weak pointer: events are delivered only while the store lives.
        std::weak_ptr<State> state;
        // One slot per calendar, filled by that calendar's part, so the result keeps calendar
        // order whatever order the parts finish in.
        std::vector<std::vector<CalendarEvent>> parts;
        // Parts not yet finished; the last one to finish assembles the result.
        std::size_t waiting = 0;
        std::function<void(std::vector<CalendarEvent>)> done;
        ICalTimezone* zone = nullptr;
    };

    // One per calendar in a query, allocated on the heap and deleted in onPartDone when libecal is
    // done with it.
    struct QueryPart {
        std::shared_ptr<Query> query;
        std::size_t index = 0;
        std::optional<CalendarColor> color;
    };

    // Names the calendar by uid rather than by pointer, since syncCalendars rebuilds the vector
    // and moves its entries.
    struct Connection {
        std::weak_ptr<State> state;
        std::string uid;
    };

    CalendarAuthorization status = CalendarAuthorization::notDetermined;
    GCancellable* cancellable = g_cancellable_new();
    ESourceRegistry* registry = nullptr;
    // Set while the registry is being created, so further requests only queue their answers.
    bool requesting = false;
    // Calendars found at first that haven't settled yet; reaching zero grants access.
    std::size_t awaitedCalendars = 0;
    // Callbacks waiting for the answer to requestAccess.
    std::vector<std::function<void(bool)>> answers;
    std::function<void()> changeHandler;
    // The pending debounce timeout's id; zero when none is pending.
    guint changeSource = 0;
    std::vector<Calendar> calendars;
    // A weak pointer to this State, copied into callbacks.
    std::weak_ptr<State> self;

    // Cancels pending operations first, then removes the timeout, which holds a raw pointer to
    // this State, before releasing calendars and the registry.
    ~State() {
        g_cancellable_cancel(cancellable);
        if (changeSource != 0) {
            g_source_remove(changeSource);
        }
        for (Calendar& calendar : calendars) {
            release(calendar);
        }
        if (registry != nullptr) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
        }
        g_object_unref(cancellable);
    }

    // The pointer is into calendars and is invalid once that vector is rebuilt.
    Calendar* find(const std::string& uid) {
        auto calendar = std::find_if(calendars.begin(), calendars.end(),
                                     [&](const Calendar& candidate) { return candidate.uid == uid; });
        return calendar == calendars.end() ? nullptr : &*calendar;
    }

    // Signals are disconnected before the view stops, so no change callback reaches a calendar
    // being torn down; the entry is left empty.
    void release(Calendar& calendar) {
        if (calendar.view != nullptr) {
            g_signal_handlers_disconnect_by_data(calendar.view, this);
            e_cal_client_view_stop(calendar.view, nullptr);
            g_object_unref(calendar.view);
        }
        if (calendar.client != nullptr) {
            g_object_unref(calendar.client);
        }
        g_object_unref(calendar.source);
        calendar = Calendar{};
    }

    // Moves the list out before calling, so a callback that requests again queues onto a fresh
    // list instead of the one being walked; the clear makes the moved-from vector certainly empty.
    void answer(bool granted) {
        auto waiting = std::move(answers);
        answers.clear();
        for (auto& callback : waiting) {
            callback(granted);
        }
    }

    // Debounces: the first change of a burst schedules one call after 250 ms and later ones return
    // while it is pending, so thirty changes within that time call the handler once.
    void changed() {
        // Before access is granted there is nothing to refresh: the answer itself reports.
        if (changeSource != 0 || !changeHandler || status != CalendarAuthorization::fullAccess) {
            return;
        }
        changeSource = g_timeout_add(
            kChangeSettleMilliseconds,
            [](gpointer data) -> gboolean {
                auto* state = static_cast<State*>(data);
                state->changeSource = 0;
                if (state->changeHandler) {
                    // A copy: the handler may replace itself.
                    auto handler = state->changeHandler;
                    handler();
                }
                return G_SOURCE_REMOVE;
            },
            this);
    }

    static void onSourcesChanged(ESourceRegistry*, ESource*, gpointer data) {
        // Held for the call: granting access runs callers' code, which may drop the store.
        const std::shared_ptr<State> state = static_cast<State*>(data)->self.lock();
        // Any change in the registry re-reads the whole list of enabled calendars.
        state->syncCalendars();
        state->changed();
    }

    // Data is the raw State, as registered in onView; those handlers are disconnected in release
    // before the State can go.
    static void onObjectsChanged(ECalClientView*, gpointer, gpointer data) {
        static_cast<State*>(data)->changed();
    }

    // Every kind of source change leads to the same full resync.
    void watchRegistry() {
        for (const char* signal :
             {"source-added", "source-removed", "source-changed", "source-enabled", "source-disabled"}) {
            g_signal_connect(registry, signal, signalCallback(&onSourcesChanged), this);
        }
    }

    // Follows the registry's list of enabled calendars, keeping its order and the connections
    // already made; calendars that failed to connect are tried again.
    void syncCalendars() {
        GList* sources = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_CALENDAR);
        std::vector<Calendar> next;
        for (GList* item = sources; item != nullptr; item = item->next) {
            auto* source = static_cast<ESource*>(item->data);
            if (!e_source_registry_check_enabled(registry, source)) {
                continue;
            }
            const std::string uid = e_source_get_uid(source);
            auto existing = std::find_if(calendars.begin(), calendars.end(),
                                         [&](const Calendar& calendar) { return calendar.uid == uid; });
            if (existing != calendars.end()) {
                // Moving the entry keeps its client, view and flags; removing it from calendars
                // leaves only calendars no longer listed.
                next.push_back(std::move(*existing));
                calendars.erase(existing);
            } else {
                next.push_back(
                    Calendar{uid, static_cast<ESource*>(g_object_ref(source)), nullptr, nullptr, false});
            }
            // A calendar without a client and with no connect pending, new or failed before, is
            // connected now.
            if (next.back().client == nullptr && !next.back().connecting) {
                connect(next.back());
            }
        }
        g_list_free_full(sources, g_object_unref);
        std::vector<Calendar> gone = std::move(calendars);
        calendars = std::move(next);
        for (Calendar& calendar : gone) {
            // A removed calendar still awaited is settled first, so it can't hold back the grant.
            settle(calendar);
            release(calendar);
        }
    }

    // The awaited flag is cleared at once, so each calendar is counted down one time.
    void settle(Calendar& calendar) {
        if (calendar.awaited) {
            calendar.awaited = false;
            if (--awaitedCalendars == 0) {
                grant();
            }
        }
    }

    void connect(Calendar& calendar) {
        calendar.connecting = true;
        // Waits up to kConnectWaitSeconds for a remote calendar before it is read from its offline
        // copy; the result arrives later in onConnected.
        e_cal_client_connect(calendar.source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, kConnectWaitSeconds,
                             cancellable, &onConnected, new Connection{self, calendar.uid});
    }

    static void onConnected(GObject*, GAsyncResult* result, gpointer data) {
        // Takes ownership of the Connection passed to connect; the error itself is dropped and a
        // failure shows as a null client.
        std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
        GError* error = nullptr;
        EClient* client = e_cal_client_connect_finish(result, &error);
        g_clear_error(&error);
        const std::shared_ptr<State> state = connection->state.lock();
        if (!state) {
            if (client != nullptr) {
                g_object_unref(client);
            }
            return;
        }
        state->connected(connection->uid, client);
    }

    void connected(const std::string& uid, EClient* client) {
        Calendar* calendar = find(uid);
        // The calendar was removed while connecting, so the client is released unused.
        if (calendar == nullptr) {
            if (client != nullptr) {
                g_object_unref(client);
            }
        } else {
            calendar->connecting = false;
            if (client == nullptr) {
                // A failed connection counts as settled and leaves the calendar without a client,
                // so the next sync tries it again.
                settle(*calendar);
            } else {
                calendar->client = E_CAL_CLIENT(client);
                // Times without a zone in this calendar are read in the user's zone, as everywhere
                // else.
                e_cal_client_set_default_timezone(calendar->client, floatingZone());
                // "#t" matches every object; the view is used only for its change signals.
                e_cal_client_get_view(calendar->client, "#t", cancellable, &onView,
                                      new Connection{self, uid});
                // Events from the newly connected calendar should appear, so the owner refreshes
                // once access is granted.
                changed();
            }
        }
    }

    static void onView(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
        ECalClientView* view = nullptr;
        GError* error = nullptr;
        e_cal_client_get_view_finish(E_CAL_CLIENT(source), result, &view, &error);
        g_clear_error(&error);
        const std::shared_ptr<State> state = connection->state.lock();
        Calendar* calendar = state ? state->find(connection->uid) : nullptr;
        // Dropped if the store or the calendar is gone, the calendar was reconnected with another
        // client in the meantime, or it already has a view.
        if (calendar == nullptr || calendar->client != E_CAL_CLIENT(source) || calendar->view != nullptr) {
            if (view != nullptr) {
                g_object_unref(view);
            }
            return;
        }
        if (view == nullptr) {
            // No view means its changes go unseen, but the calendar still settles so access isn't
            // held back.
            state->settle(*calendar);
            return;
        }
        calendar->view = view;
        // Only later changes: the events themselves are read by queries.
        e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
        for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
            g_signal_connect(view, signal, signalCallback(&onObjectsChanged), state.get());
        }
        e_cal_client_view_start(view, nullptr);
        state->settle(*calendar);
    }

    static void onRegistry(GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<State>> weak(static_cast<std::weak_ptr<State>*>(data));
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_finish(result, &error);
        g_clear_error(&error);
        const std::shared_ptr<State> state = weak->lock();
        if (!state) {
            if (registry != nullptr) {
                g_object_unref(registry);
            }
            return;
        }
        state->requesting = false;
        // Without a registry there is no calendar to read, so access is denied and every waiting
        // answer gets false.
        if (registry == nullptr) {
            state->status = CalendarAuthorization::denied;
            state->answer(false);
            return;
        }
        state->registry = registry;
        state->watchRegistry();
        state->syncCalendars();
        // Marked before any connection result can arrive, since those results come later from the
        // main loop.
        for (Calendar& calendar : state->calendars) {
            calendar.awaited = true;
        }
        state->awaitedCalendars = state->calendars.size();
        // With no enabled calendars, access is granted at once.
        if (state->awaitedCalendars == 0) {
            state->grant();
        }
    }

    void grant() {
        status = CalendarAuthorization::fullAccess;
        answer(true);
    }

    // Adds each instance to its own calendar's slot; returning TRUE keeps libecal generating.
    static gboolean onInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data,
                               GCancellable*, GError**) {
        auto* part = static_cast<QueryPart*>(data);
        part->query->parts[part->index].push_back(
            eventFromInstance(component, start, end, part->query->zone, part->color));
        return TRUE;
    }

    // The destroy notify for a part: it takes the part's ownership, and only the part that brings
    // waiting to zero goes on; if the store is gone by then, done is never called.
    static void onPartDone(gpointer data) {
        std::unique_ptr<QueryPart> part(static_cast<QueryPart*>(data));
        const std::shared_ptr<Query> query = std::move(part->query);
        if (--query->waiting > 0) {
            return;
        }
        const std::shared_ptr<State> state = query->state.lock();
        if (!state) {
            return;
        }
        std::vector<CalendarEvent> events;
        for (auto& calendarEvents : query->parts) {
            std::move(calendarEvents.begin(), calendarEvents.end(), std::back_inserter(events));
        }
        query->done(std::move(events));
    }
};

EdsCalendarStore::EdsCalendarStore() : state_(std::make_shared<State>()) {
    // Set after construction, since a weak pointer to the State needs the shared_ptr that owns it.
    state_->self = state_;
}

EdsCalendarStore::~EdsCalendarStore() = default;

CalendarAuthorization EdsCalendarStore::authorizationStatus() const {
    return state_->status;
}

void EdsCalendarStore::requestAccess(std::function<void(bool granted)> answer) {
    state_->answers.push_back(std::move(answer));
    // Once decided, each new request is answered from an idle callback, which does nothing if the
    // store has gone by then.
    if (state_->status != CalendarAuthorization::notDetermined) {
        // Answered from the loop like a first request, never from inside this call.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE,
            [](gpointer data) -> gboolean {
                if (const std::shared_ptr<State> state = static_cast<std::weak_ptr<State>*>(data)->lock()) {
                    state->answer(state->status == CalendarAuthorization::fullAccess);
                }
                return G_SOURCE_REMOVE;
            },
            new std::weak_ptr<State>(state_),
            [](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
        return;
    }
    // A request already in flight answers every queued callback when it ends.
    if (state_->requesting) {
        return;
    }
    state_->requesting = true;
    e_source_registry_new(state_->cancellable, &State::onRegistry, new std::weak_ptr<State>(state_));
}

void EdsCalendarStore::events(TimePoint from, TimePoint to,
                              std::function<void(std::vector<CalendarEvent>)> done) {
    // Only calendars with a client, and only with full access; without them done is called at once
    // with no events.
    std::vector<const State::Calendar*> connected;
    if (state_->status == CalendarAuthorization::fullAccess) {
        for (const State::Calendar& calendar : state_->calendars) {
            if (calendar.client != nullptr) {
                connected.push_back(&calendar);
            }
        }
    }
    if (connected.empty()) {
        done({});
        return;
    }
    auto query = std::make_shared<State::Query>();
    query->state = state_;
    query->parts.resize(connected.size());
    query->waiting = connected.size();
    query->done = std::move(done);
    // Times without a zone are read in the user's zone as this query starts.
    query->zone = floatingZone();
    for (std::size_t i = 0; i < connected.size(); ++i) {
        e_cal_client_generate_instances(
            connected[i]->client, timeTFloor(from), timeTCeil(to), state_->cancellable, &State::onInstance,
            new State::QueryPart{query, i, sourceColor(connected[i]->source)}, &State::onPartDone);
    }
}

void EdsCalendarStore::setChangeHandler(std::function<void()> handler) {
    state_->changeHandler = std::move(handler);
}

// "rgb" is tried before "rgba", and "rgba(...)" fails the rgb test since its fourth character is
// 'a', not '('.
std::optional<CalendarColor> EdsCalendarStore::colorFromText(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('#')) {
        return colorFromHex(text.substr(1));
    }
    const auto function = [&](std::string_view name) {
        return text.size() > name.size() + 1 && text.starts_with(name) && text[name.size()] == '(' &&
               text.back() == ')';
    };
    if (function("rgb")) {
        // Drops the name and both parentheses: "rgb(1,2,3)" (size 10) gives substr(4, 5), "1,2,3".
        return colorFromFunction(text.substr(4, text.size() - 5), 3);
    }
    if (function("rgba")) {
        return colorFromFunction(text.substr(5, text.size() - 6), 4);
    }
    return std::nullopt;
}

// Parses iCalendar text and returns every instance of its events between from and to, recurrences
// expanded and times without a zone read in the user's zone; the events carry no colour. Text that
// doesn't parse gives no events.
std::vector<CalendarEvent> EdsCalendarStore::eventsFromText(std::string_view icalendar, TimePoint from,
                                                            TimePoint to) {
    // A string_view need not end in a NUL, which the parser needs.
    const std::string copy(icalendar);
    ICalComponent* top = i_cal_component_new_from_string(copy.c_str());
    if (top == nullptr) {
        return {};
    }
    struct Collected {
        ICalComponent* calendar = nullptr;
        ICalTimezone* zone = nullptr;
        std::vector<ICalTimezone*> zonesRead;
        std::vector<CalendarEvent> events;
    } collected{top, floatingZone(), {}, {}};

    // A TZID is looked up first in the text's own VTIMEZONE components, then among libical's
    // built-in zones by tzid, then by name; zones from the text are kept to be released after
    // expansion.
    const auto resolve = [](const gchar* tzid, gpointer data, GCancellable*, GError**) -> ICalTimezone* {
        auto* state = static_cast<Collected*>(data);
        if (ICalTimezone* zone = i_cal_component_get_timezone(state->calendar, tzid)) {
            state->zonesRead.push_back(zone);
            return zone;
        }
        if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone_from_tzid(tzid)) {
            return zone;
        }
        return i_cal_timezone_get_builtin_timezone(tzid);
    };
    const auto collect = [](ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data,
                            GCancellable*, GError**) -> gboolean {
        auto* state = static_cast<Collected*>(data);
        state->events.push_back(eventFromInstance(component, start, end, state->zone, std::nullopt));
        return TRUE;
    };

    // The range's bounds are widened to whole seconds in UTC.
    ICalTime* rangeStart =
        i_cal_time_new_from_timet_with_zone(timeTFloor(from), FALSE, i_cal_timezone_get_utc_timezone());
    ICalTime* rangeEnd =
        i_cal_time_new_from_timet_with_zone(timeTCeil(to), FALSE, i_cal_timezone_get_utc_timezone());
    const auto expand = [&](ICalComponent* event) {
        e_cal_recur_generate_instances_sync(event, rangeStart, rangeEnd, collect, &collected, resolve,
                                            &collected, collected.zone, nullptr, nullptr);
    };
    // The text may be a single VEVENT or a component, such as a VCALENDAR, holding VEVENTs.
    if (i_cal_component_isa(top) == I_CAL_VEVENT_COMPONENT) {
        expand(top);
    } else {
        for (ICalComponent* event = i_cal_component_get_first_component(top, I_CAL_VEVENT_COMPONENT);
             event != nullptr;) {
            expand(event);
            // The next child is fetched before the current one is released.
            ICalComponent* next = i_cal_component_get_next_component(top, I_CAL_VEVENT_COMPONENT);
            g_object_unref(event);
            event = next;
        }
    }
    g_object_unref(rangeStart);
    g_object_unref(rangeEnd);
    for (ICalTimezone* zone : collected.zonesRead) {
        g_object_unref(zone);
    }
    g_object_unref(top);
    return std::move(collected.events);
}

} // namespace orlavo
