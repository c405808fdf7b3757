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

// The name of the folder that holds a file.
std::string_view parentName(std::string_view path) {
    const std::string_view folder = path.substr(0, path.rfind('/'));
    const std::size_t slash = folder.rfind('/');
    return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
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
                folder.files.push_back(
                    {std::move(path), static_cast<std::uint64_t>(info.st_size), timeOf(info.st_mtim)});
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

} // namespace

UsageScanner::ReadBuffer::ReadBuffer(ReadBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

UsageScanner::ReadBuffer& UsageScanner::ReadBuffer::operator=(ReadBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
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
    const std::size_t grown = std::max(needed, capacity_ * 2);
    void* bigger = std::realloc(data_, grown);
    if (!bigger) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(bigger);
    capacity_ = grown;
}

void UsageScanner::ReadBuffer::fit(std::size_t size) {
    size_ = std::min(size, capacity_);
    if (size_ == 0) {
        std::free(std::exchange(data_, nullptr));
        capacity_ = 0;
    } else if (size_ < capacity_) {
        // Shrinking stays in place.
        if (void* smaller = std::realloc(data_, size_)) {
            data_ = static_cast<char*>(smaller);
            capacity_ = size_;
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

UsageScanner::Work UsageScanner::appended(const ListedFile& file, bool claude) {
    FileState& state = files_[file.path];
    if (file.size < state.offset) {
        // Truncated, or replaced by a shorter file: read again from the start.
        state = FileState{};
    }
    return Work{&file, &state, claude, false, file.size - state.offset};
}

UsageScanner::Work UsageScanner::changedChat(const ListedFile& file) {
    const auto [known, added] = files_.try_emplace(file.path);
    FileState& state = known->second;
    const bool same = !added && state.stamp == file.modified && state.offset == file.size;
    // An empty chat is read all the same, so its time is kept.
    return Work{&file, &state, false, true, same ? 0 : std::max<std::uint64_t>(file.size, 1)};
}

UsageScanner::FileState& UsageScanner::update(const ListedFile& file, bool claude, const Calendar& calendar) {
    const Work work = appended(file, claude);
    if (work.bytes > 0) {
        ReadBuffer buffer;
        read(work, buffer, calendar, clock_());
    }
    return *work.state;
}

UsageScanner::FileState& UsageScanner::updateGemini(const ListedFile& file, const Calendar& calendar,
                                                    TimePoint now) {
    const Work work = changedChat(file);
    if (work.bytes > 0) {
        ReadBuffer buffer;
        read(work, buffer, calendar, now);
    }
    return *work.state;
}

void UsageScanner::read(const Work& work, ReadBuffer& buffer, const Calendar& calendar, TimePoint now) const {
    const ListedFile& file = *work.file;
    if (!work.gemini) {
        // A link swapped in after the listing is not followed.
        const Files::RegularFile log(file.path, Files::RegularFile::Links::refuse);
        if (log.isOpen()) {
            readAppended(log, file.size, work.claude, calendar, *work.state, buffer);
        }
        return;
    }

    FileState fresh;
    fresh.offset = file.size;
    fresh.stamp = file.modified;
    fresh.visited = work.state->visited;
    if (file.size > geminiSizeLimit) {
        // Too large to be a chat: it counts as empty.
        *work.state = std::move(fresh);
        return;
    }
    const Files::RegularFile chat(file.path, Files::RegularFile::Links::refuse);
    if (chat.isOpen()) {
        // One byte more than listed tells a file that grew since; the next scan reads it again.
        const std::size_t capacity = static_cast<std::size_t>(file.size) + 1;
        buffer.reserve(capacity);
        std::size_t length = 0;
        long got = 0;
        while (length < capacity &&
               (got = chat.readAt(length, buffer.data() + length, capacity - length)) > 0) {
            length += static_cast<std::size_t>(got);
        }
        if (got >= 0 && length < capacity) {
            for (const GeminiRecord& record : UsageParser::gemini(std::string_view(buffer.data(), length))) {
                fresh.ledger.add(calendar.startOfDay(record.timestamp), record.usage, 0, 1);
                if (record.timestamp > now - kRecentWindow) {
                    fresh.recent.push_back(Sample{record.timestamp, 0, record.usage.total()});
                }
            }
        }
    }
    *work.state = std::move(fresh);
}

void UsageScanner::readAppended(const Files::RegularFile& log, std::uint64_t size, bool claude,
                                const Calendar& calendar, FileState& state, ReadBuffer& threadBuffer) const {
    // The buffer holds [0, length): the pending start of a line, then the bytes read after it. A
    // pending line is read on in the state's own buffer, so that a long one is never copied. No
    // line feed lies before `searched`, so each byte is searched once however long its line is.
    ReadBuffer& buffer = state.remainder.empty() ? threadBuffer : state.remainder;
    std::size_t length = buffer.size();
    std::size_t searched = length;

    while (state.offset < size) {
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk_, size - state.offset));
        buffer.reserve(length + wanted);
        const long got = log.readAt(state.offset, buffer.data() + length, wanted);
        if (got <= 0) {
            // What was read so far counts; the next scan resumes from the advanced offset.
            break;
        }
        state.offset += static_cast<std::uint64_t>(got);
        length += static_cast<std::size_t>(got);
        char* data = buffer.data();

        std::size_t start = 0;
        if (state.skippingLine) {
            const void* feed = std::memchr(data + searched, '\n', length - searched);
            if (!feed) {
                length = searched = 0;
                continue;
            }
            start = searched = static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1;
            state.skippingLine = false;
        }
        while (const void* found = std::memchr(data + searched, '\n', length - searched)) {
            const std::size_t feed = static_cast<std::size_t>(static_cast<const char*>(found) - data);
            ingest(std::string_view(data + start, feed - start), claude, calendar, state);
            start = searched = feed + 1;
        }
        // What is left lies after a line feed of this read, so moving it costs no more than the read.
        if (start > 0) {
            std::memmove(data, data + start, length - start);
            length -= start;
        }
        searched = length;
        if (length > pendingLineLimit) {
            length = searched = 0;
            state.skippingLine = true;
        }
    }
    // The state keeps what is pending in the buffer it was read into, without the room after it;
    // the thread's buffer is made anew for its next file then, which is rare.
    if (length > 0 && &buffer != &state.remainder) {
        state.remainder = std::move(buffer);
    }
    state.remainder.fit(length);
}

void UsageScanner::ingest(std::string_view line, bool claude, const Calendar& calendar,
                          FileState& state) const {
    if (claude) {
        auto record = UsageParser::claude(line);
        if (!record) {
            return;
        }
        auto [slot, inserted] = state.seen.try_emplace(std::move(record->dedupeKey));
        Contribution& contribution = slot->second;
        if (!inserted) {
            // Streamed copies of one reply: the one with the most output carries the real counts.
            if (record->usage.output < contribution.tokens.output) {
                return;
            }
            const auto day = state.ledger.days.find(contribution.day);
            if (day != state.ledger.days.end()) {
                day->second.tokens = day->second.tokens - contribution.tokens;
                day->second.cost -= contribution.cost;
                if (--day->second.calls <= 0) {
                    state.ledger.days.erase(day);
                }
            }
            if (contribution.sample) {
                const auto sample =
                    std::find(state.recent.rbegin(), state.recent.rend(), *contribution.sample);
                if (sample != state.recent.rend()) {
                    state.recent.erase(std::next(sample).base());
                }
            }
            if (contribution.minute) {
                const auto minute = state.minutes.find(*contribution.minute);
                if (minute != state.minutes.end() && --minute->second <= 0) {
                    state.minutes.erase(minute);
                }
            }
        }
        const TimePoint clockNow = clock_();
        contribution = Contribution{calendar.startOfDay(record->timestamp), record->usage,
                                    Pricing::cost(record->usage, record->model), std::nullopt, std::nullopt};
        state.ledger.add(contribution.day, contribution.tokens, contribution.cost, 1);
        if (record->timestamp > clockNow - kRecentWindow) {
            contribution.sample = Sample{record->timestamp, contribution.cost, record->usage.total()};
            state.recent.push_back(*contribution.sample);
        }
        if (record->timestamp > clockNow - kActivityWindow) {
            contribution.minute = epochMinute(record->timestamp);
            ++state.minutes[*contribution.minute];
        }
        return;
    }

    auto record = UsageParser::codex(line);
    if (!record) {
        return;
    }
    const TokenUsage delta = record->total - state.codexTotal;
    if (delta.total() > 0) {
        state.ledger.add(calendar.startOfDay(record->timestamp), delta, 0, 1);
        if (record->timestamp > clock_() - kRecentWindow) {
            state.recent.push_back(Sample{record->timestamp, 0, delta.total()});
        }
    }
    state.codexTotal = record->total;
    if (record->usedPercent) {
        state.latestCodex = std::move(*record);
    }
}

void UsageScanner::prune(FileState& state, TimePoint now) {
    const TimePoint oldest = now - kRecentWindow;
    std::erase_if(state.recent, [&](const Sample& sample) { return sample.at < oldest; });
    state.minutes.erase(state.minutes.begin(), state.minutes.lower_bound(epochMinute(now - kActivityWindow)));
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
        roots.push_back({available ? root.native() : std::string(), {extension}});
    }
    auto listed = listTrees(roots, scanSince);
    std::erase_if(listed[2], [](const ListedFile& file) { return parentName(file.path) != "chats"; });

    // What to read, found one file at a time since it adds states; then read side by side, since
    // each file's state is its own.
    const std::uint64_t scan = ++scans_;
    std::vector<Work> visits[3];
    std::vector<Work> work;
    std::uint64_t bytes = 0;
    for (std::size_t tool = 0; tool < 3; ++tool) {
        for (const ListedFile& file : listed[tool]) {
            const Work found = tool == 2 ? changedChat(file) : appended(file, tool == 0);
            found.state->visited = scan;
            visits[tool].push_back(found);
            if (found.bytes > 0) {
                bytes += found.bytes;
                work.push_back(found);
            }
        }
    }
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
                     ReadBuffer buffer;
                     for (std::size_t i = next++; i < work.size(); i = next++) {
                         read(work[i], buffer, calendar, now);
                     }
                 });

    struct Tool {
        UsageLedger ledger;
        std::vector<std::pair<TimePoint, double>> costs;
        std::vector<std::pair<TimePoint, double>> tokens;

        void add(const FileState& state) {
            ledger.merge(state.ledger);
            for (const Sample& sample : state.recent) {
                costs.emplace_back(sample.at, sample.cost);
                tokens.emplace_back(sample.at, static_cast<double>(sample.tokens));
            }
        }
    };
    Tool tools[3];
    std::vector<TimePoint> minutes;
    std::optional<CodexRecord> newestCodex;
    for (std::size_t tool = 0; tool < 3; ++tool) {
        for (const Work& visit : visits[tool]) {
            FileState& state = *visit.state;
            ++snapshot.filesScanned;
            tools[tool].add(state);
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
    // Deleted files, files now older than the window, files outside the walked folders.
    std::erase_if(files_, [&](const auto& entry) { return entry.second.visited != scan; });

    const TimePoint today = calendar.startOfDay(now);
    const TimePoint tomorrow = calendar.startOfDay(now, 1);
    const TimePoint weekStart = calendar.startOfDay(now, -6);
    ProviderUsage* usages[3] = {&snapshot.claude, &snapshot.codex, &snapshot.gemini};
    for (std::size_t tool = 0; tool < 3; ++tool) {
        ProviderUsage& usage = *usages[tool];
        usage.today = tools[tool].ledger.total(today, tomorrow);
        usage.week = tools[tool].ledger.total(weekStart, tomorrow);
        usage.month = tools[tool].ledger.total(monthStart, tomorrow);
        usage.hourTokens = static_cast<std::int64_t>(BurnRate::perHour(tools[tool].tokens, now, 3600));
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
    std::size_t bytes = sizeof(*this) + files_.bucket_count() * sizeof(void*);
    for (const auto& [path, state] : files_) {
        bytes += sizeof(std::pair<const std::string, FileState>) + kNode + text(path);
        bytes += state.ledger.days.size() * (sizeof(std::pair<const TimePoint, DailyUsage>) + kNode) +
                 state.ledger.days.bucket_count() * sizeof(void*);
        bytes += state.seen.bucket_count() * sizeof(void*);
        for (const auto& [key, contribution] : state.seen) {
            bytes += sizeof(std::pair<const std::string, Contribution>) + kNode + text(key);
        }
        if (state.latestCodex) {
            bytes += state.latestCodex->windows.capacity() * sizeof(QuotaWindow);
        }
        bytes +=
            state.remainder.capacity() + state.recent.capacity() * sizeof(Sample) +
            state.minutes.size() * (sizeof(std::pair<const std::int64_t, std::int64_t>) + 3 * sizeof(void*));
    }
    return bytes;
}

} // namespace orlavo
