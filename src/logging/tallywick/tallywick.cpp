// The logging module at work: its settings in the store, the filter, output lines and the ring of entries.
#include "logging/tallywick/tallywick.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/shared_instance.h"
#include "platform/text.h"
#include "platform/user_defaults.h"

namespace quorvale::tallywick {

namespace {

// Filters log calls by settings read afresh from the defaults store, prints each passing entry and
// keeps it in a bounded ring that queries turn back into text. The four level-named calls all
// funnel into log(), which filters, builds the message, stamps it, prints it and only then records
// it. stateMutex_ covers store access and the ring, and is free again while messages, output and
// notifications run, so those may call back into the same instance. The process-wide instance has
// to be installed through replaceShared() before shared() is used.
SharedInstance<Tallywick>& sharedTallywick() {
    static SharedInstance<Tallywick> instance([]() -> std::shared_ptr<Tallywick> {
        throw std::logic_error("Tallywick::shared() used before the program installed it");
    });
    return instance;
}

// Time of day in the user's locale and time zone, medium style, no date.
// One formatter for every instance; ICU formatters must not format
// concurrently, so calls take turns.
std::string consoleTimeText(const Date& date) {
    static std::mutex mutex;
    // The locale is read once, at the first call; a later change of locale does not reach the
    // console times of a running program.
    static const std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createTimeInstance(
        icu::DateFormat::kMedium, icu::Locale::createFromName(text::currentLocale().c_str())));
    // ICU may return null instead of a formatter; the console then shows the ISO form that queries
    // use.
    if (!formatter) return iso8601(date, true);
    icu::UnicodeString formatted;
    {
        std::lock_guard lock(mutex);
        // ICU counts dates in milliseconds since the epoch, Date in seconds: 1.5 becomes 1500.0.
        formatter->format(date.unixSeconds() * 1000.0, formatted);
    }
    std::string utf8;
    formatted.toUTF8String(utf8);
    return utf8;
}

// Text and line feed are joined before the lock is taken, so one write carries both and the lock
// is held for output alone. The mutex is shared by all instances that use this sink.
void writeToStandardOutput(std::string_view line) {
    static std::mutex mutex;
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    std::lock_guard lock(mutex);
    // A failed write has nowhere to be reported; the entry is still recorded.
    (void)std::fwrite(whole.data(), 1, whole.size(), stdout);
    (void)std::fflush(stdout);
}

Date systemNow() { return Date::fromSystemClock(std::chrono::system_clock::now()); }

}  // namespace

// The three keys are built from keyPrefix_, not from the parameter, which has been moved from by
// then. Members initialise in declaration order, so keyPrefix_ must stay declared ahead of the
// keys. Prefix "Tallywick" gives "Tallywick.isEnabled". An empty clock or sink is replaced here,
// which lets log() call both without a test.
Tallywick::Tallywick(UserDefaults& defaults, NotificationCenter& notifications, std::string keyPrefix,
                     std::size_t maxRecentEntries, Clock clock, Sink sink)
    : defaults_(defaults),
      notifications_(notifications),
      keyPrefix_(std::move(keyPrefix)),
      maxRecentEntries_(maxRecentEntries),
      enabledKey_(keyPrefix_ + ".isEnabled"),
      minimumLevelKey_(keyPrefix_ + ".minimumLevel"),
      disabledCategoriesKey_(keyPrefix_ + ".disabledCategories"),
      clock_(clock ? std::move(clock) : Clock(systemNow)),
      sink_(sink ? std::move(sink) : Sink(writeToStandardOutput)) {}

Tallywick& Tallywick::shared() { return sharedTallywick().get(); }

void Tallywick::replaceShared(std::shared_ptr<Tallywick> instance) { sharedTallywick().replace(std::move(instance)); }

bool Tallywick::isEnabled() const {
    std::lock_guard lock(stateMutex_);
    return defaults_.contains(enabledKey_) && defaults_.boolValue(enabledKey_);
}

// The inner scope releases the lock before the post. stateMutex_ is not recursive, so an observer
// reading a setting back on this thread would otherwise lock up. The other setters keep the same
// order, and all of them post even when the value did not change.
void Tallywick::setEnabled(bool enabled) {
    {
        std::lock_guard lock(stateMutex_);
        defaults_.setBool(enabledKey_, enabled);
    }
    postSettingsChanged();
}

LogLevel Tallywick::minimumLevel() const {
    std::optional<Json> stored;
    {
        std::lock_guard lock(stateMutex_);
        stored = defaults_.object(minimumLevelKey_);
    }
    // Only a stored integer counts: a text, a fraction or a boolean that
    // happens to look like a level is not one.
    if (!stored || !stored->is_number_integer()) return LogLevel::warning;
    // An unsigned value is compared with 3 before the cast, since one beyond the signed range
    // would not survive the conversion. A stored 1 gives info; a stored 7 falls back to warning.
    if (stored->is_number_unsigned()) {
        const auto raw = stored->get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(LogLevel::error)) return LogLevel::warning;
        return LogLevel::fromRaw(static_cast<long long>(raw)).value_or(LogLevel::warning);
    }
    return LogLevel::fromRaw(stored->get<std::int64_t>()).value_or(LogLevel::warning);
}

