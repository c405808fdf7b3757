#include "monitors/UsageScanner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Budget.h"
#include "core/ClaudeLimits.h"
#include "core/Pricing.h"
#include "core/UsageParser.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/ParallelWork.h"

namespace orlavo {

namespace {

namespace fs = std::filesystem;

constexpr auto kRecentWindow = UsageScanner::recentWindow;
constexpr auto kActivityWindow = UsageScanner::activityWindow;

// Seconds since 1970 divided by 60, truncated.
std::int64_t epochMinute(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::minutes>(time.time_since_epoch()).count();
}

// A Gemini call added to a ledger, and to the samples while it is recent.
void addGeminiCall(const UsageScanner::GeminiCalls::Call& call, const Calendar& calendar, TimePoint now,
                   UsageLedger& ledger, std::vector<UsageScanner::Sample>& samples) {
    ledger.add(calendar.startOfDay(call.at), call.usage, 0, 1);
    if (call.at > now - kRecentWindow) {
        samples.push_back(UsageScanner::Sample{call.at, 0, call.usage.total()});
    }
}

// A file time as a time point; times the clock can't hold saturate.
TimePoint timeOf(const timespec& time) {
    constexpr auto latest =
        std::chrono::duration_cast<std::chrono::seconds>(TimePoint::duration::max()).count();
    if (time.tv_sec >= latest) {
        return TimePoint::max();
    }
    if (time.tv_sec <= -latest) {
        return TimePoint::min();
    }
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(time.tv_sec) +
                                                                     std::chrono::nanoseconds(time.tv_nsec)));
}

// Owns a file descriptor and closes it.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

  private:
    int fd_;
};

bool hasExtension(std::string_view name, const std::vector<std::string_view>& extensions) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    return std::find(extensions.begin(), extensions.end(), name.substr(dot + 1)) != extensions.end();
}

// The name of the folder `levels` up from a file: 1 for the folder that holds it.
std::string_view folderName(std::string_view path, int levels) {
    for (int level = 0; level < levels; ++level) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string_view::npos) {
            return {};
        }
        path = path.substr(0, slash);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Gemini CLI keeps a chat in "chats", as one document (.json) or a line a record (.jsonl); a
// subagent's chat lies one folder further down, in a folder named after its session.
bool isGeminiChat(std::string_view path) {
    if (path.ends_with(".jsonl")) {
        return folderName(path, 1) == "chats" || folderName(path, 2) == "chats";
    }
    return folderName(path, 1) == "chats";
}

// The key of a Claude Code reply: its message id picks the low half, so that the copies of one
// message under several requests can be found together.
KeyHash claudeKey(const ClaudeRecord& record) {
    const KeyHash whole = keyHash(record.dedupeKey);
    const KeyHash message = keyHash(std::string_view(record.dedupeKey).substr(0, record.messageIdLength));
    return KeyHash{message.low, whole.high};
}

constexpr auto kBurstGap = std::chrono::seconds(1);

// Without subtracting: stamps may lie further apart than a difference of times holds, and a
// stamp plus the gap stays within a time point.
bool withinBurst(TimePoint a, TimePoint b) {
    return a <= b + kBurstGap && b <= a + kBurstGap;
}

// Whether a turn that started at `startedAt` began before the rollout did. Start times are whole
// seconds, so the rollout's own first turn may carry the second its first line was written in.
bool startedBefore(TimePoint startedAt, TimePoint start) {
    return startedAt < std::chrono::floor<std::chrono::seconds>(start);
}

bool anyFell(const TokenUsage& total, const TokenUsage& base) {
    return total.input < base.input || total.output < base.output || total.cacheRead < base.cacheRead ||
           total.cacheWrite < base.cacheWrite;
}

// One folder of a walk, read whole: its wanted files and the folders in it.
struct WalkFolder {
    std::string path;
    const std::vector<std::string_view>* extensions = nullptr;
    bool root = false;
    std::vector<UsageScanner::ListedFile> files;
    std::vector<std::unique_ptr<WalkFolder>> inside;
};

