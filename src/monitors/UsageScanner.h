#pragma once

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
// next copy counts.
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
        // Codex: a running total above zero was read, so later totals count as differences.
        bool codexStarted = false;
        // The last record, in file order, that carried a used percent.
        std::optional<CodexRecord> latestCodex;
        // Usage events of the last two hours, for last-hour rates (Gemini: as of the last read).
        std::vector<Sample> recent;
        // Claude Code calls per epoch minute.
        std::map<std::int64_t, std::int64_t> minutes;
        // Gemini: the modification time when last read.
        std::optional<TimePoint> stamp;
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
        std::uint8_t rate = UsageCopies::noCost;
        bool claude = false;
        bool shared = false;
        bool sample = false;
        bool minute = false;
    };

    // What one reading thread holds: its read buffer and the records of its current file.
    struct Reader {
        ReadBuffer buffer;
        std::vector<Pending> pending;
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
    void ingest(std::string_view line, bool firstLine, bool claude, const Calendar& calendar,
                FileState& state, Reader& reader);
    // Adds a reader's records to the table; one thread at a time.
    void apply(FileState& state, Reader& reader);
    void add(FileState& state, const Pending& record);
    // Lets the best copy of a shared key count, and no other.
    void elect(const KeyHash& key);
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
    std::uint32_t newId(const std::string* path, FileState* state);

    std::filesystem::path home_;
    std::filesystem::path limitsFile_;
    std::size_t chunk_;
    Clock clock_;
    std::unordered_map<std::string, FileState> files_;
    std::uint64_t scans_ = 0;

    UsageCopies copies_;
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
