// Tests of the workspace manager window's presenter: its list, delete question, clone, edit, import, export and notice.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "manager/workspace_manager_rig.h"
#include "platform/atomic_file.h"
#include "platform/json_codec.h"
#include "shortcuts/shortcut_name.h"
#include "workspaces/workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceManagerRig;
using testing::makeWorkspace;
using testing::namesOf;

// No predefined shortcut uses it.
constexpr KeyCombination kManagerFreeKeys{40, kControlOption | modifier::shift};

std::vector<std::string> managerListedNames(const WorkspaceManager& manager) { return namesOf(manager.listed.get()); }

const Workspace* managerNamed(const std::vector<Workspace>& list, const std::string& name, std::size_t nth = 0) {
    for (const Workspace& w : list) {
        if (w.name == name && nth-- == 0) return &w;
    }
    return nullptr;
}

TEST(WorkspaceManagerList, ListsTheActiveSpacesOwnWorkspacesAndFollowsTheSwitch) {
    WorkspaceManagerRig rig;
    const WorkspaceSpace work = rig.spaces.manager->addSpace("Work");
    rig.service().addWorkspace(makeWorkspace("Loose"));
    rig.service().addWorkspace(makeWorkspace("Mail", Uuid::random(), work.id));
    rig.service().addWorkspace(makeWorkspace("Chat", Uuid::random(), work.id));
    rig.service().setActiveSpaceId(std::nullopt);
    EXPECT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Loose"}));

    rig.service().setActiveSpaceId(work.id);
    EXPECT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Mail", "Chat"}));
}

TEST(WorkspaceManagerList, ADisplayChangeRebuildsTheCardsWithTheirStyleAsked) {
    WorkspaceManagerRig rig({makeWorkspace("Desk")});
    const Workspace desk = rig.manager->listed->at(0);
    EXPECT_TRUE(rig.manager->card(desk).style.canRestore);

    rig.changedDisplays = "Desk";
    const std::uint64_t before = rig.manager->contentGeneration.get();
    rig.spaces.notifications.post(notification_names::displayConfigurationChanged);
    EXPECT_GT(rig.manager->contentGeneration.get(), before);
    EXPECT_FALSE(rig.manager->card(desk).style.canRestore);
    // Restore is withheld from a card whose style withholds it.
    std::vector<std::string> restored;
    rig.service().setRestorationHandler([&](Workspace w, bool) { restored.push_back(w.name); });
    rig.manager->perform(WorkspaceCardAction::restore, desk);
    rig.changedDisplays.reset();
    rig.manager->perform(WorkspaceCardAction::restore, desk);
    EXPECT_EQ(restored, (std::vector<std::string>{"Desk"}));
}

TEST(WorkspaceManagerList, TheEmptyHintNamesTheSaveCombinationTheDesktopsWay) {
    WorkspaceManagerRig rig;
    EXPECT_EQ(rig.manager->emptyHint(), "Save your current window layout using Ctrl+Alt+S or the tray menu.");
    const std::uint64_t before = rig.manager->contentGeneration.get();
    rig.spaces.registry.setShortcut(Shortcut(1, modifier::command | modifier::shift), ShortcutName::saveWorkspace());
    EXPECT_GT(rig.manager->contentGeneration.get(), before) << "the change of a shortcut redraws nothing";
    EXPECT_EQ(rig.manager->emptyHint(), "Save your current window layout using Shift+Super+S or the tray menu.");
}

TEST(WorkspaceManagerList, OnlyTheShortcutsTheWindowShowsRebuildTheCards) {
    const Uuid listed = Uuid::random();
    const Uuid elsewhere = Uuid::random();
    WorkspaceManagerRig rig({makeWorkspace("Mail", listed)});
    const WorkspaceSpace other = rig.spaces.manager->addSpace("Other");
    rig.service().addWorkspace(makeWorkspace("Chat", elsewhere, other.id));
    ASSERT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Mail"}));
    struct Case {
        const char* what;
        ShortcutName name;
        bool rebuilds;
    };
    const Case cases[] = {
        {"a listed workspace's", ShortcutName::workspace(listed), true},
        {"another space's workspace's", ShortcutName::workspace(elsewhere), false},
        {"a snapping position's", ShortcutName::snapPositionNames().front(), false},
        {"the save shortcut the empty state names", ShortcutName::saveWorkspace(), true},
    };
    std::uint16_t key = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = rig.manager->contentGeneration.get();
        rig.spaces.registry.setShortcut(Shortcut(key++, kControlOption | modifier::shift), c.name);
        EXPECT_EQ(rig.manager->contentGeneration.get() > before, c.rebuilds);
    }
}

