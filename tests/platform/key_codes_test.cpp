// Tests of the stored key codes' table read backwards, from what a key types to its stored code.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/key_codes.h"

namespace quorvale {
namespace {

TEST(KeyCodes, EveryKeysymOfAStoredKeyLeadsBackToItsCode) {
    int keys = 0;
    for (int code = 0; code < 128; ++code) {
        for (const Keysym keysym : keysymsForKeyCode(static_cast<std::uint16_t>(code))) {
            EXPECT_EQ(keyCodeForKeysym(keysym), std::optional<std::uint16_t>(code)) << "keysym 0x" << std::hex << keysym;
            ++keys;
        }
    }
    EXPECT_GT(keys, 90) << "the table lost its keys";
}

TEST(KeyCodes, ReadsWhatAKeyTypesWithShiftOnlyForLetters) {
    struct Case {
        Keysym typed;
        std::optional<std::uint16_t> code;
    };
    const Case cases[] = {
        {'Y', 16}, {'y', 16}, {'K', 40}, {ks::left, 123}, {ks::help, 114}, {ks::xf86Tools, 105},
        // Shift+1 and Shift+' on a US layout: no stored key types these.
        {'!', std::nullopt}, {'"', std::nullopt}, {0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCodeForKeysym(c.typed), c.code) << "keysym 0x" << std::hex << c.typed;
}

}  // namespace
}  // namespace quorvale
