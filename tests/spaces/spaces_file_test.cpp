// Tests of the spaces file: its form, where it lives, damaged files set aside and never overwritten.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "space_rig.h"
#include "support/deep_json.h"

namespace quorvale {
namespace {

using testing::SpaceRig;

const char* const idA = "6F1C2A4E-0B7D-4C3A-9E51-2D8B7F0A1C11";
const char* const idB = "9D3E5F70-1A2B-4C3D-8E4F-5A6B7C8D9E0F";

// A spaces file as found at start (none: no file) and what the manager makes
// of it. `written` is the "spaces" array of the file rewritten at start; none
// means the file was damaged: nothing loads, it is set aside byte for byte
// and nothing is written in its place.
// Every start of the test program registers each case and copies it several
// times, so the file's text (8 MiB in one case) is shared, not copied.
struct FileCase {
    FileCase(const char* caseLabel, std::optional<std::string> text, std::vector<std::string> names,
             std::optional<std::string> rewritten)
        : label(caseLabel),
          fileText(text ? std::make_shared<const std::string>(std::move(*text)) : nullptr),
          loadedNames(std::move(names)),
          written(std::move(rewritten)) {}
    const char* label;
    std::shared_ptr<const std::string> fileText;
    std::vector<std::string> loadedNames;
    std::optional<std::string> written;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class SpacesFileTest : public ::testing::TestWithParam<FileCase> {};

// What a start made of the case's file, whichever way the file was read.
void expectLoaded(const FileCase& c, SpaceRig& rig, const SpaceManager& manager) {
    EXPECT_EQ(testing::namesOf(manager.storedSpaces()), c.loadedNames);
    if (c.written) {
        EXPECT_EQ(rig.writtenSpaces(), Json::parse(*c.written));
        EXPECT_TRUE(rig.setAsideFiles().empty());
        EXPECT_FALSE(rig.log.contains("Failed to load spaces.json"));
    } else {
        EXPECT_FALSE(std::filesystem::exists(rig.file)) << "the damaged file was written over";
        const auto kept = rig.setAsideFiles();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(atomicfile::read(kept[0]), *c.fileText);
        EXPECT_EQ(rig.log.linesContaining("Failed to load spaces.json: ").size(), 1u);
        EXPECT_TRUE(rig.log.contains("Set the damaged spaces.json aside as " + kept[0].string()));
    }
}

TEST_P(SpacesFileTest, LoadsAndRewritesAtStart) {
    const FileCase& c = GetParam();
    SpaceRig rig;
    if (c.fileText) rig.writeFile(*c.fileText);
    expectLoaded(c, rig, rig.make());
}

// As the program reads it: nothing is read, written or set aside by the
// call, and the hand-over brings what a start on the main thread does.
TEST_P(SpacesFileTest, LoadsAndRewritesOnATaskAndHandsOverInOneStep) {
    const FileCase& c = GetParam();
    SpaceRig rig;
    if (c.fileText) rig.writeFile(*c.fileText);
    SpaceManagerOptions options;
    options.background = &rig.scheduler;
    SpaceManager& manager = rig.make(options);
    EXPECT_TRUE(manager.isLoading());
    EXPECT_TRUE(manager.storedSpaces().empty());
    EXPECT_EQ(rig.fileText(), c.fileText ? std::optional<std::string>(*c.fileText) : std::nullopt);

    rig.scheduler.runUntilIdle();
    EXPECT_FALSE(manager.isLoading());
    expectLoaded(c, rig, manager);
    const std::vector<std::string> told = c.loadedNames.empty()
                                              ? std::vector<std::string>{}
                                              : std::vector<std::string>{notification_names::spaceDidChange,
                                                                         notification_names::refreshStatusMenu};
    EXPECT_EQ(rig.posted, told);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SpacesFileTest,
    ::testing::Values(
        FileCase{"noFile", std::nullopt, {}, "[]"},
        FileCase{"secondSpaceLacksName",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A"}, {"id": ")" + idB + R"("}]})",
                 {},
                 std::nullopt},
        FileCase{"nullFolder",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "folder": null}]})",
                 {"A"},
                 std::string(R"([{"id": ")") + idA + R"(", "name": "A"}])"},
        FileCase{"copyOfTheGlobalSpaceDropped",
                 std::string(R"({"spaces": [{"id": ")") + testing::globalIdText + R"(", "name": "Global"},
                                            {"id": ")" + idA + R"(", "name": "A"}]})",
                 {"A"},
                 std::string(R"([{"id": ")") + idA + R"(", "name": "A"}])"},
        FileCase{"lowerCaseIdWrittenUpperCase",
                 R"({"spaces": [{"id": "6f1c2a4e-0b7d-4c3a-9e51-2d8b7f0a1c11", "name": "A", "shortcutKeyCode": 18,
                                 "shortcutModifiers": 1048576}]})",
                 {"A"},
                 std::string(R"([{"id": ")") + idA +
                     R"(", "name": "A", "shortcutKeyCode": 18, "shortcutModifiers": 1048576}])"},
        FileCase{"keyCodeBeyond16Bits",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "shortcutKeyCode": 70000}]})",
                 {},
                 std::nullopt},
        FileCase{"negativeModifiers",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "shortcutModifiers": -5}]})",
                 {},
                 std::nullopt},
        FileCase{"unknownMemberDropped",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "color": "red"}],
                                "version": 2})",
                 {"A"},
                 std::string(R"([{"id": ")") + idA + R"(", "name": "A"}])"},
        FileCase{"duplicateIdsKeptInFileOrder",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "B"}, {"id": ")" + idA +
                     R"(", "name": "A"}]})",
                 {"B", "A"},
                 std::string(R"([{"id": ")") + idA + R"(", "name": "B"}, {"id": ")" + idA + R"(", "name": "A"}])"},
        FileCase{"truncated", std::string(R"({"spaces": [{"id": ")") + idA, {}, std::nullopt},
        FileCase{"largerThanTheLimit",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": ")" +
                     std::string(SpaceManager::maxFileBytes, 'n') + R"("}]})",
                 {},
                 std::nullopt},
        FileCase{"noSpacesMember", R"({"Spaces": []})", {}, std::nullopt},
        FileCase{"nestedFarTooDeep",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "extra": )" +
                     testing::nestedArrays(testing::crashingDepth) + "}]}",
                 {},
                 std::nullopt},
        // The file's object, the list and the space take the first three levels.
        FileCase{"nestedToTheDepthLimit",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "extra": )" +
                     testing::nestedArrays(jsoncodec::maxNestingDepth - 3) + "}]}",
                 {"A"},
                 std::string(R"([{"id": ")") + idA + R"(", "name": "A"}])"},
        FileCase{"nestedOnePastTheDepthLimit",
                 std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": "A", "extra": )" +
                     testing::nestedArrays(jsoncodec::maxNestingDepth - 2) + "}]}",
                 {},
                 std::nullopt}),
    [](const ::testing::TestParamInfo<FileCase>& caseInfo) { return std::string(caseInfo.param.label); });

