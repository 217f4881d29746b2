// Tests of the "quorvale" address scheme: each address to the service it reaches or the one warning it logs.
#include "shell/url_scheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/shortcut_service_rig.h"

namespace quorvale {
namespace {

using testing::ShortcutServiceRig;

const Rect kStart(100, 100, 500, 400);
const Rect kLeftHalf(0, 0, 720, 875);
const Rect kRightHalf(720, 0, 720, 875);
const Rect kRightThird(960, 0, 480, 875);

// The address scheme over the real snapping service, workspace list and
// space manager of the simulated desktop; the windows it opens record their
// call in `effects`, as does a switch of the active space.
class UrlSchemeTest : public ::testing::Test {
protected:
    UrlSchemeTest() {
        work = rig.spaces->addSpace("Work");
        // Differs from the global space's name only in case.
        rig.spaces->addSpace("GLOBAL");
        elsewhere = rig.spaces->addSpace("Elsewhere");
        rig.workspaces->addWorkspace(testing::makeWorkspace("Work"));
        rig.workspaces->addWorkspace(testing::makeWorkspace("WORK"));
        rig.workspaces->addWorkspace(testing::makeWorkspace("Café"));
        scheme = std::make_unique<UrlScheme>(parts());
    }

    UrlSchemeParts parts(bool withWindows = true) {
        UrlSchemeParts parts{
            .snapping = rig.window.snapping,
            .workspaces = *rig.workspaces,
            .spaces = *rig.spaces,
            .restoreWorkspace = {},
            .saveCurrentWorkspace = {},
            .showCommandPalette = {},
            .showSettings = {},
            .logger = rig.log().service(),
        };
        if (withWindows) {
            parts.restoreWorkspace = [this](Workspace workspace, bool automatic) {
                effects.push_back("restore " + workspace.name + (automatic ? " automatic" : " by hand"));
            };
            parts.saveCurrentWorkspace = [this] { effects.push_back("save workspace"); };
            parts.showCommandPalette = [this] { effects.push_back("palette"); };
            parts.showSettings = [this] { effects.push_back("settings"); };
        }
        return parts;
    }

    // Hands `urls` over from a known state (the window where it started,
    // the space Elsewhere active, a clean log) and lets the snap's task run.
    void handle(std::vector<std::string> urls) {
        rig.focused->setScreenFrame(kStart);
        rig.workspaces->setActiveSpaceId(elsewhere.id);
        rig.scheduler().runUntilIdle();
        rig.log().clear();
        effects.clear();
        scheme->handleUrls(std::move(urls));
        rig.scheduler().runUntilIdle();
    }

    // What the handler did: the calls and space switches in `effects`, then
    // its warnings.
    std::vector<std::string> outcome() {
        std::vector<std::string> out = effects;
        const auto active = rig.workspaces->activeSpaceId.get();
        if (active != elsewhere.id) {
            std::string name = "Global";
            for (const auto& space : rig.spaces->storedSpaces()) {
                if (space.id == active) name = space.name;
            }
            out.push_back("space " + name);
        }
        // Warnings by their level: the routing line is the only other one.
        const std::string tag = "[" + std::string(UrlScheme::serviceName) + "] ";
        const auto warning = tallywick::LogLevel(tallywick::LogLevel::warning).emoji();
        for (const std::string& line : rig.log().lines()) {
            const auto at = line.find(tag);
            if (at == std::string::npos) continue;
            const std::string message = line.substr(line.find("] ", at + tag.size()) + 2);
            if (line.starts_with(warning)) {
                out.push_back(message);
            } else {
                EXPECT_TRUE(message.starts_with("URL handler: host=")) << line;
            }
        }
        return out;
    }