void readFolder(WalkFolder& folder, TimePoint since) {
    // Only a root may be reached through a link.
    const Descriptor fd(
        ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.root ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0) {
        // An unreadable folder is passed over.
        return;
    }
    // A listing that fails midway keeps what it found.
    Folders::forEachEntry(fd.get(), [&](std::string_view name, unsigned char type) {
        if (name.starts_with('.')) {
            return;
        }
        const bool wanted = hasExtension(name, *folder.extensions);
        bool isFolder = type == DT_DIR;
        struct stat info {};
        if (type == DT_UNKNOWN || (type == DT_REG && wanted)) {
            if (::fstatat(fd.get(), name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                return;
            }
            isFolder = S_ISDIR(info.st_mode);
            if (wanted && S_ISREG(info.st_mode) && timeOf(info.st_mtim) >= since) {
                std::string path;
                path.reserve(folder.path.size() + 1 + name.size());
                path.append(folder.path).append("/").append(name);
                folder.files.push_back({std::move(path), static_cast<std::uint64_t>(info.st_size),
                                        timeOf(info.st_mtim), static_cast<std::uint64_t>(info.st_dev),
                                        static_cast<std::uint64_t>(info.st_ino)});
            }
        }
        if (isFolder) {
            auto inner = std::make_unique<WalkFolder>();
            inner->path.reserve(folder.path.size() + 1 + name.size());
            inner->path.append(folder.path).append("/").append(name);
            inner->extensions = folder.extensions;
            folder.inside.push_back(std::move(inner));
        }
    });
}

// Lists the trees under the roots side by side: a walk is mostly waiting on the kernel. Gives each
// root's files, depth first, each folder's files before its subfolders, in listing order.
std::vector<std::vector<UsageScanner::ListedFile>>
listTrees(const std::vector<std::pair<std::string, std::vector<std::string_view>>>& roots, TimePoint since) {
    std::vector<std::unique_ptr<WalkFolder>> tops;
    std::vector<WalkFolder*> waiting;
    for (const auto& [root, extensions] : roots) {
        auto top = std::make_unique<WalkFolder>();
        top->path = root;
        while (top->path.size() > 1 && top->path.ends_with('/')) {
            top->path.pop_back();
        }
        top->extensions = &extensions;
        top->root = true;
        waiting.push_back(top.get());
        tops.push_back(std::move(top));
    }
    visitTree(
        UsageScanner::threads(), std::move(waiting), [&](WalkFolder& folder) { readFolder(folder, since); },
        [](WalkFolder& folder, std::vector<WalkFolder*>& next) {
            for (auto inner = folder.inside.rbegin(); inner != folder.inside.rend(); ++inner) {
                next.push_back(inner->get());
            }
        });

    std::vector<std::vector<UsageScanner::ListedFile>> listed(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        // Without recursion: the nesting depth comes from outside.
        std::vector<WalkFolder*> path = {tops[i].get()};
        while (!path.empty()) {
            WalkFolder* folder = path.back();
            path.pop_back();
            std::move(folder->files.begin(), folder->files.end(), std::back_inserter(listed[i]));
            for (auto inner = folder->inside.rbegin(); inner != folder->inside.rend(); ++inner) {
                path.push_back(inner->get());
            }
        }
    }
    return listed;
}

// The key of a Codex running total: within its session, or within its file when it has none.
KeyHash totalKey(const std::optional<KeyHash>& session, const TokenUsage& total) {
    char bytes[1 + sizeof(KeyHash) + sizeof(TokenUsage)] = {};
    // A kind byte that no Claude Code key starts with.
    bytes[0] = '\x01';
    std::size_t length = 1;
    if (session) {
        std::memcpy(bytes + length, &session->low, 8);
        std::memcpy(bytes + length + 8, &session->high, 8);
        length += sizeof(KeyHash);
    }
    const std::int64_t counts[4] = {total.input, total.output, total.cacheRead, total.cacheWrite};
    std::memcpy(bytes + length, counts, sizeof counts);
    length += sizeof counts;
    return keyHash(std::string_view(bytes, length));
}

// The row of the price table a model's name matches, or the table's size for the fallback.
std::uint8_t rateIndex(std::string_view model) {
    static_assert(Pricing::table.size() < UsageCopies::noCost);
    for (std::size_t row = 0; row < Pricing::table.size(); ++row) {
        if (model.starts_with(Pricing::table[row].prefix)) {
            return static_cast<std::uint8_t>(row);
        }
    }
    return static_cast<std::uint8_t>(Pricing::table.size());
}

// Reads `count` bytes at `offset` unless the file ends or fails first; the bytes read.
long readFully(const Files::RegularFile& file, std::uint64_t offset, char* into, std::size_t count) {
    std::size_t length = 0;
    while (length < count) {
        const long got = file.readAt(offset + length, into + length, count - length);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    return static_cast<long>(length);
}

} // namespace

UsageScanner::ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

UsageScanner::ReadBuffer& UsageScanner::ReadBuffer::operator=(ReadBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

UsageScanner::ReadBuffer::~ReadBuffer() {
    std::free(data_);
}

void UsageScanner::ReadBuffer::reserve(std::size_t needed) {
    if (needed <= capacity_) {
        return;
    }
    // Grown to what is needed, no more: realloc moves a large block's pages without copying, and
    // a doubled read buffer would be memory held for nothing on every thread.
    constexpr std::size_t kStep = 65'536;
    const std::size_t grown = (needed + kStep - 1) / kStep * kStep;
    void* bigger = std::realloc(data_, grown);
    if (!bigger) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(bigger);
    capacity_ = grown;
}

void UsageScanner::ReadBuffer::fit(std::size_t size) {
    if (size == 0) {
        std::free(std::exchange(data_, nullptr));
        capacity_ = 0;
    } else if (size < capacity_) {
        // Shrinking stays in place.
        if (void* smaller = std::realloc(data_, size)) {
            data_ = static_cast<char*>(smaller);
            capacity_ = size;
        }
    }
}

UsageScanner::UsageScanner(fs::path home, fs::path limitsFile, std::size_t chunk, Clock clock)
    : home_(std::move(home)), limitsFile_(std::move(limitsFile)), chunk_(std::max<std::size_t>(chunk, 1)),
      clock_(std::move(clock)) {}

unsigned UsageScanner::threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

std::vector<UsageScanner::ListedFile>
UsageScanner::recentJSONL(const fs::path& under, TimePoint since,
                          const std::vector<std::string_view>& extensions) {
    return std::move(listTrees({{under.native(), extensions}}, since).front());
}

std::uint32_t UsageScanner::newId(const std::string* path, FileState* state) {
    if (!freeIds_.empty()) {
        const std::uint32_t id = freeIds_.back();
        freeIds_.pop_back();
        ids_[id] = {path, state};
        return id;
    }
    if (ids_.size() > UsageCopies::maxFile) {
        return noId;
    }
    ids_.emplace_back(path, state);
    return static_cast<std::uint32_t>(ids_.size() - 1);
}

UsageScanner::FileState* UsageScanner::stateOf(std::uint32_t id) const {
    return ids_[id].second;
}

UsageScanner::Work UsageScanner::appended(const ListedFile& file, bool claude,
                                          std::vector<std::uint32_t>& restarted) {
    const auto [known, added] = files_.try_emplace(file.path);
    FileState& state = known->second;
    if (added) {
        state.id = newId(&known->first, &state);
    }
    const bool replaced = !added && (state.device != file.device || state.inode != file.inode);
    if (file.size < state.offset || replaced) {
        // Truncated, or another file renamed over it: read again from the start, as a new file.
        if (state.copies > 0) {
            restarted.push_back(state.id);
        }
        const std::uint32_t id = state.id;
        state = FileState{};
        state.id = id;
    }
    state.device = file.device;
    state.inode = file.inode;
    if (state.offset + state.tail > file.size) {
        // What was known to hold no line feed changed: look at it again.
        state.tail = 0;
    }
    if (state.id == noId) {
        // More files than the table of copies can tell apart: the rest are not read.
        return Work{&file, &state, claude, false, 0};
    }
    return Work{&file, &state, claude, false, file.size - state.offset - state.tail};
}

UsageScanner::Work UsageScanner::changedChat(const ListedFile& file) {
    const auto [known, added] = files_.try_emplace(file.path);
    FileState& state = known->second;
    const bool same = !added && state.stamp == file.modified && state.offset == file.size &&
                      state.device == file.device && state.inode == file.inode;
    // An empty chat is read all the same, so its time is kept.
    return Work{&file, &state, false, true, same ? 0 : std::max<std::uint64_t>(file.size, 1)};
}

void UsageScanner::read(const Work& work, Reader& reader, const Calendar& calendar, TimePoint now) {
    const ListedFile& file = *work.file;
    if (!work.gemini) {
        // A link swapped in after the listing is not followed.
        const Files::RegularFile log(file.path, Files::RegularFile::Links::refuse);
        if (log.isOpen()) {
            readAppended(log, file.size, work.claude, calendar, *work.state, reader);
        }
        return;
    }

    FileState fresh;
    fresh.offset = file.size;
    fresh.stamp = file.modified;
    fresh.visited = work.state->visited;
    fresh.device = file.device;
    fresh.inode = file.inode;
    if (file.size > geminiSizeLimit) {
        // Too large to be a chat: it counts as empty.
        *work.state = std::move(fresh);
        return;
    }
    const Files::RegularFile chat(file.path, Files::RegularFile::Links::refuse);
    if (chat.isOpen()) {
        // One byte more than listed tells a file that grew since; the next scan reads it again.
        const std::size_t capacity = static_cast<std::size_t>(file.size) + 1;
        ReadBuffer& buffer = reader.buffer;
        buffer.reserve(capacity);
        const long length = readFully(chat, 0, buffer.data(), capacity);
        if (length >= 0 && static_cast<std::size_t>(length) < capacity) {
            const std::string_view bytes(buffer.data(), static_cast<std::size_t>(length));
            const GeminiChat read = std::string_view(file.path).ends_with(".jsonl")
                                        ? UsageParser::geminiLines(bytes)
                                        : UsageParser::geminiChat(bytes);
            auto calls = std::make_unique<GeminiCalls>();
            if (read.sessionId) {
                calls->session = keyHash(*read.sessionId);
            }
            calls->calls.reserve(read.records.size());
            for (const GeminiRecord& record : read.records) {
                calls->calls.push_back({keyHash(record.id), record.timestamp, record.usage});
                addGeminiCall(calls->calls.back(), calendar, now, fresh.ledger, fresh.recent);
            }
            fresh.chat = std::move(calls);
        }
    }
    *work.state = std::move(fresh);
}

std::optional<std::uint64_t> UsageScanner::lineEnd(const Files::RegularFile& log, std::uint64_t from,
                                                   std::uint64_t size, bool& failed) {
    // A log mostly ends in its line feed, so a small first read finds it; a line still being
    // written is searched once, since `from` moves past what was searched.
    char block[65'536];
    std::size_t step = 1'024;
    std::uint64_t end = size;
    while (end > from) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(step, end - from));
        const std::uint64_t begin = end - count;
        const long got = readFully(log, begin, block, count);
        if (got < 0 || static_cast<std::size_t>(got) < count) {
            failed = true;
            return std::nullopt;
        }
        if (const void* feed = ::memrchr(block, '\n', count)) {
            return begin + static_cast<std::uint64_t>(static_cast<const char*>(feed) - block) + 1;
        }
        end = begin;
        step = std::min(step * 4, sizeof block);
    }
    return std::nullopt;
}

void UsageScanner::readAppended(const Files::RegularFile& log, std::uint64_t size, bool claude,
                                const Calendar& calendar, FileState& state, Reader& reader) {
    // Only whole lines are read: an unfinished last line waits in the file, not in memory.
    bool failed = false;
    const auto stop = lineEnd(log, state.offset + state.tail, size, failed);
    if (failed) {
        return;
    }
    if (!stop) {
        state.tail = size - state.offset;
        return;
    }

    // The buffer holds [0, length): the start of a line, then the bytes read after it; `base` is
    // where in the file it starts. No line feed lies before `searched`, so each byte is searched
    // once however long its line is.
    ReadBuffer& buffer = reader.buffer;
    std::uint64_t base = state.offset;
    std::uint64_t position = state.offset;
    std::size_t length = 0;
    std::size_t searched = 0;
    bool skipping = false;
    while (position < *stop) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, *stop - position));
        if (length > longLine && !reader.longLine.owns_lock()) {
            // Over-long lines are read one at a time, whichever thread meets one.
            reader.longLine = std::unique_lock(longLineMutex_);
        }
        buffer.reserve(length + wanted);
        const long got = log.readAt(position, buffer.data() + length, wanted);
        if (got <= 0) {
            // What was read so far counts; the next scan goes on from the last whole line.
            break;
        }
        position += static_cast<std::uint64_t>(got);
        length += static_cast<std::size_t>(got);
        char* data = buffer.data();

        std::size_t start = 0;
        if (skipping) {
            const void* feed = std::memchr(data + searched, '\n', length - searched);
            if (!feed) {
                base += length;
                length = searched = 0;
                continue;
            }
            start = searched = static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1;
            skipping = false;
        }
        while (const void* found = std::memchr(data + searched, '\n', length - searched)) {
            const std::size_t feed = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            const std::string_view line(data + start, feed - start);
            // Codex: the first line, which names the thread, or a turn event.
            const bool first = base + start == 0;
            if (line.size() > longLine && !reader.longLine.owns_lock() &&
                (claude ? UsageParser::mightBeClaudeUsage(line)
                        : first || UsageParser::mightBeCodexTurnEvent(line))) {
                // Reading it as JSON takes memory of its size again.
                reader.longLine = std::unique_lock(longLineMutex_);
            }
            ingest(line, base + start, claude, calendar, state, reader);
            start = searched = feed + 1;
        }
        // What is left lies after a line feed of this read, so moving it costs no more than the read.
        if (start > 0) {
            std::memmove(data, data + start, length - start);
            length -= start;
            base += start;
            state.offset = base;
        }
        searched = length;
        if (length > pendingLineLimit) {
            // Too long to be a usage record: passed over up to its line feed.
            base += length;
            length = searched = 0;
            skipping = true;
        }
        apply(state, reader);
        if (length <= longLine && reader.longLine.owns_lock()) {
            reader.longLine.unlock();
            buffer.fit(chunk_ + longLine);
        }
    }
    if (reader.waiting) {
        settleWaiting(calendar, state, reader);
    }
    apply(state, reader);
    if (reader.longLine.owns_lock()) {
        reader.longLine.unlock();
        buffer.fit(chunk_ + longLine);
    }
    state.tail = state.offset == *stop ? size - *stop : 0;
}