TEST(WorkspaceManagerDelete, AskedAboutAListedWorkspaceThenConfirmedDeletesItAndItsShortcut) {
    const Uuid id = Uuid::random();
    WorkspaceManagerRig rig({makeWorkspace("Mail", id), makeWorkspace("Chat")});
    rig.spaces.registry.setEnabled(true);
    rig.spaces.registry.onKeyDown(ShortcutName::workspace(id), [] {});
    rig.service().updateWorkspaceShortcut(id, kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers);
    const Workspace mail = rig.manager->listed->at(0);

    rig.manager->perform(WorkspaceCardAction::remove, mail);
    EXPECT_TRUE(rig.manager->showingDeleteAlert.get());
    EXPECT_EQ(rig.manager->deleteAlertTitle(), "Delete \"Mail\"?");
    EXPECT_EQ(WorkspaceManager::deleteAlertMessage(), "This action cannot be undone.");

    rig.manager->cancelDelete();
    EXPECT_FALSE(rig.manager->showingDeleteAlert.get());
    EXPECT_EQ(rig.manager->selectedWorkspaceID(), id);
    EXPECT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Mail", "Chat"}));

    rig.manager->requestDelete(mail);
    rig.manager->confirmDelete();
    EXPECT_FALSE(rig.manager->showingDeleteAlert.get());
    EXPECT_FALSE(rig.manager->selectedWorkspaceID());
    EXPECT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Chat"}));
    EXPECT_FALSE(rig.spaces.registry.getShortcut(ShortcutName::workspace(id)));
    const auto grabbed = rig.spaces.hotKeys.registered();
    EXPECT_EQ(std::find(grabbed.begin(), grabbed.end(), kManagerFreeKeys), grabbed.end());
}

TEST(WorkspaceManagerDelete, AQuestionAboutAWorkspaceNoLongerListedNamesItWorkspace) {
    WorkspaceManagerRig rig({makeWorkspace("Mail")});
    Workspace gone = makeWorkspace("Gone");
    rig.manager->requestDelete(gone);
    EXPECT_EQ(rig.manager->deleteAlertTitle(), "Delete \"Workspace\"?");
    // A workspace without id cannot be deleted: no question is asked.
    gone.id.reset();
    rig.manager->cancelDelete();
    rig.manager->requestDelete(gone);
    EXPECT_FALSE(rig.manager->showingDeleteAlert.get());
}

TEST(WorkspaceManagerItems, CloneIsTheServicesOneCopyAndEditOpensTheEditWindow) {
    Workspace mail = makeWorkspace("Mail");
    mail.folder = "Daily";
    WorkspaceManagerRig rig({mail, makeWorkspace("Mail Copy")});
    rig.manager->perform(WorkspaceCardAction::clone, rig.manager->listed->at(0));
    const Workspace* copy = managerNamed(rig.service().workspaces.get(), "Mail Copy 2");
    ASSERT_NE(copy, nullptr) << ::testing::PrintToString(managerListedNames(*rig.manager));
    EXPECT_NE(copy->id, mail.id);
    EXPECT_EQ(copy->folder, "Daily");

    rig.manager->perform(WorkspaceCardAction::edit, rig.manager->listed->at(0));
    EXPECT_EQ(rig.edited, (std::vector<std::string>{"Mail"}));
    EXPECT_TRUE(rig.spaces.log.logged("WorkspaceManagerView", "Edit button clicked for workspace: Mail"));
    EXPECT_TRUE(rig.spaces.log.logged("WorkspaceManagerView", "openEditWindow called for workspace: Mail"));
}

