// Tests of decoding a stored workspace list: what each kind of damage makes unreadable, salvage.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "support/memory_bounds.h"
#include "workspaces/workspace_service.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::namesOf;

// Three stored workspaces; each case damages the middle one, or the list.
Json threeWorkspaces() {
    // The middle record carries the optional fields that the cases break, while its neighbours
    // stay plain. C has no id and no windows and still counts as readable, so a missing id is no
    // damage, although an id that is not a UUID is.
    return Json::parse(R"([
      {"id": "00000000-0000-4000-8000-000000000001", "name": "A",
       "windowInfos": [{"frame": [[0, 0], [1, 1]], "isFullscreen": false}]},
      {"id": "00000000-0000-4000-8000-000000000002", "name": "B",
       "windowInfos": [{"frame": [[0.125, 0], [1, 1]], "monitorID": "37D8832A-2D66-02CA-B9F7-8F30A301B230",
                        "isFullscreen": false, "zOrder": 1, "windowIndex": 0}],
       "shortcutKeyCode": 45, "shortcutModifiers": 1048576,
       "displayArrangement": {"createdAt": 700000000, "displayFingerprints": [], "arrangementFingerprint": "0:none:"},
       "customLayout": {"id": "9B2C3D4E-5F60-4718-8293-A4B5C6D7E8F9", "name": "L", "layout": [[[0, 0], [1, 1]]]},
       "appDeeplinks": {"com.apple.Safari|0": "https://example.com"}},
      {"name": "C", "windowInfos": []}
    ])");
}

// What cannot be read: nothing; one workspace (the rest of the list decodes);
// the list's text as a whole, though each other record reads alone when
// salvaged; or the list.
enum class Unreadable { nothing, workspace, recordText, list };

// A case fills one of the two functions and leaves the other empty, which the loop skips. Damage
// to the parsed list keeps the text valid JSON; damage to the text can also produce what the
// parser refuses.
struct DecodingCase {
    const char* what;
    // Changes the middle workspace ("B") of the parsed list, or …
    std::function<void(Json&)> damage;
    // … replaces the written text.
    std::function<std::string(std::string)> damageText;
    Unreadable expected;
};

// Relies on B being second in threeWorkspaces and having one window. Reordering that list would
// damage a neighbour and upset the expected names.
void onB(Json& list, const std::function<void(Json&)>& change) { change(list[1]); }
void onWindow(Json& list, const std::function<void(Json&)>& change) { change(list[1]["windowInfos"][0]); }

