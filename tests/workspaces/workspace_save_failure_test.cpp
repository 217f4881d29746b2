// Tests of a save of the workspace list that cannot be written: the failure is told, and the list never shows
// what a restart would not find.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "workspace_service_rig.h"

namespace quorvale {
namespace {

using testing::WorkspaceRig;
using testing::makeWorkspace;
using testing::namesOf;

// Told that the list was stored.
const std::optional<std::optional<std::string>> kStored{std::in_place};

struct SaveFailureCase {
    const char* name;
    bool background;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SaveFailureCase; otherwise a failing case would be printed as raw bytes.
void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class WorkspaceSaveFailure : public ::testing::TestWithParam<SaveFailureCase> {
protected:
    WorkspaceSaveFailure() {
        // The rig reads its store and scheduler when it first builds the service, so both are set
        // here, before any call of rig.service().
        rig.storeInFile();
        if (GetParam().background) rig.loadScheduler = &scheduler;
        failures = rig.notifications.addObserver(notification_names::workspacesSaveFailed, [this](const Notification& n) {
            const auto* reason = n.objectAs<std::string>();
            posted.push_back(reason ? *reason : "<no reason>");
        });
    }
    // Members go in reverse order, so posted and failures would be gone before the rig drops its
    // service. Dropping the service here lets it end while the observer and its list still exist.
    ~WorkspaceSaveFailure() override { rig.built.reset(); }

    // How the save of the list as it is now ended, once the queue has run.
    std::optional<std::optional<std::string>> outcome() {
        // Outer empty: the callback never ran. Inner empty: the list was stored. Inner text: the
        // reason of the failure. The callback writes into this local, so the queue is run before
        // the return.
        std::optional<std::optional<std::string>> told;
        rig.service().whenSaved([&told](std::optional<std::string> failure) { told = failure; });
        scheduler.runUntilIdle();
        return told;
    }
    void failWrites(bool fail) {
        if (fail) {
            rig.fileDefaults->setBeforeRenameHookForTesting(
                [](const std::filesystem::path&) { throw std::runtime_error("the disk is full"); });
        } else {
            rig.fileDefaults->setBeforeRenameHookForTesting({});
        }
    }
    // The list a restart finds.
    std::vector<std::string> afterRestart() {
        // A second store over the same file sees what is on disk, not what fileDefaults holds in
        // memory. The path must match the one in storeInFile().
        UserDefaults reopened(rig.scratch.path() / "config" / "defaults.json");
        const auto data = reopened.data(WorkspaceService::userDefaultsKey);
        if (!data) return {};
        return namesOf(WorkspaceService::decodeWorkspaces(std::string(data->begin(), data->end())).workspaces);
    }

    // Declared before the rig so that it outlives the service, which is given a pointer to it in
    // the background case.
    sim::SimScheduler scheduler;
    WorkspaceRig rig;
    std::vector<std::string> posted;
    ObserverToken failures;
};

TEST_P(WorkspaceSaveFailure, EveryChangeThatCannotBeStoredIsToldAndUndoneAndALaterWriteDoesNotStoreIt) {
    WorkspaceService& service = rig.service();
    scheduler.runUntilIdle();
    Workspace mail = makeWorkspace("Mail");
    service.addWorkspace(mail);
    ASSERT_EQ(outcome(), kStored);

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // Each change starts from a list holding Mail alone, as the failed one before it was undone;
    // update and delete therefore still find Mail by its id.
    const Change changes[] = {
        {"add", [&] { service.addWorkspace(makeWorkspace("Lost")); }},
        {"update",
         [&] {
             Workspace renamed = mail;
             renamed.name = "Renamed";
             service.updateWorkspace(renamed);
         }},
        {"delete", [&] { service.deleteWorkspace(mail.id); }},
    };
    failWrites(true);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        posted.clear();
        change.make();
        const auto told = outcome();
        ASSERT_TRUE(told.has_value());
        ASSERT_TRUE(told->has_value());
        EXPECT_NE(told->value().find("the disk is full"), std::string::npos) << told->value();
        EXPECT_EQ(posted, std::vector<std::string>{told->value()});
        EXPECT_EQ(namesOf(service.workspaces.get()), std::vector<std::string>{"Mail"});
        EXPECT_FALSE(service.isLoading.get());
    }

    // The disk has room again: another setting's write carries none of
    // the failed lists, and the next change is stored.
    failWrites(false);
    posted.clear();
    // Writing an unrelated key sends the store to disk again; a failed list still pending in it
    // would go along and show up in afterRestart().
    rig.fileDefaults->setInteger("other", 1);
    EXPECT_TRUE(rig.fileDefaults->synchronize());
    EXPECT_EQ(afterRestart(), std::vector<std::string>{"Mail"});
    service.addWorkspace(makeWorkspace("Kept"));
    EXPECT_EQ(outcome(), kStored);
    EXPECT_EQ(afterRestart(), (std::vector<std::string>{"Mail", "Kept"}));
    EXPECT_TRUE(posted.empty());
}

// Test names may hold no spaces, so the generator gives its own words instead of the case's name.
INSTANTIATE_TEST_SUITE_P(Saves, WorkspaceSaveFailure,
                         ::testing::Values(SaveFailureCase{"on the main thread", false},
                                           SaveFailureCase{"on a background task", true}),
                         [](const auto& param) { return param.param.background ? "Background" : "MainThread"; });

}  // namespace
}  // namespace quorvale