    ShortcutServiceRig rig;
    WorkspaceSpace work;
    WorkspaceSpace elsewhere;
    std::vector<std::string> effects;
    std::unique_ptr<UrlScheme> scheme;
};

TEST_F(UrlSchemeTest, EachAddressReachesItsServiceOrLogsItsOneWarning) {
    struct Case {
        std::string url;
        std::vector<std::string> outcome;
        Rect frame = kStart;
    };
    const std::string longName(5000, 'a');
    const Case cases[] = {
        // Snap: the scheme in any case, host and position exactly.
        {"quorvale://snap?position=leftHalf", {}, kLeftHalf},
        {"QUORVALE://snap?position=leftHalf", {}, kLeftHalf},
        {"Quorvale://snap/ignored?position=rightThird#part", {}, kRightThird},
        {"quorvale://snap:80?position=leftHalf", {}, kLeftHalf},
        {"quorvale://Snap?position=leftHalf", {"URL handler: unknown host 'Snap'"}},
        {"quorvale://snap?position=lefthalf", {"URL handler: unknown snap position 'lefthalf'"}},
        {"quorvale://snap?position=topThird", {"URL handler: unknown snap position 'topThird'"}},
        {"quorvale://snap", {"URL handler: snap missing ?position="}},
        {"quorvale://snap?position", {"URL handler: snap missing ?position="}},
        // The last valued item wins; a valueless one deletes; an empty
        // value is a value.
        {"quorvale://snap?position=leftHalf&position=rightHalf", {}, kRightHalf},
        {"quorvale://snap?position=leftHalf&position", {"URL handler: snap missing ?position="}},
        {"quorvale://snap?position&position=rightHalf", {}, kRightHalf},
        {"quorvale://snap?position=rightHalf&position=", {"URL handler: unknown snap position ''"}},
        {"quorvale://snap?x=1&&position=right%48alf", {}, kRightHalf},
        // Workspaces: no default action; names in any case, the earlier of
        // two that differ only in case; only the first path component counts.
        {"quorvale://workspace?name=Work", {"URL handler: unknown workspace action ''"}},
        {"quorvale://workspace/Restore?name=Work", {"URL handler: unknown workspace action 'Restore'"}},
        {"quorvale://workspace/restore?name=work", {"restore Work automatic"}},
        {"quorvale://workspace/restore/extra?name=WORK", {"restore Work automatic"}},
        {"quorvale://workspace//restore/?name=Work", {"restore Work automatic"}},
        {"quorvale://workspace/restore?name=CAF%C3%89", {"restore Café automatic"}},
        {"quorvale://workspace/restore", {"URL handler: workspace/restore missing ?name="}},
        {"quorvale://workspace/restore?name=Work&name", {"URL handler: workspace/restore missing ?name="}},
        {"quorvale://workspace/restore?name=Nope", {"URL handler: no workspace named 'Nope'"}},
        {"quorvale://workspace/restore?name=%20Work", {"URL handler: no workspace named ' Work'"}},
        {"quorvale://workspace/save?name=Ignored", {"save workspace"}},
        // Spaces: the global space before a user's space of the same name.
        {"quorvale://space/switch?name=global", {"space Global"}},
        {"quorvale://space/switch?name=wORK", {"space Work"}},
        {"quorvale://space?name=Work", {"URL handler: unknown space action ''"}},
        {"quorvale://space/Switch?name=Work", {"URL handler: unknown space action 'Switch'"}},
        {"quorvale://space/switch", {"URL handler: space/switch missing ?name="}},
        {"quorvale://space/switch?name=Nope", {"URL handler: no space named 'Nope'"}},
        // Windows; action and parameters count for nothing.
        {"quorvale://palette", {"palette"}},
        {"quorvale://settings/general?tab=1", {"settings"}},
        {"quorvale://", {"URL handler: unknown host ''"}},
        {"quorvale:snap?position=leftHalf", {"URL handler: unknown host ''"}},
        // Hostile text is refused whole, and none of it reaches the log.
        {"quorvale://snap?position=left%0AHalf", {"URL handler: refused a malformed URL (a control character)"}},
        {"quorvale://snap?position=leftHalf\n", {"URL handler: refused a malformed URL (a control character)"}},
        {"quorvale://snap?position=leftHalf#\x1b[2J", {"URL handler: refused a malformed URL (a control character)"}},
        {"quorvale://space/switch?name=W%C2%85", {"URL handler: refused a malformed URL (a control character)"}},
        {"quorvale://snap?position=%zzleftHalf", {"URL handler: refused a malformed URL (a broken percent escape)"}},
        {"quorvale://snap?position=leftHalf%4", {"URL handler: refused a malformed URL (a broken percent escape)"}},
        {"quorvale://snap?position=%FF", {"URL handler: refused a malformed URL (bytes that are not UTF-8)"}},
        {"quorvale://snap?position=\xC0\xAF", {"URL handler: refused a malformed URL (bytes that are not UTF-8)"}},
        {"quorvale://snap?position=%ED%A0%80", {"URL handler: refused a malformed URL (bytes that are not UTF-8)"}},
        {"quorvale://snap:x?position=leftHalf", {"URL handler: refused a malformed URL (a port that is no number)"}},
        {"quorvale://[::1?position=leftHalf", {"URL handler: refused a malformed URL (a broken host)"}},
        {"quorvale://snap?position=leftHalf&pad=" + longName,
         {"URL handler: refused a URL of 5038 bytes (at most 4096)"}},
        // Not ours: nothing happens and nothing is logged.
        {"quorvalex://snap?position=leftHalf", {}},
        {"http://snap?position=leftHalf", {}},
        {"snap?position=leftHalf", {}},
        {"://snap?position=leftHalf", {}},
        {"", {}},
        {"http://x/" + longName + "\n", {}},
    };
    const std::string warned = "URL handler: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 80));
        handle({c.url});
        EXPECT_EQ(outcome(), c.outcome);
        EXPECT_EQ(rig.focused->screenFrame(), c.frame);
        // What a copy given the address says of it: the warning without the
        // log's prefix, "not a quorvale:// address" for one it drops; asking
        // does nothing and logs nothing.
        std::optional<std::string> refusal;
        if (!c.outcome.empty() && c.outcome.back().starts_with(warned)) {
            refusal = c.outcome.back().substr(warned.size());
        } else if (c.outcome.empty() && c.frame == kStart) {
            refusal = "not a quorvale:// address";
        }
        EXPECT_EQ(scheme->refusal(c.url), refusal);
        rig.scheduler().runUntilIdle();
        EXPECT_EQ(outcome(), c.outcome) << "asking why did something";
        EXPECT_EQ(rig.focused->screenFrame(), c.frame);
    }
}

TEST_F(UrlSchemeTest, ARoutedAddressIsLoggedWithItsHostActionAndParametersFirst) {
    struct Case {
        std::string url;
        std::string line;
    };
    const Case cases[] = {
        {"quorvale://workspace/restore/x?name=Work&b=%22q%5C",
         R"(URL handler: host=workspace action=restore params=["b": "\"q\\", "name": "Work"])"},
        {"quorvale://Snap", "URL handler: host=Snap action= params=[:]"},
        {"quorvale://palette?x", "URL handler: host=palette action= params=[:]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        handle({c.url});
        const auto messages = rig.log().messages(UrlScheme::serviceName);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front(), c.line);
    }
    // A refusal before routing is the warning alone.
    handle({"quorvale://snap?position=%zz"});
    EXPECT_EQ(rig.log().messages(UrlScheme::serviceName).size(), 1u);
}

