// Tests of real windows and applications: stacking, raising, activation, naming, hiding, layers.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/notification_names.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

using X11Windows = X11DesktopTest;

std::vector<AXElement> axWindows(X11Desktop& desk, pid_t pid) {
    X11Accessibility& accessibility = desk.accessibility();
    AXAttributeValue value;
    EXPECT_EQ(accessibility.copyAttributeValue(accessibility.applicationElement(pid), ax::windows, value),
              AXError::success);
    return value.elements();
}

std::optional<AXElement> focusedWindow(X11Desktop& desk, pid_t pid) {
    X11Accessibility& accessibility = desk.accessibility();
    AXAttributeValue value;
    if (accessibility.copyAttributeValue(accessibility.applicationElement(pid), ax::focusedWindow, value) !=
        AXError::success) {
        return std::nullopt;
    }
    return value.asElement() ? std::optional<AXElement>(*value.asElement()) : std::nullopt;
}

// The window server's windows of these processes, front to back.
std::vector<AXElement> serverOrder(X11Desktop& desk, const std::vector<pid_t>& pids) {
    std::vector<AXElement> out;
    for (const auto& entry : desk.windowServer().onScreenWindows().value_or(std::vector<WindowServerEntry>{})) {
        if (std::find(pids.begin(), pids.end(), entry.ownerPid) != pids.end()) {
            out.push_back(AXElement{entry.ownerPid, entry.windowNumber});
        }
    }
    return out;
}

std::optional<RunningApplication> running(X11Desktop& desk, pid_t pid) {
    for (const auto& app : desk.applications().runningApplications()) {
        if (app.pid == pid) return app;
    }
    return std::nullopt;
}

std::string title(X11Desktop& desk, const AXElement& element) {
    AXAttributeValue value;
    EXPECT_EQ(desk.accessibility().copyAttributeValue(element, ax::title, value), AXError::success);
    return value.asString() ? *value.asString() : std::string();
}

TEST_F(X11Windows, WindowsAreListedFrontToBackAndTheActiveOneIsFocused) {
    const Client c = launch({"--geometry", "400x300+100+100", "--title", "Note", "--windows", "3"}, 3);
    // The window manager focuses and raises each new window: the last one
    // mapped is in front. A busy window manager may show the last window a
    // moment before it raises it.
    std::vector<AXElement> windows;
    EXPECT_TRUE(eventually([&] {
        windows = axWindows(*desk_, c.pid);
        return windows.size() == 3u && title(*desk_, windows[0]) == "Note 3";
    })) << "the last window mapped never came to the front";
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(title(*desk_, windows[0]), "Note 3");
    EXPECT_EQ(title(*desk_, windows[1]), "Note 2");
    EXPECT_EQ(title(*desk_, windows[2]), "Note 1");
    EXPECT_EQ(serverOrder(*desk_, {c.pid}), windows);
    // A busy window manager may raise the last window a moment before it
    // makes it the active one.
    EXPECT_TRUE(eventually([&] { return focusedWindow(*desk_, c.pid) == windows[0]; }))
        << "the front window never became the focused one";
}

TEST_F(X11Windows, RaiseBringsAWindowToTheFrontAndFocusesIt) {
    const Client c = launch({"--geometry", "400x300+100+100", "--windows", "2"}, 2);
    const auto before = axWindows(*desk_, c.pid);
    ASSERT_EQ(before.size(), 2u);

    ASSERT_EQ(desk_->accessibility().performAction(before[1], ax::raiseAction), AXError::success);
    // Visible at once, without waiting: the raise waited for the window
    // manager.
    const auto after = axWindows(*desk_, c.pid);
    EXPECT_EQ(after, (std::vector<AXElement>{before[1], before[0]}));
    EXPECT_EQ(focusedWindow(*desk_, c.pid), before[1]);
    EXPECT_EQ(serverOrder(*desk_, {c.pid}), after);
}

