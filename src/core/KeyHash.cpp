/*
 * Computes a keyed 128-bit digest of a byte string. A key is drawn once per process and mixed into
 * four state words. The input is absorbed eight bytes at a time, and a final word carries the
 * length and the leftover bytes. Two finishing passes, each after a different tweak, yield the low
 * and high halves.
 */
#include "core/KeyHash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace orlavo {

namespace {

struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// Each random_device call gives an unsigned int, so two calls are shifted and combined per 64-bit
// word. If the device throws, the key comes from the clock instead.
SipKey processKey() {
    SipKey key;
    try {
        std::random_device device;
        key.k0 = (std::uint64_t{device()} << 32) ^ device();
        key.k1 = (std::uint64_t{device()} << 32) ^ device();
    } catch (...) {
        // No entropy source: the clock still keeps the key from being known in advance.
        const auto ticks =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.k0 = ticks * 0x9E3779B97F4A7C15ULL;
        key.k1 = ~ticks * 0xC2B2AE3D27D4EB4FULL;
    }
    return key;
}

// b must lie in 1..63, since b of 0 would shift by 64. Only 13, 16, 17, 21 and 32 are passed.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }

    void compress(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }

    // A second call continues from the state the first one left, which is why the high half
    // differs from the low half.
    std::uint64_t finish() {
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

} // namespace

KeyHash keyHash(std::string_view bytes) {
    // Function-local static, so the key is drawn on the first call and stays the same for the
    // process. Digests therefore compare only within one process.
    static const SipKey key = processKey();
    SipState s{0x736f6d6570736575ULL ^ key.k0, 0x646f72616e646f6dULL ^ key.k1 ^ 0xee,
               0x6c7967656e657261ULL ^ key.k0, 0x7465646279746573ULL ^ key.k1};
    const char* p = bytes.data();
    // Rounds the size down to a multiple of eight. For 13 bytes, whole is 8: one full word, then 5
    // tail bytes.
    const std::size_t whole = bytes.size() & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        std::memcpy(&m, p + i, 8);
        s.compress(m);
    }
    // The top byte holds the length modulo 256, and the tail bytes fill the low bytes in order.
    // For 13 bytes, that is 13 << 56 with bytes 8..12 in bytes 0..4. Empty input still compresses
    // this one word.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size()) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i) {
        last |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * (i - whole));
    }
    s.compress(last);
    // The distinct tweaks before each finish keep the two halves from being the same function of
    // the state.
    s.v2 ^= 0xee;
    KeyHash hash;
    hash.low = s.finish();
    s.v1 ^= 0xdd;
    hash.high = s.finish();
    return hash;
}

} // namespace orlavo