// Fails the test when the pattern is missing, so that a case cannot pass on undamaged text. The
// patterns must match the text as dump(2) prints it, spacing included.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // EXPECT_NE lets the function go on, and replacing at npos would throw std::out_of_range.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(WorkspaceDecoding, WhatEachFailureMakesUnreadable) {
    using U = Unreadable;
    // The expected value depends on where the damage sits. A wrong type or a missing field in B
    // costs B alone. In 1e400, beyond the range of a double, the byte 0xFF, which UTF-8 does not
    // use, and the lost comma, the parser itself gives up, so a plain decode fails as a whole.
    // Text cut in half yields nothing even by salvage, although record A stands complete before
    // the cut.
    const DecodingCase cases[] = {
        // A window that cannot be read takes its workspace with it.
        {"window without frame", [](Json& l) { onWindow(l, [](Json& w) { w.erase("frame"); }); }, {}, U::workspace},
        {"window without isFullscreen", [](Json& l) { onWindow(l, [](Json& w) { w.erase("isFullscreen"); }); }, {},
         U::workspace},
        {"frame of four numbers", [](Json& l) { onWindow(l, [](Json& w) { w["frame"] = {0, 0, 1, 1}; }); }, {},
         U::workspace},
        {"frame null", [](Json& l) { onWindow(l, [](Json& w) { w["frame"] = nullptr; }); }, {}, U::workspace},
        {"monitorID not a UUID", [](Json& l) { onWindow(l, [](Json& w) { w["monitorID"] = "display-1"; }); }, {},
         U::workspace},
        {"zOrder not an integer", [](Json& l) { onWindow(l, [](Json& w) { w["zOrder"] = 1.5; }); }, {},
         U::workspace},
        {"isFullscreen as text", [](Json& l) { onWindow(l, [](Json& w) { w["isFullscreen"] = "no"; }); }, {},
         U::workspace},
        // The workspace's own fields.
        {"no name", [](Json& l) { onB(l, [](Json& w) { w.erase("name"); }); }, {}, U::workspace},
        {"name null", [](Json& l) { onB(l, [](Json& w) { w["name"] = nullptr; }); }, {}, U::workspace},
        {"no windowInfos", [](Json& l) { onB(l, [](Json& w) { w.erase("windowInfos"); }); }, {}, U::workspace},
        {"id not a UUID", [](Json& l) { onB(l, [](Json& w) { w["id"] = "42"; }); }, {}, U::workspace},
        {"key code 65536", [](Json& l) { onB(l, [](Json& w) { w["shortcutKeyCode"] = 65536; }); }, {},
         U::workspace},
        {"key code -1", [](Json& l) { onB(l, [](Json& w) { w["shortcutKeyCode"] = -1; }); }, {}, U::workspace},
        {"negative modifier flags", [](Json& l) { onB(l, [](Json& w) { w["shortcutModifiers"] = -1; }); }, {},
         U::workspace},
        {"arrangement without fingerprint text",
         [](Json& l) { onB(l, [](Json& w) { w["displayArrangement"].erase("arrangementFingerprint"); }); }, {},
         U::workspace},
        {"arrangement date as ISO text",
         [](Json& l) { onB(l, [](Json& w) { w["displayArrangement"]["createdAt"] = "2023-03-07T10:00:00Z"; }); },
         {}, U::workspace},
        {"custom layout without rectangles", [](Json& l) { onB(l, [](Json& w) { w["customLayout"].erase("layout"); }); },
         {}, U::workspace},
        {"deeplink that is not text",
         [](Json& l) { onB(l, [](Json& w) { w["appDeeplinks"]["com.apple.Safari|0"] = 3; }); }, {}, U::workspace},
        {"element that is no object", [](Json& l) { l[1] = "B"; }, {}, U::workspace},
        // Text the parser refuses inside one record, in an array that is
        // sound around it: the list does not decode, but salvaging it loses
        // only that record.
        {"number too large for a double", {}, [](std::string t) { return replaceOnce(t, "0.125", "1e400"); },
         U::recordText},
        {"name that is not UTF-8", {}, [](std::string t) { return replaceOnce(t, "\"B\"", "\"B\xff\""); },
         U::recordText},
        {"a lost comma", {}, [](std::string t) { return replaceOnce(t, "\"name\": \"B\",", "\"name\": \"B\""); },
         U::recordText},
        // Not failures at all.
        {"zOrder null reads as 0", [](Json& l) { onWindow(l, [](Json& w) { w["zOrder"] = nullptr; }); }, {},
         U::nothing},
        {"unknown keys", [](Json& l) { onB(l, [](Json& w) { w["extra"] = {{"x", 1}}; }); }, {}, U::nothing},
        // The list as a whole.
        {"an object instead of an array", [](Json& l) { l = Json{{"workspaces", l}}; }, {}, U::list},
        {"a string instead of an array", [](Json& l) { l = "workspaces"; }, {}, U::list},
        {"cut off in the middle", {}, [](std::string t) { return t.substr(0, t.size() / 2); }, U::list},
        {"not JSON", {}, [](std::string) { return std::string("bplist00\x01\x02"); }, U::list},
        {"empty", {}, [](std::string) { return std::string(); }, U::list},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh list for each case, because the damage changes it in place.
        Json list = threeWorkspaces();
        if (c.damage) c.damage(list);
        std::string text = list.dump(2);
        if (c.damageText) text = c.damageText(text);

        // Salvage reports a hopeless text by an empty result, whereas decodeWorkspaces throws, so
        // it can be called here before the kind of case is looked at.
        const auto salvaged = WorkspaceService::salvageWorkspaces(text);
        if (c.expected == Unreadable::list || c.expected == Unreadable::recordText) {
            EXPECT_ANY_THROW(WorkspaceService::decodeWorkspaces(text));
        }
        if (c.expected == Unreadable::list) {
            EXPECT_FALSE(salvaged.has_value());
            continue;
        }
        // Salvaging reads whatever decoding reads, and more only when the
        // list's text is broken.
        ASSERT_TRUE(salvaged.has_value());
        const std::vector<std::string> all{"A", "B", "C"};
        const std::vector<std::string> withoutB{"A", "C"};
        // Both remaining kinds of damage lose exactly B, so salvage must give A, C and a dropped
        // count of 1 for either. Undamaged content gives all three names and 0.
        const bool lostB = c.expected != Unreadable::nothing;
        EXPECT_EQ(namesOf(salvaged->workspaces), lostB ? withoutB : all);
        EXPECT_EQ(salvaged->dropped, lostB ? 1 : 0);
        // Decoding has already been seen to throw for this text, so there is no decoded list to
        // compare.
        if (c.expected == Unreadable::recordText) continue;
        const auto decoded = WorkspaceService::decodeWorkspaces(text);
        EXPECT_EQ(namesOf(decoded.workspaces), lostB ? withoutB : all);
        EXPECT_EQ(decoded.dropped, lostB ? 1 : 0);
    }
}

TEST(WorkspaceDecoding, AnEmptyArrayIsAnEmptyList) {
    // The third text starts with the UTF-8 byte order mark, which is accepted before the array. An
    // empty array is a valid list with nothing dropped, unlike an empty text, which is refused.
    for (const char* text : {"[]", "  [ \n ]  ", "\xEF\xBB\xBF[]"}) {
        const auto decoded = WorkspaceService::decodeWorkspaces(text);
        EXPECT_TRUE(decoded.workspaces.empty()) << text;
        EXPECT_EQ(decoded.dropped, 0) << text;
    }
}