TEST(SpacesFileTest, TheWholeFileIsAnObjectWithTheSpacesAlone) {
    SpaceRig rig;
    SpaceManager& manager = rig.make();
    manager.addSpace("A");
    const Json file = Json::parse(rig.fileText().value());
    ASSERT_TRUE(file.is_object());
    EXPECT_EQ(file.size(), 1u);
    ASSERT_EQ(file.at("spaces").size(), 1u);
    // Pretty-printed: one member per line.
    EXPECT_NE(rig.fileText()->find("\n  \"spaces\""), std::string::npos);
}

TEST(SpacesFileTest, WithoutAnOverrideTheFileLivesInTheHomeConfigFolder) {
    SpaceRig rig;
    SpaceManagerOptions options;
    options.spacesFileURLOverride = rig.file;
    SpaceManager& manager = rig.make(options);
    EXPECT_EQ(manager.spacesFileURL(), rig.file);

    // The test run's home is a throw-away folder.
    const auto standardFile = AppPaths().homeConfigFolder() / "spaces.json";
    SpaceManager standard(rig.defaults, rig.notifications, rig.registry, rig.scheduler, rig.toasts,
                          rig.log.service());
    EXPECT_EQ(standard.spacesFileURL(), standardFile);
    EXPECT_TRUE(std::filesystem::exists(standardFile));
    std::filesystem::remove(standardFile);
}

