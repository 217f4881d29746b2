// A test desktop of one test's own, for a test that changes what every test on a shared desktop meets.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/x11/window_manager_keys.h"
#include "platform/x11/x11_connection.h"

namespace quorvale::testing {

// A desktop like one of scripts/test's (tests/x11/own_desktop.sh starts it
// as that script starts its own), on an X server of its own: X resources
// set, monitors redefined or keys remapped there end with it. DISPLAY names
// it for as long as it lives (and goes back to what it was after), so that
// the test and everything it starts meet it. It goes with the test even
// when the test aborts: the script stops it once its standard input, whose
// other end only this process holds, closes.
class OwnDesktop {
public:
    // The kind of desktop (own_desktop.sh's argument) like the one on
    // `display`: xfwm4, compositing or not, where that runs, else openbox.
    static std::string kindLike(const std::string& display) {
        const auto shared = X11Connection::open(display);
        if (!shared || windowManagerName(*shared).value_or("") != "Xfwm4") return "openbox";
        return shared->compositingManagerRuns() ? "xfwm4-composited" : "xfwm4";
    }

    // Starts a desktop of `kind`; display() is empty when it did not come up
    // within `limit`, and failure() says why.
    explicit OwnDesktop(const std::string& kind, std::chrono::seconds limit = std::chrono::seconds(120)) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0) {
            failure_ = "no pipe";
            return;
        }
        if (::pipe2(output, O_CLOEXEC) != 0) {
            ::close(input[0]);
            ::close(input[1]);
            failure_ = "no pipe";
            return;
        }
        const std::string script = std::string(QUORVALE_TEST_SOURCE_DIR) + "/x11/own_desktop.sh";
        pid_ = ::fork();
        if (pid_ == 0) {
            // A group of its own: a Ctrl+C or a kill of the test's group ends
            // the test, whose end of the pipe then closes, not the script
            // before it has stopped the desktop.
            ::setpgid(0, 0);
            if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(output[1], STDOUT_FILENO) < 0) ::_exit(126);
            ::execl(script.c_str(), script.c_str(), kind.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        keepAlive_ = input[1];
        if (pid_ < 0) {
            ::close(output[0]);
            failure_ = "no process for " + script;
            return;
        }
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                   std::chrono::steady_clock::now());
            pollfd readable{output[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[64];
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got <= 0) break;
            line.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
        if (line.empty() || line.find('\n') == std::string::npos || line.front() != ':') {
            failure_ = kind + " desktop did not come up within " + std::to_string(limit.count()) + " s (" + script +
                       " printed \"" + line + "\")";
            return;
        }
        display_ = line.substr(0, line.find('\n'));
        if (const char* old = std::getenv("DISPLAY")) saved_ = old;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }

    ~OwnDesktop() {
        if (!display_.empty()) {
            if (saved_) {
                ::setenv("DISPLAY", saved_->c_str(), 1);
            } else {
                ::unsetenv("DISPLAY");
            }
        }
        if (keepAlive_ >= 0) ::close(keepAlive_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    int keepAlive_ = -1;
    std::string display_;
    std::string failure_;
    std::optional<std::string> saved_;
};

}  // namespace quorvale::testing
