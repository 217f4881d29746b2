// Word tables in thirteen languages that score menu titles, and the walk through an app's menu bar.
#include "workspaces/new_window_menu_discovery.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/applications.h"
#include "platform/text.h"

namespace quorvale {

// Finds the menu item that opens a new window in a running application and returns the titles of
// its menu and of the item, without pressing it. The walk reads the menu bar through the
// accessibility interface, gives each enabled item it reaches a score from its title, and
// remembers the first one whose shortcut fits. A title with a score wins; the shortcut is the
// fallback for titles the word tables do not know. Titles are lower-cased and searched for the
// words as substrings, so table entries must be in lower case, and a short entry also matches
// inside longer words.
const std::array<std::string_view, 12> NewWindowMenuDiscovery::tabMenuWords = {
    "tab", "reiter", "onglet", "pestaña", "aba", "separador", "scheda", "タブ", "标签", "標籤", "탭", "karta",
};

// By language: English, German, French, Spanish, Portuguese, Italian,
// Japanese, Chinese (simplified and traditional), Korean, Dutch, Polish.
const std::array<std::string_view, 52> NewWindowMenuDiscovery::closeMenuWords = {
    "close", "quit", "minimize", "hide", "merge", "exit",
    "schließen", "beenden", "minimieren", "ausblenden", "im dock ablegen",
    "fermer", "quitter", "réduire", "masquer", "fusionner",
    "cerrar", "salir", "minimizar", "ocultar", "combinar",
    "fechar", "sair", "mesclar",
    "chiudi", "esci", "riduci", "nascondi", "unisci",
    "閉じる", "終了", "しまう", "隠す", "非表示",
    "关闭", "關閉", "退出", "最小化", "隐藏", "隱藏", "合并",
    "닫기", "종료", "최소화", "가리기",
    "sluit", "minimaliseer", "verberg",
    "zamknij", "zakończ", "minimalizuj", "ukryj",
};

// Whole phrases, strong enough to win over a close word in the same title, as newWindowTitleScore
// looks for them first.
const std::array<std::string_view, 19> NewWindowMenuDiscovery::newWindowPhrases = {
    "new window", "neues fenster", "finder-fenster", "nouvelle fenêtre", "nueva ventana", "nova janela",
    "nuova finestra", "新規ウインドウ", "新しいウインドウ", "finder ウインドウ", "新建窗口", "finder 窗口",
    "新增視窗", "finder 視窗", "새 윈도우", "새 창", "finder 윈도우", "nieuw venster", "nowe okno",
};

const std::array<std::string_view, 13> NewWindowMenuDiscovery::windowWords = {
    "window", "fenster", "fenêtre", "ventana", "janela", "finestra", "ウインドウ",
    "窗口", "視窗", "윈도우", "창", "venster", "okno",
};

const std::array<std::string_view, 18> NewWindowMenuDiscovery::newWords = {
    "new", "neu", "nouveau", "nouvelle", "nuevo", "nueva", "novo", "nova", "nuovo",
    "nuova", "新規", "新建", "新增", "新しい", "새", "nieuw", "nowe", "nowy",
};

// Compared as case-sensitive beginnings of the bundle id, so an id that continues after one of
// these matches too.
const std::array<std::string_view, 5> NewWindowMenuDiscovery::shiftNewWindowBundleIDPrefixes = {
    "com.microsoft.VSCode", "com.microsoft.VSCodeInsiders", "com.microsoft.vscode", "com.sublimetext",
    "com.sublimehq.sublime-text",
};

namespace {

// The length is a template parameter because the tables differ in size. `lowered` must already be
// lower-cased; nothing is converted here.
template <std::size_t N>
bool containsAny(const std::string& lowered, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

// The locale-independent default mapping: a title scores the same for every
// user, also where the user's language lower-cases "I" differently.
std::string lowered(std::string_view title) { return text::lowercased(title); }

bool readAttribute(const Accessibility& accessibility, const AXElement& element, const char* attribute,
                   AXAttributeValue& out) {
    return accessibility.copyAttributeValue(element, attribute, out) == AXError::success;
}

// A failed read and a value that is not text both come back as nothing, so callers have one case
// to handle.
std::optional<std::string> readText(const Accessibility& accessibility, const AXElement& element,
                                    const char* attribute) {
    AXAttributeValue value;
    if (!readAttribute(accessibility, element, attribute, value)) return std::nullopt;
    if (const std::string* s = value.asString()) return *s;
    return std::nullopt;
}

// Nothing unless the attribute holds a list of elements (an empty list is one).
std::optional<std::vector<AXElement>> readElements(const Accessibility& accessibility, const AXElement& element,
                                                   const char* attribute) {
    AXAttributeValue value;
    if (!readAttribute(accessibility, element, attribute, value)) return std::nullopt;
    const AXAttributeValue::List* list = value.asList();
    if (!list) return std::nullopt;
    std::vector<AXElement> out;
    for (const AXAttributeValue& item : *list) {
        const AXElement* e = item.asElement();
        // One entry that is not an element rejects the whole list. Dropping just that entry would
        // shift the later ones, and the walk relies on positions: it skips the first menu-bar item
        // and takes the first child as the menu.
        if (!e) return std::nullopt;
        out.push_back(*e);
    }
    return out;
}

bool isDisabled(const Accessibility& accessibility, const AXElement& item) {
    AXAttributeValue value;
    // An item counts as disabled only when it clearly says so. If the attribute cannot be read or
    // is not a boolean, the item stays a candidate.
    if (!readAttribute(accessibility, item, ax::enabled, value)) return false;
    const bool* flag = value.asBool();
    return flag && !*flag;
}

}  // namespace

bool NewWindowMenuDiscovery::isTabMenuTitle(std::string_view title) {
    return containsAny(lowered(title), tabMenuWords);
}

bool NewWindowMenuDiscovery::isCloseMenuTitle(std::string_view title) {
    return containsAny(lowered(title), closeMenuWords);
}

// The order of the checks is the rule: a later test sees only titles the earlier ones let through.
// "New Tab" stops at 0 on its tab word although it also holds "new", while "New Document" passes
// the tab, phrase, close and window tests and gets 2. Higher means more certain, and 0 means no
// candidate by title.
int NewWindowMenuDiscovery::newWindowTitleScore(std::string_view title) {
    const std::string t = lowered(title);
    if (containsAny(t, tabMenuWords)) return 0;
    if (t.find(topPhrase) != std::string::npos) return 5;
    if (containsAny(t, newWindowPhrases)) return 4;
    // Close words veto only the weaker matches: "Close Window" holds a
    // window word but must never be pressed to open one.
    if (containsAny(t, closeMenuWords)) return 0;
    if (containsAny(t, windowWords)) return 3;
    if (containsAny(t, newWords)) return 2;
    return 0;
}

std::uint64_t NewWindowMenuDiscovery::expectedNewWindowModifiers(std::string_view bundleID) {
    for (std::string_view prefix : shiftNewWindowBundleIDPrefixes) {
        // An id shorter than the prefix is no problem: substr from 0 returns what there is, and
        // the comparison fails.
        if (bundleID.substr(0, prefix.size()) == prefix) return shiftFlag | commandFlag;
    }
    if (bundleID == "com.apple.finder") return optionFlag | commandFlag;
    // Also the answer for an empty bundle id, which is what an unknown process gets.
    return commandFlag;
}

// Turns the flags into the small mask that menu items report. Command has no bit in it: Command
// alone gives 0, Shift with Command 1, and Option with Command 2.
int NewWindowMenuDiscovery::axMenuItemModifiers(std::uint64_t flags) {
    int mask = 0;
    if (flags & shiftFlag) mask |= 1;
    if (flags & optionFlag) mask |= 2;
    if (flags & controlFlag) mask |= 4;
    return mask;
}

std::optional<std::string> NewWindowMenuDiscovery::menuItemCommandCharacter(const Accessibility& accessibility,
                                                                            const AXElement& menuItem) {
    return readText(accessibility, menuItem, menuItemCmdCharAttribute);
}

std::optional<int> NewWindowMenuDiscovery::menuItemCommandModifiers(const Accessibility& accessibility,
                                                                    const AXElement& menuItem) {
    AXAttributeValue value;
    if (!readAttribute(accessibility, menuItem, menuItemCmdModifiersAttribute, value)) return std::nullopt;
    const double* number = value.asNumber();
    // Checked before the cast, because converting a NaN or a number outside the range of int is
    // undefined. A fraction is refused too, since cutting it off could produce a mask the item
    // never reported.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number ||
        *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<NewWindowMenuItem> NewWindowMenuDiscovery::findNewWindowMenuItem(const Accessibility& accessibility,
                                                                               const Applications& applications,
                                                                               pid_t pid) {
    std::string bundleID;
    // The bundle id serves only to choose the expected shortcut. If the process is not in the list
    // the search still runs, with plain Command expected.
    for (const RunningApplication& app : applications.runningApplications()) {
        if (app.pid == pid) {
            bundleID = app.bundleIdentifier;
            break;
        }
    }
    return findNewWindowMenuItem(accessibility, pid, bundleID);
}

std::optional<NewWindowMenuItem> NewWindowMenuDiscovery::findNewWindowMenuItem(const Accessibility& accessibility,
                                                                               pid_t pid, std::string_view bundleID) {
    const AXElement application = accessibility.applicationElement(pid);
    AXAttributeValue barValue;
    if (!readAttribute(accessibility, application, ax::menuBar, barValue)) return std::nullopt;
    const AXElement* menuBar = barValue.asElement();
    if (!menuBar) return std::nullopt;
    const auto barItems = readElements(accessibility, *menuBar, ax::children);
    if (!barItems) return std::nullopt;

    // Worked out once, as it depends on the application and not on the item.
    const int expectedMask = axMenuItemModifiers(expectedNewWindowModifiers(bundleID));
    std::optional<NewWindowMenuItem> best;
    int bestScore = 0;
    // Kept apart from `best` because a title match may still turn up in a later menu.
    std::optional<NewWindowMenuItem> shortcutCandidate;

    // The first menu-bar item is the system's menu at the left end.
    for (std::size_t i = 1; i < barItems->size(); ++i) {
        const AXElement& barItem = (*barItems)[i];
        const auto menuTitle = readText(accessibility, barItem, ax::title);
        // A menu that cannot be read is passed over, and the search goes on with the next one.
        if (!menuTitle) continue;
        const auto menus = readElements(accessibility, barItem, ax::children);
        if (!menus || menus->empty()) continue;
        // A menu-bar item holds its menu as a child, and the items are that menu's children, hence
        // the two reads.
        const auto items = readElements(accessibility, menus->front(), ax::children);
        if (!items) continue;

        // One level only: a submenu's items are never candidates.
        for (const AXElement& item : *items) {
            const auto itemTitle = readText(accessibility, item, ax::title);
            if (!itemTitle) continue;
            if (isDisabled(accessibility, item)) continue;

            const int score = newWindowTitleScore(*itemTitle);
            // Strictly greater, so among equal scores the first in menu order stays, and a score
            // of 0 is never recorded.
            if (score > bestScore) {
                best = NewWindowMenuItem{*menuTitle, *itemTitle};
                bestScore = score;
            }
            // Tab items are left out here as well, because an application may give this shortcut
            // to a new tab. Once a candidate is found, the shortcut attributes of later items are
            // no longer read.
            if (!shortcutCandidate && !isTabMenuTitle(*itemTitle)) {
                const auto character = menuItemCommandCharacter(accessibility, item);
                // Upper-cased first, so that an item reporting "n" is treated like one reporting
                // "N".
                if (character && text::uppercased(*character) == "N") {
                    const auto modifiers = menuItemCommandModifiers(accessibility, item);
                    // Modifiers that cannot be read do not count as a match: the letter alone
                    // could belong to a different command, such as one with Shift added.
                    if (modifiers && *modifiers == expectedMask) {
                        shortcutCandidate = NewWindowMenuItem{*menuTitle, *itemTitle};
                    }
                }
            }
        }
    }
    // Even a weak title match beats the shortcut. "Nytt fönster" matches none of the word tables,
    // so it is found only through its shortcut; with neither a score nor a shortcut the result is
    // empty.
    if (bestScore >= 1) return best;
    return shortcutCandidate;
}

}  // namespace quorvale