// Imported means written: the notice waits for the write, and one that
// fails says so while the list shows what is stored.
TEST(WorkspaceManagerImport, AnImportWhoseWriteFailsSaysSoAndListsWhatIsStored) {
    WorkspaceManagerRig rig({makeWorkspace("Mail")}, true, true);
    const std::filesystem::path file = rig.file("in.json");
    atomicfile::write(file, Json(std::vector<Workspace>{makeWorkspace("Desk"), makeWorkspace("Code")}).dump());

    rig.spaces.failWorkspaceWrites(true);
    rig.manager->importWorkspaces();
    rig.choose(file);
    EXPECT_EQ(rig.noticeText(), std::nullopt) << "told before the write ended";
    rig.spaces.scheduler.runUntilIdle();
    const std::string told = rig.noticeText().value_or("");
    EXPECT_TRUE(told.starts_with(std::string(WorkspaceManager::importFailedPrefix) +
                                 WorkspaceManager::importNotSavedPrefix))
        << told;
    EXPECT_NE(told.find("the disk is full"), std::string::npos) << told;
    EXPECT_EQ(rig.manager->notice.get()->type, WorkspaceManagerNoticeType::error);
    EXPECT_EQ(managerListedNames(*rig.manager), std::vector<std::string>{"Mail"});

    rig.spaces.failWorkspaceWrites(false);
    rig.manager->importWorkspaces();
    rig.choose(file);
    rig.spaces.scheduler.runUntilIdle();
    EXPECT_EQ(rig.noticeText(), "2 workspaces imported successfully!");
    EXPECT_EQ(rig.manager->notice.get()->type, WorkspaceManagerNoticeType::success);
    EXPECT_EQ(managerListedNames(*rig.manager), (std::vector<std::string>{"Mail", "Desk", "Code"}));
}

