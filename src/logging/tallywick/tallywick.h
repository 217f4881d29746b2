// The in-house logging module: persistent switches and level, one line per entry, a ring for reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "logging/tallywick/log_category.h"
#include "logging/tallywick/log_entry.h"
#include "logging/tallywick/log_level.h"
#include "logging/tallywick/log_message.h"
#include "platform/date.h"

namespace quorvale {
class NotificationCenter;
class UserDefaults;
}  // namespace quorvale

namespace quorvale::tallywick {

// The in-house logging module. Three persistent settings (an enable switch, a
// minimum level, a set of disabled categories) decide whether a log call
// passes; a passing entry prints one line and joins an in-memory ring of the
// most recent entries, which reports read back as filtered text lines.
//
// Settings are never cached: every read asks the store, every write goes to
// it at once, so another instance or the presets see the same values. Safe to
// call from any thread. The state lock guards only leaf work; the message
// closure, the output and notifications always run outside it, so a message
// closure may read the module's settings.
class Tallywick final {
public:
    using Entry = tallywick::Entry;
    using Clock = std::function<Date()>;
    using Sink = std::function<void(std::string_view line)>;

    // `clock` stamps entries (default: the system clock); `sink` receives
    // each console line without its line feed (default: standard output,
    // one whole line at a time so concurrent lines never interleave).
    Tallywick(UserDefaults& defaults, NotificationCenter& notifications, std::string keyPrefix,
              std::size_t maxRecentEntries, Clock clock = {}, Sink sink = {});
    Tallywick(const Tallywick&) = delete;
    Tallywick& operator=(const Tallywick&) = delete;

    // The one instance the application logs through (prefix "Tallywick",
    // 500 entries), over the store and notification centre the program's
    // start chose for it (LoggingService::installShared); asking before that
    // is a std::logic_error. It keeps references to both: replace it
    // together with them.
    static Tallywick& shared();
    static void replaceShared(std::shared_ptr<Tallywick> instance);

    const std::string& keyPrefix() const noexcept { return keyPrefix_; }
    std::size_t maxRecentEntries() const noexcept { return maxRecentEntries_; }

    // Off unless the key is present and reads true.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Warning unless the key holds an integer of 0 to 3.
    LogLevel minimumLevel() const;
    void setMinimumLevel(LogLevel level);

    // Every category is enabled unless its raw text was disabled by name.
    bool isCategoryEnabled(const LogCategory& category) const;
    void disableCategory(const LogCategory& category);
    void enableCategory(const LogCategory& category);
    void enableAllCategories();

    // The enable switch, then the level, then the category.
    bool shouldLog(LogLevel level, const LogCategory& category) const;

    // Builds the message only when the entry passes; prints its line, then
    // records it. A dropped entry leaves no trace.
    void log(LogMessage message, LogLevel level, std::string_view service, const LogCategory& category);
    void debug(LogMessage message, std::string_view service, const LogCategory& category);
    void info(LogMessage message, std::string_view service, const LogCategory& category);
    void warning(LogMessage message, std::string_view service, const LogCategory& category);
    void error(LogMessage message, std::string_view service, const LogCategory& category);

    // Lines of the recorded entries, oldest first, with UTC timestamps: those
    // at or above `minimumLevel`, in `categories` (when given; an empty set
    // keeps nothing), of exactly `service` (when given), whose message
    // contains `search` ignoring case (when given; an empty search keeps
    // nothing), and of those the last `limit` (nothing when limit <= 0).
    std::vector<std::string> recentEntries(LogLevel minimumLevel,
                                           const std::optional<std::unordered_set<std::string>>& categories,
                                           const std::optional<std::string>& service,
                                           const std::optional<std::string>& search, std::int64_t limit) const;

private:
    std::set<std::string> disabledCategoriesLocked() const;
    void writeDisabledCategoriesLocked(const std::set<std::string>& categories);
    void postSettingsChanged();

    UserDefaults& defaults_;
    NotificationCenter& notifications_;
    const std::string keyPrefix_;
    const std::size_t maxRecentEntries_;
    const std::string enabledKey_;
    const std::string minimumLevelKey_;
    const std::string disabledCategoriesKey_;
    Clock clock_;
    Sink sink_;

    mutable std::mutex stateMutex_;  // the settings round trips and the ring
    std::deque<Entry> ring_;         // oldest first
};

}  // namespace quorvale::tallywick