void UsageScanner::ingest(std::string_view line, std::uint64_t offset, bool claude, const Calendar& calendar,
                          FileState& state, Reader& reader) {
    if (offset == 0) {
        line = UsageParser::withoutByteOrderMark(line);
    }
    if (!claude) {
        ingestCodex(line, offset, calendar, state, reader);
        return;
    }
    auto record = UsageParser::claude(line);
    if (!record) {
        return;
    }
    const TimePoint clockNow = clock_();
    reader.pending.push_back(Pending{claudeKey(*record), record->timestamp,
                                     calendar.startOfDay(record->timestamp), record->usage,
                                     record->hourCacheWrite, rateIndex(record->model), true,
                                     record->sharedAcrossLogs, record->timestamp > clockNow - kRecentWindow,
                                     record->timestamp > clockNow - kActivityWindow, record->sidechain});
}

void UsageScanner::ingestCodex(std::string_view line, std::uint64_t offset, const Calendar& calendar,
                               FileState& state, Reader& reader) {
    auto event = UsageParser::codexEvent(line, offset == 0);
    if (!event) {
        return;
    }
    CodexThread& thread = state.thread;
    switch (event->kind) {
    case CodexEvent::Kind::sessionMeta:
        // Only the first line names the rollout's own thread: a fork may copy its parent's next.
        if (offset == 0) {
            // A resumed session's rollouts share the id.
            if (event->thread) {
                state.session = keyHash(*event->thread);
            }
            if (event->timestamp) {
                thread.start = *event->timestamp;
                thread.lastAfter = 0;
                thread.set(CodexThread::known, true);
                thread.set(CodexThread::head, true);
            }
            thread.set(CodexThread::spawned, event->forked || event->spawned);
        }
        return;
    case CodexEvent::Kind::taskStarted: {
        const bool dated = event->startedAt && thread.has(CodexThread::known);
        const bool copied = dated && startedBefore(*event->startedAt, thread.start);
        thread.set(CodexThread::copiedTurn, copied);
        thread.set(CodexThread::ownTurn, dated && !copied);
        return;
    }
    case CodexEvent::Kind::usageRecord:
        thread.set(CodexThread::records, true);
        thread.set(CodexThread::ownRecord,
                   !event->thread || !state.session || keyHash(*event->thread) == *state.session);
        if (reader.waiting) {
            // Where the thread marks its own responses, a total without a mark was copied.
            takeTotal(reader.waiting->record, true, calendar, state, reader);
            reader.waiting.reset();
        }
        return;
    case CodexEvent::Kind::tokenCount:
        codexTotal(*event->record, offset, calendar, state, reader);
        return;
    }
}

