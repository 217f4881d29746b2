// One request line to one reply line: what counts as a request, the dispatch by exact name and the error texts.
#include <gtest/gtest.h>

#include "agent/agent_rig.h"
#include "support/deep_json.h"

namespace quorvale::testing {
namespace {

// The id is "unknown" in this reply even when the line carried a usable one: {"id":"own"} without
// a method is answered with it too, so a client can't match this error to its request by id.
const char* const invalidReply = R"({"id":"unknown","error":{"message":"Invalid JSON-RPC request"}})";

// Each line goes straight to the bridge through rawCall, without a socket, so framing plays no
// part here. The cases fail at different depths: no JSON at all, JSON of the wrong shape, an
// object with a wrong or absent member, and text left over after a complete object.
TEST(AgentProtocolTest, LinesThatAreNoRequestGetTheInvalidRequestReply) {
    AgentRig rig;
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        {"not JSON", "hello"},
        {"empty", ""},
        {"white space only", " \r"},
        {"an array", R"([{"id":"1","method":"list_spaces"}])"},
        {"a bare string", R"("list_spaces")"},
        {"a number id", R"({"id":1,"method":"list_spaces"})"},
        {"a string id without a method", R"({"id":"own"})"},
        {"a method that is no string", R"({"id":"own","method":7})"},
        {"two objects on one line", R"({"id":"1","method":"list_spaces"}{"id":"2","method":"list_spaces"})"},
        {"nested deeper than any document of ours", R"({"id":"1","method":"list_spaces","params":)" +
                                                        nestedArrays(crashingDepth) + "}"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Both sides are parsed before they are compared, so the order of members and the spacing
        // don't matter. A request that got no answer comes back as "<no reply>", which is no JSON
        // and fails here as well.
        EXPECT_EQ(Json::parse(rig.rawCall(test.line)), Json::parse(invalidReply));
    }
}

// Params of the wrong type don't make the request invalid. ["leftHalf"] and null both reach
// snap_window as if nothing had been given, so the error carries the request's own id and names
// the absent position.
TEST(AgentProtocolTest, MethodsAreMatchedExactlyAndParamsOfAnotherTypeCountAsNone) {
    AgentRig rig;
    struct Case {
        const char* name;
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        {"unknown method", R"({"id":"7","method":"make_coffee"})",
         R"({"id":"7","error":{"message":"Unknown method: make_coffee"}})"},
        {"wrongly cased method", R"({"id":"8","method":"List_Spaces"})",
         R"({"id":"8","error":{"message":"Unknown method: List_Spaces"}})"},
        {"array params", R"({"id":"9","method":"snap_window","params":["leftHalf"]})",
         R"({"id":"9","error":{"message":"Missing required param: position"}})"},
        {"null params", R"({"id":"10","method":"snap_window","params":null})",
         R"({"id":"10","error":{"message":"Missing required param: position"}})"},
        {"a version member is ignored and not echoed", R"({"jsonrpc":"2.0","id":"11","method":"list_workspaces"})",
         R"({"id":"11","result":[]})"},
        {"carriage return around the object", "\r" R"({"id":"12","method":"list_workspaces"})" "\r",
         R"({"id":"12","result":[]})"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Json::parse(rig.rawCall(test.line)), Json::parse(test.reply));
    }
}

// The bridge doesn't treat a repeated id as a duplicate: the second call gets the full result
// again, not an error or a stored refusal.
TEST(AgentProtocolTest, TwoRequestsWithOneIdAreBothAnsweredWithIt) {
    AgentRig rig;
    const std::string line = R"({"id":"same","method":"list_workspaces"})";
    EXPECT_EQ(Json::parse(rig.rawCall(line)), Json::parse(R"({"id":"same","result":[]})"));
    EXPECT_EQ(Json::parse(rig.rawCall(line)), Json::parse(R"({"id":"same","result":[]})"));
}

TEST(AgentProtocolTest, TheDispatchTableHasTheTwentyThreeMethodsInOrder) {
    // Comparing whole vectors pins spelling, count and order together, so adding, renaming or
    // moving a method has to change this list too.
    EXPECT_EQ(MCPBridgeService::methodNames(),
              (std::vector<std::string>{"snap_window", "get_frontmost_window", "list_workspaces", "restore_workspace",
                                        "list_spaces", "list_windows", "list_displays", "get_workspace_layout",
                                        "capture_workspace", "delete_workspace", "set_deeplink", "remove_deeplink",
                                        "get_logs", "open_app", "open_new_window", "activate_app",
                                        "apply_workspace_layout", "discover_new_window_shortcut",
                                        "inspect_app_windows", "preview_capture", "get_workspace_detail",
                                        "close_app_windows", "get_restoration_status"}));
}

TEST(AgentProtocolTest, AnErrorOfAServiceSaysWhatHappenedWithItsKindAndCase) {
    struct Case {
        const char* name;
        bool windowManagerRuns;
        const char* reply;
    };
    // The braced list lives until the loop ends, so the reference to each case stays valid. Every
    // case builds its own rig, and neither adds an application.
    for (const Case& c : {
             Case{"no application is active", true,
                  "No window to snap: no window is active (Quorvale.WindowSnappingError error 0.)"},
             Case{"no window manager runs", false,
                  "No window to snap: no window manager is running (Quorvale.WindowSnappingError error 2.)"},
         }) {
        SCOPED_TRACE(c.name);
        AgentRig rig;
        // The rig's constructor has already set this to true and made the bridge, so the false
        // case also shows that the state is looked up when the call is made. It changes the reply
        // from error 0 to error 2.
        rig.desk.setTrusted(c.windowManagerRuns);
        // result() returns the error's message as a string when the reply has an error, which is
        // why it can be compared with plain text.
        EXPECT_EQ(rig.result("snap_window", {{"position", "leftHalf"}}), c.reply);
    }
}

}  // namespace
}  // namespace quorvale::testing
