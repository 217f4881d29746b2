// Tests of shortcuts: their one display text, conversion to hot keys and the older store's record, every bit kept, JSON, key events.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "shortcuts/shortcut.h"

namespace quorvale {
namespace {

// Checks how a shortcut passes between its forms: display text, hot key combination, archived
// record, JSON, key event and a pair of optional fields. Most tests walk a local table of cases
// and compare each result with a literal. Two rules recur: forms that store a shortcut keep its
// modifier bits as recorded, while forms meant for the registry drop bits such as caps lock. A key
// code outside 16 bits gives an empty result rather than a shortened code. The tests share no
// state beyond these constants, so their order does not matter.
constexpr std::uint64_t kShift = modifier::shift;
constexpr std::uint64_t kControl = modifier::control;
constexpr std::uint64_t kOption = modifier::option;
constexpr std::uint64_t kFunction = modifier::function;

// The key code is already 16 bits wide here, so codes such as 70000 or -1 cannot appear in this
// table; they are tried through ShortcutConverter::displayString, where the result is empty.
struct DisplayCase {
    std::uint16_t keyCode;
    std::uint64_t modifiers;
    std::optional<std::string> expected;
};

// The one formatter of every text that shows a combination.
TEST(ShortcutDisplayString, WritesCombinationsTheDesktopsWay) {
    const DisplayCase cases[] = {
        {123, kControl | kOption, "Ctrl+Alt+Left"},
        {124, kControl | kOption, "Ctrl+Alt+Right"},
        {126, kControl | kOption, "Ctrl+Alt+Up"},
        {125, kControl | kOption, "Ctrl+Alt+Down"},
        // Command is Super, always last of the modifiers.
        {124, kControl | kOption | modifier::command, "Ctrl+Alt+Super+Right"},
        {12, kShift | kControl | kOption, "Ctrl+Alt+Shift+Q"},
        {49, modifier::command, "Super+Space"},
        {0, modifier::command | kShift | kOption | kControl, "Ctrl+Alt+Shift+Super+A"},
        {40, kControl, "Ctrl+K"},
        {36, kControl | kOption, "Ctrl+Alt+Return"},
        {76, kControl, "Ctrl+Keypad Enter"},
        {53, 0, "Esc"},
        {51, 0, "Backspace"},
        {117, 0, "Delete"},
        {116, kShift, "Shift+Page Up"},
        {121, 0, "Page Down"},
        // The Help key's place is Insert on a PC keyboard.
        {114, 0, "Insert"},
        {10, 0, "[10]"},
        // Keypad and main-row digits differ.
        {82, 0, "Keypad 0"},
        {29, 0, "0"},
        {69, kControl, "Ctrl+Keypad +"},
        {90, kOption, "Alt+F20"},
        {50, 0, "`"},
        {42, 0, "\\"},
        {39, 0, "'"},
        {24, kControl, "Ctrl+="},
        // The function bit, caps lock and device bits never show.
        {122, kFunction, "F1"},
        {0, kFunction | modifier::capsLock | 0x100 | 0x2, "A"},
        {200, modifier::command, "Super+[200]"},
        {65535, 0, "[65535]"},
    };
    for (const auto& c : cases) {
        // std::hex comes after the key code, so a failure prints the code in decimal, as the table
        // writes it, and the modifiers in hexadecimal.
        EXPECT_EQ(shortcutDisplayString(c.keyCode, c.modifiers), c.expected)
            << "key " << c.keyCode << " modifiers " << std::hex << c.modifiers;
    }
}

TEST(ShortcutDisplayString, NamesEveryKeyOfTheTableExactlyOnce) {
    // Counts the codes whose text differs from the bracketed fallback. Adding or removing a named
    // key must change the 99 below, and a name given to a code from 128 to 511 would raise the
    // count as well.
    int named = 0;
    // Every named key sits below 128; the rest of the range is brackets.
    for (int code = 0; code < 512; ++code) {
        const auto text = shortcutDisplayString(static_cast<std::uint16_t>(code), 0);
        ASSERT_TRUE(text.has_value()) << code;
        if (*text != "[" + std::to_string(code) + "]") ++named;
    }
    EXPECT_EQ(named, 99);
}

TEST(ShortcutConverter, KeepsOnlyHotKeyBitsForTheRegistry) {
    // Caps lock and 0x100 are extra bits that must vanish on the way to the registry. Going back
    // cannot restore them, so the round trip ends at plain Ctrl+Alt and not at the recorded value.
    const Shortcut recorded(123, kControl | kOption | modifier::capsLock | 0x100);
    const KeyCombination combination = ShortcutConverter::toRegistryShortcut(recorded);
    EXPECT_EQ(combination, (KeyCombination{123, kControl | kOption}));
    EXPECT_EQ(ShortcutConverter::toShortcut(combination), Shortcut(123, kControl | kOption));
    // The function bit survives the mask although it never shows in the text, and the mask also
    // applies when a combination that already carries caps lock is turned back into a shortcut.
    EXPECT_EQ(ShortcutConverter::toShortcut(KeyCombination{5, kFunction | modifier::capsLock}), Shortcut(5, kFunction));
}

TEST(ShortcutConverter, DisplayStringOfEachForm) {
    // 0x1c0000 is 0x40000 (control) + 0x80000 (option) + 0x100000 (command).
    EXPECT_EQ(ShortcutConverter::displayString(Shortcut(124, 0x1c0000)), "Ctrl+Alt+Super+Right");
    EXPECT_EQ(ShortcutConverter::displayString(KeyCombination{124, 0x1c0000}), "Ctrl+Alt+Super+Right");
    // Shortcut holds a key code wider than 16 bits, so the converter must check the range before
    // formatting. Cut to 16 bits, 70000 would become 4464 and show a key nobody chose.
    EXPECT_EQ(ShortcutConverter::displayString(Shortcut(70000, kControl)), std::nullopt);
    EXPECT_EQ(ShortcutConverter::displayString(Shortcut(-1, kControl)), std::nullopt);
}

TEST(ShortcutConverter, OlderStoreRecordKeepsEveryBitAndRegistryFormsMask) {
    const Shortcut recorded(123, kControl | kOption | modifier::capsLock | 0x100);
    const ArchivedShortcut archived = ShortcutConverter::toArchivedShortcut(recorded);
    // The archive is the lossless form: 0x100 and caps lock come through, so the way back equals
    // the recorded shortcut. The mask is applied where the archive meets the registry form, in
    // both directions.
    EXPECT_EQ(archived, (ArchivedShortcut{123, kControl | kOption | modifier::capsLock | 0x100}));
    EXPECT_EQ(ShortcutConverter::fromArchivedShortcut(archived), recorded);

    EXPECT_EQ(ShortcutConverter::registryFromArchived(archived), (KeyCombination{123, kControl | kOption}));
    EXPECT_EQ(ShortcutConverter::archivedFromRegistry(KeyCombination{5, kFunction | modifier::capsLock | kShift}),
              (ArchivedShortcut{5, kFunction | kShift}));

    EXPECT_EQ(ShortcutConverter::displayString(archived), "Ctrl+Alt+Left");
    EXPECT_EQ(ShortcutConverter::displayString(ArchivedShortcut{70000, kControl}), std::nullopt);
}

TEST(Shortcut, FromEventTakesKeyPressesAndReleasesWithTheirFlagsUnmasked) {
    struct Case {
        KeyEvent event;
        std::optional<Shortcut> expected;
    };
    const Case cases[] = {
        {{KeyEvent::Type::keyDown, 12, kControl | kOption}, Shortcut(12, kControl | kOption)},
        // Caps lock and device bits stay: a recorded press is kept as delivered.
        {{KeyEvent::Type::keyDown, 0, modifier::command | modifier::capsLock | 0x108}, Shortcut(0, modifier::command | modifier::capsLock | 0x108)},
        {{KeyEvent::Type::keyUp, 65535, kFunction}, Shortcut(65535, kFunction)},
        // A modifier key alone makes no combination.
        {{KeyEvent::Type::flagsChanged, 59, kControl}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shortcut::fromEvent(c.event), c.expected) << "event type " << static_cast<int>(c.event.type);
    }
}

TEST(Shortcut, EqualityAndHashCountEveryModifierBit) {
    const Shortcut plain(12, kControl | kOption);
    // Differs from plain in 0x100 alone, a bit that never shows, so both read the same to the user
    // and are still unequal.
    const Shortcut fromEvent(12, kControl | kOption | 0x100);
    EXPECT_NE(plain, fromEvent);
    EXPECT_EQ(plain, Shortcut(12, kControl | kOption));
    EXPECT_NE(plain, Shortcut(13, kControl | kOption));
    // The third element repeats the first, so two remain. This needs the hash to agree with
    // equality: equal shortcuts must hash alike or the duplicate would stay.
    const std::unordered_set<Shortcut> set{plain, fromEvent, Shortcut(12, kControl | kOption)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Shortcut, JsonRoundTripKeepsEveryBit) {
    const Shortcut original(123, kControl | kOption | 0x100);
    const Json json = original;
    // 786688 is 0xC0100: control and option make 0xC0000, or 786432, and the extra 0x100 adds 256.
    EXPECT_EQ(json, Json::parse(R"({"keyCode": 123, "_modifiers": 786688})"));
    EXPECT_EQ(json.get<Shortcut>(), original);

    // The ordered type keeps insertion order, so the dumped text also fixes that keyCode is
    // written before _modifiers.
    const nlohmann::ordered_json ordered = original;
    EXPECT_EQ(ordered.dump(), R"({"keyCode":123,"_modifiers":786688})");
}

TEST(ShortcutFields, ARecordHasACombinationOnlyWithBothFieldsAndTakesOnlyKeyCodesOfSixteenBits) {
    const std::uint64_t flags = kControl | kOption | 0x100;
    EXPECT_EQ(shortcutFromFields(12, flags), Shortcut(12, flags));
    EXPECT_EQ(shortcutFromFields(12, std::nullopt), std::nullopt);
    EXPECT_EQ(shortcutFromFields(std::nullopt, flags), std::nullopt);

    struct Case {
        std::optional<Shortcut> shortcut;
        ShortcutFields expected;
    };
    // 0x10012 cut to 16 bits would be 0x12, key 18, and -1 would be 0xFFFF, the very code the
    // second case accepts. Both must therefore clear the fields instead of being converted.
    const Case cases[] = {
        {Shortcut(12, flags), {12, flags}},
        {Shortcut(0xFFFF, 0), {0xFFFF, 0}},
        {std::nullopt, {}},
        // Cut down to 16 bits either would be another key.
        {Shortcut(0x10012, flags), {}},
        {Shortcut(-1, flags), {}},
    };
    // A record that held another combination gets both fields replaced.
    struct Record {
        // Both fields start filled, so a call that left old values in place when there is nothing
        // to store would fail the comparison.
        std::optional<std::uint16_t> shortcutKeyCode = 1;
        std::optional<std::uint64_t> shortcutModifiers = kControl;
    };
    for (const Case& c : cases) {
        // -2 marks the case without a shortcut in a failure message, apart from the case whose key
        // code is -1.
        EXPECT_EQ(shortcutFields(c.shortcut), c.expected) << (c.shortcut ? c.shortcut->keyCode : -2);
        Record record;
        // The return value tells whether a combination was written; false means that both fields
        // were emptied.
        EXPECT_EQ(setShortcutFields(record, c.shortcut), c.expected.keyCode.has_value());
        EXPECT_EQ((ShortcutFields{record.shortcutKeyCode, record.shortcutModifiers}), c.expected);
    }
}

TEST(Shortcut, DecodingRequiresBothKeysOfTheRightType) {
    struct Case {
        const char* json;
        DecodingError::Kind kind;
    };
    // A missing key and a key holding null are different kinds. Negative and fractional modifiers
    // count as a wrong type, as does a document that is not an object.
    const Case cases[] = {
        {R"({"keyCode": 12})", DecodingError::Kind::keyNotFound},
        {R"({"_modifiers": 0})", DecodingError::Kind::keyNotFound},
        {R"({"keyCode": 12, "_modifiers": null})", DecodingError::Kind::valueNotFound},
        {R"({"keyCode": 12, "_modifiers": -1})", DecodingError::Kind::typeMismatch},
        {R"({"keyCode": 12, "_modifiers": 1.5})", DecodingError::Kind::typeMismatch},
        {R"({"keyCode": "12", "_modifiers": 0})", DecodingError::Kind::typeMismatch},
        {R"(false)", DecodingError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        try {
            (void)Json::parse(c.json).get<Shortcut>();
            // Reached when decoding did not throw; without it a wrongly accepted record would pass
            // unnoticed.
            ADD_FAILURE() << "decoded " << c.json;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.json << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace quorvale
