#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Calendar.h"
#include "core/KeyHash.h"
#include "core/Time.h"
#include "core/TokenUsage.h"
#include "core/UsageLedger.h"
#include "core/UsageRecords.h"
#include "monitors/UsageCopies.h"
#include "monitors/UsageSnapshot.h"
#include "platform/Files.h"

namespace orlavo {

// What the central model asks of the usage scanner, so that a test can stand in for it.
class UsageSource {
  public:
    virtual ~UsageSource() = default;
    // Usage of today, the last seven days and the month as of now; files modified in the last
    // `days` days or this month are read.
    virtual UsageSnapshot scan(int days, const Calendar& calendar, TimePoint now) = 0;
};

// Reads the usage logs of Claude Code, Codex CLI and Gemini CLI under the home folder. Claude Code
// and Codex logs are read incrementally (only whole lines appended since the last scan); a Gemini
// chat file is read again whole when its size or time changed. Reads only, and keeps what it
// learned in memory. Not thread-safe: the caller runs one scan at a time, off the main thread.
//
// A call counts once however many logs hold it: a Claude Code reply with a message id and a
// request id, which a continued session repeats in its new file, and a Codex running total, which
// a resumed session's rollouts share. Of its copies, the one with the most output counts (Claude
// Code only), then the earliest, then the one in the first file by path; when that file goes, the
// next copy counts. A side conversation's copy of a main conversation's reply never counts while
// the main copy is read. A Codex rollout's history, copied from the thread it was forked, spawned
// or resumed from, counts nothing: it only sets the total the rollout's own responses grow from.
// Gemini chats of one session count each message once.
class UsageScanner final : public UsageSource {
  public:
    using Clock = std::function<TimePoint()>;