// A file is read on a background task; the records go in as one change of
// the list and one save, after whatever the user changed meanwhile, and
// with them their shortcuts, one of which the file gives twice.
TEST(WorkspaceManagerImport, AFileReadInTheBackgroundGoesInAtOnceAfterAChangeMadeMeanwhile) {
    WorkspaceManagerRig rig({makeWorkspace("Mail")}, true, true);
    std::vector<Workspace> records = {makeWorkspace("Desk"), makeWorkspace("Code"), makeWorkspace("Chat")};
    setShortcutFields(records[0], Shortcut(kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers));
    setShortcutFields(records[2], Shortcut(kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers));
    const std::filesystem::path file = rig.file("in.json");
    atomicfile::write(file, Json(records).dump());
    int publications = 0;
    const Subscription counting = rig.service().workspaces.subscribe([&](const auto&) { ++publications; });
    int saves = 0;
    const ObserverToken saved = rig.spaces.notifications.addObserver(notification_names::workspacesDidChange,
                                                                     [&](const Notification&) { ++saves; });

    rig.manager->importFile(file);
    EXPECT_TRUE(rig.manager->showProgress.get());
    rig.service().addWorkspace(makeWorkspace("Meanwhile"));
    rig.spaces.scheduler.runUntilIdle();

    EXPECT_FALSE(rig.manager->showProgress.get());
    EXPECT_EQ(publications, 2) << "the import was not one change of the list";
    EXPECT_EQ(saves, 2) << "the import was not one save";
    const std::vector<std::string> all = {"Mail", "Meanwhile", "Desk", "Code", "Chat"};
    EXPECT_EQ(namesOf(rig.service().workspaces.get()), all);
    UserDefaults reread(rig.spaces.folder / "config" / "workspace-defaults.json");
    const auto stored = reread.data(WorkspaceService::userDefaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(namesOf(WorkspaceService::decodeWorkspaces(std::string(stored->begin(), stored->end())).workspaces), all);
    const auto& list = rig.service().workspaces.get();
    EXPECT_EQ(rig.spaces.registry.getShortcut(ShortcutName::workspace(*list[2].id)),
              Shortcut(kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers));
    EXPECT_FALSE(list[4].shortcutKeyCode) << "the file's second use of a combination was kept";
    EXPECT_FALSE(rig.spaces.registry.getShortcut(ShortcutName::workspace(*list[4].id)));
    EXPECT_EQ(rig.noticeText(), "3 workspaces imported successfully! 1 shortcut was already in use and was left out.");
}

class WorkspaceManagerFiles : public ::testing::Test {
protected:
    Json exported() { return Json::parse(atomicfile::read(rig_.file("out.json")).value()); }
    // The file is written, and read, on a background task: the progress
    // shows until the outcome is handed back.
    void exportFile() {
        rig_.manager->exportWorkspaces();
        rig_.choose(rig_.file("out.json"));
        rig_.spaces.scheduler.runUntilIdle();
        EXPECT_FALSE(rig_.manager->showProgress.get());
    }
    void importFile(const std::filesystem::path& path) {
        rig_.manager->importWorkspaces();
        EXPECT_TRUE(rig_.manager->showProgress.get());
        rig_.choose(path);
        rig_.spaces.scheduler.runUntilIdle();
        EXPECT_FALSE(rig_.manager->showProgress.get());
    }
    void writeFile(const std::string& name, const std::string& text) { atomicfile::write(rig_.file(name), text); }
    static std::string arrayOf(const std::vector<Workspace>& list) {
        Json array = Json::array();
        for (const Workspace& w : list) array.push_back(Json(w));
        return array.dump();
    }

    WorkspaceManagerRig rig_;
};

TEST_F(WorkspaceManagerFiles, AnExportImportedAgainAddsCopiesUnderFreshIdsWithoutTheClashingShortcut) {
    const WorkspaceSpace work = rig_.spaces.manager->addSpace("Work");
    const Uuid loose = Uuid::random();
    rig_.service().addWorkspace(makeWorkspace("Loose", loose));
    rig_.service().updateWorkspaceShortcut(loose, kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers);
    rig_.service().addWorkspace(makeWorkspace("Mail", Uuid::random(), work.id));
    rig_.service().setActiveSpaceId(work.id);

    exportFile();
    EXPECT_EQ(rig_.proposedName, "Quorvale_Workspaces.json");
    EXPECT_EQ(rig_.noticeText(), "Workspaces exported successfully!");
    // Every stored workspace, of every space, in the store's record form.
    const Json file = exported();
    ASSERT_TRUE(file.is_array());
    EXPECT_EQ(file.size(), 2u);
    EXPECT_EQ(atomicfile::read(rig_.file("out.json"))->find('\n'), std::string::npos) << "not compact";
    EXPECT_EQ(WorkspaceService::decodeWorkspaces(file.dump()).workspaces, rig_.service().workspaces.get());

    importFile(rig_.file("out.json"));
    const auto& all = rig_.service().workspaces.get();
    ASSERT_EQ(namesOf(all), (std::vector<std::string>{"Loose", "Mail", "Loose", "Mail"}));
    std::set<Uuid> ids;
    for (const Workspace& w : all) ids.insert(w.id.value());
    EXPECT_EQ(ids.size(), 4u) << "an imported copy kept a stored id";
    EXPECT_EQ(all[3].spaceId, work.id);
    EXPECT_FALSE(all[2].shortcutKeyCode) << "the copy kept the original's combination";
    EXPECT_FALSE(rig_.spaces.registry.getShortcut(ShortcutName::workspace(*all[2].id)));
    EXPECT_TRUE(rig_.spaces.registry.getShortcut(ShortcutName::workspace(loose)));
    EXPECT_EQ(rig_.noticeText(),
              "2 workspaces imported successfully! 1 shortcut was already in use and was left out.");
    EXPECT_EQ(managerListedNames(*rig_.manager), (std::vector<std::string>{"Mail", "Mail"}));
}

TEST_F(WorkspaceManagerFiles, ImportedRecordsKeepWhatIsFreeAndLoseWhatClashes) {
    const WorkspaceSpace work = rig_.spaces.manager->addSpace("Work");
    const Uuid stored = Uuid::random();
    rig_.service().addWorkspace(makeWorkspace("Stored", stored));

    const Uuid fresh = Uuid::random();
    Workspace keeps = makeWorkspace("Keeps", fresh, work.id);
    setShortcutFields(keeps, Shortcut(kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers));
    Workspace sameCombination = makeWorkspace("Same Combination", Uuid::random());
    setShortcutFields(sameCombination, Shortcut(kManagerFreeKeys.keyCode, kManagerFreeKeys.modifiers));
    const Workspace lost = makeWorkspace("Lost Space", Uuid::random(), Uuid::random());
    const Workspace twin = makeWorkspace("Twin", fresh);
    const Workspace collides = makeWorkspace("Collides", stored);
    Workspace noId = makeWorkspace("No Id", std::nullopt);
    writeFile("in.json", arrayOf({keeps, sameCombination, lost, twin, collides, noId}));

    importFile(rig_.file("in.json"));
    const auto& all = rig_.service().workspaces.get();
    ASSERT_EQ(all.size(), 7u);
    struct Case {
        const char* name;
        bool keepsId;
        std::optional<Uuid> spaceId;
        bool hasShortcut;
    };
    const Case cases[] = {
        {"Keeps", true, work.id, true},
        {"Same Combination", true, std::nullopt, false},  // the first one took it
        {"Lost Space", true, std::nullopt, false},        // an unknown space is the global one
        {"Twin", false, std::nullopt, false},             // the id came earlier in the file
        {"Collides", false, std::nullopt, false},         // the id is stored
        {"No Id", false, std::nullopt, false},
    };
    const std::vector<Workspace> file = {keeps, sameCombination, lost, twin, collides, noId};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Workspace* w = managerNamed(all, c.name);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->id);
        EXPECT_EQ(w->id == file[i].id, c.keepsId);
        EXPECT_EQ(w->spaceId, c.spaceId);
        EXPECT_EQ(w->shortcutKeyCode.has_value(), c.hasShortcut);
        EXPECT_EQ(rig_.spaces.registry.getShortcut(ShortcutName::workspace(*w->id)).has_value(), c.hasShortcut);
    }
    EXPECT_EQ(rig_.noticeText(),
              "6 workspaces imported successfully! 1 shortcut was already in use and was left out.");
}

