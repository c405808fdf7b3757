#include "platform/PulseAudioInputs.h"

#include <QObject>
#include <QTimer>

#include <pulse/pulseaudio.h>

namespace orlavo {

namespace {

class LoopLock {
  public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

  private:
    pa_threaded_mainloop* loop_;
};

struct SourceAnswer {
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
    bool failed = false;
    std::optional<bool> running;
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
};

constexpr const char* kDefaultSourcePlaceholder = "@DEFAULT_SOURCE@";

void answerSource(pa_context* /*context*/, const pa_source_info* info, int eol, void* data) {
    auto* answer = static_cast<SourceAnswer*>(data);
    if (eol < 0) {
        answer->failed = true;
    }
    if (eol != 0) {
        answer->done = true;
    } else if (info) {
        answer->running = info->state == PA_SOURCE_RUNNING;
        answer->index = info->index;
        answer->name = info->name ? info->name : "";
    }
    pa_threaded_mainloop_signal(answer->loop, 0);
}

struct ServerAnswer {
    pa_threaded_mainloop* loop = nullptr;
    bool done = false;
    std::string defaultSource;
};

void answerServer(pa_context* /*context*/, const pa_server_info* info, void* data) {
    auto* answer = static_cast<ServerAnswer*>(data);
    if (info && info->default_source_name) {
        answer->defaultSource = info->default_source_name;
    }
    answer->done = true;
    pa_threaded_mainloop_signal(answer->loop, 0);
}

} // namespace

// Members marked "loop" are touched only with the loop's lock held (the library's thread holds
// it while it runs callbacks); the others only on the creating thread.
struct PulseAudioInputs::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr; // loop
    std::string server;
    std::chrono::milliseconds timeout;
    // Lives on the creating thread, so callbacks posted to it run there.
    QObject receiver;
    QTimer retry;
    std::function<void()> defaultChanged;
    std::function<void()> runningChanged;
    std::function<void()> lost;
    std::function<void()> regained;

    bool announceReady = false;                    // loop
    bool wasReady = false;                         // loop
    std::string lastDefault;                       // loop
    std::uint32_t watchedIndex = PA_INVALID_INDEX; // loop
    std::optional<bool> lastRunning;               // loop

    ~Connection() {
        if (!loop) {
            return;
        }
        {
            LoopLock lock(loop);
            drop();
        }
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    bool usable() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }

    // With the lock held: silences and releases the current context.
    void drop() {
        if (!context) {
            return;
        }
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // With the lock held: starts a connection on a new context. A server is never started: the
    // user's desktop runs the one it wants.
    bool open() {
        drop();
        wasReady = false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orlavo");
        if (!context) {
            return false;
        }
        pa_context_set_state_callback(context, stateChanged, this);
        pa_context_set_subscribe_callback(context, event, this);
        return pa_context_connect(context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                                  nullptr) >= 0;
    }

    // Waits with the lock held until done() holds or the timeout has passed.
    template <typename Done> bool waitUntil(Done done) {
        if (done()) {
            return true;
        }
        struct Alarm {
            pa_threaded_mainloop* loop;
            bool rang = false;
        } alarm{loop};
        const auto ring = [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* a = static_cast<Alarm*>(data);
            a->rang = true;
            pa_threaded_mainloop_signal(a->loop, 0);
        };
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        timeval when{};
        pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(micros));
        pa_time_event* event = api->time_new(api, &when, ring, &alarm);
        if (!event) {
            return false;
        }
        while (!done() && !alarm.rang) {
            pa_threaded_mainloop_wait(loop);
        }
        api->time_free(event);
        return done();
    }

    // Waits for an operation's answer; an unanswered one is cancelled so its callback can't
    // reach the caller's answer afterwards.
    template <typename Answer> void finish(pa_operation* operation, Answer& answer) {
        if (!operation) {
            return;
        }
        waitUntil([&] { return answer.done || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
    }

    SourceAnswer source(const std::string& name) {
        SourceAnswer answer;
        answer.loop = loop;
        finish(pa_context_get_source_info_by_name(context, name.c_str(), answerSource, &answer), answer);
        return answer;
    }

    void post(std::function<void()> Connection::*callback) {
        QMetaObject::invokeMethod(
            &receiver,
            [this, callback] {
                if (this->*callback) {
                    (this->*callback)();
                }
            },
            Qt::QueuedConnection);
    }

    // A server that goes away (a restart, the end of the session) is noticed here.
    static void stateChanged(pa_context* context, void* data) {
        auto* self = static_cast<Connection*>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            self->wasReady = true;
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE);
            if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr)) {
                pa_operation_unref(operation);
            }
            if (self->announceReady) {
                self->announceReady = false;
                self->post(&Connection::regained);
            }
        } else if (!PA_CONTEXT_IS_GOOD(state) && self->wasReady) {
            self->wasReady = false;
            self->lastDefault.clear();
            self->watchedIndex = PA_INVALID_INDEX;
            self->lastRunning.reset();
            self->post(&Connection::lost);
        }
        pa_threaded_mainloop_signal(self->loop, 0);
    }

    // Only real changes are passed on: the server also reports unrelated edits of its state.
    static void serverChanged(pa_context* /*context*/, const pa_server_info* info, void* data) {
        auto* self = static_cast<Connection*>(data);
        const std::string name = info && info->default_source_name ? info->default_source_name : "";
        if (name != self->lastDefault) {
            self->lastDefault = name;
            self->post(&Connection::defaultChanged);
        }
    }

    static void sourceChanged(pa_context* /*context*/, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (eol != 0 || !info || info->index != self->watchedIndex) {
            return;
        }
        const bool running = info->state == PA_SOURCE_RUNNING;
        if (running != self->lastRunning) {
            self->lastRunning = running;
            self->post(&Connection::runningChanged);
        }
    }

    static void event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* data) {
        auto* self = static_cast<Connection*>(data);
        const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        pa_operation* operation = nullptr;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            operation = pa_context_get_server_info(context, serverChanged, self);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && index == self->watchedIndex &&
                   kind != PA_SUBSCRIPTION_EVENT_REMOVE) {
            operation = pa_context_get_source_info_by_index(context, index, sourceChanged, self);
        }
        if (operation) {
            pa_operation_unref(operation);
        }
    }
};