void UsageScanner::codexTotal(CodexRecord& record, std::uint64_t offset, const Calendar& calendar,
                              FileState& state, Reader& reader) {
    CodexThread& thread = state.thread;
    if (!record.hasTotal) {
        // Limits alone.
        if (record.usedPercent) {
            state.latestCodex = std::move(record);
        }
        return;
    }
    const bool marked = thread.has(CodexThread::ownRecord);
    thread.set(CodexThread::ownRecord, false);
    const TokenUsage& current = reader.waiting ? reader.waiting->record.total : state.codexTotal;
    if (record.total == current) {
        // The same total again adds nothing.
        if (record.usedPercent) {
            state.latestCodex = std::move(record);
        }
        return;
    }
    if (reader.waiting) {
        // Two totals a second apart at the rollout's start were copied, not made.
        const bool copied = withinBurst(record.timestamp, reader.waiting->record.timestamp);
        takeTotal(reader.waiting->record, copied, calendar, state, reader);
        reader.waiting.reset();
    }

    enum class Verdict { own, copied, wait };
    Verdict verdict = Verdict::own;
    if (marked) {
        verdict = Verdict::own;
    } else if (thread.has(CodexThread::records)) {
        verdict = Verdict::copied;
    } else if (thread.has(CodexThread::copiedTurn)) {
        verdict = Verdict::copied;
    } else if (thread.has(CodexThread::ownTurn)) {
        verdict = Verdict::own;
    } else if (thread.has(CodexThread::head) && withinBurst(record.timestamp, thread.last())) {
        // A forked or spawned thread starts from another's history, so a total at its start is
        // copied. A main thread's is copied only when another follows within a second: no two
        // responses come that fast, but one may.
        verdict = thread.has(CodexThread::spawned) || thread.headTotal ? Verdict::copied : Verdict::wait;
    }

    if (verdict == Verdict::wait) {
        if (record.usedPercent) {
            state.latestCodex = record;
        }
        reader.waiting = WaitingTotal{std::move(record), offset, thread};
        thread.setLast(reader.waiting->record.timestamp);
        thread.headTotal = true;
        return;
    }
    takeTotal(record, verdict == Verdict::copied, calendar, state, reader);
    if (record.usedPercent) {
        state.latestCodex = std::move(record);
    }
}

