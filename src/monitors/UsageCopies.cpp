/*
 * Keeps copies in blocks of 8192 entries that never move, indexed by an open-addressed table of
 * control bytes and copy indexes, probed linearly from the key's low half. insert grows the index
 * before appending, and every copy is placed again whenever it is rebuilt. Counts are packed as
 * four 24-bit fields, and any copy that doesn't fit is flagged wide and kept in a map.
 */
#include "monitors/UsageCopies.h"

#include <algorithm>

namespace orlavo {

// 16 bytes of key, 8 of time, 12 of counts and two 4-byte bitfield words make 44.
static_assert(sizeof(UsageCopies::Copy) == 44, "a copy is packed");

std::size_t UsageCopies::bytes() const {
    constexpr std::size_t kMapNode =
        sizeof(std::pair<const std::pair<KeyHash, std::uint32_t>, Wide>) + 4 * sizeof(void*);
    // Counts whole blocks even when the last is partly used, plus one control byte and one index
    // per slot.
    return blocks_.capacity() * sizeof(blocks_[0]) + blocks_.size() * kBlock * sizeof(Copy) +
           capacity_ * (sizeof(std::uint8_t) + sizeof(std::uint32_t)) + wide_.size() * kMapNode;
}

UsageCopies::Copy* UsageCopies::find(const KeyHash& key, std::uint32_t file) {
    if (capacity_ == 0) {
        return nullptr;
    }
    const std::uint8_t tag = tagOf(key.low);
    // Capacity is a power of two, so the mask picks the start slot; the three-quarter load limit
    // leaves an empty slot that ends the probe.
    for (std::size_t i = key.low & (capacity_ - 1); control_[i] != 0; i = (i + 1) & (capacity_ - 1)) {
        // A tag mismatch skips the copy without reading its block.
        if (control_[i] == tag) {
            Copy& copy = at(slots_[i]);
            if (copy.file() == file && copy.key() == key) {
                return &copy;
            }
        }
    }
    return nullptr;
}

UsageCopies::Copy& UsageCopies::insert(const KeyHash& key, std::uint32_t file) {
    // At most three quarters full, so that runs stay short.
    if ((size_ + 1) * 4 > capacity_ * 3) {
        // The first insert makes 1024 slots. At 768 copies in 1024 slots, the 769th gives 3076 >
        // 3072, so the index grows to 2048.
        reindex(std::max<std::size_t>(1024, capacity_ * 2));
    }
    // A new block is added only when every block is full, so earlier copies stay where they are.
    if (size_ == blocks_.size() * kBlock) {
        blocks_.push_back(std::make_unique_for_overwrite<Copy[]>(kBlock));
    }
    Copy& copy = at(size_);
    std::memcpy(copy.hash_, &key.low, 8);
    std::memcpy(copy.hash_ + 2, &key.high, 8);
    copy.setAt(TimePoint());
    std::memset(copy.counts_, 0, sizeof copy.counts_);
    copy.file_ = file;
    copy.flags_ = 0;
    copy.day_ = 0;
    copy.rate_ = 0;
    // The new copy is placed before size_ grows, after any reindex has placed the older ones.
    place(size_);
    ++size_;
    return copy;
}

TokenUsage UsageCopies::tokens(const Copy& copy) const {
    if (copy.has(wide)) {
        const auto found = wide_.find({copy.key(), copy.file()});
        return found == wide_.end() ? TokenUsage{} : found->second.tokens;
    }
    std::int64_t counts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t* bytes = copy.counts_ + 3 * i;
        // Three bytes, low first: {0x10, 0x27, 0x00} gives 10000.
        counts[i] = bytes[0] | (std::int64_t{bytes[1]} << 8) | (std::int64_t{bytes[2]} << 16);
    }
    return {counts[0], counts[1], counts[2], counts[3]};
}

std::int64_t UsageCopies::hourWrites(const Copy& copy) const {
    if (copy.has(wide)) {
        const auto found = wide_.find({copy.key(), copy.file()});
        return found == wide_.end() ? 0 : found->second.hourWrites;
    }
    return copy.has(hour) ? tokens(copy).cacheWrite : 0;
}

void UsageCopies::setTokens(Copy& copy, const TokenUsage& tokens, std::int64_t hourWrites) {
    const std::int64_t counts[4] = {tokens.input, tokens.output, tokens.cacheRead, tokens.cacheWrite};
    // Cache writes are mostly all of one lifetime, which a flag tells; a split is kept aside.
    const bool fits =
        std::all_of(std::begin(counts), std::end(counts),
                    [](std::int64_t count) {
                        return count >= 0 && static_cast<std::uint64_t>(count) < Copy::kCountLimit;
                    }) &&
        (hourWrites == 0 || hourWrites == tokens.cacheWrite);
    if (copy.has(wide)) {
        // Dropped first, so a copy that now fits leaves no stale entry behind.
        wide_.erase({copy.key(), copy.file()});
    }
    copy.set(wide, !fits);
    copy.set(hour, fits && hourWrites > 0);
    if (!fits) {
        wide_[{copy.key(), copy.file()}] = Wide{tokens, hourWrites};
        std::memset(copy.counts_, 0, sizeof copy.counts_);
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const auto count = static_cast<std::uint32_t>(counts[i]);
        copy.counts_[3 * i] = static_cast<std::uint8_t>(count);
        copy.counts_[3 * i + 1] = static_cast<std::uint8_t>(count >> 8);
        copy.counts_[3 * i + 2] = static_cast<std::uint8_t>(count >> 16);
    }
}

void UsageCopies::reindex(std::size_t capacity) {
    // Shrinks too, once most copies are gone.
    while (capacity > 1024 && size_ * 4 < capacity) {
        // 4096 slots with 900 copies: 3600 < 4096 halves it to 2048, and 3600 ≥ 2048 stops there.
        capacity /= 2;
    }
    if (capacity != capacity_) {
        control_.reset();
        slots_.reset();
        // make_unique zeroes the control bytes, which marks every slot empty.
        control_ = capacity ? std::make_unique<std::uint8_t[]>(capacity) : nullptr;
        slots_ = capacity ? std::make_unique_for_overwrite<std::uint32_t[]>(capacity) : nullptr;
        capacity_ = capacity;
    } else if (capacity_ > 0) {
        std::fill_n(control_.get(), capacity_, std::uint8_t{0});
    }
    for (std::size_t i = 0; i < size_; ++i) {
        place(i);
    }
}

void UsageCopies::place(std::size_t index) {
    const KeyHash key = at(index).key();
    std::size_t i = key.low & (capacity_ - 1);
    while (control_[i] != 0) {
        i = (i + 1) & (capacity_ - 1);
    }
    // The tag always has its high bit set, so it is never 0.
    control_[i] = tagOf(key.low);
    slots_[i] = static_cast<std::uint32_t>(index);
}

} // namespace orlavo
