// Listing, counting and waiting for other applications' windows, and the placement profiles.
#include "restore/window_probes.h"

#include <array>
#include <cmath>
#include <set>
#include <string_view>

#include "logging/logging_service.h"
#include "platform/applications.h"
#include "workspaces/workspace_service.h"

namespace quorvale {
namespace {

// Turns window lists and attributes read through accessibility into plain answers, and maps a
// bundle id to the profile that times a placement. The probes that wait fix a deadline on entry,
// then alternate fresh readings with scheduler sleeps, so a window that closes or appears between
// two readings is noticed by the next. Inside a probe a failed read stays distinct from an empty
// list, and it is flattened to an empty list, false or 0 only on the way out.
constexpr const char* standardWindowSubrole = "AXStandardWindow";
constexpr double attributePollInterval = 0.05;

constexpr std::array<std::string_view, 9> electronApps{
    "com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.tinyspeck.slackmacgap",
    "com.hnc.Discord",      "com.spotify.client",            "com.figma.Desktop",
    "notion.id",            "com.linear",                    "com.electron"};
constexpr std::array<std::string_view, 8> webBrowsers{
    "com.apple.Safari",          "com.google.Chrome",     "org.mozilla.firefox",          "company.thebrowser.Browser",
    "com.brave.Browser",         "com.microsoft.edgemac", "com.duckduckgo.macos.browser", "app.zen-browser.zen"};
// Entries are matched as substrings, so one vendor prefix covers a family: "com.jetbrains" also
// matches "com.jetbrains.intellij". A short entry added to any of these lists widens its match in
// the same way.
constexpr std::array<std::string_view, 3> javaApps{"com.jetbrains", "org.eclipse.platform.ide",
                                                   "com.install4j.8059-1618-3637-4154.84"};
constexpr std::array<std::string_view, 7> nativeApps{"com.apple.finder",  "com.apple.TextEdit", "com.apple.Preview",
                                                     "com.apple.Terminal", "com.apple.mail",     "com.apple.Notes",
                                                     "com.apple.Calculator"};

template <std::size_t N>
bool containsEntry(const std::string& bundleIdentifier, const std::array<std::string_view, N>& list) {
    for (const std::string_view entry : list) {
        // The entry may sit anywhere in the id, not only at its start, and letter case must agree.
        if (bundleIdentifier.find(entry) != std::string::npos) return true;
    }
    return false;
}

// A NaN on either side makes the comparison false, so it counts as no match.
bool within(double value, double target, double tolerance) { return std::abs(value - target) <= tolerance; }

}  // namespace

std::string appTypeLabel(ApplicationProfile::AppType type) {
    switch (type) {
        case ApplicationProfile::AppType::native: return "Native macOS";
        case ApplicationProfile::AppType::electron: return "Electron App";
        case ApplicationProfile::AppType::webBrowser: return "Web Browser";
        case ApplicationProfile::AppType::javaApp: return "Java App";
        case ApplicationProfile::AppType::unknown: return "Unknown";
    }
    // Reached only for a value outside the enumerators. With no default case in the switch, a
    // compiler can still warn when a new enumerator lacks a label.
    return "Unknown";
}

ApplicationProfile appTypeForBundle(const std::optional<std::string>& bundleIdentifier) {
    using AppType = ApplicationProfile::AppType;
    // This must come before the dereference below.
    if (!bundleIdentifier) return {AppType::unknown, 0.02, true, 2};
    const std::string& id = *bundleIdentifier;
    // The first list that matches wins, so the order of these tests decides an id that fits two
    // lists. "com.microsoft.VSCodeInsiders" contains the first Electron entry and gets a 0.03 s
    // pause, read-backs and three rounds.
    if (containsEntry(id, electronApps)) return {AppType::electron, 0.03, true, 3};
    if (containsEntry(id, webBrowsers)) return {AppType::webBrowser, 0.025, true, 2};
    if (containsEntry(id, javaApps)) return {AppType::javaApp, 0.035, true, 3};
    // The Finder keeps its read-backs: its windows come and go with the
    // desktop's, unlike the other native applications', which are written blind.
    if (id == finderBundleID) return {AppType::native, 0.02, true, 2};
    if (containsEntry(id, nativeApps)) return {AppType::native, 0.015, false, 1};
    return {AppType::unknown, 0.02, true, 2};
}

std::vector<AXElement> WindowProbes::findAllWindowElements(pid_t pid, const std::string& bundleIdentifier) const {
    AXAttributeValue value;
    const AXError error = accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), ax::windows, value);
    // An application without a window list is an ordinary case, so it leaves no error line; other
    // failures do.
    if (error == AXError::noValue || error == AXError::attributeUnsupported) return {};
    if (error != AXError::success) {
        logger_.error("[findAllWindowElements] Error getting window list for " + bundleIdentifier +
                          " (PID: " + std::to_string(pid) + "): " + axErrorText(error),
                      WorkspaceService::serviceName);
        return {};
    }
    const std::vector<AXElement> windows = value.elements();
    std::vector<AXElement> standard;
    for (const AXElement& window : windows) {
        AXAttributeValue subrole;
        // A window whose subrole cannot be read is left out of the standard ones but stays in the
        // full list, so it can still be returned by the fallback below.
        if (accessibility_.copyAttributeValue(window, ax::subrole, subrole) != AXError::success) continue;
        if (const std::string* text = subrole.asString(); text && *text == standardWindowSubrole) {
            standard.push_back(window);
        }
    }
    // One standard window and two dialogs give just the standard window; two dialogs alone give
    // both.
    return standard.empty() ? windows : standard;
}