void UsageScanner::takeTotal(const CodexRecord& record, bool copied, const Calendar& calendar,
                             FileState& state, Reader& reader) {
    CodexThread& thread = state.thread;
    if (copied) {
        // History: it counts nothing and only sets the total the thread's own responses grow from.
        state.codexTotal = record.total;
        thread.started = thread.started || record.total.total() > 0;
        if (thread.has(CodexThread::head)) {
            thread.setLast(record.timestamp);
            thread.headTotal = true;
        }
        return;
    }
    TokenUsage added;
    if (!thread.started) {
        // The first total of a rollout may carry an earlier rollout's turns: its own turn is the
        // last usage beside it.
        added = record.last ? *record.last : record.total;
    } else if (!thread.has(CodexThread::ownSeen) && anyFell(record.total, state.codexTotal) && record.last) {
        // A counter that started over below the history it came with.
        added = *record.last;
    } else {
        added = record.total - state.codexTotal;
    }
    state.codexTotal = record.total;
    thread.started = thread.started || record.total.total() > 0;
    thread.set(CodexThread::ownSeen, true);
    thread.set(CodexThread::head, false);
    if (added.total() > 0) {
        reader.pending.push_back(Pending{totalKey(state.session, record.total), record.timestamp,
                                         calendar.startOfDay(record.timestamp), added, 0, UsageCopies::noCost,
                                         false, state.session.has_value(),
                                         record.timestamp > clock_() - kRecentWindow, false, false});
    }
}

void UsageScanner::settleWaiting(const Calendar& calendar, FileState& state, Reader& reader) {
    WaitingTotal waiting = std::move(*reader.waiting);
    reader.waiting.reset();
    const TimePoint clockNow = clock_();
    const TimePoint at = waiting.record.timestamp;
    if (at > clockNow || at + kBurstGap < clockNow) {
        // Any copy would have been written with it, so none follows: the thread's own. A time
        // ahead of the clock can't be waited out.
        takeTotal(waiting.record, false, calendar, state, reader);
        return;
    }
    // Written a moment ago: read it again once the next lines can tell.
    state.offset = waiting.offset;
    state.thread = waiting.thread;
}

void UsageScanner::apply(FileState& state, Reader& reader) {
    if (reader.pending.empty()) {
        return;
    }
    const std::lock_guard lock(copiesMutex_);
    for (const Pending& record : reader.pending) {
        add(state, record);
    }
    reader.pending.clear();
}

void UsageScanner::add(FileState& state, const Pending& record) {
    using Copy = UsageCopies::Copy;
    Copy* copy = copies_.find(record.key, state.id);
    if (copy) {
        // A Codex total the file counted already adds nothing. Streamed copies of one Claude Code
        // reply: the one with the most output carries the real counts (the later one on a tie).
        if (!record.claude || record.tokens.output < copies_.tokens(*copy).output) {
            return;
        }
        count(*copy, false);
    } else {
        copy = &copies_.insert(record.key, state.id);
        copy->set(UsageCopies::shared, record.shared);
        copy->set(UsageCopies::aside, record.aside);
        asides_ += record.aside ? 1 : 0;
        ++state.copies;
    }
    copy->setAt(record.at);
    copy->setDay(dayIndex(record.day));
    copy->setRate(record.rate);
    copies_.setTokens(*copy, record.tokens, record.hourWrites);
    copy->set(UsageCopies::sample, record.sample);
    copy->set(UsageCopies::minute, record.minute);
    if (record.shared) {
        elect(record.key);
    } else {
        count(*copy, !replayed(*copy));
    }
    if (record.claude && !record.aside && asides_ > 0) {
        // A side conversation's copy of this reply, counted so far, no longer counts.
        electAsides(record.key.low);
    }
}