// The record named two lacks windowInfos, three holds a number beyond the range of a double, and 7
// is no object: three dropped. The quotes and brackets inside the third name must not be taken for
// the end of the record or of the array, or four would be lost as well.
TEST(WorkspaceDecoding, SalvagingCountsEveryBrokenRecordAndKeepsOrder) {
    const std::string text = R"([
        {"name": "one", "windowInfos": []},
        {"name": "two"},
        {"name": "three, with \"quotes\" ] and } brackets", "windowInfos": [], "n": 1e999},
        {"name": "four", "windowInfos": []},
        7
    ])";
    // One refused number is enough to make the plain decode throw, so salvage is the way to the
    // two sound records.
    EXPECT_ANY_THROW(WorkspaceService::decodeWorkspaces(text));
    const auto salvaged = WorkspaceService::salvageWorkspaces(text);
    ASSERT_TRUE(salvaged.has_value());
    EXPECT_EQ(namesOf(salvaged->workspaces), (std::vector<std::string>{"one", "four"}));
    EXPECT_EQ(salvaged->dropped, 3);
}

// A long list is read in parts side by side: the same records in the same
// order, the same count skipped, the same refusal of a record's broken text
// wherever it stands, and a load given up stays given up.
TEST(WorkspaceDecoding, AListReadInPartsSideBySideReadsAsWhenReadInOneGo) {
    constexpr int kRecords = 3000;
    // Builds the list with unparsable text at the given index; -1 matches no index and gives a
    // list that parses. The test for the broken index comes first, so at 0 it takes the place of
    // the record that would otherwise be skipped.
    const auto list = [&](int brokenTextAt) {
        std::string text = "[";
        for (int i = 0; i < kRecords; ++i) {
            if (i > 0) text += ",";
            if (i == brokenTextAt) {
                text += R"({"name": "W", "windowInfos": [], "n": 1e999})";
            } else if (i % 701 == 0) {
                // Reads as JSON but not as a workspace: skipped.
                text += R"({"windowInfos": []})";
            } else {
                text += R"({"name": "W)" + std::to_string(i) + R"(", "windowInfos": []})";
            }
        }
        return text + "]";
    };
    sim::SimScheduler helpers;
    const std::string sound = list(-1);
    const auto alone = WorkspaceService::decodeWorkspaces(sound);
    const auto inParts = WorkspaceService::decodeWorkspaces(sound, nullptr, &helpers);
    // The indices 0, 701, 1402, 2103 and 2804 are divisible by 701, so five records lack a name
    // and 2995 remain. Changing kRecords or the step changes this 5 and the one below.
    ASSERT_EQ(alone.workspaces.size(), static_cast<std::size_t>(kRecords - 5));
    // Each sound record has its index in its name, so swapped or repeated parts would show as a
    // difference here.
    EXPECT_EQ(namesOf(inParts.workspaces), namesOf(alone.workspaces));
    EXPECT_EQ(inParts.dropped, 5);
    // Puts the broken text at indices 0, 1500 and 2999, so the refusal must come through from the
    // start, the middle and the end of the list.
    for (const int at : {0, kRecords / 2, kRecords - 1}) {
        SCOPED_TRACE(at);
        EXPECT_ANY_THROW(WorkspaceService::decodeWorkspaces(list(at), nullptr, &helpers));
    }
    const std::atomic<bool> cancelled{true};
    // The text is sound, so LoadCancelled can come only from the flag, which must count when
    // helpers are given too.
    EXPECT_THROW(WorkspaceService::decodeWorkspaces(sound, &cancelled, &helpers), WorkspaceService::LoadCancelled);
}

TEST(WorkspaceDecodingTest, AHugeTextThatIsNoListIsRefusedWithoutBuildingItsDocument) {
    const std::string text = testing::fiftyMegabytesOfZeros();
    // The text is built before the reset, so its own memory is already part of the starting value.
    // If the reset failed, an earlier higher peak could hide what the decode uses.
    ASSERT_TRUE(testing::resetPeakResident());
    const auto before = testing::peakResidentBytes();
    try {
        (void)WorkspaceService::decodeWorkspaces(text);
        ADD_FAILURE() << "an object decoded as a list";
    } catch (const DecodingError& error) {
        // The message names the dictionary found at the top, so the refusal is about the kind of
        // value and not about broken text.
        EXPECT_EQ(error.debugDescription(), "Expected to decode Array<Workspace> but found a dictionary instead");
    }
    const auto peak = testing::peakResidentBytes();
    ASSERT_TRUE(before && peak);
    // The limit is 104857600 bytes above the starting value, about twice the size of the text. A
    // copy of the text would fit, while a document with a node for every element would go far
    // beyond it.
    EXPECT_LT(*peak - *before, 100u * 1024 * 1024) << "the check held " << (*peak - *before) / (1024 * 1024) << " MiB";
}

}  // namespace
}  // namespace quorvale
