/*
 * Runs a private sound server for tests and a blocking client to steer it. PulseControl drives its
 * own libpulse main loop by polling: every request yields an operation, and await iterates the
 * loop until that operation stops running. PulseTestServer picks PulseAudio, or else the PipeWire
 * processes, and launches them with an environment that points into a temporary folder. It then
 * connects a PulseControl, loads the two inputs and sets the default. Problems land in skipReason_
 * when nothing is installed or in failure_ when the server came up wrong, and PulseServerTest
 * checks both in SetUp. Processes are kept in start order: stop ends them in reverse, and pause
 * and resume signal the last one.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <pulse/pulseaudio.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/PrivateSessionBus.h"
#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

namespace orlavo::test {

// A client of the test's own for steering the server: blocking calls over a plain main loop.
class PulseControl {
  public:
    // PA_CONTEXT_NOAUTOSPAWN makes a missing server fail instead of starting one; on a failed
    // connect the constructor returns and ready() stays false, while the destructor still releases
    // the context and loop.
    explicit PulseControl(const std::string& server) {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "orlavo-test-control");
        if (pa_context_connect(context_, server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return;
        }
        // PA_CONTEXT_IS_GOOD turns false once the context fails or terminates, so a refused
        // connection ends the wait early.
        iterateUntil([&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || ready(); });
    }
    // The loop is freed last because the context and streams were made from its API.
    ~PulseControl() {
        for (pa_stream* stream : streams_) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }
    PulseControl(const PulseControl&) = delete;
    PulseControl& operator=(const PulseControl&) = delete;

    bool ready() const { return pa_context_get_state(context_) == PA_CONTEXT_READY; }

    bool setDefaultSource(const std::string& name) {
        // Returns true once the operation has finished; the server's answer itself is not read.
        return await(pa_context_set_default_source(context_, name.c_str(), nullptr, nullptr));
    }

    bool loadModule(const std::string& name, const std::string& arguments) {
        std::uint32_t index = PA_INVALID_INDEX;
        // A captureless lambda converts to the C callback; data points at the local index, which
        // stays valid because await blocks until the operation ends.
        const auto loaded = [](pa_context*, std::uint32_t module, void* data) {
            *static_cast<std::uint32_t*>(data) = module;
        };
        // A finished but refused load leaves index at PA_INVALID_INDEX, so the result is false.
        return await(pa_context_load_module(context_, name.c_str(), arguments.c_str(), loaded, &index)) &&
               index != PA_INVALID_INDEX;
    }

    std::string defaultSource() {
        // Stays empty when the server reports no default source.
        std::string name;
        const auto info = [](pa_context*, const pa_server_info* server, void* data) {
            if (server && server->default_source_name) {
                *static_cast<std::string*>(data) = server->default_source_name;
            }
        };
        await(pa_context_get_server_info(context_, info, &name));
        return name;
    }

    // Unloads the module that made the source, so the source goes away.
    bool removeSource(const std::string& name) {
        std::uint32_t module = PA_INVALID_INDEX;
        // The callback runs once per entry and once more with eol nonzero at the end; only the
        // entry call writes the owner module.
        const auto info = [](pa_context*, const pa_source_info* source, int eol, void* data) {
            if (eol == 0 && source) {
                *static_cast<std::uint32_t*>(data) = source->owner_module;
            }
        };
        // An unknown source leaves module invalid, so nothing is unloaded.
        if (!await(pa_context_get_source_info_by_name(context_, name.c_str(), info, &module)) ||
            module == PA_INVALID_INDEX) {
            return false;
        }
        return await(pa_context_unload_module(context_, module, nullptr, nullptr));
    }

    // Starts recording from the source; the recording lasts until stopRecording.
    bool record(const std::string& source) {
        // No read callback is set, so the recorded data is never taken; the stream exists only to
        // hold the source open.
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 8000, 1};
        pa_stream* stream = pa_stream_new(context_, "orlavo-test-recording", &spec, nullptr);
        if (!stream || pa_stream_connect_record(stream, source.c_str(), nullptr, PA_STREAM_NOFLAGS) < 0) {
            return false;
        }
        // The stream is stored before the wait, so stopRecording or the destructor releases it
        // even when it never becomes ready.
        streams_.push_back(stream);
        // Waits until the stream leaves CREATING, then succeeds only when it reached READY rather
        // than FAILED.
        return iterateUntil([&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }) &&
               pa_stream_get_state(stream) == PA_STREAM_READY;
    }

    void stopRecording() {
        for (pa_stream* stream : streams_) {
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        streams_.clear();
        // The server has taken the disconnection in once it answers a later question.
        defaultSource();
    }

  private:
    // A null operation means the request could not be issued, and it counts as failure.
    bool await(pa_operation* operation) {
        if (!operation) {
            return false;
        }
        const bool done =
            iterateUntil([&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        pa_operation_unref(operation);
        return done;
    }

    template <typename Done> bool iterateUntil(Done done) {
        return pollUntil(done, [this] {
            // A block value of 0 never waits inside libpulse, so each round returns to check done,
            // and pollUntil sets the pace.
            pa_mainloop_iterate(loop_, 0, nullptr);
            QThread::msleep(1);
        });
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<pa_stream*> streams_;
};

// A sound server of the test's own in a temporary runtime folder, with two silent inputs,
// "orlavo_mic" (the default) and "orlavo_headset": PulseAudio where it is installed, else PipeWire
// with its pulse server and WirePlumber (on a private session bus). Never installed, and never
// started for the user.
class PulseTestServer {
  public:
    // PulseAudio is preferred; without it, all four PipeWire programs are required, in the order
    // start uses them: bus, pipewire, wireplumber, pipewire-pulse.
    explicit PulseTestServer(bool startNow = true) {
        const auto find = [](const char* name) {
            return QStandardPaths::findExecutable(QString::fromLatin1(name));
        };
        pulseaudio_ = find("pulseaudio");
        if (pulseaudio_.isEmpty()) {
            pipewire_ = {find("dbus-daemon"), find("pipewire"), find("wireplumber"), find("pipewire-pulse")};
            if (std::any_of(pipewire_.begin(), pipewire_.end(),
                            [](const QString& path) { return path.isEmpty(); })) {
                skipReason_ = "no sound server is installed (pulseaudio, or pipewire with pipewire-pulse and "
                              "wireplumber); the microphone is tested against a private one where one is";
                // No server is started, and server_ stays empty.
                return;
            }
        }
        const std::string root = folder_.path().string();
        if (pulseaudio_.isEmpty()) {
            // pipewire-pulse puts its socket in the runtime folder's pulse folder, which is the
            // same as the temporary folder here.
            server_ = "unix:" + root + "/pulse/native";
        } else {
            server_ = "unix:" + root + "/native";
            // PulseAudio gets a script that loads only the native protocol at root/native with
            // anonymous auth, so clients need no cookie.
            writeFile(folder_ / "default.pa", "load-module module-native-protocol-unix socket=" + root +
                                                  "/native auth-anonymous=1\n");
        }
        // Passing false lets a test start the server later itself.
        if (startNow) {
            start();
        }
    }

    ~PulseTestServer() { stop(); }

    // Starts the server, or restarts it with its first state.
    void start() {
        // Stopping first makes a restart begin from fresh processes, with the inputs loaded again.
        stop();
        failure_.clear();
        const QString root = QString::fromStdString(folder_.path().string());
        // Home, runtime, config and state all point into the temporary folder, and removing
        // PULSE_SERVER and the bus address keeps the children away from the user's servers.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (pulseaudio_.isEmpty()) {
            // WirePlumber needs a session bus; it gets one of its own. The pulse server's socket
            // goes to the runtime folder's "pulse" folder.
            std::filesystem::remove_all(folder_ / "pulse");
            // Without PULSE_RUNTIME_PATH the pulse socket goes to XDG_RUNTIME_DIR/pulse, which
            // matches server_.
            environment.remove(QStringLiteral("PULSE_RUNTIME_PATH"));
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("unix:path=") + root + QStringLiteral("/bus"));
            launch(pipewire_[0],
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--address=unix:path=") + root + QStringLiteral("/bus")},
                   environment);
            // Each stage waits for the socket of the one before it: the bus first, then pipewire-0
            // before the two programs that connect to it.
            waitForPath(folder_ / "bus");
            launch(pipewire_[1], {}, environment);
            waitForPath(folder_ / "pipewire-0");
            launch(pipewire_[2], {}, environment);
            launch(pipewire_[3], {}, environment);
        } else {
            // -n with -F loads only the script written in the constructor; --daemonize=no keeps
            // the process under QProcess, and --exit-idle-time=-1 keeps it alive while idle.
            launch(pulseaudio_,
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--log-level=error"), QStringLiteral("-F"),
                    QString::fromStdString((folder_ / "default.pa").string())},
                   environment);
        }
        // Any process that has exited ends the wait at once with no control; otherwise a fresh
        // PulseControl is tried every 50 ms until one is ready.
        pollUntil(
            [this] {
                if (!running()) {
                    return true;
                }
                control_ = std::make_unique<PulseControl>(server_);
                if (!control_->ready()) {
                    control_.reset();
                }
                return control_ != nullptr;
            },
            [] { QThread::msleep(50); });
        if (!control_) {
            failure_ = "the sound server did not accept connections";
            return;
        }
        // PulseAudio gets null sources, while PipeWire's pulse server gets null sinks given a
        // source media class; either way two inputs named orlavo_mic and orlavo_headset result.
        const std::string input = pulseaudio_.isEmpty() ? "module-null-sink" : "module-null-source";
        const std::string kind = pulseaudio_.isEmpty()
                                     ? "media.class=Audio/Source/Virtual channel_map=mono sink_name="
                                     : "source_name=";
        // The first refusal short-circuits the rest.
        if (!control_->loadModule(input, kind + "orlavo_mic") ||
            !control_->loadModule(input, kind + "orlavo_headset") ||
            !control_->setDefaultSource("orlavo_mic")) {
            failure_ = "the sound server refused the test's inputs";
            return;
        }
        // PipeWire's session manager applies the default a moment later.
        if (!waitUntil([this] { return control_->defaultSource() == "orlavo_mic"; })) {
            failure_ = "the sound server did not take the test's default input";
        }
    }

    // control_ is reset first, so its connection closes before the servers go away.
    void stop() {
        control_.reset();
        // The pulse server first, the bus last.
        for (auto process = processes_.rbegin(); process != processes_.rend(); ++process) {
            // A halted server takes its signal only once it runs again.
            if ((*process)->processId() > 0) {
                ::kill(static_cast<pid_t>((*process)->processId()), SIGCONT);
            }
            (*process)->terminate();
            // Each process gets 5 s to end on terminate, then is killed.
            if (!(*process)->waitForFinished(5000)) {
                (*process)->kill();
                (*process)->waitForFinished(3000);
            }
        }
        processes_.clear();
    }

    // Halts the pulse server where it stands: it answers nothing until resumed (or stopped).
    void pause() { signalPulseServer(SIGSTOP); }
    // Only the last process started, the pulse server, is halted or resumed.
    void resume() { signalPulseServer(SIGCONT); }

    // Why the tests can't run here, or empty.
    const std::string& skipReason() const { return skipReason_; }
    // Why the server failed to come up, or empty.
    const std::string& failure() const { return failure_; }
    // The address a client passes to connect, as PulseControl does.
    const std::string& server() const { return server_; }
    // Dereferences control_, so it is valid only when start ran and failure() is empty.
    PulseControl& control() { return *control_; }

  private:
    // The pulse server is the last one started.
    void signalPulseServer(int signal) {
        // processId is 0 for a process not running, and kill with pid 0 would signal the whole
        // process group.
        if (!processes_.empty() && processes_.back()->processId() > 0) {
            ::kill(static_cast<pid_t>(processes_.back()->processId()), signal);
        }
    }

    // Standard output is discarded, and standard error of every process is appended to one
    // server.log across restarts.
    void launch(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QString::fromStdString((folder_ / "server.log").string()),
                                      QIODevice::Append);
        process->start();
        process->waitForStarted(static_cast<int>(kPatience.count()));
        // A process that failed to start is still kept, so running() turns false and start records
        // the failure.
        processes_.push_back(std::move(process));
    }

    // False for an empty list, and false as soon as any process is not running.
    bool running() const {
        return !processes_.empty() &&
               std::all_of(processes_.begin(), processes_.end(),
                           [](const auto& process) { return process->state() == QProcess::Running; });
    }

    // The result of the wait is ignored; a path that never appears shows up later as the readiness
    // poll's failure.
    static void waitForPath(const std::filesystem::path& path) {
        waitUntil([&path] { return std::filesystem::exists(path); });
    }

    // Declared first, so it is destroyed last, after the processes and control.
    TemporaryFolder folder_;
    QString pulseaudio_;
    std::vector<QString> pipewire_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::string server_;
    std::string skipReason_;
    std::string failure_;
    std::unique_ptr<PulseControl> control_;
};

// A test that needs a sound server: skipped with the reason when none is installed.
class PulseServerTest : public ::testing::Test {
  protected:
    // The server was already started by its constructor when the fixture was made; an uninstalled
    // server skips the test, and a failed one fails it.
    void SetUp() override {
        ensureCoreApplication();
        if (!server_.skipReason().empty()) {
            GTEST_SKIP() << "Skipped: " << server_.skipReason();
        }
        ASSERT_TRUE(server_.failure().empty()) << server_.failure();
    }
    PulseTestServer server_;
};

} // namespace orlavo::test