// A start writes the file only when its present form differs: one already
// in that form is not replaced (an atomic write would give it a new inode).
TEST(SpacesFileTest, AFileAlreadyInItsPresentFormIsNotWrittenAgainAtStart) {
    SpaceRig rig;
    SpaceManager& first = rig.make();
    first.addSpace("A");
    const std::optional<std::string> written = rig.fileText();
    ASSERT_TRUE(written);

    SpaceRig again;
    again.writeFile(*written);
    struct stat before {};
    ASSERT_EQ(::stat(again.file.c_str(), &before), 0);
    again.make();

    struct stat after {};
    ASSERT_EQ(::stat(again.file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(again.fileText(), written);
}

// A damaged file stays set aside; the user's first change writes the new
// list, not the old content and not an empty list at start.
TEST(SpacesFileTest, AfterADamagedFileTheFirstChangeWritesTheNewList) {
    SpaceRig rig;
    const std::string damaged = std::string(R"({"spaces": [{"id": ")") + idA + R"(", "name": 5}]})";
    rig.writeFile(damaged);
    SpaceManager& manager = rig.make();
    ASSERT_FALSE(std::filesystem::exists(rig.file));

    manager.setFolderForSpaces("Work", {});  // a change that saves, even with nothing matched
    EXPECT_EQ(rig.writtenSpaces(), Json::array());
    manager.addSpace("New");

    EXPECT_EQ(testing::namesOf(manager.storedSpaces()), std::vector<std::string>{"New"});
    ASSERT_EQ(rig.writtenSpaces().size(), 1u);
    EXPECT_EQ(rig.writtenSpaces()[0].at("name"), "New");
    const auto kept = rig.setAsideFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(atomicfile::read(kept[0]), damaged);
}

// A kill between a write and its rename leaves a temporary file behind;
// the next start removes it, and keeps the file itself.
TEST(SpacesFileTest, LoadingRemovesTemporariesLeftByAKilledWriter) {
    SpaceRig rig;
    const std::string stored = testing::spacesFileText({});
    rig.writeFile(stored);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const std::filesystem::path leftOver =
        rig.file.parent_path() / (".spaces.json.tmp-" + std::to_string(child) + "-0");
    atomicfile::write(leftOver, "half a write");

    rig.make();

    EXPECT_FALSE(std::filesystem::exists(leftOver));
    EXPECT_TRUE(std::filesystem::exists(rig.file));
}

// Something that exists at the file's place but cannot be read (here a
// folder) is moved aside too, with an error line, instead of being silently
// treated as no spaces and replaced.
TEST(SpacesFileTest, AnUnreadableFileIsSetAsideAndLogged) {
    SpaceRig rig;
    std::filesystem::create_directories(rig.file);
    atomicfile::write(rig.file / "inside", "keep me");

    SpaceManager& manager = rig.make();

    EXPECT_TRUE(manager.storedSpaces().empty());
    EXPECT_TRUE(rig.log.contains("Failed to load spaces.json: "));
    EXPECT_FALSE(std::filesystem::exists(rig.file));
    const auto kept = rig.setAsideFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(atomicfile::read(kept[0] / "inside"), "keep me");

    manager.addSpace("A");
    EXPECT_EQ(rig.writtenSpaces().size(), 1u);
}

// A change that cannot be written is undone: the spaces shown are the ones
// a restart finds.
TEST(SpacesFileTest, AFailedSaveIsLoggedAndUndone) {
    SpaceRig rig;
    SpaceManager& manager = rig.make();
    manager.addSpace("Kept");
    rig.log.clear();
    rig.posted.clear();
    // The folder cannot be made again: a plain file stands in its way.
    std::filesystem::remove_all(rig.file.parent_path());
    atomicfile::write(rig.file.parent_path(), "in the way");

    manager.addSpace("A");

    EXPECT_EQ(testing::namesOf(manager.storedSpaces()), std::vector<std::string>{});
    const auto failures = rig.log.linesContaining("Failed to save spaces.json: ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_GT(failures[0].size(), std::string("Failed to save spaces.json: ").size() + 10) << "no reason given";
    EXPECT_EQ(rig.posted, (std::vector<std::string>{"spaceDidChange", "RefreshStatusMenu"}));
}

// What "defaultSpaceFallbackUUID" holds before the first run (none: absent),
// and whether that text is the global space's id from then on.
struct FallbackCase {
    const char* label;
    std::optional<Json> stored;
    bool keepsStoredText;
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.label; }

class FallbackUuidTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackUuidTest, TheGlobalSpaceKeepsOneIdAcrossRuns) {
    const FallbackCase& c = GetParam();
    SpaceRig rig;
    rig.defaults.removeObject(SpaceManager::defaultSpaceFallbackUUIDKey);
    if (c.stored) rig.defaults.setObject(SpaceManager::defaultSpaceFallbackUUIDKey, *c.stored);

    const Uuid first = rig.make().defaultFallbackSpace().id;
    const auto storedText = rig.defaults.string(SpaceManager::defaultSpaceFallbackUUIDKey);
    ASSERT_TRUE(storedText.has_value());
    if (c.keepsStoredText) {
        EXPECT_EQ(*storedText, c.stored->get<std::string>());
    } else {
        EXPECT_EQ(*storedText, first.uuidString()) << "a fresh id must be written back, upper case";
    }

    const Uuid second = rig.make().defaultFallbackSpace().id;
    EXPECT_EQ(second, first);
    EXPECT_EQ(rig.manager->defaultFallbackSpace().name, "Global");
}

INSTANTIATE_TEST_SUITE_P(
    Values, FallbackUuidTest,
    ::testing::Values(FallbackCase{"absent", std::nullopt, false},
                      FallbackCase{"notAUuid", Json("not-a-uuid"), false},
                      FallbackCase{"aNumber", Json(42), false},
                      FallbackCase{"lowerCaseUuid", Json("0b5d9c3e-7a41-4f2b-8c6d-1e9f2a3b4c5d"), true}),
    [](const ::testing::TestParamInfo<FallbackCase>& caseInfo) { return std::string(caseInfo.param.label); });

TEST(FallbackUuidTest, TheGlobalSpaceIsMadeOnlyWhenFirstNeeded) {
    SpaceRig rig;
    rig.defaults.removeObject(SpaceManager::defaultSpaceFallbackUUIDKey);
    SpaceManager& manager = rig.make();  // an empty file needs no global space
    EXPECT_FALSE(rig.defaults.contains(SpaceManager::defaultSpaceFallbackUUIDKey));
    const auto all = manager.spaces();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(rig.defaults.string(SpaceManager::defaultSpaceFallbackUUIDKey), all[0].id.uuidString());
}

}  // namespace
}  // namespace quorvale
