// A logging service for one test alone, with every level on and each printed line kept.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/logging_service.h"
#include "logging/tallywick/tallywick.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"

namespace quorvale::testing {

// A logging service of its own for one test: every level and category on,
// each printed line kept for the test to look at. Services log from their
// own threads too (a socket's accept loop), so the lines are kept under a lock
// and handed out as copies.
class LogCapture {
public:
    LogCapture()
        : module_(defaults_, notifications_, "Tallywick", 500, [] { return Date::fromUnixSeconds(0); },
                  [this](std::string_view line) {
                      std::lock_guard lock(mutex_);
                      lines_.emplace_back(line);
                  }),
          service_(module_, defaults_) {
        module_.setEnabled(true);
        module_.setMinimumLevel(tallywick::LogLevel::debug);
    }

    LoggingService& service() { return service_; }
    // The module behind the service, for tests that change its settings.
    tallywick::Tallywick& module() { return module_; }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Forgets what was printed so far, so that a test can look at one step alone.
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

    // Whether some line contains `text`.
    bool contains(std::string_view text) const {
        const auto all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    std::vector<std::string> linesContaining(std::string_view text) const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            if (line.find(text) != std::string::npos) out.push_back(line);
        }
        return out;
    }

    // What one service logged, each line from its category on:
    // "[category] message".
    std::vector<std::string> entries(std::string_view serviceName) const {
        std::vector<std::string> out;
        const std::string tag = "[" + std::string(serviceName) + "] ";
        for (const auto& line : lines()) {
            const auto at = line.find(tag);
            if (at != std::string::npos) out.push_back(line.substr(at + tag.size()));
        }
        return out;
    }
    // What one service logged, the messages alone.
    std::vector<std::string> messages(std::string_view serviceName) const {
        std::vector<std::string> out;
        for (const auto& entry : entries(serviceName)) {
            const auto end = entry.find("] ");
            out.push_back(end == std::string::npos ? entry : entry.substr(end + 2));
        }
        return out;
    }

    // Whether `serviceName` logged exactly `message`.
    bool logged(std::string_view serviceName, std::string_view message) const {
        const auto all = messages(serviceName);
        return std::find(all.begin(), all.end(), message) != all.end();
    }
    // Whether `serviceName` logged exactly "[category] message".
    bool loggedEntry(std::string_view serviceName, std::string_view entry) const {
        const auto all = entries(serviceName);
        return std::find(all.begin(), all.end(), entry) != all.end();
    }

    std::size_t count(std::string_view text) const {
        const auto all = lines();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

private:
    UserDefaults defaults_;
    NotificationCenter notifications_;
    tallywick::Tallywick module_;
    LoggingService service_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace quorvale::testing