bool UsageScanner::better(const UsageCopies::Copy& a, const UsageCopies::Copy& b) const {
    if (a.rate() != UsageCopies::noCost) {
        const std::int64_t outputA = copies_.tokens(a).output;
        const std::int64_t outputB = copies_.tokens(b).output;
        if (outputA != outputB) {
            return outputA > outputB;
        }
    }
    if (a.at() != b.at()) {
        return a.at() < b.at();
    }
    return *ids_[a.file()].first < *ids_[b.file()].first;
}

void UsageScanner::elect(const KeyHash& key) {
    // A side conversation's copy stands only while the main conversation's copy of the message is
    // not read. All copies of a key share the message, so one walk of the message's copies finds
    // both the best copy and the best that is no side conversation's.
    bool asides = false;
    bool mainRead = false;
    UsageCopies::Copy* best = nullptr;
    UsageCopies::Copy* bestMain = nullptr;
    copies_.forEachWithLow(key.low, [&](UsageCopies::Copy& copy) {
        const bool aside = copy.has(UsageCopies::aside);
        mainRead = mainRead || (copy.rate() != UsageCopies::noCost && !aside);
        if (copy.key() != key) {
            return;
        }
        asides = asides || aside;
        if (!copy.has(UsageCopies::shared)) {
            return;
        }
        if (!best || better(copy, *best)) {
            best = &copy;
        }
        if (!aside && (!bestMain || better(copy, *bestMain))) {
            bestMain = &copy;
        }
    });
    const UsageCopies::Copy* counted = asides && mainRead ? bestMain : best;
    copies_.forEach(key, [&](UsageCopies::Copy& copy) {
        if (copy.has(UsageCopies::shared)) {
            count(copy, &copy == counted);
        }
    });
}

bool UsageScanner::hasMainCopy(std::uint64_t message) {
    bool main = false;
    copies_.forEachWithLow(message, [&](const UsageCopies::Copy& copy) {
        main = main || (copy.rate() != UsageCopies::noCost && !copy.has(UsageCopies::aside));
    });
    return main;
}

bool UsageScanner::replayed(const UsageCopies::Copy& copy) {
    return copy.has(UsageCopies::aside) && hasMainCopy(copy.key().low);
}

void UsageScanner::electAsides(std::uint64_t message) {
    std::vector<KeyHash> shared;
    copies_.forEachWithLow(message, [&](UsageCopies::Copy& copy) {
        if (!copy.has(UsageCopies::aside)) {
            return;
        }
        if (copy.has(UsageCopies::shared)) {
            shared.push_back(copy.key());
        } else {
            count(copy, !replayed(copy));
        }
    });
    for (const KeyHash& key : shared) {
        elect(key);
    }
}

double UsageScanner::cost(const UsageCopies::Copy& copy) const {
    const std::uint8_t rate = copy.rate();
    if (rate == UsageCopies::noCost) {
        return 0;
    }
    const ModelRate& model = rate < Pricing::table.size() ? Pricing::table[rate].rate : Pricing::fallback;
    return model.cost(copies_.tokens(copy), copies_.hourWrites(copy));
}

void UsageScanner::count(UsageCopies::Copy& copy, bool counted) {
    if (copy.has(UsageCopies::counted) == counted) {
        return;
    }
    copy.set(UsageCopies::counted, counted);
    FileState& state = *stateOf(copy.file());
    const TimePoint day = days_[copy.day()];
    const TokenUsage tokens = copies_.tokens(copy);
    const double price = cost(copy);
    const Sample sample{copy.at(), price, tokens.total()};
    const std::int64_t minute = epochMinute(copy.at());
    if (counted) {
        state.ledger.add(day, tokens, price, 1);
        if (copy.has(UsageCopies::sample) && sample.at >= sampleFrom_) {
            state.recent.push_back(sample);
        }
        if (copy.has(UsageCopies::minute) && minute >= minuteFrom_) {
            ++state.minutes[minute];
        }
        return;
    }
    const auto found = state.ledger.days.find(day);
    if (found != state.ledger.days.end()) {
        found->second.tokens = found->second.tokens - tokens;
        found->second.cost -= price;
        if (--found->second.calls <= 0) {
            state.ledger.days.erase(found);
        }
    }
    if (copy.has(UsageCopies::sample)) {
        const auto kept = std::find(state.recent.rbegin(), state.recent.rend(), sample);
        if (kept != state.recent.rend()) {
            state.recent.erase(std::next(kept).base());
        }
    }
    if (copy.has(UsageCopies::minute)) {
        const auto kept = state.minutes.find(minute);
        if (kept != state.minutes.end() && --kept->second <= 0) {
            state.minutes.erase(kept);
        }
    }
}

std::uint32_t UsageScanner::dayIndex(TimePoint day) {
    // The years a time stamp may have bound the days far below what an index holds.
    const auto [found, added] = dayIndexes_.try_emplace(day, static_cast<std::uint32_t>(days_.size()));
    if (added) {
        days_.push_back(day);
    }
    return found->second;
}

void UsageScanner::forget(const std::vector<std::uint32_t>& files) {
    if (files.empty()) {
        return;
    }
    std::vector<std::uint32_t> gone = files;
    std::sort(gone.begin(), gone.end());
    std::vector<KeyHash> orphaned;
    // The messages whose main copies go, while side conversations' copies may wait on them.
    const bool asidesKept = asides_ > 0;
    std::vector<std::uint64_t> messages;
    copies_.removeFiles(
        [&](std::uint32_t file) { return std::binary_search(gone.begin(), gone.end(), file); },
        [&](const UsageCopies::Copy& copy) {
            if (copy.has(UsageCopies::shared) && copy.has(UsageCopies::counted)) {
                orphaned.push_back(copy.key());
            }
            if (copy.has(UsageCopies::aside)) {
                --asides_;
            } else if (asidesKept && copy.rate() != UsageCopies::noCost) {
                messages.push_back(copy.key().low);
            }
        });
    // Another file's copy of each call they counted counts in their place.
    for (const KeyHash& key : orphaned) {
        elect(key);
    }
    // A side conversation's copy counts once the main conversation's is gone.
    if (asides_ > 0) {
        std::sort(messages.begin(), messages.end());
        messages.erase(std::unique(messages.begin(), messages.end()), messages.end());
        for (const std::uint64_t message : messages) {
            electAsides(message);
        }
    }
}

