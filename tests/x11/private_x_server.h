// An X server of a test's own, without a window manager, and a stand-in for one: the check window it names itself by.
#pragma once

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/x11/x11_connection.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An X server of the test's own, without a window manager; its display
// number is the one the server picked and wrote out.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::filesystem::path& folder) {
        const auto numberFile = folder / "display";
        pid_ = startProcess({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                            ProcessSetup{{}, folder / "xvfb.log", numberFile});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string number = fileText(numberFile);
            if (!number.empty() && number.back() == '\n') {
                display_ = ":" + number.substr(0, number.size() - 1);
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when it did not come up.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

inline xcb_atom_t atomNamed(xcb_connection_t* c, const std::string& name) {
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window a running window manager names itself by: a check window that
// points at itself, as the root window points at it, with the name.
inline void standUpCheckWindow(xcb_connection_t* c, const std::string& name) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t check = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    for (const xcb_window_t on : {window, screen->root}) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &window);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atomNamed(c, "_NET_WM_NAME"), atomNamed(c, "UTF8_STRING"),
                        8, static_cast<std::uint32_t>(name.size()), name.data());
    xcb_flush(c);
}

}  // namespace quorvale::testing
