// SHA-1's block processing and padding, for name-based UUIDs only.
#include "platform/sha1.h"

namespace quorvale::detail {

namespace {

// Hashes bytes that arrive in pieces into a 20-byte SHA-1 digest. Input gathers in a 64-byte
// buffer, and each time that fills, the block is mixed into five running state words. Finishing
// sends the padding through the same path and then reads the state out, so an object serves one
// message: nothing resets it afterwards.
constexpr std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

Sha1::Sha1() : state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Sha1::update(const std::uint8_t* data, std::size_t size) {
    totalBytes_ += size;
    for (std::size_t i = 0; i < size; ++i) {
        buffer_[buffered_++] = data[i];
        if (buffered_ == buffer_.size()) {
            processBlock(buffer_.data());
            buffered_ = 0;
        }
    }
}

std::array<std::uint8_t, 20> Sha1::finish() {
    // Taken before the padding goes in, because update counts padding bytes in totalBytes_ as
    // well.
    const std::uint64_t bitLength = totalBytes_ * 8;
    const std::uint8_t one = 0x80;
    const std::uint8_t zero = 0;
    // Zeros run up to offset 56, which leaves eight bytes for the length. With 3 bytes buffered,
    // 52 zeros follow the marker; with 60, three zeros complete that block and 56 more start
    // another.
    update(&one, 1);
    while (buffered_ != 56) update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    // Fills the block exactly, so the last processBlock runs here, before the state is read.
    update(length, 8);

    std::array<std::uint8_t, 20> digest{};
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            digest[i * 4 + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
        }
    }
    return digest;
}

void Sha1::processBlock(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = static_cast<std::uint32_t>(block[i * 4]) << 24 | static_cast<std::uint32_t>(block[i * 4 + 1]) << 16 |
               static_cast<std::uint32_t>(block[i * 4 + 2]) << 8 | static_cast<std::uint32_t>(block[i * 4 + 3]);
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f;
        std::uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Unsigned sums wrap modulo 2^32, which the algorithm relies on.
        const std::uint32_t temp = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

}  // namespace quorvale::detail
