#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/KeyHash.h"
#include "core/Time.h"
#include "core/TokenUsage.h"

namespace orlavo {

// Every Claude Code reply and Codex running total read from the usage logs, one entry per copy: a
// file's own record of the call. Copies of one call in several files share its key. An entry is
// packed into 44 bytes and the table adds about 8 more, since a heavy user's logs hold millions.
// The low half of a key places it in the table, so keys that share it (the replies of one Claude
// Code message under several requests) lie in one run and can be visited together.
class UsageCopies {
  public:
    enum Flag : std::uint8_t {
        // Its figures are in its file's ledger.
        counted = 1,
        // The copies of the key in other files are the same call, and only one of them counts.
        shared = 2,
        // Counts toward the last hour's rates.
        sample = 4,
        // Counts toward the estimated 5-hour window.
        minute = 8,
        // A count too large for the entry, or cache writes split by lifetime: the counts are kept
        // aside.
        wide = 16,
        // All of its cache writes are kept for an hour.
        hour = 32,
        // A side conversation's copy of a reply: it never counts while the main conversation's
        // copy of the same message is in the table.
        aside = 64,
    };
    // The rate of a copy without cost; other rates are rows of the price table, or its fallback.
    static constexpr std::uint8_t noCost = 15;
    static constexpr std::uint32_t maxFile = (1u << 24) - 1;
    static constexpr std::uint32_t maxDay = (1u << 28) - 1;

    class Copy {
      public:
        KeyHash key() const {
            KeyHash key;
            std::memcpy(&key.low, hash_, 8);
            std::memcpy(&key.high, hash_ + 2, 8);
            return key;
        }
        TimePoint at() const {
            TimePoint::rep ticks = 0;
            std::memcpy(&ticks, time_, sizeof ticks);
            return TimePoint(TimePoint::duration(ticks));
        }
        void setAt(TimePoint at) {
            const TimePoint::rep ticks = at.time_since_epoch().count();
            std::memcpy(time_, &ticks, sizeof ticks);
        }
        std::uint32_t file() const { return file_; }
        std::uint8_t flags() const { return static_cast<std::uint8_t>(flags_); }
        bool has(Flag flag) const { return (flags_ & flag) != 0; }
        void set(Flag flag, bool on) {
            flags_ = on ? (flags_ | flag) : (flags_ & ~static_cast<std::uint32_t>(flag));
        }
        // An index into the scanner's list of days.
        std::uint32_t day() const { return day_; }
        void setDay(std::uint32_t day) { day_ = day; }
        std::uint8_t rate() const { return static_cast<std::uint8_t>(rate_); }
        void setRate(std::uint8_t rate) { rate_ = rate; }

      private:
        friend class UsageCopies;
        static constexpr std::uint64_t kCountLimit = 1u << 24;

        std::uint32_t hash_[4];
        std::uint32_t time_[2];
        // Four counts of 24 bits each, unless the copy is wide.
        std::uint8_t counts_[12];
        std::uint32_t file_ : 24;
        std::uint32_t flags_ : 8;
        std::uint32_t day_ : 28;
        std::uint32_t rate_ : 4;
    };

    UsageCopies() = default;
    UsageCopies(const UsageCopies&) = delete;
    UsageCopies& operator=(const UsageCopies&) = delete;

    std::size_t size() const { return size_; }
    // The memory the table holds, in bytes.
    std::size_t bytes() const;

    // The file's copy of the key, or null.
    Copy* find(const KeyHash& key, std::uint32_t file);
    // Calls visit(copy) for each copy whose key's low half is `low`, in no particular order. Visiting
    // must not add or remove copies.
    template <class Visit> void forEachWithLow(std::uint64_t low, Visit&& visit) {
        if (capacity_ == 0) {
            return;
        }
        const std::uint8_t tag = tagOf(low);
        for (std::size_t i = low & (capacity_ - 1); control_[i] != 0; i = (i + 1) & (capacity_ - 1)) {
            if (control_[i] == tag) {
                Copy& copy = at(slots_[i]);
                if (copy.key().low == low) {
                    visit(copy);
                }
            }
        }
    }
    // Calls visit(copy) for each copy of the key, with the same limits.
    template <class Visit> void forEach(const KeyHash& key, Visit&& visit) {
        forEachWithLow(key.low, [&](Copy& copy) {
            if (copy.key().high == key.high) {
                visit(copy);
            }
        });
    }
    // A new copy for a file that has none of the key yet: no counts, time, day or flags. Earlier
    // pointers to copies stay valid.
    Copy& insert(const KeyHash& key, std::uint32_t file);

    TokenUsage tokens(const Copy& copy) const;
    // Of the copy's cache writes, those kept for an hour.
    std::int64_t hourWrites(const Copy& copy) const;
    // `hourWrites` lies between 0 and the cache writes, as the parser gives it.
    void setTokens(Copy& copy, const TokenUsage& tokens, std::int64_t hourWrites = 0);

    // Removes the copies of every file for which gone(file) is true, after calling
    // removing(copy) for each. Pointers to copies are no longer valid afterwards.
    template <class Gone, class Removing> void removeFiles(Gone&& gone, Removing&& removing) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            Copy& copy = at(i);
            if (gone(copy.file())) {
                removing(std::as_const(copy));
                if (copy.has(wide)) {
                    wide_.erase({copy.key(), copy.file()});
                }
                continue;
            }
            if (kept != i) {
                at(kept) = copy;
            }
            ++kept;
        }
        if (kept != size_) {
            size_ = kept;
            blocks_.resize((size_ + kBlock - 1) / kBlock);
            reindex(capacity_);
        }
    }

  private:
    static constexpr std::size_t kBlockBits = 13;
    static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

    // Taken from the bits of the low half that don't pick the slot.
    static std::uint8_t tagOf(std::uint64_t low) { return static_cast<std::uint8_t>(0x80 | (low >> 57)); }
    Copy& at(std::size_t index) { return blocks_[index >> kBlockBits][index & (kBlock - 1)]; }
    const Copy& at(std::size_t index) const { return blocks_[index >> kBlockBits][index & (kBlock - 1)]; }
    // Rebuilds the index for `capacity` slots (a power of two, or 0 for none).
    void reindex(std::size_t capacity);
    void place(std::size_t index);

    // The copies in the order they came, in blocks that never move.
    std::vector<std::unique_ptr<Copy[]>> blocks_;
    std::size_t size_ = 0;
    // Open addressing with linear probing, so that all copies of a key lie in one run of slots:
    // a control byte per slot (0 when empty, else a tag of the key) and the copy's index.
    std::unique_ptr<std::uint8_t[]> control_;
    std::unique_ptr<std::uint32_t[]> slots_;
    std::size_t capacity_ = 0;
    // The exact counts of wide copies.
    struct Wide {
        TokenUsage tokens;
        std::int64_t hourWrites = 0;
    };
    std::map<std::pair<KeyHash, std::uint32_t>, Wide> wide_;
};

} // namespace orlavo
