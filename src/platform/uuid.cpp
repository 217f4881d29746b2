// UUIDs: random and name-based generation, parsing and printing, JSON and hashing.
#include "platform/uuid.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <random>

#include "platform/json_codec.h"
#include "platform/sha1.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// Makes 16-byte identifiers and converts them to and from 36-character text, JSON and hash values.
// Both generators fill an array, pass it through stampVersion and wrap it: random takes its bytes
// from one generator shared by the process, nameBased from a SHA-1 digest. The JSON functions go
// through uuidString and parse, so both must keep agreeing on the text form.
bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Replaces the top four bits of byte 6 and the top two of byte 8, keeping the rest: with version
// 4, 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
void stampVersion(std::array<std::uint8_t, 16>& bytes, std::uint8_t version) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

class RandomSource {
public:
    RandomSource() {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        engine_.seed(seed);
    }

    std::array<std::uint8_t, 16> next() {
        // Each draw changes the engine's state, so threads sharing the one source must take turns.
        std::lock_guard lock(mutex_);
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            std::uint64_t word = engine_();
            for (std::size_t k = 0; k < 8; ++k) {
                bytes[i + k] = static_cast<std::uint8_t>(word);
                word >>= 8;
            }
        }
        return bytes;
    }

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace

Uuid Uuid::random() {
    static RandomSource source;
    auto bytes = source.next();
    stampVersion(bytes, 4);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = text::hexDigitValue(text[i]);
        // The digit groups all have even lengths, so the last pair starts at index 34 and i + 1
        // stays inside the 36 characters.
        const int lo = text::hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0 || isDashPosition(i + 1)) return std::nullopt;
        bytes[out++] = static_cast<std::uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return Uuid(bytes);
}

Uuid Uuid::nameBased(const Uuid& namespaceId, std::string_view name) {
    detail::Sha1 sha;
    // The namespace goes in as its 16 raw bytes, before the name; another order or the text form
    // would change every identifier derived.
    sha.update(namespaceId.bytes().data(), namespaceId.bytes().size());
    sha.update(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    const auto digest = sha.finish();
    std::array<std::uint8_t, 16> bytes{};
    // SHA-1 yields 20 bytes; the last four are dropped.
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    stampVersion(bytes, 5);
    return Uuid(bytes);
}

std::string Uuid::uuidString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // These count bytes, not characters: after 4 bytes, 8 digits are out, which is the first
        // dash position parse expects.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[bytes_[i] >> 4];
        text += kDigits[bytes_[i] & 0x0F];
    }
    return text;
}

bool Uuid::isNil() const {
    for (const auto b : bytes_) {
        if (b != 0) return false;
    }
    return true;
}

void to_json(nlohmann::json& j, const Uuid& u) { j = u.uuidString(); }

void from_json(const nlohmann::json& j, Uuid& u) {
    if (!j.is_string()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, {},
                            "Expected to decode UUID but found " + jsoncodec::detail::describeJsonType(j) +
                                " instead");
    }
    const auto parsed = Uuid::parse(j.get_ref<const std::string&>());
    // Thrown before the assignment, so a failed decode leaves u as it was.
    if (!parsed) throw DecodingError::dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    u = *parsed;
}

}  // namespace quorvale

std::size_t std::hash<quorvale::Uuid>::operator()(const quorvale::Uuid& u) const noexcept {
    // The bytes are mostly random already; FNV-1a spreads the non-random
    // (version, variant, hand-written) ones as well.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const auto b : u.bytes()) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    return static_cast<std::size_t>(h);
}
