// A 128-bit identifier, written as upper-case text: random, parsed or name-based.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quorvale {

// A 128-bit identifier. Written as upper-case text in the 8-4-4-4-12 form;
// read in either case.
class Uuid {
public:
    Uuid() = default;  // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // Version 4, from a cryptographically seeded generator.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);
    // A name-based (version 5, SHA-1) identifier: the same namespace and name
    // always give the same UUID.
    static Uuid nameBased(const Uuid& namespaceId, std::string_view name);

    std::string uuidString() const;  // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

// JSON: the upper-case text; decoding throws DecodingError for other values.
void to_json(nlohmann::json& j, const Uuid& u);
void from_json(const nlohmann::json& j, Uuid& u);

}  // namespace quorvale

template <>
struct std::hash<quorvale::Uuid> {
    std::size_t operator()(const quorvale::Uuid& u) const noexcept;
};