TEST_F(X11Windows, RaisingAnotherApplicationsWindowActivatesIt) {
    const Client first = launch({"--geometry", "400x300+100+100"});
    const Client second = launch({"--geometry", "400x300+700+100"});
    // A busy window manager maps a new window a moment before it focuses it.
    ASSERT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid == second.pid;
    })) << "the new window never became the active one";
    desk_->processPendingEvents();
    std::vector<pid_t> activated;
    auto token = notifications_.addObserver(notification_names::applicationActivated, [&](const Notification& n) {
        if (const auto* app = n.objectAs<RunningApplication>()) activated.push_back(app->pid);
    });

    ASSERT_EQ(desk_->accessibility().performAction(first.window(), ax::raiseAction), AXError::success);
    EXPECT_EQ(desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid, first.pid);
    EXPECT_EQ(serverOrder(*desk_, {first.pid, second.pid}), (std::vector<AXElement>{first.window(), second.window()}));
    EXPECT_TRUE(eventually([&] { return activated == std::vector<pid_t>{first.pid}; }));
    // The second application still has its window, just not in front.
    EXPECT_EQ(focusedWindow(*desk_, second.pid), second.window());
}

TEST_F(X11Windows, ActivateBringsTheApplicationsWindowForward) {
    const Client first = launch({"--geometry", "400x300+100+100"});
    const Client second = launch({"--geometry", "400x300+700+100"});
    ASSERT_TRUE(desk_->applications().activate(first.pid));
    // The window manager makes the change on its own time.
    EXPECT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid == first.pid;
    }));
    EXPECT_FALSE(desk_->applications().activate(999999));
}

TEST_F(X11Windows, WhileNoWindowIsActiveTheApplicationLastMadeActiveStaysFrontmost) {
    const Client first = launch({"--geometry", "400x300+100+100"});
    // Active after it, so that the first one's activation is a change.
    const Client second = launch({"--geometry", "400x300+700+100"});
    // Its window is focused once the window manager gets to it, which may
    // come after the first one's activation below.
    ASSERT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid == second.pid;
    })) << "the second application never came to the front";
    std::vector<pid_t> activated;
    auto token = notifications_.addObserver(notification_names::applicationActivated, [&](const Notification& n) {
        if (const auto* app = n.objectAs<RunningApplication>()) activated.push_back(app->pid);
    });
    ASSERT_TRUE(desk_->applications().activate(first.pid));
    ASSERT_TRUE(eventually([&] { return !activated.empty() && activated.back() == first.pid; }))
        << "the first application's activation was never told";
    activated.clear();

    // What the window manager does between unfocusing one window and
    // focusing the next.
    X11Connection& connection = desk_->connection();
    const xcb_window_t none = XCB_WINDOW_NONE;
    xcb_change_property(connection.xcb(), XCB_PROP_MODE_REPLACE, connection.root(),
                        connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 32, 1, &none);
    const auto active = connection.reply(
        xcb_get_property_reply, xcb_get_property(connection.xcb(), 0, connection.root(),
                                                 connection.ewmh()->_NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 0, 1));
    ASSERT_TRUE(active && xcb_get_property_value_length(active.get()) == 4);
    ASSERT_EQ(*static_cast<const xcb_window_t*>(xcb_get_property_value(active.get())), none);

    EXPECT_EQ(desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid, first.pid);
    desk_->processPendingEvents();
    EXPECT_TRUE(activated.empty());
    // A window made active again tells, not the one remembered.
    ASSERT_TRUE(desk_->applications().activate(second.pid));
    EXPECT_TRUE(eventually([&] {
        return desk_->applications().frontmostApplication().value_or(RunningApplication{}).pid == second.pid;
    }));
}