TEST_F(UrlSchemeTest, ARefusedAddressInAListDoesNotStopTheOthers) {
    handle({"quorvale://palette", "quorvale://workspace?name=Work", "quorvale://palette",
            "quorvale://snap?position=%0A", "quorvale://snap?position=rightHalf"});
    EXPECT_EQ(outcome(), (std::vector<std::string>{"palette", "palette", "URL handler: unknown workspace action ''",
                                                   "URL handler: refused a malformed URL (a control character)"}));
    EXPECT_EQ(rig.focused->screenFrame(), kRightHalf);
}

TEST_F(UrlSchemeTest, AWindowThatDoesNotExistYetIsNamedAsNotAvailable) {
    scheme = std::make_unique<UrlScheme>(parts(false));
    const std::pair<std::string, std::string> cases[] = {
        {"quorvale://palette", "URL handler: the command palette is not available"},
        {"quorvale://settings", "URL handler: the settings window is not available"},
        {"quorvale://workspace/save", "URL handler: saving a workspace is not available"},
        {"quorvale://workspace/restore?name=Work", "URL handler: restoring a workspace is not available"},
    };
    for (const auto& [url, warning] : cases) {
        SCOPED_TRACE(url);
        handle({url});
        EXPECT_EQ(outcome(), std::vector<std::string>{warning});
    }
}

// Every byte at every place of a valid address: never a crash, never more
// than one warning, and a control character or stray byte never runs.
TEST_F(UrlSchemeTest, NoByteAnywhereMakesTheHandlerDoMoreThanOneThing) {
    const std::string base = "quorvale://space/switch?name=Work";
    for (std::size_t at = 0; at <= base.size(); ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string url = base;
            url.insert(at, 1, static_cast<char>(byte));
            handle({url});
            const auto result = outcome();
            ASSERT_LE(result.size(), 1u) << "byte " << byte << " at " << at;
            const bool printable = byte >= 0x20 && byte < 0x7F;
            if (!printable && !result.empty()) {
                ASSERT_TRUE(result.front().starts_with("URL handler: ")) << result.front();
            }
        }
    }
}

}  // namespace
}  // namespace quorvale