bool WindowProbes::isRealFinderWindow(const AXElement& window) const {
    AXAttributeValue button;
    return accessibility_.copyAttributeValue(window, ax::closeButton, button) == AXError::success &&
           !button.isEmpty();
}

std::optional<std::vector<AXElement>> WindowProbes::readWindowList(const std::string& bundleIdentifier) const {
    for (const RunningApplication& app : applications_.runningApplications()) {
        if (app.bundleIdentifier != bundleIdentifier) continue;
        AXAttributeValue value;
        if (accessibility_.copyAttributeValue(accessibility_.applicationElement(app.pid), ax::windows, value) !=
            AXError::success) {
            return std::nullopt;
        }
        // A successful read that holds no list counts as unreadable, not as zero windows. A wait
        // for 0 windows ends on an empty list but goes on polling after none.
        if (!value.asList()) return std::nullopt;
        return value.elements();
    }
    return std::nullopt;
}

std::vector<AXElement> WindowProbes::waitForRealWindowCount(const std::string& bundleIdentifier, int expectedCount,
                                                            double timeout, double pollInterval) const {
    // An unreadable list passes through as none. The close button test costs one more read per
    // window, so only the Finder pays for it.
    const auto reading = [&]() -> std::optional<std::vector<AXElement>> {
        auto windows = readWindowList(bundleIdentifier);
        if (!windows || bundleIdentifier != finderBundleID) return windows;
        std::vector<AXElement> real;
        for (const AXElement& window : *windows) {
            if (isRealFinderWindow(window)) real.push_back(window);
        }
        return real;
    };
    const MonoTime deadline = scheduler_.now() + fromSeconds(timeout);
    while (scheduler_.now() < deadline) {
        if (auto windows = reading(); windows && static_cast<int>(windows->size()) >= expectedCount) return *windows;
        scheduler_.sleepFor(fromSeconds(pollInterval));
    }
    // With a timeout of 0 the loop never runs and this is the only reading. It also catches
    // windows that appeared during the last sleep.
    return reading().value_or(std::vector<AXElement>{});
}