void Tallywick::setMinimumLevel(LogLevel level) {
    {
        std::lock_guard lock(stateMutex_);
        defaults_.setInteger(minimumLevelKey_, level.rawValue());
    }
    postSettingsChanged();
}

// The caller must already hold stateMutex_; locking again here would deadlock. A missing list
// reads as empty, and duplicates in the stored list collapse.
std::set<std::string> Tallywick::disabledCategoriesLocked() const {
    auto stored = defaults_.stringArray(disabledCategoriesKey_);
    if (!stored) return {};
    return {std::make_move_iterator(stored->begin()), std::make_move_iterator(stored->end())};
}

void Tallywick::writeDisabledCategoriesLocked(const std::set<std::string>& categories) {
    defaults_.setStringArray(disabledCategoriesKey_, {categories.begin(), categories.end()});
}

// Compares the raw text exactly, case included, and searches the stored list directly without
// building a set.
bool Tallywick::isCategoryEnabled(const LogCategory& category) const {
    std::optional<std::vector<std::string>> disabled;
    {
        std::lock_guard lock(stateMutex_);
        disabled = defaults_.stringArray(disabledCategoriesKey_);
    }
    return !disabled || std::find(disabled->begin(), disabled->end(), category.rawValue()) == disabled->end();
}

// Read, change and write happen under one lock. Were it released in between, two threads disabling
// different categories could each write back a list lacking the other's.
void Tallywick::disableCategory(const LogCategory& category) {
    {
        std::lock_guard lock(stateMutex_);
        auto disabled = disabledCategoriesLocked();
        disabled.insert(category.rawValue());
        writeDisabledCategoriesLocked(disabled);
    }
    postSettingsChanged();
}

void Tallywick::enableCategory(const LogCategory& category) {
    {
        std::lock_guard lock(stateMutex_);
        auto disabled = disabledCategoriesLocked();
        disabled.erase(category.rawValue());
        writeDisabledCategoriesLocked(disabled);
    }
    postSettingsChanged();
}

void Tallywick::enableAllCategories() {
    {
        std::lock_guard lock(stateMutex_);
        writeDisabledCategoriesLocked({});
    }
    postSettingsChanged();
}

void Tallywick::postSettingsChanged() { notifications_.post(notification_names::tallywickSettingsChanged, this); }

// Each step takes the lock on its own, so a change made by another thread midway may count for the
// later steps only. With the minimum at info (1), debug (0) is dropped and info passes.
bool Tallywick::shouldLog(LogLevel level, const LogCategory& category) const {
    if (!isEnabled()) return false;
    if (level < minimumLevel()) return false;
    return isCategoryEnabled(category);
}

void Tallywick::log(LogMessage message, LogLevel level, std::string_view service, const LogCategory& category) {
    if (!shouldLog(level, category)) return;
    std::string text = message.build();
    // The clock is read once, so the printed line and the recorded entry carry the same moment.
    const Date now = clock_();
    Entry entry(now, level, std::string(service), category, std::move(text));
    // Printing has to come before the entry is moved into the ring below.
    sink_(entry.line(consoleTimeText(now)));

    std::lock_guard lock(stateMutex_);
    // Append, then trim from the front: with room for 3, a fourth entry pushes out the oldest;
    // with room for 0, the new entry itself leaves at once.
    ring_.push_back(std::move(entry));
    while (ring_.size() > maxRecentEntries_) ring_.pop_front();
}

void Tallywick::debug(LogMessage message, std::string_view service, const LogCategory& category) {
    log(message, LogLevel::debug, service, category);
}

void Tallywick::info(LogMessage message, std::string_view service, const LogCategory& category) {
    log(message, LogLevel::info, service, category);
}

void Tallywick::warning(LogMessage message, std::string_view service, const LogCategory& category) {
    log(message, LogLevel::warning, service, category);
}

void Tallywick::error(LogMessage message, std::string_view service, const LogCategory& category) {
    log(message, LogLevel::error, service, category);
}

std::vector<std::string> Tallywick::recentEntries(LogLevel minimumLevel,
                                                  const std::optional<std::unordered_set<std::string>>& categories,
                                                  const std::optional<std::string>& service,
                                                  const std::optional<std::string>& search,
                                                  std::int64_t limit) const {
    // Returning early also keeps a negative limit from turning into a huge count in the unsigned
    // cast further down.
    if (limit <= 0) return {};
    std::lock_guard lock(stateMutex_);
    // These pointers refer into ring_, so the lock must be held until the last line is built.
    std::vector<const Entry*> kept;
    for (const Entry& entry : ring_) {
        if (entry.level() < minimumLevel) continue;
        if (categories && !categories->contains(entry.category().rawValue())) continue;
        if (service && entry.service() != *service) continue;
        if (search && !text::containsIgnoringCase(entry.message(), *search)) continue;
        kept.push_back(&entry);
    }
    const std::size_t count = std::min<std::size_t>(kept.size(), static_cast<std::uint64_t>(limit));
    std::vector<std::string> lines;
    lines.reserve(count);
    // The limit counts matches, not ring entries: with 5 kept and a limit of 2, the walk starts at
    // index 3 and returns the two newest, older one first.
    for (auto it = kept.end() - static_cast<std::ptrdiff_t>(count); it != kept.end(); ++it) {
        lines.push_back((*it)->line(iso8601((*it)->timestamp(), true)));
    }
    return lines;
}

}  // namespace quorvale::tallywick