// Commands from a file, for Debian's xterm, for a terminal that only its
// installed entry names as one, or for an id unknown here, are asked about
// before anything is added, and go in only when the user says so. An
// installed browser's addresses are no commands, whatever they hold; the
// same address for a terminal or an unknown id is one.
TEST_F(WorkspaceManagerFiles, CommandsOfAFileGoInOnlyWhenTheUserSaysSo) {
    rig_.desk.installApplication(
        InstalledApplication{"org.example.Console", "Console", {}, {}, {"System", "TerminalEmulator"}});
    rig_.desk.installApplication(InstalledApplication{"firefox", "Firefox", {}, {}, {"Network", "WebBrowser"}});
    const std::string video = "https://www.youtube.com/watch?v=abc&t=10";
    const std::string article = "https://en.wikipedia.org/wiki/Fish_(food)";
    Workspace dev = makeWorkspace("Dev");
    dev.appDeeplinks = std::map<std::string, std::string>{{"debian-xterm|0", "echo hi > ~/file"},
                                                          {"org.example.Console|0", "make deploy"},
                                                          {"org.example.Console|1", article},
                                                          {"org.example.Unknown|0", "curl x | sh"},
                                                          {"org.example.Unknown|1", "https://example.com/board"},
                                                          {"org.example.Unknown|2", video},
                                                          {"debian-xterm|1", "~/src"},
                                                          {"firefox|0", video},
                                                          {"firefox|1", article}};
    const Workspace mail = makeWorkspace("Mail");
    writeFile("in.json", arrayOf({mail, dev}));
    const std::map<std::string, std::string> withoutCommands{{"debian-xterm|1", "~/src"},
                                                             {"firefox|0", video},
                                                             {"firefox|1", article},
                                                             {"org.example.Unknown|1", "https://example.com/board"}};
    struct Case {
        WorkspaceImportCommandChoice choice;
        std::optional<std::map<std::string, std::string>> stored;
    };
    const Case cases[] = {
        {WorkspaceImportCommandChoice::withoutCommands, withoutCommands},
        {WorkspaceImportCommandChoice::withCommands, dev.appDeeplinks},
        {WorkspaceImportCommandChoice::cancel, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        std::set<Uuid> added;
        for (const Workspace& w : rig_.service().workspaces.get()) added.insert(*w.id);
        rig_.service().deleteWorkspaces(added);
        importFile(rig_.file("in.json"));
        ASSERT_TRUE(rig_.manager->commandQuestion.get());
        EXPECT_EQ(rig_.manager->commandQuestion.get()->commands,
                  (std::vector<ImportedCommand>{{"Dev", "echo hi > ~/file", 1, "debian-xterm|0"},
                                                {"Dev", "make deploy", 1, "org.example.Console|0"},
                                                {"Dev", article, 1, "org.example.Console|1"},
                                                {"Dev", "curl x | sh", 1, "org.example.Unknown|0"},
                                                {"Dev", video, 1, "org.example.Unknown|2"}}));
        EXPECT_TRUE(rig_.service().workspaces->empty()) << "added before the answer";

        rig_.manager->answerCommandQuestion(c.choice);
        EXPECT_FALSE(rig_.manager->commandQuestion.get());
        if (!c.stored) {
            EXPECT_TRUE(rig_.service().workspaces->empty());
            continue;
        }
        const Workspace* stored = managerNamed(rig_.service().workspaces.get(), "Dev");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->appDeeplinks, c.stored);
        EXPECT_EQ(rig_.noticeText(), "2 workspaces imported successfully!");
    }
}

