// The bridge's methods on a simulated desktop: a golden reply per method, and the tables of the logs filter, deeplink keys, captures and new windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "agent/agent_scene.h"
#include "logging/logging_service.h"
#include "platform/notification_names.h"

namespace quorvale::testing {
namespace {

// One row of the golden table: the request's method and parameters, and the reply they must give.
// The rows share one rig and run from top to bottom, so a row sees whatever the rows above it
// changed.
struct Golden {
    const char* method;
    Json params;
    // An empty text marks the two rows whose reply is put together at run time, list_displays and
    // preview_capture. The loop at the end of the test fills those in.
    const char* reply;  // the whole reply of a request with id "1"
};

// One table for every method whose reply does not depend on time or chance.
TEST(MCPBridgeMethodsTest, EachMethodGivesItsGoldenReply) {
    // The preview reply must name this monitor for its window. It is kept apart from the stable ID
    // below, which is the form the display replies use.
    const std::string monitor = "00000001-0000-4000-A000-000000010000";
    // This text stands in the list_displays reply four times: twice in the fingerprint, once in
    // the fingerprinted display and once in the main display. Writing it once keeps the four in
    // step.
    const std::string stable = "1440x900_1.0_external_studio_smart_1440x900_0_0";
    const std::string fingerprint = "1:" + stable + ":" + stable;
    const std::string displays =
        R"({"id":"1","result":{"arrangementFingerprint":")" + fingerprint +
        R"(","displayCount":1,"displays":[{"id":"1","isMain":true,"logicalFrame":{"height":900.0,"width":1440.0,"x":0.0,"y":0.0},"name":"Studio","scaleFactor":1.0,"visibleFrame":{"height":875.0,"width":1440.0,"x":0.0,"y":0.0}}],"fingerprintedDisplays":[{"isBuiltIn":false,"name":"Studio","relativePosition":{"x":0.0,"y":0.0},"resolution":{"height":900.0,"width":1440.0},"scaleFactor":1.0,"stableID":")" +
        stable +
        R"("}],"mainDisplay":{"isBuiltIn":false,"name":"Studio","resolution":{"height":900.0,"width":1440.0},"scaleFactor":1.0,"stableID":")" +
        stable + R"("}}})";
    // The frame is given as fractions of the visible area, 1440 by 875. The Terminal window of
    // list_windows is 640 by 480 at (50, 60), so the width is 640/1440 = 0.444, the height 480/875
    // = 0.549 and x 50/1440 = 0.035. For y, the 25 points between 900 and 875 come off first: (60
    // - 25)/875 = 0.04.
    const std::string preview =
        R"({"id":"1","result":{"windowCount":1,"windows":[{"appBundleIdentifier":"org.example.Term","frame":{"height":0.5485714285714286,"width":0.4444444444444444,"x":0.034722222222222224,"y":0.04},"isFullscreen":false,"monitorID":")" +
        monitor + R"(","windowIndex":0,"windowTitle":"Shell","zOrder":0}]}})";
    // The order matters. Reads of the saved workspace come before delete_workspace, and
    // preview_capture comes before the snaps, which move a window. With a single display,
    // nextDisplay gives the same frame as the leftHalf before it. Names are found whatever their
    // case, and replies use the stored spelling, but positions must match exactly: LeftHalf is
    // unknown. A parameter of the wrong type counts as missing, and a missing value is reported
    // before the unknown workspace is.
    const Golden cases[] = {
        {"get_frontmost_window", Json::object(),
         R"({"id":"1","result":{"app":"Editor","bundleIdentifier":"org.example.Editor","frame":{"height":600.0,"width":800.0,"x":100.0,"y":100.0},"title":"Notes"}})"},
        {"list_workspaces", Json::object(),
         R"({"id":"1","result":[{"deeplinks":{"org.example.Editor|0":"file:///notes"},"id":"6F1C2B7A-0D4E-4C3B-9A8F-2E5D7C1B0A93","name":"Desk","spaceId":"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF","windowCount":1}]})"},
        {"list_spaces", Json::object(), R"({"id":"1","result":[{"active":true,"name":"Global"}]})"},
        {"list_windows", Json::object(),
         R"({"id":"1","result":[{"app":"Editor","bundleIdentifier":"org.example.Editor","frame":{"height":600.0,"width":800.0,"x":100.0,"y":100.0},"title":"Notes"},{"app":"Terminal","bundleIdentifier":"org.example.Term","frame":{"height":480.0,"width":640.0,"x":50.0,"y":60.0},"title":"Shell"}]})"},
        {"list_displays", Json::object(), ""},
        {"get_workspace_layout", {{"name", "desk"}},
         R"({"id":"1","result":{"deeplinks":{"org.example.Editor|0":"file:///notes"},"name":"Desk","windowCount":1,"windows":[{"appBundleIdentifier":"org.example.Editor","frame":{"height":0.5,"width":0.5,"x":0.25,"y":0.5},"isFullscreen":false,"zOrder":0}]}})"},
        {"get_workspace_detail", {{"name", "DESK"}},
         R"({"id":"1","result":{"deeplinks":{"org.example.Editor|0":"file:///notes"},"id":"6F1C2B7A-0D4E-4C3B-9A8F-2E5D7C1B0A93","name":"Desk","spaceId":"A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF","windowCount":1,"windows":[{"appBundleIdentifier":"org.example.Editor","frame":{"height":0.5,"width":0.5,"x":0.25,"y":0.5},"isFullscreen":false,"windowIndex":0,"windowTitle":"Notes","zOrder":0}]}})"},
        {"preview_capture", {{"bundle_ids", {"org.example.Term"}}}, ""},
        {"get_restoration_status", {{"ignored", 1}}, R"({"id":"1","result":{"isRestoring":false,"statusMessage":""}})"},
        {"inspect_app_windows", {{"bundle_id", "org.example.Editor"}},
         R"({"id":"1","result":{"appName":"Editor","bundleID":"org.example.Editor","closeButtonCount":0,"rawWindowCount":2,"standardSubroleCount":2,"windows":[{"axIndex":0,"frame":{"height":400.0,"width":500.0,"x":200.0,"y":150.0},"hasCloseButton":false,"minimized":true,"subrole":"AXStandardWindow","title":"Draft","titleQuerySuccess":true},{"axIndex":1,"frame":{"height":600.0,"width":800.0,"x":100.0,"y":100.0},"hasCloseButton":false,"minimized":false,"subrole":"AXStandardWindow","title":"Notes","titleQuerySuccess":true}]}})"},
        {"discover_new_window_shortcut", {{"bundle_id", "org.example.Editor"}},
         R"({"id":"1","result":{"bundleID":"org.example.Editor","found":false,"itemTitle":null,"menuName":null}})"},
        {"activate_app", {{"bundle_id", "org.example.Term"}},
         R"({"id":"1","result":{"appName":"Terminal","bundleID":"org.example.Term","success":true}})"},
        {"close_app_windows", {{"bundle_id", "org.example.Term"}},
         R"({"id":"1","result":{"bundleID":"org.example.Term","closed":0}})"},
        {"snap_window", {{"position", "leftHalf"}},
         R"({"id":"1","result":{"frame":{"height":875.0,"width":720.0,"x":0.0,"y":0.0},"success":true}})"},
        {"snap_window", {{"position", "nextDisplay"}},
         R"({"id":"1","result":{"frame":{"height":875.0,"width":720.0,"x":0.0,"y":0.0},"success":true}})"},
        {"restore_workspace", {{"name", "desk"}}, R"({"id":"1","result":{"success":true}})"},
        {"set_deeplink", {{"name", "desk"}, {"bundle_id", "b"}, {"window_index", 2}, {"value", "https://v.test"}},
         R"({"id":"1","result":{"key":"b|2","success":true,"value":"https://v.test"}})"},
        {"remove_deeplink", {{"name", "desk"}, {"bundle_id", "b"}, {"window_index", 2}},
         R"({"id":"1","result":{"removed":"b|2","success":true}})"},
        {"apply_workspace_layout", {{"name", "two COLUMNS"}},
         R"({"id":"1","result":{"layout":"Two Columns","success":true}})"},
        {"delete_workspace", {{"name", "DESK"}}, R"({"id":"1","result":{"deleted":"Desk","success":true}})"},
        // Errors, one per kind of look-up and parameter.
        {"snap_window", {{"position", "LeftHalf"}}, R"({"id":"1","error":{"message":"unknown position: LeftHalf"}})"},
        {"snap_window", {{"position", "topThird"}}, R"({"id":"1","error":{"message":"unknown position: topThird"}})"},
        {"restore_workspace", {{"name", "Nope"}}, R"({"id":"1","error":{"message":"Not found: workspace 'Nope'"}})"},
        {"get_workspace_layout", Json::object(), R"({"id":"1","error":{"message":"Missing required param: name"}})"},
        {"inspect_app_windows", {{"bundle_id", "org.example.Gone"}},
         R"({"id":"1","error":{"message":"Not found: running app 'org.example.Gone'"}})"},
        {"apply_workspace_layout", {{"name", "Nope"}}, R"({"id":"1","error":{"message":"Not found: layout 'Nope'"}})"},
        {"open_app", {{"bundle_id", "org.example.Missing"}},
         R"({"id":"1","error":{"message":"Not found: app 'org.example.Missing'"}})"},
        {"open_new_window", {{"bundle_id", 7}}, R"({"id":"1","error":{"message":"Missing required param: bundle_id"}})"},
        {"set_deeplink", {{"name", "Nope"}, {"bundle_id", "b"}, {"window_index", 1}},
         R"({"id":"1","error":{"message":"Missing required param: value"}})"},
    };
    AgentScene rig;
    // The bridge is asked for "two COLUMNS" and must answer and apply the spelling given here. Any
    // other name, such as "Nope", is an error.
    rig.layouts = {"Two Columns"};
    for (const Golden& test : cases) {
        SCOPED_TRACE(std::string(test.method) + " " + test.params.dump());
        std::string expected = test.reply;
        // The method alone tells the two assembled replies apart, so a further row with an empty
        // reply would be held against the preview unless it is list_displays.
        if (expected.empty()) expected = std::string(test.method) == "list_displays" ? displays : preview;
        // Both sides are compared as JSON values, so the line breaks and spacing of the golden
        // texts play no part.
        EXPECT_EQ(rig.call(test.method, test.params), Json::parse(expected));
    }
    // What the calls reached.
    EXPECT_EQ(rig.restores, (std::vector<std::pair<std::string, bool>>{{"Desk", true}}));
    // One entry, although the table asks for a layout twice: the look-up of "Nope" failed before
    // anything was applied. The restores above show the same for the unknown workspace.
    EXPECT_EQ(rig.appliedLayouts, std::vector<std::string>{"Two Columns"});
    // delete_workspace took the scene's one workspace, and none of the rows after it may bring one
    // back.
    EXPECT_TRUE(rig.workspaces().workspaces.get().empty());
    // activate_app brought the Terminal forward. The rows that follow, failed look-ups included,
    // must leave it in front.
    EXPECT_EQ(rig.desk.frontmostApplication()->bundleIdentifier, "org.example.Term");
}

// list_displays answers repeated calls from what it built last while the
// displays read the same; every kind of change must still show at once.
TEST(MCPBridgeMethodsTest, ListDisplaysShowsEveryDisplayChangeAtTheNextCall) {
    // Declared outside the table because a case's lambda holds it by reference and sets it on the
    // second display. The test for that case then looks for its parts in the stable ID.
    DisplayHardware branded;
    branded.uuid = "5B1C0E0A-3D2F-4C71-9E57-6A0F2B8D4C13";
    branded.isBuiltIn = true;
    // The change is made to a desktop with two displays, and the check looks at the reply right
    // after it. The loop itself tests what holds for every case.
    struct Case {
        const char* name;
        std::function<void(sim::SimDesktop&)> change;
        std::function<void(const Json&)> check;
    };
    // Index 0 is the main display of the rig and index 1 is "Side", which the loop adds. Each case
    // starts from these two, so adding one gives 3 and removing one gives 1.
    const Case cases[] = {
        {"a display added", [](sim::SimDesktop& d) { d.addScreen(Rect(0, 900, 800, 600), std::nullopt, 2.0, "Top"); },
         [](const Json& r) {
             EXPECT_EQ(r["displayCount"], 3);
             EXPECT_EQ(r["fingerprintedDisplays"].size(), 3u);
         }},
        {"a display removed", [](sim::SimDesktop& d) { d.removeScreen(1); },
         [](const Json& r) {
             EXPECT_EQ(r["displayCount"], 1);
             EXPECT_EQ(r["fingerprintedDisplays"].size(), 1u);
         }},
        {"the main display removed, the other one main", [](sim::SimDesktop& d) { d.removeScreen(0); },
         [](const Json& r) {
             // The remaining display has moved up to index 0, and both parts of the reply must
             // agree that it is now the main one.
             EXPECT_EQ(r["displays"][0]["isMain"], true);
             EXPECT_EQ(r["mainDisplay"]["name"], "Side");
         }},
        {"a display moved", [](sim::SimDesktop& d) { d.setScreenFrame(1, Rect(-1280, 0, 1280, 800)); },
         [](const Json& r) { EXPECT_EQ(r["displays"][1]["logicalFrame"]["x"], -1280.0); }},
        {"a display resized", [](sim::SimDesktop& d) { d.setScreenFrame(1, Rect(1440, 0, 1920, 1080)); },
         [](const Json& r) {
             // The size appears both in the plain list and in the fingerprinted one. Both are
             // checked, since a stale half would still leave the reply different from the earlier
             // one.
             EXPECT_EQ(r["displays"][1]["logicalFrame"]["width"], 1920.0);
             EXPECT_EQ(r["fingerprintedDisplays"][1]["resolution"]["width"], 1920.0);
         }},
        {"a panel took room", [](sim::SimDesktop& d) { d.setVisibleFrame(0, Rect(0, 0, 1440, 850)); },
         [](const Json& r) { EXPECT_EQ(r["displays"][0]["visibleFrame"]["height"], 850.0); }},
        {"the hardware tells more, without a screen change",
         [&branded](sim::SimDesktop& d) { d.setDisplayHardware(1, branded); },
         [](const Json& r) {
             // The stable ID has to pick up all the new facts: the display is built in, its name
             // stands in lower case, and the first group of the UUID follows.
             const std::string stable = r["fingerprintedDisplays"][1]["stableID"];
             EXPECT_NE(stable.find("_builtin_side_uuid_5B1C0E0A"), std::string::npos) << stable;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new rig for each case, so that neither the displays nor a remembered reply carry over
        // from the case before.
        AgentRig rig;
        // Side starts at x = 1440, where the main display ends, so the two lie next to each other
        // without overlap.
        rig.desk.addScreen(Rect(1440, 0, 1280, 800), std::nullopt, 1.0, "Side");
        // As the program does: a display change drops the display model's list.
        const auto token = rig.desk.notifications().addObserver(notification_names::screenParametersChanged,
                                                                [&rig](const Notification&) { rig.layout.dropCache(); });
        const Json before = rig.result("list_displays");
        ASSERT_EQ(before["displayCount"], 2);
        // The second call makes sure that a remembered reply is in play before the change. Without
        // it the test could pass on a bridge that had nothing to go stale.
        ASSERT_EQ(rig.result("list_displays"), before);
        test.change(rig.desk);
        const Json after = rig.result("list_displays");
        // Every change in the table must be visible somewhere in the reply. This also catches a
        // change that never reached the desktop, which would leave the case testing nothing.
        EXPECT_NE(after, before);
        test.check(after);
        // The whole reply is what a bridge that never answered before gives.
        const auto fresh = rig.makeBridge();
        std::optional<std::string> freshReply;
        // The callback must have run by the time handleRequest returns, because the scheduler is
        // not run before the reply is looked at.
        fresh->handleRequest(R"({"id":"1","method":"list_displays"})",
                             [&freshReply](std::string reply) { freshReply = std::move(reply); });
        ASSERT_TRUE(freshReply);
        // Here the raw texts are compared, not parsed values, so the bridge that has answered
        // before must give the same characters as the fresh one.
        EXPECT_EQ(rig.rawCall(R"({"id":"1","method":"list_displays"})"), *freshReply);
    }
}

// list_workspaces answers from the text written for the list as it was;
// each change of the list, by the bridge or by anything else, shows at the
// next call.
TEST(MCPBridgeMethodsTest, ListWorkspacesShowsEveryChangeOfTheListAtTheNextCall) {
    AgentScene rig;
    // The scene starts with one saved workspace, "Desk", which already holds a deeplink.
    const Json before = rig.result("list_workspaces");
    ASSERT_EQ(before.size(), 1u);
    // Asking twice puts the remembered text to use before the list begins to change.
    ASSERT_EQ(rig.result("list_workspaces"), before);

    // The first change goes through the bridge itself. The steps build on each other: this link,
    // then the new name, then the deletion by that name.
    rig.result("set_deeplink", {{"name", "desk"}, {"bundle_id", "b"}, {"window_index", 2}, {"value", "~/v"}});
    const Json linked = rig.result("list_workspaces");
    EXPECT_EQ(linked[0]["deeplinks"]["b|2"], "~/v");

    // The second change goes around the bridge: a copy of the list is edited and set as a whole,
    // so no bridge method has the chance to mark the remembered text as old.
    std::vector<Workspace> list = rig.workspaces().workspaces.get();
    list[0].name = "Renamed";
    rig.workspaces().workspaces.set(list);
    EXPECT_EQ(rig.result("list_workspaces")[0]["name"], "Renamed");

    rig.result("delete_workspace", {{"name", "Renamed"}});
    // An emptied list is answered as an empty array, not as null.
    EXPECT_EQ(rig.result("list_workspaces"), Json::array());
}

// While the lists are still coming in, a request waits: answered then, a
// list would be empty and a name not found. Once they have settled, no
// request waits again.
TEST(MCPBridgeMethodsTest, RequestsWaitUntilTheListsHaveSettledAndOnlyThen) {
    AgentScene rig;
    std::vector<std::function<void()>> waiting;
    // Instead of calling back, this hook keeps each callback, which holds the lists unsettled for
    // as long as the test likes.
    rig.whenSettled = [&](std::function<void()> settled) { waiting.push_back(std::move(settled)); };
    // The bridge is made again after the hook is in place, so that the one under test waits on
    // this hook.
    rig.bridge = rig.makeBridge();
    const std::string request = Json{{"id", "1"}, {"method", "list_workspaces"}, {"params", Json::object()}}.dump();
    std::vector<std::string> replies;
    // Two requests, so that the test shows that a later one waits as well and that neither is
    // lost.
    for (int i = 0; i < 2; ++i) rig.bridge->handleRequest(request, [&](std::string text) { replies.push_back(text); });
    // Running everything that is due first gives an early answer the chance to appear. Otherwise
    // an empty list of replies would prove little.
    rig.desk.scheduler().runUntilIdle();
    // The message is evaluated only when the expectation fails, and then there is at least one
    // reply, so front() is never reached on an empty vector.
    EXPECT_TRUE(replies.empty()) << replies.front();
    ASSERT_EQ(waiting.size(), 2u);

    // Each waiting request left a callback of its own, and each must be called for both replies to
    // come.
    for (const auto& settled : waiting) settled();
    rig.desk.scheduler().runUntilIdle();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(Json::parse(replies[0]).at("result").size(), 1u);
    // Emptied so that the last line can tell whether the next request registers a callback again.
    // The hook is still in place and would record it, and the request would get no answer from it.
    waiting.clear();
    EXPECT_EQ(rig.result("list_workspaces").size(), 1u);
    EXPECT_TRUE(waiting.empty());
}

// A filter value that is not understood is handled in one of two ways, and the table pins which: a
// bad level, category or limit is ignored, while an empty search or an unknown service finds
// nothing.
TEST(MCPBridgeMethodsTest, GetLogsFiltersByLevelCategoryServiceSearchAndLimit) {
    AgentRig rig;
    LoggingService& log = rig.log.service();
    // One entry per level, from lowest to highest and in the order of writing. The level cases
    // therefore cut from the front, and the limit cases keep entries from the end.
    log.debug("alpha one", "Probe", LoggingService::LogCategory("mcp"));
    log.info("Beta two", "Probe", LoggingService::LogCategory("workspaces"));
    log.warning("gamma three", "Probe", LoggingService::LogCategory("mcp"));
    log.error("delta four", "Probe", LoggingService::LogCategory("general"));
    struct Case {
        Json params;
        std::vector<std::string> messages;
    };
    const std::vector<std::string> all{"alpha one", "Beta two", "gamma three", "delta four"};
    // A level is a lower bound: "warning" keeps warning and error. A limit keeps the newest
    // entries, in their old order: 2.0 gives "gamma three" and "delta four". Zero or less gives
    // none, and the text "5" is no number and limits nothing. The search ignores case, but "ERROR"
    // and "MCP" are not known spellings. Filters given together must all hold.
    const Case cases[] = {
        {Json::object(), all},
        {{{"level", "error"}}, {"delta four"}},
        {{{"level", "warning"}}, {"gamma three", "delta four"}},
        {{{"level", "info"}}, {"Beta two", "gamma three", "delta four"}},
        {{{"level", "ERROR"}}, all},
        {{{"category", "mcp"}}, {"alpha one", "gamma three"}},
        {{{"category", "MCP"}}, all},
        {{{"limit", 0}}, {}},
        {{{"limit", -3}}, {}},
        {{{"limit", 1}}, {"delta four"}},
        {{{"limit", 2.0}}, {"gamma three", "delta four"}},
        {{{"limit", "5"}}, all},
        {{{"search", ""}}, {}},
        {{{"search", "BETA"}}, {"Beta two"}},
        {{{"level", "warning"}, {"category", "mcp"}}, {"gamma three"}},
    };
    for (const Case& test : cases) {
        Json params = test.params;
        // Every case is narrowed to this service, so that entries written by other parts of the
        // rig cannot change the counts.
        params["service"] = "Probe";
        SCOPED_TRACE(params.dump());
        const Json result = rig.result("get_logs", params);
        // Asserted, not just expected, because the loop below indexes the logs by the number of
        // expected messages.
        ASSERT_EQ(result.at("count"), test.messages.size());
        for (std::size_t i = 0; i < test.messages.size(); ++i) {
            const std::string line = result.at("logs").at(i);
            // Only the end of the line is compared here. The leading space keeps a longer word
            // with the same ending from matching. The full form of a line is checked once, below.
            EXPECT_TRUE(line.ends_with(" " + test.messages[i])) << line;
        }
    }
    EXPECT_EQ(rig.result("get_logs", {{"service", "Probe"}, {"limit", 1}}).at("logs"),
              Json::array({"\u274C [1970-01-01T00:00:00.000Z] [Probe] [general] delta four"}));
    // The service must match in case too. In contrast to an unknown category, one that matches
    // nothing gives an empty result, not the whole log.
    EXPECT_EQ(rig.result("get_logs", {{"service", "probe"}}).at("count"), 0);
    // With these 120 entries the log holds more than 100, so the count of 100 below can only come
    // from the limit used when none is given.
    for (int i = 0; i < 120; ++i) log.info("filler", "Filler");
    EXPECT_EQ(rig.result("get_logs").at("count"), 100);
}

TEST(MCPBridgeMethodsTest, DeeplinkKeysTakeIntegralIndexesOnly) {
    struct Case {
        const char* name;
        Json index;
        std::optional<std::string> key;  // none: refused as a missing index
    };
    // The index is judged by its value, not by how it is written: 2 and 2.0 give the same key
    // "b|2". Negative numbers are allowed. 2.5 is refused rather than rounded, and the text "2" is
    // not converted.
    const Case cases[] = {
        {"an integer", 2, "b|2"},
        {"an integral float", 2.0, "b|2"},
        {"a negative index", -1, "b|-1"},
        {"a fraction", 2.5, std::nullopt},
        {"a string", "2", std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AgentScene rig;
        const Json reply = rig.result(
            "set_deeplink", {{"name", "desk"}, {"bundle_id", "b"}, {"window_index", test.index}, {"value", "~/cmd"}});
        // value() throws when the workspace has no table. It has one even after a refusal, since
        // the scene gives Desk a deeplink of its own.
        const auto links = rig.workspaces().workspaces.get().front().appDeeplinks.value();
        if (test.key) {
            EXPECT_EQ(reply, (Json{{"success", true}, {"key", *test.key}, {"value", "~/cmd"}}));
            EXPECT_EQ(links.at(*test.key), "~/cmd");
        } else {
            // For an error reply, the rig's result is the message itself, so it can be compared
            // with a plain text.
            EXPECT_EQ(reply, "Missing required param: window_index");
            // The one link is the scene's own: a refused request adds nothing, not even under a
            // made-up index.
            EXPECT_EQ(links.size(), 1u);
        }
    }
}

// A deeplink that no restore could fire is refused with the reason, and the
// one stored under its key before stays.
TEST(MCPBridgeMethodsTest, ADeeplinkThatCanNeverFireIsRefusedWithItsReason) {
    // Whether a value is accepted depends on the application. A terminal takes any command that
    // can be typed, line breaks and tabs included. Any other application needs a path or an
    // address with a scheme: "~/notes.md" passes for the Editor, "notes" does not. The same "echo
    // one" that suits a terminal is refused for debian-uxterm, which is not known as one here.
    const struct {
        const char* bundleID;
        const char* value;
        std::optional<std::string> refusal;  // none: stored
    } cases[] = {
        {"debian-xterm", "echo one\necho two", std::nullopt},
        {"xterm", "npm run dev", std::nullopt},
        {"org.example.Editor", "~/notes.md", std::nullopt},
        {"org.example.Editor", "https://alpha.test/", std::nullopt},
        {"debian-uxterm", "echo one",
         "deeplink 'debian-uxterm|0' can never fire: 'debian-uxterm' is not a terminal here, and the value is "
         "neither a path nor an address with a scheme"},
        {"org.example.Editor", "notes",
         "deeplink 'org.example.Editor|0' can never fire: 'org.example.Editor' is not a terminal here, and the "
         "value is neither a path nor an address with a scheme"},
        {"com.googlecode.iterm2.nightly", "ls",
         "deeplink 'com.googlecode.iterm2.nightly|0' can never fire: 'com.googlecode.iterm2.nightly' is a terminal "
         "that text cannot be sent to"},
        {"org.example.Editor", " \t", "deeplink 'org.example.Editor|0' can never fire: the value is blank"},
        // A tab is typed as the Tab key; other control characters never reach a terminal.
        {"xterm", "printf 'a\tb'", std::nullopt},
        {"debian-xterm", "echo \x1b[31mred",
         "deeplink 'debian-xterm|0' can never fire: the command holds the control character U+001B, and control "
         "characters other than tabs and line breaks are never typed into a terminal"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.bundleID) + " -> " + test.value);
        AgentScene rig;
        // The category TerminalEmulator is what sets this entry apart from the Editor below.
        // debian-uxterm is left uninstalled, so that its similar name alone has to be not enough.
        rig.desk.installApplication(InstalledApplication{"debian-xterm", "XTerm", "mini.xterm",
                                                         "/usr/share/applications/debian-xterm.desktop",
                                                         {"System", "TerminalEmulator"}});
        rig.desk.installApplication(InstalledApplication{"org.example.Editor", "Editor", {}, {}, {"TextEditor"}});
        const std::string key = std::string(test.bundleID) + "|0";
        std::vector<Workspace> list = rig.workspaces().workspaces.get();
        // A link is already stored under the very key the request will use. After a refusal it
        // must still be there, and after a success it must be replaced.
        list[0].appDeeplinks->insert_or_assign(key, "/stored");
        rig.workspaces().workspaces.set(list);
        const Json reply = rig.result(
            "set_deeplink", {{"name", "desk"}, {"bundle_id", test.bundleID}, {"window_index", 0}, {"value", test.value}});
        const auto links = rig.workspaces().workspaces.get().front().appDeeplinks.value();
        if (test.refusal) {
            EXPECT_EQ(reply, *test.refusal);
            EXPECT_EQ(links.at(key), "/stored");
        } else {
            EXPECT_EQ(reply.at("success"), true);
            // The value is stored as it was sent. For debian-xterm that includes the line break
            // between the two commands.
            EXPECT_EQ(links.at(key), test.value);
        }
    }
}

TEST(MCPBridgeMethodsTest, RemovingTheLastDeeplinkLeavesNoTableAndAnUnknownWorkspaceChangesNothing) {
    AgentScene rig;
    // The scene's workspace has this single deeplink, so removing it leaves the table with nothing
    // in it.
    EXPECT_EQ(rig.result("remove_deeplink", {{"name", "Desk"}, {"bundle_id", "org.example.Editor"}, {"window_index", 0}}),
              (Json{{"success", true}, {"removed", "org.example.Editor|0"}}));
    // The table itself goes, rather than staying behind empty. That is why the layout reply below
    // has no "deeplinks" member at all.
    EXPECT_FALSE(rig.workspaces().workspaces.get().front().appDeeplinks.has_value());
    EXPECT_FALSE(rig.result("get_workspace_layout", {{"name", "desk"}}).contains("deeplinks"));
    EXPECT_EQ(rig.result("set_deeplink", {{"name", "Elsewhere"}, {"bundle_id", "b"}, {"window_index", 0}, {"value", "x"}}),
              "Not found: workspace 'Elsewhere'");
}

TEST(MCPBridgeMethodsTest, CaptureTrimsBlanksFiltersAndReplacesTheFirstWorkspaceOfTheName) {
    struct Case {
        const char* name;
        Json params;
        std::optional<std::string> stored;  // none: refused
        std::size_t windows;
    };
    // The scene has two windows that can be captured, one of the Editor and one of the Terminal,
    // so no filter gives 2 and the Editor alone gives 1. An empty list is a filter that lets
    // nothing through and gives 0, but a filter that is not a list is ignored and gives 2. Spaces,
    // tabs and no-break spaces are trimmed from a name; a line break is not.
    const Case cases[] = {
        {"blanks around", {{"name", "  Desk\u00A0\t"}}, "Desk", 2},
        {"a line break stays", {{"name", "Work\n"}}, "Work\n", 2},
        {"blanks only", {{"name", " \t "}}, std::nullopt, 0},
        {"a number", {{"name", 5}}, std::nullopt, 0},
        {"an empty filter", {{"name", "Work"}, {"bundle_ids", Json::array()}}, "Work", 0},
        {"a filter", {{"name", "Work"}, {"bundle_ids", {"org.example.Editor"}}}, "Work", 1},
        {"a filter that is no list", {{"name", "Work"}, {"bundle_ids", "org.example.Editor"}}, "Work", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AgentScene rig;
        // Taken before the call so that the number of changes can be counted afterwards, whatever
        // the setting up of the scene has already added.
        const std::uint64_t revision = rig.workspaces().workspaces.revision();
        const Json reply = rig.result("capture_workspace", test.params);
        const auto& stored = rig.workspaces().workspaces.get();
        if (!test.stored) {
            EXPECT_EQ(reply, "Missing required param: name");
            // A refused capture must leave the saved workspace alone. The checks after this need a
            // reply with members, which an error message does not have, hence the continue.
            EXPECT_EQ(stored.size(), 1u);
            continue;
        }
        EXPECT_EQ(reply.at("name"), *test.stored);
        EXPECT_EQ(reply.at("windowCount"), test.windows);
        // The last entry is the captured one in both situations: an added workspace goes to the
        // end, and a replaced "Desk" is the only one in the list.
        EXPECT_EQ(stored.back().name, *test.stored);
        EXPECT_EQ(stored.back().id->uuidString(), reply.at("id"));
        EXPECT_EQ(stored.back().windowInfos.size(), test.windows);
        // "Desk" replaced the saved one (and dropped its deeplinks); the others were added.
        EXPECT_EQ(stored.size(), *test.stored == "Desk" ? 1u : 2u);
        // Replacing has to be a single set of the list. Removing the old workspace and then adding
        // the new one would count as two, and observers would see a list without it in between.
        EXPECT_EQ(rig.workspaces().workspaces.revision(), revision + 1) << "not one change of the list";
        EXPECT_FALSE(stored.back().appDeeplinks.has_value());
    }
}

// A method that changes the list answers only once the list is stored: a
// save that fails is an error, and the list is as the disk has it.
TEST(MCPBridgeMethodsTest, AChangeWhoseSaveFailsIsAnErrorAndLeavesTheListAsStored) {
    AgentRig rig(true);
    // This save must succeed before the hook is set: it gives the failing calls a workspace named
    // Desk to work on and the disk a list to compare with.
    ASSERT_EQ(rig.result("capture_workspace", {{"name", "Desk"}}).at("success"), true);
    // A copy, because the live list is compared with it after each failed call.
    const std::vector<Workspace> stored = rig.workspaces().workspaces.get();
    // The hook throws just before the rename, so the new content never takes the place of the
    // stored file.
    rig.store.fileDefaults->setBeforeRenameHookForTesting(
        [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });

    // Each call gets past its parameters and look-ups, so the save is what fails. The deeplink to
    // remove was never stored, as the call before it failed, and even so the answer is the failed
    // save.
    const std::pair<const char*, Json> calls[] = {
        {"capture_workspace", {{"name", "Lost"}}},
        {"set_deeplink",
         {{"name", "Desk"}, {"bundle_id", "org.example.Editor"}, {"window_index", 0}, {"value", "https://example.com/x"}}},
        {"remove_deeplink", {{"name", "Desk"}, {"bundle_id", "org.example.Editor"}, {"window_index", 0}}},
        {"delete_workspace", {{"name", "Desk"}}},
    };
    for (const auto& [method, params] : calls) {
        SCOPED_TRACE(method);
        const Json reply = rig.result(method, params);
        // Asserted first, because reading a reply that is not a text as a string would throw and
        // hide which method went wrong.
        ASSERT_TRUE(reply.is_string()) << reply.dump();
        EXPECT_TRUE(reply.get<std::string>().starts_with("Failed to save workspaces: ")) << reply;
        EXPECT_NE(reply.get<std::string>().find("the disk is full"), std::string::npos) << reply;
        // Compared after every call, so that a change left behind in memory is pinned on the
        // method that made it.
        EXPECT_EQ(Json(rig.workspaces().workspaces.get()), Json(stored));
    }
    // With the hook gone, the same deletion that just failed must work, which shows that the
    // failures left nothing in the way of later saves.
    rig.store.fileDefaults->setBeforeRenameHookForTesting({});
    EXPECT_EQ(rig.result("delete_workspace", {{"name", "Desk"}}).at("success"), true);
    EXPECT_TRUE(rig.workspaces().workspaces->empty());
}

TEST(MCPBridgeMethodsTest, CloseAppWindowsPressesEachCloseButtonThatIsThere) {
    AgentScene rig;
    const AXElement button = rig.editor->addElement({{"AXRole", "AXButton"}});
    // The Editor has two windows and only Notes gets a button. The Draft window is passed over
    // without an error, so the count is 1, not 2.
    rig.notes->setAttribute("AXCloseButton", button);
    EXPECT_EQ(rig.result("close_app_windows", {{"bundle_id", "org.example.Editor"}}),
              (Json{{"closed", 1}, {"bundleID", "org.example.Editor"}}));
    // The count in the reply is held against the presses the application received, so a window
    // that is merely counted would not pass.
    EXPECT_EQ(rig.editor->pressedElements(), std::vector<AXElement>{button});
}

TEST(MCPBridgeMethodsTest, OpenAppLaunchesOnlyAnInstalledPlainIdToTheFront) {
    AgentScene rig;
    rig.desk.installApplication({"org.example.Mail", "Mail", "", "/apps/org.example.Mail.desktop"});
    // Installed on purpose: the look-up could find this ID, so the refusal below must come from
    // its form. To the caller it looks the same as an application that is not installed.
    rig.desk.installApplication({"../org.example.Mail", "Sneaky", "", "/apps/x.desktop"});
    EXPECT_EQ(rig.result("open_app", {{"bundle_id", "org.example.Mail"}}),
              (Json{{"success", true}, {"bundleID", "org.example.Mail"}}));
    EXPECT_EQ(rig.result("open_app", {{"bundle_id", "../org.example.Mail"}}), "Not found: app '../org.example.Mail'");
    // The flag is the request to come to the front. A single entry shows that the refused ID never
    // got as far as a launch.
    EXPECT_EQ(rig.desk.launchRequests(), (std::vector<sim::SimLaunchRequest>{{"org.example.Mail", true}}));
}

// --- open_new_window on virtual time ---

struct NewWindowCall {
    Json result;
    Json error;  // the error object of an error reply
    // Stays at -1 if no reply comes, which no real delay can equal.
    double repliedAfter = -1;  // seconds after the request
};

// Sends the request and then moves the virtual clock until the reply is in. The delay is read
// inside the callback, at the moment of the reply.
NewWindowCall openNewWindow(AgentRig& rig, const std::string& bundleID) {
    NewWindowCall call;
    std::optional<std::string> reply;
    const double start = rig.desk.scheduler().elapsedSeconds();
    rig.bridge->handleRequest(Json{{"id", "w"}, {"method", "open_new_window"}, {"params", {{"bundle_id", bundleID}}}}.dump(),
                              [&](std::string text) {
                                  reply = std::move(text);
                                  call.repliedAfter = rig.desk.scheduler().elapsedSeconds() - start;
                              });
    // A thousand steps of 0.05 are 50 virtual seconds, ten times the wait for a window, so a
    // bridge that never answers ends the loop instead of hanging the test.
    for (int step = 0; !reply && step < 1000; ++step) {
        // Work that is already due runs before the clock moves. A reply that needs no waiting is
        // thus recorded with a delay of exactly 0.
        rig.desk.scheduler().runUntilIdle();
        if (!reply) rig.desk.scheduler().advance(0.05);
    }
    const Json whole = Json::parse(reply.value_or("null"));
    // A reply carries either a result or an error, and the one that is absent becomes null. The
    // tests compare that with Json().
    call.result = whole.value("result", Json());
    call.error = whole.value("error", Json());
    return call;
}

// An application with one window that does nothing about a request for another. A test that wants
// a second window has to add it or set up a way to open it.
struct SlowAppRig : AgentRig {
    SlowAppRig() {
        auto& app = desk.addApplication("org.example.Slow", "Slow");
        app.addWindow(Rect(10, 10, 300, 200), "One");
        // In front from the start, so that a test can tell whether another application was brought
        // forward.
        desk.setFrontmost(app);
        slow = &app;
    }
    sim::SimApplication* slow = nullptr;
};

TEST(MCPBridgeMethodsTest, OpenNewWindowPollsEveryTenthOfASecondForFiveSecondsAfterTheOpenerGaveUpThenAnswersAnError) {
    SlowAppRig never;
    const NewWindowCall failed = openNewWindow(never, "org.example.Slow");
    EXPECT_EQ(failed.result, Json());
    EXPECT_EQ(failed.error, (Json{{"message", "window did not appear within 5s"}}));
    // How long the opener tries before the polling starts is not written into the test. It is
    // worked out from the failed run: the whole delay less the five seconds of polling.
    const double openerDone = failed.repliedAfter - 5.0;
    EXPECT_GT(openerDone, 0.0);
    EXPECT_TRUE(never.log.contains("Slow"));

    // The same application whose window shows up between the second and third poll.
    SlowAppRig late;
    // The second rig is set up like the first, so its opener takes equally long. Polls fall at 0,
    // 0.1 and 0.2 seconds after that, and a window that appears at 0.15 is first seen by the one
    // at 0.2.
    late.desk.at(fromSeconds(openerDone + 0.15), [&late] { late.slow->addWindow(Rect(40, 40, 300, 200), "Two"); });
    const NewWindowCall found = openNewWindow(late, "org.example.Slow");
    EXPECT_EQ(found.result, (Json{{"success", true}, {"bundleID", "org.example.Slow"}, {"windowCount", 2}}));
    // The times are sums of floating-point steps, so a tiny difference is allowed, far smaller
    // than the tenth of a second between polls.
    EXPECT_NEAR(found.repliedAfter, openerDone + 0.2, 1e-6);
}

TEST(MCPBridgeMethodsTest, OpenNewWindowOfAnApplicationThatOpensOneAtOnceRepliesWithTheNewCount) {
    SlowAppRig rig;
    // This application answers the typed key itself: key code 45 adds a window straight away, and
    // other keys do nothing.
    rig.slow->setKeyHandler([&rig](std::uint16_t keyCode, std::uint64_t) {
        if (keyCode == 45) rig.slow->addWindow(Rect(60, 60, 300, 200), "New");
    });
    const NewWindowCall call = openNewWindow(rig, "org.example.Slow");
    EXPECT_EQ(call.result, (Json{{"success", true}, {"bundleID", "org.example.Slow"}, {"windowCount", 2}}));
    // Well below the five seconds of polling: once the new window is there, the reply must not
    // wait for the rest of that time.
    EXPECT_LT(call.repliedAfter, 1.0);
}

TEST(MCPBridgeMethodsTest, OpenNewWindowTakesTheApplicationsOwnActionAndTypesNoKey) {
    SlowAppRig rig;
    // The last value declares that the application has a new-window action of its own, which is
    // the difference from the test before. No key handler is set, so a key would open nothing.
    rig.desk.installApplication({"org.example.Slow", "Slow", "", "/apps/org.example.Slow.desktop", {}, true});
    const NewWindowCall call = openNewWindow(rig, "org.example.Slow");
    EXPECT_EQ(call.result, (Json{{"success", true}, {"bundleID", "org.example.Slow"}, {"windowCount", 2}}));
    EXPECT_EQ(rig.desk.newWindowActionRuns(), std::vector<std::string>{"org.example.Slow"});
    // The action must come instead of the key, not in addition to it, or an application that
    // answers both would open two windows.
    EXPECT_TRUE(rig.desk.keyEvents().empty());
}

// Nothing can open a window of a terminal that declares no action of its
// own: the error comes at once, and the terminal is neither brought forward
// nor typed into.
TEST(MCPBridgeMethodsTest, OpenNewWindowOfATerminalWithoutAnActionOfItsOwnAnswersAnErrorAtOnce) {
    SlowAppRig rig;
    // Added after Slow and not made frontmost, so Slow stays in front and a wrongly activated
    // terminal would show.
    sim::SimApplication& terminal = rig.desk.addApplication("xterm", "XTerm");
    terminal.addWindow(Rect(20, 20, 300, 200), "Shell");
    const NewWindowCall call = openNewWindow(rig, "xterm");
    EXPECT_EQ(call.result, Json());
    EXPECT_EQ(call.error, (Json{{"message", "Cannot open a new window of 'xterm': it is a terminal that declares no "
                                            "new-window action of its own, and a key typed into it would reach its "
                                            "shell"}}));
    // Exactly zero: the refusal is given before the clock moves, without an attempt to open a
    // window and without polling.
    EXPECT_EQ(call.repliedAfter, 0.0);
    EXPECT_TRUE(rig.desk.keyEvents().empty());
    // Compared by process, so that the application in front is the very one the rig put there.
    EXPECT_EQ(rig.desk.frontmostApplication()->pid, rig.slow->pid());
    EXPECT_EQ(terminal.windows().size(), 1u);
}

}  // namespace
}  // namespace quorvale::testing