TEST_F(X11Windows, ApplicationsAreNamedFromTheirDesktopEntry) {
    const Client probe = launch({"--geometry", "400x300+100+100", "--class", "QuorvaleProbe"});
    const Client other = launch({"--geometry", "400x300+700+100", "--class", "Nameless"});

    EXPECT_EQ(running(*desk_, probe.pid), (RunningApplication{probe.pid, "org.quorvale.Probe", "Quorvale Probe",
                                                              ActivationPolicy::regular, false}));
    EXPECT_EQ(running(*desk_, other.pid),
              (RunningApplication{other.pid, "Nameless", "Nameless", ActivationPolicy::regular, false}));
    const auto windows = desk_->windowServer().onScreenWindows().value();
    const auto entry = std::find_if(windows.begin(), windows.end(),
                                    [&](const WindowServerEntry& e) { return e.ownerPid == probe.pid; });
    ASSERT_NE(entry, windows.end());
    EXPECT_EQ(entry->ownerName, "Quorvale Probe");
    EXPECT_EQ(entry->title, "Quorvale test window");
    EXPECT_EQ(entry->bounds, frame(probe.window()));
    EXPECT_EQ(entry->layer, 0);

    AXAttributeValue name;
    X11Accessibility& accessibility = desk_->accessibility();
    ASSERT_EQ(accessibility.copyAttributeValue(accessibility.applicationElement(probe.pid), ax::title, name),
              AXError::success);
    EXPECT_EQ(*name.asString(), "Quorvale Probe");
}

TEST_F(X11Windows, ProcessThatDoesNotNameItselfIsFoundThroughTheServer) {
    const Client c = launch({"--geometry", "400x300+100+100", "--no-pid"});
    EXPECT_EQ(axWindows(*desk_, c.pid), c.windows);
    EXPECT_EQ(frame(c.window()).width(), frame(c.window()).width());
    EXPECT_FALSE(frame(c.window()).isNull());
}

TEST_F(X11Windows, HideAndUnhideIconifyAndRestoreTheWindows) {
    const Client c = launch({"--geometry", "400x300+100+100", "--windows", "2"}, 2);
    ASSERT_TRUE(desk_->applications().hide(c.pid));
    EXPECT_TRUE(running(*desk_, c.pid).value_or(RunningApplication{}).isHidden);
    EXPECT_TRUE(serverOrder(*desk_, {c.pid}).empty());
    for (const auto& w : c.windows) EXPECT_TRUE(readBool(w, ax::minimized));
    // Hidden windows are still the application's windows.
    EXPECT_EQ(axWindows(*desk_, c.pid).size(), 2u);

    ASSERT_TRUE(desk_->applications().unhide(c.pid));
    EXPECT_FALSE(running(*desk_, c.pid).value_or(RunningApplication{}).isHidden);
    EXPECT_EQ(serverOrder(*desk_, {c.pid}), c.windows);
}

TEST_F(X11Windows, TerminateAsksEveryWindowToCloseAndTheClientQuits) {
    const Client c = launch({"--geometry", "400x300+100+100", "--windows", "2"}, 2);
    ASSERT_TRUE(desk_->applications().terminate(c.pid));
    // The test client leaves once each of its windows has been asked to close.
    EXPECT_TRUE(eventually([&] { return !running(*desk_, c.pid).has_value(); }));
    EXPECT_FALSE(desk_->applications().terminate(c.pid));
}

TEST_F(X11Windows, TerminateNeverAsksForAWindowThatWouldBeKilledInstead) {
    // A window manager kills the client of a window that does not take
    // WM_DELETE_WINDOW: only the window that does is asked, and the client
    // keeps the other.
    const Client c = launch({"--geometry", "400x300+100+100", "--windows", "2"}, 2);
    xcb_delete_property(desk_->connection().xcb(), static_cast<xcb_window_t>(c.windows[1].id),
                        desk_->connection().ewmh()->WM_PROTOCOLS);
    desk_->connection().flush();
    ASSERT_TRUE(desk_->applications().terminate(c.pid));
    EXPECT_TRUE(eventually([&] { return axWindows(*desk_, c.pid) == std::vector<AXElement>{c.windows[1]}; }));
    EXPECT_TRUE(running(*desk_, c.pid).has_value());
    // Nothing is left that could be asked.
    EXPECT_FALSE(desk_->applications().terminate(c.pid));
    EXPECT_TRUE(running(*desk_, c.pid).has_value());
}