void UsageScanner::prune(FileState& state, TimePoint now) {
    const TimePoint oldest = now - kRecentWindow;
    std::erase_if(state.recent, [&](const Sample& sample) { return sample.at < oldest; });
    state.minutes.erase(state.minutes.begin(), state.minutes.lower_bound(epochMinute(now - kActivityWindow)));
}

void UsageScanner::addGeminiSession(std::vector<std::pair<const ListedFile*, const FileState*>> chats,
                                    const Calendar& calendar, TimePoint now, UsageLedger& ledger,
                                    std::vector<Sample>& samples) {
    // The file changed last has the latest figures of a message it shares with another.
    std::sort(chats.begin(), chats.end(), [](const auto& a, const auto& b) {
        if (a.first->modified != b.first->modified) {
            return a.first->modified < b.first->modified;
        }
        return a.first->path < b.first->path;
    });
    std::unordered_map<KeyHash, const GeminiCalls::Call*, KeyHashHash> calls;
    for (const auto& [file, state] : chats) {
        for (const GeminiCalls::Call& call : state->chat->calls) {
            calls[call.id] = &call;
        }
    }
    for (const auto& [id, call] : calls) {
        addGeminiCall(*call, calendar, now, ledger, samples);
    }
}

UsageSnapshot UsageScanner::scan(int days, const Calendar& calendar, TimePoint now) {
    // A century back is as far as any log goes, and keeps the arithmetic in range.
    constexpr int kLongestLookBack = 36'525;
    const TimePoint monthStart = calendar.startOfMonth(now);
    const TimePoint scanSince =
        std::min(monthStart, now - std::chrono::days(std::clamp(days, -kLongestLookBack, kLongestLookBack)));
    const auto exists = [](const fs::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    };
    sampleFrom_ = now - kRecentWindow;
    minuteFrom_ = epochMinute(now - kActivityWindow);

    UsageSnapshot snapshot;
    snapshot.claude.available = exists(claudeRoot());
    snapshot.codex.available = exists(codexRoot());
    snapshot.gemini.available = exists(geminiRoot());

    std::vector<std::pair<std::string, std::vector<std::string_view>>> roots;
    for (const auto& [root, available, extension] :
         {std::tuple{claudeRoot(), snapshot.claude.available, "jsonl"},
          std::tuple{codexRoot(), snapshot.codex.available, "jsonl"},
          std::tuple{geminiRoot(), snapshot.gemini.available, "json"}}) {
        // A missing root is listed as empty.
        std::vector<std::string_view> extensions{extension};
        if (std::string_view(extension) == "json") {
            extensions.push_back("jsonl");
        }
        roots.push_back({available ? root.native() : std::string(), std::move(extensions)});
    }
    auto listed = listTrees(roots, scanSince);
    std::erase_if(listed[2], [](const ListedFile& file) { return !isGeminiChat(file.path); });

    // What to read, found one file at a time since it adds states; then read side by side, since
    // each file's state is its own.
    const std::uint64_t scan = ++scans_;
    std::vector<Work> visits[3];
    std::vector<Work> work;
    std::vector<std::uint32_t> forgotten;
    std::uint64_t bytes = 0;
    for (std::size_t tool = 0; tool < 3; ++tool) {
        for (const ListedFile& file : listed[tool]) {
            const Work found = tool == 2 ? changedChat(file) : appended(file, tool == 0, forgotten);
            found.state->visited = scan;
            visits[tool].push_back(found);
            if (found.bytes > 0) {
                bytes += found.bytes;
                work.push_back(found);
            }
        }
    }
    // Deleted files, files now older than the window, files outside the walked folders.
    for (auto entry = files_.begin(); entry != files_.end();) {
        FileState& state = entry->second;
        if (state.visited == scan) {
            ++entry;
            continue;
        }
        if (state.id != noId) {
            if (state.copies > 0) {
                forgotten.push_back(state.id);
            }
            ids_[state.id] = {nullptr, nullptr};
            freeIds_.push_back(state.id);
        }
        entry = files_.erase(entry);
    }
    forget(forgotten);

    // The longest first, so that no thread is left with one at the end. A chat is one JSON
    // document read by a far slower parser than the pre-filtered log lines.
    const auto cost = [](const Work& item) { return item.gemini ? item.bytes * 16 : item.bytes; };
    std::stable_sort(work.begin(), work.end(),
                     [&](const Work& a, const Work& b) { return cost(a) > cost(b); });
    std::atomic<std::size_t> next = 0;
    constexpr std::uint64_t kBytesPerThread = 1 << 20;
    const auto helpers =
        static_cast<unsigned>(std::min<std::uint64_t>(threads(), 1 + bytes / kBytesPerThread));
    runOnThreads(std::min<unsigned>(helpers, static_cast<unsigned>(std::max<std::size_t>(work.size(), 1))),
                 [&] {
                     Reader reader;
                     for (std::size_t i = next++; i < work.size(); i = next++) {
                         read(work[i], reader, calendar, now);
                     }
                 });

    struct Tool {
        UsageLedger ledger;
        std::vector<std::pair<TimePoint, double>> costs;
        std::vector<std::pair<TimePoint, double>> tokens;

        void add(const UsageLedger& days, const std::vector<Sample>& samples) {
            ledger.merge(days);
            for (const Sample& sample : samples) {
                costs.emplace_back(sample.at, sample.cost);
                tokens.emplace_back(sample.at, static_cast<double>(sample.tokens));
            }
        }
    };
    Tool tools[3];
    std::vector<TimePoint> minutes;
    std::optional<CodexRecord> newestCodex;
    // Gemini chats of a session kept in more than one file count each message once.
    std::unordered_map<KeyHash, std::vector<std::pair<const ListedFile*, const FileState*>>, KeyHashHash>
        sessions;
    for (const Work& visit : visits[2]) {
        if (visit.state->chat && visit.state->chat->session) {
            sessions[*visit.state->chat->session].emplace_back(visit.file, visit.state);
        }
    }
    for (auto& [session, chats] : sessions) {
        if (chats.size() > 1) {
            UsageLedger ledger;
            std::vector<Sample> samples;
            addGeminiSession(chats, calendar, now, ledger, samples);
            tools[2].add(ledger, samples);
        }
    }
    for (std::size_t tool = 0; tool < 3; ++tool) {
        for (const Work& visit : visits[tool]) {
            FileState& state = *visit.state;
            ++snapshot.filesScanned;
            const bool sessionShared = tool == 2 && state.chat && state.chat->session &&
                                       sessions.at(*state.chat->session).size() > 1;
            if (!sessionShared) {
                tools[tool].add(state.ledger, state.recent);
            }
            if (tool == 0) {
                for (const auto& [minute, calls] : state.minutes) {
                    minutes.push_back(TimePoint(std::chrono::minutes(minute)));
                }
            } else if (tool == 1 && state.latestCodex &&
                       (!newestCodex || state.latestCodex->timestamp > newestCodex->timestamp)) {
                // On equal times the one met first stays.
                newestCodex = state.latestCodex;
            }
            if (tool != 2) {
                // The scan has taken what it needs; what is kept drops what has aged out.
                prune(state, now);
            }
        }
    }

    const TimePoint today = calendar.startOfDay(now);
    const TimePoint tomorrow = calendar.startOfDay(now, 1);
    const TimePoint weekStart = calendar.startOfDay(now, -6);
    ProviderUsage* usages[3] = {&snapshot.claude, &snapshot.codex, &snapshot.gemini};
    for (std::size_t tool = 0; tool < 3; ++tool) {
        ProviderUsage& usage = *usages[tool];
        usage.today = tools[tool].ledger.total(today, tomorrow);
        usage.week = tools[tool].ledger.total(weekStart, tomorrow);
        usage.month = tools[tool].ledger.total(monthStart, tomorrow);
        usage.hourTokens = countFromDouble(BurnRate::perHour(tools[tool].tokens, now, 3600));
    }
    snapshot.claude.hourCost = BurnRate::perHour(tools[0].costs, now, 3600);

    if (newestCodex) {
        snapshot.codex.usedPercent = newestCodex->usedPercent;
        snapshot.codex.windowMinutes = newestCodex->windowMinutes;
        snapshot.codex.resetsAt = newestCodex->resetsAt;
        snapshot.codex.windows = newestCodex->windows;
    }

    const Files::ReadResult limits = Files::read(limitsFile_);
    if (limits.status == Files::ReadStatus::ok) {
        snapshot.claude.windows = ClaudeLimits::parse(limits.bytes, now);
    }
    if (snapshot.claude.windows.empty()) {
        if (const auto end = ClaudeWindow::resetsAt(std::move(minutes), now, 5)) {
            snapshot.claude.windows.push_back(QuotaWindow{300, std::nullopt, *end, true});
        }
    }

    snapshot.scannedAt = now;
    return snapshot;
}

