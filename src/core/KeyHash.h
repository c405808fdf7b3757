#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orlavo {

// A 128-bit digest of a key that stands in for the key itself where millions are kept.
struct KeyHash {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    friend bool operator==(const KeyHash&, const KeyHash&) = default;
    friend auto operator<=>(const KeyHash&, const KeyHash&) = default;
};

// For hash maps keyed by digests: the digest is already uniform.
struct KeyHashHash {
    std::size_t operator()(const KeyHash& key) const { return static_cast<std::size_t>(key.low ^ key.high); }
};

// SipHash-1-3 with a 128-bit result under a key drawn once per process, so that no text written
// into a log can be made to collide with another on purpose.
KeyHash keyHash(std::string_view bytes);

} // namespace orlavo