void WindowProbes::waitForAppsReady(const std::vector<std::string>& bundleIdentifiers, double timeout,
                                    double pollInterval) const {
    // The set merges repeated ids, so each application is read once per round.
    std::set<std::string> pending(bundleIdentifiers.begin(), bundleIdentifiers.end());
    if (pending.empty()) return;
    const MonoTime deadline = scheduler_.now() + fromSeconds(timeout);
    while (!pending.empty()) {
        // Tested before the sleep, so the last round may end past the deadline. With a timeout of
        // 1 s and a poll of 0.3 s, and reads taking no time, the tests fall at 0.3, 0.6, 0.9 and
        // 1.2 s.
        if (!(scheduler_.now() < deadline)) return;
        scheduler_.sleepFor(fromSeconds(pollInterval));
        const std::vector<RunningApplication> running = applications_.runningApplications();
        // An application leaves the set at its first non-empty list and is not read again, even if
        // its windows close while others are awaited.
        std::erase_if(pending, [&](const std::string& id) {
            for (const RunningApplication& app : running) {
                if (app.bundleIdentifier != id) continue;
                // Only the first instance listed counts.
                AXAttributeValue value;
                return accessibility_.copyAttributeValue(accessibility_.applicationElement(app.pid), ax::windows,
                                                         value) == AXError::success &&
                       value.asList() && !value.asList()->empty();
            }
            // Not running yet: it stays pending, and the next round's fresh list may show it.
            return false;
        });
    }
}

std::optional<Size> WindowProbes::readSize(const AXElement& window) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(window, ax::size, value) != AXError::success) return std::nullopt;
    const AXWrappedValue* wrapped = value.asWrapped();
    if (!wrapped) return std::nullopt;
    // The wrapped value can hold other types, so a size is taken only when one is really there.
    if (const Size* size = std::get_if<Size>(wrapped)) return *size;
    return std::nullopt;
}

std::optional<Point> WindowProbes::readPosition(const AXElement& window) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(window, ax::position, value) != AXError::success) return std::nullopt;
    const AXWrappedValue* wrapped = value.asWrapped();
    if (!wrapped) return std::nullopt;
    if (const Point* point = std::get_if<Point>(wrapped)) return *point;
    return std::nullopt;
}

bool WindowProbes::sizeMatches(const AXElement& window, double width, double height, double tolerance) const {
    const auto size = readSize(window);
    // One reading serves both coordinates. For a target of 1200 by 800 and a tolerance of 2, a
    // window of 1201.5 by 802.5 fails on its height alone.
    return size && within(size->width, width, tolerance) && within(size->height, height, tolerance);
}

bool WindowProbes::positionMatches(const AXElement& window, double x, double y, double tolerance) const {
    const auto point = readPosition(window);
    return point && within(point->x, x, tolerance) && within(point->y, y, tolerance);
}

void WindowProbes::waitForAttributeFalse(const AXElement& window, const std::string& attribute,
                                         double timeLimit) const {
    const MonoTime deadline = scheduler_.now() + fromSeconds(timeLimit);
    while (scheduler_.now() < deadline) {
        AXAttributeValue value;
        if (accessibility_.copyAttributeValue(window, attribute, value) == AXError::success) {
            // An unreadable or non-Boolean attribute does not count as false, so a window lacking
            // it costs the whole time limit.
            if (const bool* flag = value.asBool(); flag && !*flag) return;
        }
        // With a limit of 0.12 s and instant reads, readings fall at 0, 0.05 and 0.10 s, and the
        // wait ends at 0.15 s without another.
        scheduler_.sleepFor(fromSeconds(attributePollInterval));
    }
}

int WindowProbes::axWindowCount(pid_t pid) const {
    AXAttributeValue value;
    if (accessibility_.copyAttributeValue(accessibility_.applicationElement(pid), ax::windows, value) !=
        AXError::success) {
        // A result of 0 therefore does not prove that the application has no windows.
        return 0;
    }
    return static_cast<int>(value.elements().size());
}

}  // namespace quorvale