std::size_t UsageScanner::retainedBytes() const {
    // Node-based containers: the value, two pointers of links, and a bucket pointer per bucket.
    constexpr std::size_t kNode = 2 * sizeof(void*);
    const auto text = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    std::size_t bytes = sizeof(*this) + files_.bucket_count() * sizeof(void*) + copies_.bytes() +
                        ids_.capacity() * sizeof(ids_[0]) + freeIds_.capacity() * sizeof(freeIds_[0]) +
                        days_.capacity() * sizeof(TimePoint) + dayIndexes_.bucket_count() * sizeof(void*) +
                        dayIndexes_.size() * (sizeof(std::pair<const TimePoint, std::uint32_t>) + kNode);
    for (const auto& [path, state] : files_) {
        bytes += sizeof(std::pair<const std::string, FileState>) + kNode + text(path);
        bytes += state.ledger.days.size() * (sizeof(std::pair<const TimePoint, DailyUsage>) + kNode) +
                 state.ledger.days.bucket_count() * sizeof(void*);
        if (state.latestCodex) {
            bytes += state.latestCodex->windows.capacity() * sizeof(QuotaWindow);
        }
        if (state.chat) {
            bytes += sizeof(GeminiCalls) + state.chat->calls.capacity() * sizeof(GeminiCalls::Call);
        }
        bytes +=
            state.recent.capacity() * sizeof(Sample) +
            state.minutes.size() * (sizeof(std::pair<const std::int64_t, std::int64_t>) + 3 * sizeof(void*));
    }
    return bytes;
}

} // namespace orlavo