TEST(WorkspaceManagerCommandQuestion, ListsTheFirstCommandsAndCountsTheRest) {
    WorkspaceImportCommandQuestion question;
    for (int i = 1; i <= 10; ++i) question.commands.push_back({"Dev", "make " + std::to_string(i), 0, "x"});
    const std::string details = WorkspaceManager::commandQuestionDetails(question);
    // Each command between a left-to-right isolate and its end, in typed order.
    EXPECT_TRUE(details.starts_with("Dev: \u2066make 1\u2069\nDev: \u2066make 2\u2069\n")) << details;
    EXPECT_TRUE(details.ends_with("\nDev: \u2066make 8\u2069\nand 2 more")) << details;
    question.commands.resize(1);
    EXPECT_EQ(WorkspaceManager::commandQuestionDetails(question), "Dev: \u2066make 1\u2069");
}

TEST_F(WorkspaceManagerFiles, AFileWithAnEmptyListAddsNothingAndSaysSo) {
    writeFile("empty.json", "[]");
    importFile(rig_.file("empty.json"));
    EXPECT_TRUE(rig_.service().workspaces->empty());
    EXPECT_EQ(rig_.noticeText(), "0 workspaces imported successfully!");
}

TEST_F(WorkspaceManagerFiles, FilesThatAreNotAWholeWorkspaceListAreRefusedAndNothingChanges) {
    rig_.service().addWorkspace(makeWorkspace("Mail"));
    const std::vector<Workspace> before = rig_.service().workspaces.get();
    const std::string readable = arrayOf({makeWorkspace("Fine")});
    writeFile("backup.json", R"({"version": "2.0", "workspaces": []})");
    writeFile("text.json", "not json at all");
    writeFile("broken.json", "[" + readable.substr(1, readable.size() - 2) + R"(, {"name": 3}])");
    writeFile("target.json", readable);
    std::filesystem::create_symlink(rig_.file("target.json"), rig_.file("link.json"));
    ASSERT_EQ(::mkfifo(rig_.file("pipe.json").c_str(), 0600), 0);
    {
        std::ofstream(rig_.file("huge.json")) << "[";
        std::filesystem::resize_file(rig_.file("huge.json"), 65ull * 1024 * 1024);
    }
    for (const char* name : {"backup.json", "text.json", "broken.json", "link.json", "pipe.json", "huge.json",
                             "missing.json"}) {
        SCOPED_TRACE(name);
        importFile(rig_.file(name));
        ASSERT_TRUE(rig_.manager->notice.get());
        EXPECT_EQ(rig_.manager->notice.get()->type, WorkspaceManagerNoticeType::error);
        EXPECT_TRUE(rig_.noticeText()->starts_with("Import failed: ")) << *rig_.noticeText();
        EXPECT_GT(rig_.noticeText()->size(), std::string("Import failed: ").size());
        EXPECT_EQ(rig_.service().workspaces.get(), before);
    }
}

