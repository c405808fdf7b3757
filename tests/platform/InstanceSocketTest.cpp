/*
 * Checks InstanceSocket, which lets one copy of the program listen on a Unix socket while later
 * launches hand it their arguments. locate picks the folder for the socket and its lock, and
 * lookouts lists each existing place where a copy may listen. claim takes the lock and then either
 * listens or connects to the copy already there. handOver sends the encoded arguments and waits
 * for a one-byte answer, and RequestReader decodes a request fed in pieces. A thread or a forked
 * child plays the other copy, and the root-only cases check that another user's sockets are
 * neither used nor served.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/InstanceSocket.h"
#include "platform/SingleInstance.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

namespace orlavo::InstanceSocket {
namespace {

using namespace std::chrono_literals;
using test::TemporaryFolder;

// Used as the user and group id of another user: the root-only tests chown a folder to it and
// setresuid a child to it.
constexpr uid_t kNobody = 65534;

// Uses lstat so a link is reported as itself. Returns 0 when nothing is at the path, which fails
// every S_ISSOCK and S_ISDIR check.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A socket file as a copy that was killed leaves it: bound, then closed without removing it.
void leaveStaleSocket(const std::filesystem::path& path) {
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // strncpy stops one short of sun_path's size, so the zeroed address keeps a terminating NUL; a
    // longer path would be cut off.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // ASSERT_EQ only returns from this void function on failure, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(socket.get(), 1), 0);
}

// Returns an empty Descriptor when connect fails, so tests use the result as a boolean for whether
// anything listens at the path.
Descriptor connectTo(const std::filesystem::path& path) {
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return socket;
}

// Serves one connection on a thread of its own as the running copy does: reads the request whole,
// then answers `answer`; a NUL answer closes without one.
class OneRequest {
  public:
    // The thread waits up to ten seconds for a connection. After accept it feeds each received
    // chunk to a RequestReader until the request is whole. It returns with nothing stored if the
    // first poll times out, or if recv gives 0 or an error.
    OneRequest(Listener& listener, char answer)
        : thread_([this, &listener, answer] {
              pollfd entry{listener.descriptor(), POLLIN, 0};
              if (::poll(&entry, 1, 10'000) != 1) {
                  return;
              }
              const Descriptor connection = listener.accept();
              RequestReader reader;
              char buffer[4096];
              while (reader.state() == RequestReader::State::incomplete) {
                  pollfd readable{connection.get(), POLLIN, 0};
                  ::poll(&readable, 1, 10'000);
                  const ssize_t count = ::recv(connection.get(), buffer, sizeof buffer, 0);
                  if (count <= 0) {
                      return;
                  }
                  reader.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
              }
              // received_ is written on the server thread and read by finish only after join,
              // which orders the two accesses.
              received_ = reader.arguments();
              // MSG_NOSIGNAL keeps a launch that already hung up from raising SIGPIPE in the test
              // process.
              if (answer != '\0') {
                  ::send(connection.get(), &answer, 1, MSG_NOSIGNAL);
              }
          }) {}
    // Joining here keeps the thread from outliving the Listener it holds by reference when a test
    // stops early.
    ~OneRequest() { finish(); }

    // What came, once the connection was served.
    std::vector<std::string> finish() {
        // A second call, such as the destructor's after a test's own, skips the join and returns
        // the same arguments.
        if (thread_.joinable()) {
            thread_.join();
        }
        return received_;
    }

  private:
    std::vector<std::string> received_;
    // Declared after received_, so that vector is constructed before the thread that writes it
    // starts.
    std::thread thread_;
};

// locate uses the runtime folder only when it is absolute, present, private to the user and short
// enough for a socket's path. Otherwise it falls back to orlavo-<uid> under the temporary folder,
// which it creates with mode 0700.
TEST(InstanceSocket, LivesInTheUsersPrivateRuntimeFolderElseInOneOfItsOwn) {
    TemporaryFolder folder;
    const uid_t me = ::geteuid();
    const std::filesystem::path runtime = folder / "runtime";
    const std::filesystem::path open = folder / "open";
    const std::filesystem::path temporary = folder / "tmp";
    std::filesystem::create_directories(temporary);
    ::mkdir(runtime.c_str(), 0700);
    ::mkdir(open.c_str(), 0755);
    const std::filesystem::path own = temporary / ("orlavo-" + std::to_string(me));
    // This 100-character folder name plus /orlavo-d_3a0.socket already comes to 120 characters,
    // more than sun_path holds.
    const std::string longRuntime = (folder / std::string(100, 'r')).string();
    ::mkdir(longRuntime.c_str(), 0700);

    struct Case {
        const char* name;
        std::string runtimeDir;
        std::filesystem::path expectedFolder;
    };
    const std::vector<Case> cases = {
        {"the runtime folder", runtime.string(), runtime},
        {"no runtime folder", "", own},
        {"a runtime folder others may enter", open.string(), own},
        {"a relative runtime folder", "runtime", own},
        {"a runtime folder that is missing", (folder / "missing").string(), own},
        {"a runtime folder too deep for a socket's path", longRuntime, own},
    };
    for (const Case& test : cases) {
        // The third argument becomes part of both file names, as orlavo-<it>.socket and
        // orlavo-<it>.lock.
        const Located located =
            locate({.runtimeDir = test.runtimeDir, .cacheHome = folder / "cache", .temporary = temporary}, me,
                   "d_3a0");
        ASSERT_TRUE(located.place) << test.name << ": " << located.error;
        EXPECT_EQ(located.place->socket, test.expectedFolder / "orlavo-d_3a0.socket") << test.name;
        EXPECT_EQ(located.place->lock, test.expectedFolder / "orlavo-d_3a0.lock") << test.name;
    }
    // After the loop the fallback folder exists as a real folder with exactly 0700.
    EXPECT_EQ(modeOf(own) & 07777, 0700u);
    EXPECT_TRUE(S_ISDIR(modeOf(own)));
}

// Another user may make the folder in /tmp first, as a folder, a link or a file: the socket goes
// to the user's cache folder instead, and nothing is put in what was found.
TEST(InstanceSocket, FallsBackToTheCacheFolderWhenTheTemporaryOneIsNotItsOwn) {
    // Each case leaves orlavo-<uid> in the temporary folder unusable, so locate must use
    // cacheHome/orlavo instead and create it and cacheHome with 0700. The later checks show that
    // nothing went into the linked folder or the found folder.
    const uid_t me = ::geteuid();
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& own, const std::filesystem::path& elsewhere)> make;
        const char* fault;
    };
    std::vector<Case> cases = {
        {"a folder others may enter",
         [](const auto& own, const auto&) {
             ::mkdir(own.c_str(), 0700);
             ::chmod(own.c_str(), 0755);
         },
         "is open to other users"},
        {"a link to a folder",
         [](const auto& own, const auto& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, own);
         },
         "is not a folder"},
        {"a file", [](const auto& own, const auto&) { test::writeFile(own, ""); }, "is not a folder"},
    };
    // Only root can chown a folder to another user, so that case is added only when running as
    // root.
    if (me == 0) {
        cases.push_back({"another user's folder",
                         [](const auto& own, const auto&) {
                             ::mkdir(own.c_str(), 0700);
                             ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
                         },
                         "belongs to another user"});
    }
    for (const Case& test : cases) {
        TemporaryFolder folder;
        const std::filesystem::path temporary = folder / "tmp";
        const std::filesystem::path elsewhere = folder / "elsewhere";
        std::filesystem::create_directories(temporary);
        ::mkdir(elsewhere.c_str(), 0700);
        const std::filesystem::path own = temporary / ("orlavo-" + std::to_string(me));
        test.make(own, elsewhere);
        const Folders folders{.cacheHome = folder / "home" / ".cache", .temporary = temporary};
        std::filesystem::create_directories(folder / "home");

        const Located located = locate(folders, me, "d");
        ASSERT_TRUE(located.place) << test.name << ": " << located.error;
        EXPECT_EQ(located.place->socket, folders.cacheHome / "orlavo" / "orlavo-d.socket") << test.name;
        EXPECT_EQ(modeOf(folders.cacheHome) & 07777, 0700u) << test.name;
        EXPECT_EQ(modeOf(folders.cacheHome / "orlavo") & 07777, 0700u) << test.name;
        // claim succeeds at the fallback place, which shows the place is usable and not merely
        // named.
        const Claimed claimed = claim(*located.place, 1s);
        EXPECT_TRUE(claimed.listener) << test.name << ": " << claimed.error;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << test.name;
        // symlink_status keeps a link to a folder from counting here, so only a real folder found
        // at own is checked for being empty.
        if (std::filesystem::is_directory(std::filesystem::symlink_status(own))) {
            EXPECT_TRUE(std::filesystem::is_empty(own)) << test.name;
        }

        // Where the cache folder is not its own either, nothing tells.
        std::filesystem::remove_all(folders.cacheHome);
        // A file where cacheHome/orlavo should be leaves no usable place. The error then names
        // both rejected paths, each with its reason.
        test::writeFile(folders.cacheHome / "orlavo", "");
        const Located nowhere = locate(folders, me, "d");
        EXPECT_FALSE(nowhere.place) << test.name;
        EXPECT_NE(nowhere.error.find(own.string() + " " + test.fault), std::string::npos) << nowhere.error;
        EXPECT_NE(nowhere.error.find((folders.cacheHome / "orlavo").string() + " is not a folder"),
                  std::string::npos)
            << nowhere.error;
    }
}

// A launch looks where copies started with other environments listen: each private folder of the
// user's that is there, none made.
TEST(InstanceSocket, LooksWhereverACopyOfTheUserMayListen) {
    TemporaryFolder folder;
    const uid_t me = ::geteuid();
    const std::filesystem::path runtime = folder / "runtime";
    const std::filesystem::path temporary = folder / "tmp";
    const std::filesystem::path cache = folder / "cache";
    const std::filesystem::path own = temporary / ("orlavo-" + std::to_string(me));
    for (const auto& made : {runtime, temporary, cache}) {
        ::mkdir(made.c_str(), 0700);
    }
    // lookouts reports only folders that already exist and are private, and never makes one. At
    // first only the runtime folder qualifies, so own is checked to still be absent.
    const auto sockets = [&](const Folders& folders) {
        std::vector<std::filesystem::path> found;
        for (const Place& place : lookouts(folders, me, "d")) {
            found.push_back(place.socket);
        }
        return found;
    };
    const Folders all{.runtimeDir = runtime.string(), .cacheHome = cache, .temporary = temporary};
    EXPECT_EQ(sockets(all), std::vector<std::filesystem::path>{runtime / "orlavo-d.socket"});
    EXPECT_FALSE(std::filesystem::exists(own)) << "made to look";

    ::mkdir(own.c_str(), 0700);
    ::mkdir((cache / "orlavo").c_str(), 0700);
    EXPECT_EQ(sockets(all),
              (std::vector<std::filesystem::path>{runtime / "orlavo-d.socket", own / "orlavo-d.socket",
                                                  cache / "orlavo" / "orlavo-d.socket"}));
    EXPECT_EQ(
        sockets({.cacheHome = cache, .temporary = temporary}),
        (std::vector<std::filesystem::path>{own / "orlavo-d.socket", cache / "orlavo" / "orlavo-d.socket"}));
    // When the runtime folder is own itself, that place is listed once and not twice.
    EXPECT_EQ(sockets({.runtimeDir = own.string(), .temporary = temporary}),
              std::vector<std::filesystem::path>{own / "orlavo-d.socket"})
        << "each place once";
    ::chmod(own.c_str(), 0755);
    // Once own is opened to others with 0755, it is no longer looked in.
    EXPECT_EQ(sockets({.cacheHome = cache, .temporary = temporary}),
              std::vector<std::filesystem::path>{cache / "orlavo" / "orlavo-d.socket"});
}

// While first holds the listener, a second claim gets runningCopy, a connection to it, instead.
// Leaving the scope destroys first, which removes the socket file so the place can be claimed
// again.
TEST(InstanceSocket, TheFirstListensAndTheNextConnectsToIt) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    {
        Claimed first = claim(place, 1s);
        ASSERT_TRUE(first.listener) << first.error;
        EXPECT_TRUE(S_ISSOCK(modeOf(place.socket)));
        const Claimed second = claim(place, 1s);
        EXPECT_FALSE(second.listener);
        EXPECT_TRUE(second.runningCopy) << second.error;
    }
    EXPECT_FALSE(std::filesystem::exists(place.socket)) << "removed as the running copy ends";
    EXPECT_TRUE(claim(place, 1s).listener) << "free again";
}

TEST(InstanceSocket, ReplacesTheSocketACopyLeftBehind) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    // A socket file that nobody listens on is replaced: claim ends up listening on the same path,
    // as the successful connect shows.
    ASSERT_NO_FATAL_FAILURE(leaveStaleSocket(place.socket));
    ASSERT_TRUE(std::filesystem::exists(place.socket));
    const Claimed claimed = claim(place, 1s);
    ASSERT_TRUE(claimed.listener) << claimed.error;
    EXPECT_TRUE(connectTo(place.socket)) << "listening on the path again";
}

TEST(InstanceSocket, LeavesWhatIsNotASocket) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    test::writeFile(place.socket, "someone's file");
    // A regular file at the socket's path is left intact, and claim sets neither listener,
    // runningCopy nor foreign.
    const Claimed claimed = claim(place, 1s);
    EXPECT_FALSE(claimed.listener);
    EXPECT_FALSE(claimed.runningCopy);
    EXPECT_FALSE(claimed.foreign);
    EXPECT_EQ(test::readFile(place.socket), "someone's file");
}

TEST(InstanceSocket, WaitsForTheLockOnlyAsLongAsItMay) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    // This descriptor holds an exclusive flock on the lock file for the whole test. claim must
    // therefore wait out its 100 ms and then give up with an error about the lock.
    const Descriptor holder(::open(place.lock.c_str(), O_RDWR | O_CREAT, 0600));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    const auto before = std::chrono::steady_clock::now();
    const Claimed claimed = claim(place, 100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_FALSE(claimed.listener);
    EXPECT_NE(claimed.error.find("another launch holds"), std::string::npos) << claimed.error;
}

TEST(InstanceSocket, AnEndingCopyRemovesOnlyItsOwnSocket) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    Claimed first = claim(place, 1s);
    ASSERT_TRUE(first.listener);
    // With first's socket file removed and a second copy listening at the same path, destroying
    // first's listener must not unlink the path that second now owns.
    std::filesystem::remove(place.socket);
    const Claimed second = claim(place, 1s);
    ASSERT_TRUE(second.listener);
    first.listener.reset();
    EXPECT_TRUE(connectTo(place.socket)) << "the later copy's socket stays";
}

TEST(InstanceSocket, HandsTheArgumentsOverAndTakesTheAnswer) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    Claimed running = claim(place, 1s);
    ASSERT_TRUE(running.listener);
    // Includes an empty argument, one holding a NUL and one of 200000 bytes, to show the encoding
    // keeps exact lengths and bytes. Each round pairs a reply byte with the Answer that handOver
    // should give.
    const std::vector<std::string> arguments = {"--shelf=/a b,/c", "", std::string("\0x", 2),
                                                std::string(200'000, 'p')};
    for (const auto& [reply, expected] :
         {std::pair{kAccepted, Answer::accepted}, std::pair{kRefused, Answer::refused},
          std::pair{'\0', Answer::closed}}) {
        // The server thread starts before the later claim connects, and finish joins it so the
        // arguments it received can be compared.
        OneRequest server(*running.listener, reply);
        const Claimed later = claim(place, 1s);
        ASSERT_TRUE(later.runningCopy) << later.error;
        EXPECT_EQ(handOver(later.runningCopy, arguments, 10s), expected);
        EXPECT_EQ(server.finish(), arguments);
    }
}

// A running copy that never takes the connection, as one that hangs: the launch stops waiting.
TEST(InstanceSocket, StopsWaitingForACopyThatDoesNotAnswer) {
    TemporaryFolder folder;
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    const Claimed running = claim(place, 1s);
    ASSERT_TRUE(running.listener);
    const Claimed later = claim(place, 1s);
    ASSERT_TRUE(later.runningCopy);
    const auto before = std::chrono::steady_clock::now();
    // The listener never accepts, so no answer comes and handOver gives Answer::none after its 150
    // ms. The 5 s bound shows it did not keep waiting.
    EXPECT_EQ(handOver(later.runningCopy, {"--expanded"}, 150ms), Answer::none);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 5s);
}

// As root, another user's connection is made from a child that dropped to "nobody"; the running
// copy closes it unread, and nothing of it is taken as a request.
TEST(InstanceSocket, TheRunningCopyTakesOnlyItsOwnUsersLaunches) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    TemporaryFolder folder;
    // Mode 0711 on both folders lets the other user reach the socket by its path without listing
    // either folder, and the socket's 0777 lets the connect itself through.
    const std::filesystem::path shared = folder / "shared";
    ::mkdir(shared.c_str(), 0711);
    ::chmod(folder.path().c_str(), 0711);
    const Place place{shared / "orlavo-d.socket", shared / "orlavo-d.lock"};
    Claimed running = claim(place, 1s);
    ASSERT_TRUE(running.listener);
    ::chmod(place.socket.c_str(), 0777);

    std::atomic<bool> done = false;
    std::atomic<int> accepted = 0;
    // The thread polls every 20 ms until done and counts each connection that accept returns. The
    // count must stay at 0, since the other user's connection is closed unread.
    std::thread server([&] {
        while (!done) {
            pollfd entry{running.listener->descriptor(), POLLIN, 0};
            if (::poll(&entry, 1, 20) == 1 && running.listener->accept()) {
                ++accepted;
            }
        }
    });
    // handOver giving closed means the connection was dropped without any reply byte.
    const bool closedUnanswered = test::runUnprivileged([&] {
        const Descriptor connection = connectTo(place.socket);
        return connection && handOver(connection, {"--expanded"}, 10s) == Answer::closed;
    });
    done = true;
    server.join();
    EXPECT_TRUE(closedUnanswered);
    EXPECT_EQ(accepted, 0);

    // The same user's connection still gets through.
    const Descriptor own = connectTo(place.socket);
    ASSERT_TRUE(own);
    EXPECT_TRUE(running.listener->accept());
}

// A socket another user listens on where the launch looks: no request goes to it, and the launch
// does not take its place.
TEST(InstanceSocket, HandsNothingToAnotherUsersSocket) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to listen as another user";
    }
    TemporaryFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const Place place{folder / "orlavo-d.socket", folder / "orlavo-d.lock"};
    // ready carries one byte from the child, saying whether it got the listener. release keeps the
    // child, and with it its listener, alive until the parent has made its own claim.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // The child drops supplementary groups, then its group, then its user. Changing the user
        // id first would take away the right to change groups. Exit code 2 marks a failed drop.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(2);
        }
        const Claimed foreign = claim(place, 1s);
        const char state = foreign.listener ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &state, 1);
        char ignored = 0;
        [[maybe_unused]] const ssize_t read = ::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y') << "the other user's copy did not listen";

    // claim finds a listening socket owned by another user. It neither connects to it nor replaces
    // it, sets foreign, and leaves the socket file in place.
    const Claimed claimed = claim(place, 1s);
    EXPECT_FALSE(claimed.listener);
    EXPECT_FALSE(claimed.runningCopy);
    EXPECT_TRUE(claimed.foreign);
    EXPECT_NE(claimed.error.find("another user's"), std::string::npos) << claimed.error;
    EXPECT_TRUE(S_ISSOCK(modeOf(place.socket)));

    ::close(release[1]);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
}

// A request from encode must decode to the same arguments whether it is fed at once or one byte at
// a time. The reader stays incomplete until the very last byte, and an empty list still makes a
// complete request.
TEST(RequestReader, ReadsARequestHoweverItArrives) {
    const std::vector<std::string> arguments = {"--settings=about", "", "--shelf=/a,/b"};
    const std::string bytes = encode(arguments);
    RequestReader whole;
    EXPECT_EQ(whole.feed(bytes), RequestReader::State::complete);
    EXPECT_EQ(whole.arguments(), arguments);

    RequestReader byteByByte;
    for (std::size_t index = 0; index + 1 < bytes.size(); ++index) {
        ASSERT_EQ(byteByByte.feed(bytes.substr(index, 1)), RequestReader::State::incomplete) << index;
    }
    EXPECT_EQ(byteByByte.feed(bytes.substr(bytes.size() - 1)), RequestReader::State::complete);
    EXPECT_EQ(byteByByte.arguments(), arguments);

    RequestReader none;
    EXPECT_EQ(none.feed(encode({})), RequestReader::State::complete);
    EXPECT_TRUE(none.arguments().empty());
}

TEST(RequestReader, RefusesWhatNoLaunchSends) {
    // Builds a four-byte little-endian number, so the cases can write an argument count followed
    // by lengths by hand.
    const auto number = [](std::uint32_t value) {
        return std::string{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
                           static_cast<char>((value >> 16) & 0xff), static_cast<char>(value >> 24)};
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case must be refused as soon as its header breaks a limit, without waiting for argument
    // bytes. For example, lengths of kMaxRequestBytes and 1 add up to one more than the limit.
    // Once the reader is invalid, further bytes leave it invalid.
    const std::vector<Case> cases = {
        {"too many arguments", number(SingleInstance::kMaxArguments + 1)},
        {"a length beyond the limit, before its bytes",
         number(1) + number(SingleInstance::kMaxRequestBytes + 1)},
        {"lengths that add up beyond the limit", number(2) + number(SingleInstance::kMaxRequestBytes) +
                                                     std::string(SingleInstance::kMaxRequestBytes, 'a') +
                                                     number(1)},
        {"bytes after the request", encode({"--expanded"}) + "x"},
        {"a huge count", number(0xffffffffu)},
    };
    for (const Case& test : cases) {
        RequestReader reader;
        EXPECT_EQ(reader.feed(test.bytes), RequestReader::State::invalid) << test.name;
        EXPECT_EQ(reader.feed("more"), RequestReader::State::invalid) << test.name;
    }
    // Bytes that arrive after a complete request also make the reader invalid.
    RequestReader complete;
    complete.feed(encode({"--expanded"}));
    EXPECT_EQ(complete.feed("late"), RequestReader::State::invalid);
}

} // namespace
} // namespace orlavo::InstanceSocket
