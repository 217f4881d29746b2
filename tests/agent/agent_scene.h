// A small desktop for the bridge's method tests: two applications with windows, a saved workspace and a space.
#pragma once

#include "agent/agent_rig.h"

namespace quorvale::testing {

inline const char* const deskWorkspaceId = "6F1C2B7A-0D4E-4C3B-9A8F-2E5D7C1B0A93";
inline const char* const deskSpaceId = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF";

// Editor (frontmost, focused on "Notes", with a minimized "Draft") and
// Terminal ("Shell"); the workspace "Desk" with one window and a deeplink,
// in a space "Work" that is not active.
struct AgentScene : AgentRig {
    AgentScene() {
        auto& editorApp = desk.addApplication("org.example.Editor", "Editor");
        notes = &editorApp.addWindow(Rect(100, 100, 800, 600), "Notes");
        draft = &editorApp.addWindow(Rect(200, 150, 500, 400), "Draft");
        draft->setMinimized(true);
        editorApp.setFocusedWindow(notes);
        auto& terminalApp = desk.addApplication("org.example.Term", "Terminal");
        shell = &terminalApp.addWindow(Rect(50, 60, 640, 480), "Shell");
        desk.setFrontmost(editorApp);
        editor = &editorApp;
        terminal = &terminalApp;

        Workspace workspace;
        workspace.id = Uuid::parse(deskWorkspaceId);
        workspace.name = "Desk";
        WindowInfo saved;
        saved.frame = Rect(0.25, 0.5, 0.5, 0.5);
        saved.appBundleIdentifier = "org.example.Editor";
        saved.windowTitle = "Notes";
        saved.windowIndex = 0;
        saved.zOrder = 0;
        workspace.windowInfos = {saved};
        workspace.appDeeplinks = std::map<std::string, std::string>{{"org.example.Editor|0", "file:///notes"}};
        workspace.spaceId = Uuid::parse(deskSpaceId);
        workspaces().addWorkspace(workspace);
    }

    sim::SimApplication* editor = nullptr;
    sim::SimApplication* terminal = nullptr;
    sim::SimWindow* notes = nullptr;
    sim::SimWindow* draft = nullptr;
    sim::SimWindow* shell = nullptr;
};

}  // namespace quorvale::testing