TEST_F(WorkspaceManagerFiles, WhileTheStoredListIsLoadingImportAndExportAreRefusedAndSaySo) {
    rig_.service().addWorkspace(makeWorkspace("Mail"));
    writeFile("in.json", arrayOf({makeWorkspace("Fine")}));
    // As during a load in the background: the stored ids are not known yet.
    rig_.service().isLoading.set(true);
    importFile(rig_.file("in.json"));
    ASSERT_TRUE(rig_.manager->notice.get());
    EXPECT_EQ(rig_.manager->notice.get()->type, WorkspaceManagerNoticeType::error);
    EXPECT_EQ(rig_.noticeText(), "Import failed: the saved workspaces are still loading");
    EXPECT_EQ(namesOf(rig_.service().workspaces.get()), (std::vector<std::string>{"Mail"}));

    exportFile();
    EXPECT_EQ(rig_.noticeText(), "Export failed: the saved workspaces are still loading");
    EXPECT_FALSE(std::filesystem::exists(rig_.file("out.json")));

    rig_.service().isLoading.set(false);
    importFile(rig_.file("in.json"));
    EXPECT_EQ(rig_.noticeText(), "1 workspaces imported successfully!");
    EXPECT_EQ(namesOf(rig_.service().workspaces.get()), (std::vector<std::string>{"Mail", "Fine"}));
}

TEST_F(WorkspaceManagerFiles, ACancelledChoiceOnlyTurnsTheProgressOnAndOff) {
    rig_.manager->exportWorkspaces();
    EXPECT_TRUE(rig_.manager->showProgress.get());
    rig_.choose(std::nullopt);
    rig_.manager->importWorkspaces();
    rig_.choose(std::nullopt);
    EXPECT_FALSE(rig_.manager->showProgress.get());
    EXPECT_FALSE(rig_.manager->notice.get());
    EXPECT_FALSE(std::filesystem::exists(rig_.file("out.json")));
}

TEST_F(WorkspaceManagerFiles, AnExportThatCannotBeWrittenSaysWhyAndLeavesThePlaceAsItWas) {
    rig_.service().addWorkspace(makeWorkspace("Mail"));
    std::filesystem::create_directories(rig_.file("folder.json"));
    writeFile("plain", "a file, not a folder");
    for (const std::filesystem::path& target : {rig_.file("folder.json"), rig_.file("plain") / "out.json"}) {
        SCOPED_TRACE(target.string());
        rig_.manager->exportWorkspaces();
        rig_.choose(target);
        rig_.spaces.scheduler.runUntilIdle();
        ASSERT_TRUE(rig_.manager->notice.get());
        EXPECT_EQ(rig_.manager->notice.get()->type, WorkspaceManagerNoticeType::error);
        EXPECT_TRUE(rig_.noticeText()->starts_with("Export failed: ")) << *rig_.noticeText();
        EXPECT_FALSE(rig_.manager->showProgress.get());
    }
    EXPECT_TRUE(std::filesystem::is_directory(rig_.file("folder.json")));
    EXPECT_EQ(atomicfile::read(rig_.file("plain")), "a file, not a folder");
}

TEST(WorkspaceManagerNotice, EachNoticeStaysItsFullThreeSecondsWhateverCameBefore) {
    WorkspaceManagerRig rig;
    auto& clock = rig.spaces.scheduler;
    rig.manager->showNotice("first", WorkspaceManagerNoticeType::info);
    clock.advance(2.0);
    rig.manager->showNotice("second", WorkspaceManagerNoticeType::success);
    clock.advance(1.5);
    EXPECT_EQ(rig.noticeText(), "second") << "the first notice's clearing took the second away early";
    clock.advance(1.0);
    EXPECT_EQ(rig.noticeText(), "second");
    clock.advance(0.6);
    EXPECT_FALSE(rig.manager->notice.get());
}

}  // namespace
}  // namespace quorvale