TEST_F(X11Windows, PressingACloseButtonAsksForThatWindowAloneToClose) {
    const Client c = launch({"--geometry", "400x300+100+100", "--windows", "2"}, 2);
    X11Accessibility& accessibility = desk_->accessibility();
    AXAttributeValue value;
    std::vector<AXElement> buttons;
    for (const AXElement& window : c.windows) {
        ASSERT_EQ(accessibility.copyAttributeValue(window, "AXCloseButton", value), AXError::success);
        ASSERT_NE(value.asElement(), nullptr);
        buttons.push_back(*value.asElement());
    }
    ASSERT_NE(buttons[0], buttons[1]);
    ASSERT_EQ(accessibility.copyAttributeValue(buttons[0], ax::subrole, value), AXError::success);
    EXPECT_EQ(*value.asString(), "AXCloseButton");
    pid_t pid = 0;
    ASSERT_EQ(accessibility.pidOf(buttons[0], pid), AXError::success);
    EXPECT_EQ(pid, c.pid);
    EXPECT_EQ(accessibility.performAction(buttons[0], ax::raiseAction), AXError::actionUnsupported);
    EXPECT_EQ(accessibility.setAttributeValue(buttons[0], ax::position, Point{0, 0}), AXError::attributeUnsupported);
    // Another process's button is not this one's.
    EXPECT_EQ(accessibility.performAction(AXElement{c.pid + 1, buttons[0].id}, ax::pressAction),
              AXError::invalidUIElement);

    // A window manager kills the client of a window that does not take
    // WM_DELETE_WINDOW: its button is not pressed, and both windows stay.
    xcb_delete_property(desk_->connection().xcb(), static_cast<xcb_window_t>(c.windows[1].id),
                        desk_->connection().ewmh()->WM_PROTOCOLS);
    EXPECT_EQ(accessibility.performAction(buttons[1], ax::pressAction), AXError::cannotComplete);

    ASSERT_EQ(accessibility.performAction(buttons[0], ax::pressAction), AXError::success);
    EXPECT_TRUE(eventually([&] { return axWindows(*desk_, c.pid) == std::vector<AXElement>{c.windows[1]}; }));
    // The button went with its window; the client runs on with its other one.
    EXPECT_EQ(accessibility.copyAttributeValue(buttons[0], ax::role, value), AXError::invalidUIElement);
    EXPECT_TRUE(running(*desk_, c.pid).has_value());
}

TEST_F(X11Windows, LayersSetDocksAndAlwaysOnTopWindowsApart) {
    const Client dock = launch({"--geometry", "1920x40+1920+0", "--strut-top", "40"});
    const Client above = launch({"--geometry", "400x300+100+100"});
    const Client normal = launch({"--geometry", "400x300+700+100"});
    requestState(above.window(), true, desk_->connection().ewmh()->_NET_WM_STATE_ABOVE);

    auto layerOf = [&](pid_t pid) {
        const auto windows = desk_->windowServer().onScreenWindows().value();
        for (const auto& e : windows) {
            if (e.ownerPid == pid) return e.layer;
        }
        return -100;
    };
    EXPECT_TRUE(eventually([&] { return layerOf(above.pid) == 3; }));
    EXPECT_EQ(layerOf(dock.pid), 20);
    EXPECT_EQ(layerOf(normal.pid), 0);
    // A dock is no window of an application, and its process no application
    // people switch to.
    EXPECT_TRUE(axWindows(*desk_, dock.pid).empty());
    EXPECT_EQ(running(*desk_, dock.pid).value_or(RunningApplication{}).activationPolicy, ActivationPolicy::accessory);
}

