#include "platform/PulseAudioInputs.h"

#include <map>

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

constexpr const char* kDefaultSourcePlaceholder = "@DEFAULT_SOURCE@";

struct Source {
    std::string name;
    bool running = false;
};

} // namespace

// The library's thread asks the server and keeps its answers; only changes are handed to the
// creating thread, which keeps its own copy and answers from it. Members marked "loop" are
// touched only with the loop's lock held (the library's thread holds it while it runs callbacks);
// the others only on the creating thread.
struct PulseAudioInputs::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr; // loop
    std::string server;

    bool wasReady = false;                 // loop
    std::string lastDefault;               // loop
    std::map<std::uint32_t, Source> known; // loop: by the server's index

    // Lives on the creating thread, so what is posted to it runs there.
    QObject receiver;
    QTimer retry;
    bool ready = false;
    std::string defaultInput;
    std::map<std::string, bool> running;
    std::function<void()> defaultChanged;
    std::string watched;
    std::function<void()> runningChanged;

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

    // With the lock held, or before the loop runs: silences and releases the current context.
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

    // With the lock held, or before the loop runs: starts a connection on a new context; the
    // answers come to the callbacks below. A server is never started: the user's desktop runs the
    // one it wants.
    void open() {
        drop();
        wasReady = false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orlavo");
        if (!context) {
            return;
        }
        pa_context_set_state_callback(context, stateChanged, this);
        pa_context_set_subscribe_callback(context, event, this);
        pa_context_connect(context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                           nullptr);
    }

    // From the library's thread: runs `apply` on the creating thread.
    template <typename Apply> void post(Apply apply) {
        QMetaObject::invokeMethod(&receiver, std::move(apply), Qt::QueuedConnection);
    }

    static void forget(pa_operation* operation) {
        if (operation) {
            pa_operation_unref(operation);
        }
    }

    // The loop's side. An answer meant for a context dropped since is ignored.

    // A server that goes away (a restart, the end of the session) is noticed here.
    static void stateChanged(pa_context* context, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (context != self->context) {
            return;
        }
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            self->wasReady = true;
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER |
                                                                  PA_SUBSCRIPTION_MASK_SOURCE);
            forget(pa_context_subscribe(context, mask, nullptr, nullptr));
            // The server answers in order: every input's state is known before the default is.
            forget(pa_context_get_source_info_list(context, sourceChanged, self));
            forget(pa_context_get_server_info(context, serverChanged, self));
            self->post([self] { self->regained(); });
        } else if (!PA_CONTEXT_IS_GOOD(state) && self->wasReady) {
            self->wasReady = false;
            self->lastDefault.clear();
            self->known.clear();
            self->post([self] { self->lost(); });
        }
    }

    // Only real changes are passed on: the server also reports unrelated edits of its state.
    void announceDefault(const std::string& name) {
        if (name == lastDefault) {
            return;
        }
        lastDefault = name;
        post([this, name] {
            defaultInput = name;
            if (defaultChanged) {
                defaultChanged();
            }
        });
    }

    static void serverChanged(pa_context* context, const pa_server_info* info, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (context != self->context) {
            return;
        }
        const std::string name = info && info->default_source_name ? info->default_source_name : "";
        // PipeWire names no default until its session manager has chosen one; the placeholder
        // then stands for whichever input exists, if any.
        if (name == kDefaultSourcePlaceholder) {
            forget(pa_context_get_source_info_by_name(context, kDefaultSourcePlaceholder, placeholderFound,
                                                      self));
            return;
        }
        self->announceDefault(name);
    }

    static void placeholderFound(pa_context* context, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (context != self->context) {
            return;
        }
        if (eol == 0 && info) {
            self->announceDefault(info->name ? info->name : "");
        } else if (eol < 0) {
            self->announceDefault("");
        }
    }

    void announceRunning(const std::string& name, std::optional<bool> state) {
        post([this, name, state] {
            if (state) {
                running[name] = *state;
            } else {
                running.erase(name);
            }
            if (name == watched && runningChanged) {
                runningChanged();
            }
        });
    }

    static void sourceChanged(pa_context* context, const pa_source_info* info, int eol, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (context != self->context || eol != 0 || !info) {
            return;
        }
        const Source now{info->name ? info->name : "", info->state == PA_SOURCE_RUNNING};
        const auto [found, added] = self->known.try_emplace(info->index, now);
        if (!added && found->second.running == now.running) {
            return;
        }
        found->second = now;
        self->announceRunning(now.name, now.running);
    }

    static void event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                      void* data) {
        auto* self = static_cast<Connection*>(data);
        if (context != self->context) {
            return;
        }
        const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            forget(pa_context_get_server_info(context, serverChanged, self));
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
            if (const auto found = self->known.find(index); found != self->known.end()) {
                self->announceRunning(found->second.name, std::nullopt);
                self->known.erase(found);
            }
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE) {
            forget(pa_context_get_source_info_by_index(context, index, sourceChanged, self));
        }
    }

    // The creating thread's side.

    void regained() {
        ready = true;
        retry.stop();
    }

    // Losing the server counts as a change of the default input: there is none now.
    void lost() {
        ready = false;
        running.clear();
        defaultInput.clear();
        retry.start();
        if (defaultChanged) {
            defaultChanged();
        }
    }
};

PulseAudioInputs::PulseAudioInputs(const std::string& server, std::chrono::milliseconds retryInterval)
    : connection_(std::make_unique<Connection>()) {
    Connection& c = *connection_;
    c.server = server;
    c.loop = pa_threaded_mainloop_new();
    if (!c.loop) {
        return;
    }
    // Without a server, or after losing it, try again now and then: the desktop's sound server
    // may start after us, or restart. A connection still under way is left to finish.
    c.retry.setInterval(retryInterval);
    QObject::connect(&c.retry, &QTimer::timeout, &c.receiver, [&c] {
        LoopLock lock(c.loop);
        if (!c.context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(c.context))) {
            c.open();
        }
    });
    c.retry.start();
    c.open();
    if (pa_threaded_mainloop_start(c.loop) < 0) {
        c.drop();
        pa_threaded_mainloop_free(c.loop);
        c.loop = nullptr;
        c.retry.stop();
    }
}

PulseAudioInputs::~PulseAudioInputs() = default;

bool PulseAudioInputs::connected() const {
    return connection_->ready;
}

std::string PulseAudioInputs::defaultInput() {
    return connection_->defaultInput;
}

std::optional<bool> PulseAudioInputs::isRunning(const std::string& input) {
    const auto found = connection_->running.find(input);
    return found == connection_->running.end() ? std::nullopt : std::optional(found->second);
}

void PulseAudioInputs::watchDefault(std::function<void()> changed) {
    connection_->defaultChanged = std::move(changed);
}

void PulseAudioInputs::watchRunning(const std::string& input, std::function<void()> changed) {
    connection_->watched = input;
    connection_->runningChanged = std::move(changed);
}

void PulseAudioInputs::unwatchRunning(const std::string& /*input*/) {
    connection_->watched.clear();
    connection_->runningChanged = nullptr;
}

} // namespace orlavo