    static constexpr std::size_t defaultChunk = 4'194'304;
    static constexpr std::uint64_t geminiSizeLimit = 67'108'864;
    // A line longer than this is not read; one longer than `longLine` is read by one thread at a time.
    static constexpr std::size_t pendingLineLimit = 67'108'864;
    static constexpr std::size_t longLine = 1'048'576;
    static constexpr std::uint32_t noId = UINT32_MAX;
    // Samples are kept this long for the last hour's rates, Claude Code call minutes this long for
    // the estimated 5-hour window.
    static constexpr std::chrono::seconds recentWindow{7'200};
    static constexpr std::chrono::seconds activityWindow{93'600};

    // One usage event, for the last hour's rates.
    struct Sample {
        TimePoint at;
        double cost = 0;
        std::int64_t tokens = 0;

        friend bool operator==(const Sample&, const Sample&) = default;
    };

    // Bytes read from a file, never cleared first: reads fill them. Grown and shrunk with realloc,
    // which can move a large block's pages instead of copying them.
    class ReadBuffer {
      public:
        ReadBuffer() = default;
        ReadBuffer(ReadBuffer&& other) noexcept;
        ReadBuffer& operator=(ReadBuffer&& other) noexcept;
        ReadBuffer(const ReadBuffer&) = delete;
        ReadBuffer& operator=(const ReadBuffer&) = delete;
        ~ReadBuffer();

        char* data() const { return data_; }
        std::size_t capacity() const { return capacity_; }

        // Room for at least `needed` bytes, keeping those the room held.
        void reserve(std::size_t needed);
        // Keeps the room for `size` bytes and gives back the rest.
        void fit(std::size_t size);

      private:
        char* data_ = nullptr;
        std::size_t capacity_ = 0;
    };

    // Codex: what the lines read so far tell of a rollout's totals, the thread's own responses from
    // the history it copied. Decided from the rollout's own lines.
    struct CodexThread {
        enum Flag : std::uint8_t {
            // The first line named the thread and gave its start.
            known = 1,
            // Forked from, or spawned by, another thread: it starts from that thread's history.
            spawned = 2,
            // No total of its own counted yet: totals at the start, a second or less apart, are
            // copied history.
            head = 4,
            // The turn being read started before the rollout did: copied from history.
            copiedTurn = 8,
            // The turn being read started with the rollout or later.
            ownTurn = 16,
            // The rollout marks its own responses with a usage record before their totals.
            records = 32,
            // A usage record of the thread came since the last total.
            ownRecord = 64,
            // A total of its own was counted.
            ownSeen = 128,
        };
        // The time of the first line.
        TimePoint start;
        // The last total at the rollout's start, in milliseconds after `start`: a few bytes a file.
        std::int32_t lastAfter = 0;
        std::uint8_t flags = 0;
        // A total of the start was met.
        bool headTotal = false;
        // A running total above zero was read, so later totals count as differences.
        bool started = false;

        bool has(Flag flag) const { return (flags & flag) != 0; }
        void set(Flag flag, bool on) {
            flags = on ? static_cast<std::uint8_t>(flags | flag) : static_cast<std::uint8_t>(flags & ~flag);
        }
        TimePoint last() const { return start + std::chrono::milliseconds(lastAfter); }
        void setLast(TimePoint at) {
            // Clamped before subtracting: stamps may lie further apart than a difference of times
            // holds.
            using std::chrono::milliseconds;
            at = std::clamp(at, start + milliseconds(INT32_MIN), start + milliseconds(INT32_MAX));
            lastAfter =
                static_cast<std::int32_t>(std::chrono::duration_cast<milliseconds>(at - start).count());
        }
    };

    // A Gemini chat's calls, each once.
    struct GeminiCalls {
        struct Call {
            KeyHash id;
            TimePoint at;
            TokenUsage usage;
        };
        std::optional<KeyHash> session;
        std::vector<Call> calls;
    };

    // Everything learned from one log file. What a Claude Code or Codex log added to the totals
    // lives in the scanner's table of copies, under the file's id.
    struct FileState {
        // Claude Code and Codex: bytes read, always up to a line feed. Gemini: the size when last read.
        std::uint64_t offset = 0;
        // Claude Code and Codex: bytes after `offset` known to hold no line feed yet.
        std::uint64_t tail = 0;
        // Usage of this file by start of day: the calls it holds the counted copy of.
        UsageLedger ledger;
        // Codex: the session the rollout belongs to, from its first line; none for a session of
        // its own.
        std::optional<KeyHash> session;
        TokenUsage codexTotal;
        CodexThread thread;
        // The last record, in file order, that carried a used percent.
        std::optional<CodexRecord> latestCodex;
        // Usage events of the last two hours, for last-hour rates (Gemini: as of the last read).
        std::vector<Sample> recent;
        // Claude Code calls per epoch minute.
        std::map<std::int64_t, std::int64_t> minutes;
        // Gemini: the modification time when last read.
        std::optional<TimePoint> stamp;
        // Gemini: the chat's session and its calls, for chats of one session kept in several files.
        std::unique_ptr<const GeminiCalls> chat;
        // The file read, which a file renamed over it replaces.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        // The last scan that visited the file.
        std::uint64_t visited = 0;
        // Claude Code and Codex: the file's copies in the table of copies, and how many it holds.
        std::uint32_t id = noId;
        std::size_t copies = 0;
    };

    // A file found by a listing, with the attributes read while listing.
    struct ListedFile {
        std::string path;
        std::uint64_t size = 0;
        std::optional<TimePoint> modified;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };

    // `limitsFile` is where the status-line command keeps Claude Code's limits.
    UsageScanner(std::filesystem::path home, std::filesystem::path limitsFile,
                 std::size_t chunk = defaultChunk, Clock clock = std::chrono::system_clock::now);

    // Lists and reads the logs on up to `threads()` threads started by the calling thread, so
    // they share its CPU and I/O priority. The clock is called from those threads.
    UsageSnapshot scan(int days, const Calendar& calendar, TimePoint now) override;
    static unsigned threads();

    std::filesystem::path claudeRoot() const { return home_ / ".claude/projects"; }
    std::filesystem::path codexRoot() const { return home_ / ".codex/sessions"; }
    std::filesystem::path geminiRoot() const { return home_ / ".gemini/tmp"; }

    // The regular files below `under` with one of the extensions, modified at or after `since`:
    // depth first, each folder's files before its subfolders, in listing order. Hidden entries
    // are left out; links below the root are not followed.
    static std::vector<ListedFile> recentJSONL(const std::filesystem::path& under, TimePoint since,
                                               const std::vector<std::string_view>& extensions);

    // What the scans have kept, open for tests.
    const std::unordered_map<std::string, FileState>& files() const { return files_; }
    // An estimate of the memory the file states and the table of copies hold, in bytes.
    std::size_t retainedBytes() const;

  private:
    // A listed file with its state, and what to read of it: a Claude Code or Codex log, or a
    // Gemini chat.
    struct Work {
        const ListedFile* file = nullptr;
        FileState* state = nullptr;
        bool claude = false;
        bool gemini = false;
        // Bytes to look at; none when nothing changed.
        std::uint64_t bytes = 0;
    };

    // A record read from a log, waiting to be added to the table of copies.
    struct Pending {
        KeyHash key;
        TimePoint at;
        TimePoint day;
        TokenUsage tokens;
        std::int64_t hourWrites = 0;
        std::uint8_t rate = UsageCopies::noCost;
        bool claude = false;
        bool shared = false;
        bool sample = false;
        bool minute = false;
        bool aside = false;
    };

    // A Codex total at a rollout's start that one more total within a second would show to be
    // copied history, and where its line starts.
    struct WaitingTotal {
        CodexRecord record;
        std::uint64_t offset = 0;
        CodexThread thread;
    };

    // What one reading thread holds: its read buffer and the records of its current file.
    struct Reader {
        ReadBuffer buffer;
        std::vector<Pending> pending;
        std::optional<WaitingTotal> waiting;
        // Held while the thread's current line is over-long.
        std::unique_lock<std::mutex> longLine;
    };

    // Finds or makes the file's state and starts it over when the file became shorter.
    Work appended(const ListedFile& file, bool claude, std::vector<std::uint32_t>& restarted);
    // Reads nothing when the chat's size and time are those it was last read with.
    Work changedChat(const ListedFile& file);
    void read(const Work& work, Reader& reader, const Calendar& calendar, TimePoint now);
    void readAppended(const Files::RegularFile& log, std::uint64_t size, bool claude,
                      const Calendar& calendar, FileState& state, Reader& reader);
    // Where the last line feed before `size` ends, searching back no further than `from`; none
    // when there is none, or when reading failed.
    static std::optional<std::uint64_t> lineEnd(const Files::RegularFile& log, std::uint64_t from,
                                                std::uint64_t size, bool& failed);
    void ingest(std::string_view line, std::uint64_t offset, bool claude, const Calendar& calendar,
                FileState& state, Reader& reader);
    void ingestCodex(std::string_view line, std::uint64_t offset, const Calendar& calendar, FileState& state,
                     Reader& reader);
    void codexTotal(CodexRecord& record, std::uint64_t offset, const Calendar& calendar, FileState& state,
                    Reader& reader);
    // Counts a total as the thread's own response, or takes it as copied history.
    void takeTotal(const CodexRecord& record, bool copied, const Calendar& calendar, FileState& state,
                   Reader& reader);
    // Decides a total still waiting at the end of a read: the thread's own once no copy can follow
    // it, else read again next time.
    void settleWaiting(const Calendar& calendar, FileState& state, Reader& reader);
    // Adds a reader's records to the table; one thread at a time.
    void apply(FileState& state, Reader& reader);
    void add(FileState& state, const Pending& record);
    // Lets the best copy of a shared key count, and no other.
    void elect(const KeyHash& key);
    // Whether the main conversation's copy of a message, or of a side conversation's reply, is in
    // the table.
    bool hasMainCopy(std::uint64_t message);
    bool replayed(const UsageCopies::Copy& copy);
    // Lets the side conversations' copies of a message count only while no main copy is read.
    void electAsides(std::uint64_t message);
    bool better(const UsageCopies::Copy& a, const UsageCopies::Copy& b) const;
    void count(UsageCopies::Copy& copy, bool counted);
    double cost(const UsageCopies::Copy& copy) const;
    std::uint32_t dayIndex(TimePoint day);
    // Removes the copies of the files that are gone or start over, and lets other copies of their
    // calls count in their place.
    void forget(const std::vector<std::uint32_t>& files);
    FileState* stateOf(std::uint32_t id) const;
    // Drops samples and minutes too old to matter at now.
    static void prune(FileState& state, TimePoint now);
    // Each call of the chats of one session once, the file changed last giving a call's figures.
    static void addGeminiSession(std::vector<std::pair<const ListedFile*, const FileState*>> chats,
                                 const Calendar& calendar, TimePoint now, UsageLedger& ledger,
                                 std::vector<Sample>& samples);
    std::uint32_t newId(const std::string* path, FileState* state);

    std::filesystem::path home_;
    std::filesystem::path limitsFile_;
    std::size_t chunk_;
    Clock clock_;
    std::unordered_map<std::string, FileState> files_;
    std::uint64_t scans_ = 0;

    UsageCopies copies_;
    // Side conversations' copies in the table: while there are none, main copies need no check.
    std::size_t asides_ = 0;
    // The path and state of each file id, for the order of copies; ids of dropped files are used
    // again.
    std::vector<std::pair<const std::string*, FileState*>> ids_;
    std::vector<std::uint32_t> freeIds_;
    // The days copies fall on, by index.
    std::vector<TimePoint> days_;
    std::unordered_map<TimePoint, std::uint32_t, TimePointHash> dayIndexes_;
    // Guards the table of copies, the days and the ledgers of Claude Code and Codex logs while
    // threads read.
    std::mutex copiesMutex_;
    // At most one over-long line is held in memory at a time.
    std::mutex longLineMutex_;
    // What the current scan keeps of a call that starts to count: samples from this time on,
    // minutes from this epoch minute on.
    TimePoint sampleFrom_;
    std::int64_t minuteFrom_ = 0;
};

} // namespace orlavo