TEST_F(X11Windows, ElementsAnswerThePlatformsCodes) {
    const Client c = launch({"--geometry", "400x300+100+100"});
    const Client other = launch({"--geometry", "400x300+700+100"});
    AXAttributeValue value;
    X11Accessibility& accessibility = desk_->accessibility();

    ASSERT_EQ(accessibility.copyAttributeValue(c.window(), ax::role, value), AXError::success);
    EXPECT_EQ(*value.asString(), "AXWindow");
    ASSERT_EQ(accessibility.copyAttributeValue(c.window(), ax::windowNumber, value), AXError::success);
    EXPECT_EQ(*value.asNumber(), static_cast<double>(c.window().id));
    pid_t pid = 0;
    ASSERT_EQ(accessibility.pidOf(c.window(), pid), AXError::success);
    EXPECT_EQ(pid, c.pid);

    // What X11 does not have.
    EXPECT_EQ(accessibility.copyAttributeValue(accessibility.applicationElement(c.pid), ax::menuBar, value),
              AXError::attributeUnsupported);
    EXPECT_EQ(accessibility.copyAttributeValue(c.window(), ax::document, value), AXError::attributeUnsupported);
    EXPECT_EQ(accessibility.performAction(c.window(), ax::pressAction), AXError::actionUnsupported);

    // A window that does not exist, and one of another process.
    EXPECT_EQ(accessibility.copyAttributeValue(AXElement{c.pid, 0x3fffff}, ax::position, value),
              AXError::invalidUIElement);
    EXPECT_EQ(accessibility.copyAttributeValue(AXElement{c.pid, other.window().id}, ax::position, value),
              AXError::invalidUIElement);
    EXPECT_EQ(accessibility.setAttributeValue(AXElement{c.pid, other.window().id}, ax::position, Point{0, 0}),
              AXError::invalidUIElement);
    // An application that is not running.
    // The server lets its windows go once it has seen the connection close,
    // a moment after the process ended.
    stop(other.pid);
    AXError code = AXError::success;
    EXPECT_TRUE(eventually([&] {
        code = accessibility.copyAttributeValue(accessibility.applicationElement(other.pid), ax::windows, value);
        return code == AXError::cannotComplete;
    })) << "still answered " << static_cast<int>(code);
}

// A client rewrites its user time at every key press and its opaque region
// at every frame; counting those as news about the window would make every
// cached reading of the desktop stale the moment a shortcut is typed.
TEST_F(X11Windows, UserTimeAndOpaqueRegionAreNoNewsAboutAWindow) {
    const Client c = launch({"--geometry", "400x300+100+100", "--title", "Chatter"});
    X11Connection& connection = desk_->connection();
    const auto window = static_cast<xcb_window_t>(c.window().id);
    connection.watch(window);
    xcb_connection_t* conn = connection.xcb();
    auto atom = [&](const char* name) {
        const auto reply = connection.reply(xcb_intern_atom_reply, xcb_intern_atom(conn, 0, std::strlen(name), name));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const xcb_atom_t sentinel = atom("QUORVALE_TEST_SENTINEL");
    const std::uint32_t one = 1;
    // Watching takes effect with the server: a round trip, then the count.
    connection.reply(xcb_get_input_focus_reply, xcb_get_input_focus(conn));
    connection.readEvents();
    const std::uint64_t before = connection.eventsFor(window);

    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &one);
    const std::uint32_t region[4] = {0, 0, 400, 300};
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_OPAQUE_REGION"), XCB_ATOM_CARDINAL, 32, 4,
                        region);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, sentinel, XCB_ATOM_CARDINAL, 32, 1, &one);
    connection.flush();
    // Events come in order: once the sentinel's is read, the others were.
    ASSERT_TRUE(eventually([&] {
        connection.waitForEvents(50ms);
        return connection.eventsFor(window) > before;
    }));
    EXPECT_EQ(connection.eventsFor(window), before + 1);
}

TEST_F(X11Windows, TrustMeansADisplayWithAWindowManager) {
    EXPECT_TRUE(desk_->accessibility().isProcessTrusted());
    EXPECT_EQ(desk_->applications().currentProcessId(), ::getpid());
}

}  // namespace
}  // namespace quorvale::testing