PulseAudioInputs::PulseAudioInputs(const std::string& server, std::chrono::milliseconds timeout,
                                   std::chrono::milliseconds retryInterval)
    : connection_(std::make_unique<Connection>()) {
    Connection& c = *connection_;
    c.server = server;
    c.timeout = timeout;
    c.loop = pa_threaded_mainloop_new();
    if (!c.loop || pa_threaded_mainloop_start(c.loop) < 0) {
        return;
    }
    // Without a server, or after losing it, try again now and then: the desktop's sound server
    // may start after us, or restart. Reports follow as if the default input had changed.
    c.retry.setInterval(retryInterval);
    QObject::connect(&c.retry, &QTimer::timeout, &c.receiver, [&c] {
        LoopLock lock(c.loop);
        if (c.usable()) {
            c.retry.stop();
            return;
        }
        c.announceReady = true;
        c.open();
    });
    c.lost = [&c] {
        c.retry.start();
        if (c.defaultChanged) {
            c.defaultChanged();
        }
    };
    c.regained = [&c] {
        c.retry.stop();
        if (c.defaultChanged) {
            c.defaultChanged();
        }
    };
    LoopLock lock(c.loop);
    if (c.open()) {
        c.waitUntil([&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(c.context)) || c.usable(); });
    }
    if (!c.usable()) {
        c.retry.start();
    }
}

PulseAudioInputs::~PulseAudioInputs() = default;

bool PulseAudioInputs::connected() const {
    if (!connection_->loop) {
        return false;
    }
    LoopLock lock(connection_->loop);
    return connection_->usable();
}

std::string PulseAudioInputs::defaultInput() {
    Connection& c = *connection_;
    if (!c.loop) {
        return {};
    }
    LoopLock lock(c.loop);
    if (!c.usable()) {
        return {};
    }
    ServerAnswer answer;
    answer.loop = c.loop;
    c.finish(pa_context_get_server_info(c.context, answerServer, &answer), answer);
    if (!answer.done) {
        return {};
    }
    c.lastDefault = answer.defaultSource;
    // PipeWire names no default until its session manager has chosen one; the placeholder then
    // stands for whichever input exists, if any.
    if (answer.defaultSource == kDefaultSourcePlaceholder) {
        const SourceAnswer source = c.source(answer.defaultSource);
        return source.done && !source.failed ? source.name : std::string();
    }
    return answer.defaultSource;
}

std::optional<bool> PulseAudioInputs::isRunning(const std::string& input) {
    Connection& c = *connection_;
    if (!c.loop) {
        return std::nullopt;
    }
    LoopLock lock(c.loop);
    if (!c.usable()) {
        return std::nullopt;
    }
    const SourceAnswer answer = c.source(input);
    if (!answer.done || answer.failed) {
        return std::nullopt;
    }
    return answer.running;
}

void PulseAudioInputs::watchDefault(std::function<void()> changed) {
    connection_->defaultChanged = std::move(changed);
}

void PulseAudioInputs::watchRunning(const std::string& input, std::function<void()> changed) {
    Connection& c = *connection_;
    c.runningChanged = std::move(changed);
    if (!c.loop) {
        return;
    }
    LoopLock lock(c.loop);
    if (!c.usable()) {
        return;
    }
    const SourceAnswer answer = c.source(input);
    c.watchedIndex = answer.index;
    c.lastRunning = answer.running;
}

void PulseAudioInputs::unwatchRunning(const std::string& /*input*/) {
    Connection& c = *connection_;
    c.runningChanged = nullptr;
    if (!c.loop) {
        return;
    }
    LoopLock lock(c.loop);
    c.watchedIndex = PA_INVALID_INDEX;
    c.lastRunning.reset();
}

} // namespace orlavo
