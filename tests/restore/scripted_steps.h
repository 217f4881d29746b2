// The engine's steps over a rig's desktop, with what the positioning steps would have left scripted by the test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/geometry.h"
#include "restore/restoration_context.h"
#include "restore/restore_driver.h"
#include "restore/restore_finish.h"
#include "restore/restore_rig.h"

namespace quorvale::testing {

// Stands in for the program as the engine's entry does, with an own
// application id of the test's choosing.
struct OwnIdHost : RestoreHost {
    explicit OwnIdHost(RestoreEntry& entry) : inner(entry) {}
    void updateRestorationStatus(std::string text) override { inner.updateRestorationStatus(std::move(text)); }
    void finishRestoration(RestoreOutcome outcome) override { inner.finishRestoration(std::move(outcome)); }
    std::optional<std::string> ownBundleID() const override { return own; }
    void showInfoToast(std::string text, double duration) override { inner.showInfoToast(std::move(text), duration); }

    RestoreEntry& inner;
    std::optional<std::string> own;
};

// The engine's steps on the rig's desktop. `placed` runs where the
// positioning tasks of queueRunningAppPositioning would, so that a test can
// leave in the context what they would have found, skipped and adapted.
struct ScriptedSteps : BasicRestoreSteps {
    explicit ScriptedSteps(EngineRig& engineRig, RestoreHost& host)
        : BasicRestoreSteps(host, engineRig.layoutManager, engineRig.log().service()) {
        useDesktop(engineRig.desk, engineRig.desk, engineRig.scheduler());
    }
    void queueRunningAppPositioning(RestorationContext& context) override {
        BasicRestoreSteps::queueRunningAppPositioning(context);
        if (placed) placed(context);
    }
    std::function<void(RestorationContext&)> placed;
};

// The engine rig with its driver running ScriptedSteps.
struct ScriptedEngine {
    ScriptedEngine() {
        rig.engine.entry->setDriver(
            [this](Workspace workspace, RestoreClaim claim) { driver.performRestoration(std::move(workspace), claim); });
    }
    // Restores `workspace` as the user asked for it and runs the desktop until nothing is left to do.
    void restore(Workspace workspace) {
        rig.service().restoreWorkspace(std::move(workspace), false);
        rig.scheduler().runUntilIdle();
    }

    // Restores `workspace` in steps of 50 ms of virtual time for `seconds`,
    // noting every toast as it comes on.
    std::vector<pipbloom::ToastData> restoreNotingToasts(Workspace workspace, double seconds = 6.0) {
        std::vector<pipbloom::ToastData> seen;
        rig.service().restoreWorkspace(std::move(workspace), false);
        for (double t = 0; t < seconds; t += 0.05) {
            rig.scheduler().advance(0.05);
            const auto& now = rig.toasts.current().get();
            if (now && (seen.empty() || !(seen.back() == *now))) seen.push_back(*now);
        }
        rig.scheduler().runUntilIdle();
        return seen;
    }

    EngineRig rig;
    OwnIdHost host{*rig.engine.entry};
    ScriptedSteps steps{rig, host};
    RestoreDriver driver{rig.scheduler(), rig.layoutLock, rig.engine.generation, steps, rig.log().service()};
};

// Takes the deeplinks a finish hands on, in place of the deeplinks folder,
// and sums them up in a line of its own.
struct RecordingDeeplinkDispatcher : DeeplinkDispatcher {
    explicit RecordingDeeplinkDispatcher(std::function<void(DeeplinkHandoff)> record) : onDispatch(std::move(record)) {}
    std::string scheduleSummary(const DeeplinkHandoff& handoff, double delaySeconds) const override {
        std::string keys;
        for (const auto& [key, link] : handoff.deeplinks) keys += (keys.empty() ? "" : ", ") + key;
        return "handing on " + keys + " in " + formatNumber(delaySeconds) + "s";
    }
    void dispatch(DeeplinkHandoff handoff) override { onDispatch(std::move(handoff)); }

    std::function<void(DeeplinkHandoff)> onDispatch;
};

// A saved window of `app` at `zOrder`, the `index`-th of its application.
inline WindowInfo savedWindow(const std::string& app, std::int64_t zOrder, std::int64_t index = 0) {
    WindowInfo info;
    info.frame = Rect(0, 0, 0.5, 0.5);
    info.appBundleIdentifier = app;
    info.zOrder = zOrder;
    info.windowIndex = index;
    return info;
}

inline Workspace workspaceOf(const std::string& name, std::vector<WindowInfo> windows) {
    Workspace workspace = makeWorkspace(name);
    workspace.windowInfos = std::move(windows);
    return workspace;
}

}  // namespace quorvale::testing
