#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Calendar.h"
#include "core/Time.h"
#include "core/TokenUsage.h"
#include "core/UsageLedger.h"
#include "core/UsageRecords.h"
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
// and Codex logs are read incrementally (only bytes appended since the last scan); a Gemini chat
// file is read again whole when its size or time changed. Reads only, and keeps what it learned in
// memory. Not thread-safe: the caller runs one scan at a time, off the main thread.
class UsageScanner final : public UsageSource {
  public:
    using Clock = std::function<TimePoint()>;

    static constexpr std::size_t defaultChunk = 4'194'304;
    static constexpr std::uint64_t geminiSizeLimit = 67'108'864;
    // A log without line feeds can't hold more than this waiting for the end of its line.
    static constexpr std::size_t pendingLineLimit = 67'108'864;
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
        std::size_t size() const { return size_; }
        std::size_t capacity() const { return capacity_; }
        bool empty() const { return size_ == 0; }
        std::string_view view() const { return {data_, size_}; }

        // Room for at least `needed` bytes, keeping those the room held.
        void reserve(std::size_t needed);
        // Holds the first `size` bytes of the room and gives back the rest.
        void fit(std::size_t size);

      private:
        char* data_ = nullptr;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    // What one Claude Code call added to its file's state, so that a better copy of the same call
    // can take its place.
    struct Contribution {
        TimePoint day;
        TokenUsage tokens;
        double cost = 0;
        std::optional<Sample> sample;
        std::optional<std::int64_t> minute;
    };

    // Everything learned from one log file.
    struct FileState {
        // Claude Code and Codex: bytes consumed. Gemini: the size when last read.
        std::uint64_t offset = 0;
        UsageLedger ledger;
        // Claude Code calls by dedupe key.
        std::unordered_map<std::string, Contribution> seen;
        TokenUsage codexTotal;
        // The last record, in file order, that carried a used percent.
        std::optional<CodexRecord> latestCodex;
        // The start of a line whose line feed has not been read yet; the next read goes on in it.
        ReadBuffer remainder;
        // Dropping the rest of an overlong line, up to its line feed.
        bool skippingLine = false;
        std::vector<Sample> recent;
        // Claude Code calls per epoch minute.
        std::map<std::int64_t, std::int64_t> minutes;
        // Gemini: the modification time when last read.
        std::optional<TimePoint> stamp;
        // The last scan that visited the file.
        std::uint64_t visited = 0;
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

    // The steps of a scan, open for tests; like scan, one at a time.

    // The regular files below `under` with one of the extensions, modified at or after `since`:
    // depth first, each folder's files before its subfolders, in listing order. Hidden entries
    // are left out; links below the root are not followed.
    static std::vector<ListedFile> recentJSONL(const std::filesystem::path& under, TimePoint since,
                                               const std::vector<std::string_view>& extensions);
    // Reads what was appended to a Claude Code (`claude`) or Codex log up to its listed size. The
    // state stays unpruned until `prune`, so the scan sees it as read.
    FileState& update(const ListedFile& file, bool claude, const Calendar& calendar);
    FileState& updateGemini(const ListedFile& file, const Calendar& calendar, TimePoint now);
    void ingest(std::string_view line, bool claude, const Calendar& calendar, FileState& state) const;
    // Drops samples and minutes too old to matter at now.
    static void prune(FileState& state, TimePoint now);

    const std::unordered_map<std::string, FileState>& files() const { return files_; }
    // An estimate of the memory the file states hold, in bytes.
    std::size_t retainedBytes() const;

  private:
    // A listed file with its state, and what to read of it: a Claude Code or Codex log, or a
    // Gemini chat.
    struct Work {
        const ListedFile* file = nullptr;
        FileState* state = nullptr;
        bool claude = false;
        bool gemini = false;
        // Bytes to read; none when nothing changed.
        std::uint64_t bytes = 0;
    };

    // Finds or makes the file's state and starts it over when the file became shorter.
    Work appended(const ListedFile& file, bool claude);
    // Reads nothing when the chat's size and time are those it was last read with.
    Work changedChat(const ListedFile& file);
    // `buffer` is the reading thread's own.
    void read(const Work& work, ReadBuffer& buffer, const Calendar& calendar, TimePoint now) const;
    void readAppended(const Files::RegularFile& log, std::uint64_t size, bool claude,
                      const Calendar& calendar, FileState& state, ReadBuffer& threadBuffer) const;

    std::filesystem::path home_;
    std::filesystem::path limitsFile_;
    std::size_t chunk_;
    Clock clock_;
    std::unordered_map<std::string, FileState> files_;
    std::uint64_t scans_ = 0;
};

} // namespace orlavo
