// The trust on X11 is told, not polled: a window manager starting and ending on a server of the test's own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/notification_center.h"
#include "platform/x11/x11_desktop.h"
#include "x11/private_x_server.h"

namespace quorvale::testing {
namespace {

// Handles the desktop's events until `condition` holds, for at most `limit`.
bool eventuallyOn(X11Desktop& desk, const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        desk.processPendingEvents();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

TEST(X11Trust, AWindowManagerStartingAndEndingIsToldWithoutAnyoneAsking) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvale-trust-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        PrivateXServer server(folder);
        ASSERT_FALSE(server.display().empty()) << fileText(folder / "xvfb.log");
        NotificationCenter notifications;
        auto desk = X11Desktop::open(notifications, server.display());
        ASSERT_NE(desk, nullptr);
        std::atomic<int> told{0};
        Subscription trust = desk->accessibility().observeTrust([&told] { ++told; });
        ASSERT_TRUE(trust.isActive());
        EXPECT_FALSE(desk->accessibility().isProcessTrusted());

        OwnedXcbConnection windowManager(xcb_connect(server.display().c_str(), nullptr));
        ASSERT_EQ(xcb_connection_has_error(windowManager.get()), 0);
        standUpCheckWindow(windowManager.get(), "Stand-in");
        EXPECT_TRUE(eventuallyOn(*desk, [&] { return told.load() > 0; })) << "not told of the start";
        EXPECT_TRUE(desk->accessibility().isProcessTrusted());

        // Its check window goes with its connection, as when a window
        // manager ends; the root's property is left pointing at nothing.
        const int toldBefore = told.load();
        windowManager.reset();
        EXPECT_TRUE(eventuallyOn(*desk, [&] { return told.load() > toldBefore; })) << "not told of the end";
        EXPECT_FALSE(desk->accessibility().isProcessTrusted());

        // Unsubscribed, nothing more is told.
        trust.reset();
        const int toldAtEnd = told.load();
        OwnedXcbConnection another(xcb_connect(server.display().c_str(), nullptr));
        standUpCheckWindow(another.get(), "Another");
        EXPECT_TRUE(eventuallyOn(*desk, [&] { return desk->accessibility().isProcessTrusted(); }));
        EXPECT_EQ(told.load(), toldAtEnd);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

}  // namespace
}  // namespace quorvale::testing
