// The installed desktop entries, read once, for naming the processes that own windows.
#pragma once

#include <pthread.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvale {

// What the desktop entry of an application tells about it.
struct DesktopEntry {
    // The desktop-entry id: the file's path below "applications/" with "/"
    // turned into "-" and without ".desktop" ("org.gnome.TextEditor").
    std::string id;
    // "Name", in the user's language where the entry has it.
    std::string name;
    std::string startupWMClass;
    // "Icon": a theme icon name or an absolute file; empty when it names none.
    std::string icon;
    // The file the entry was read from.
    std::filesystem::path path;
    // "Exec", as written (quoting and field codes still in it).
    std::string exec;
    // "Categories", each one ("System", "TerminalEmulator").
    std::vector<std::string> categories;
    // "Exec" of the desktop action "new-window", as written: when "Actions"
    // lists it and its group "[Desktop Action new-window]" has a Name and an
    // Exec; empty otherwise.
    std::string newWindowExec;
};

// Who a window's process is, as far as the window and its process tell.
struct WindowIdentityHints {
    std::string gtkApplicationId;    // _GTK_APPLICATION_ID
    std::string kdeDesktopFile;      // _KDE_NET_WM_DESKTOP_FILE
    std::string launchedDesktopFile; // GIO_LAUNCHED_DESKTOP_FILE of the process
    std::string wmInstance;          // WM_CLASS, first part
    std::string wmClass;             // WM_CLASS, second part
};

struct ApplicationIdentity {
    std::string bundleIdentifier;
    std::string localizedName;
    friend bool operator==(const ApplicationIdentity&, const ApplicationIdentity&) = default;
};

// The installed desktop entries, read once, for naming the processes that
// own windows.
class DesktopEntryIndex {
public:
    // `$XDG_DATA_HOME/applications` then each `$XDG_DATA_DIRS/applications`,
    // with the XDG defaults for unset variables; earlier folders win.
    static std::vector<std::filesystem::path> standardDirectories();
    // The languages to try for "Name[...]", most specific first, from
    // LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives "de_DE", "de").
    static std::vector<std::string> standardLanguages();

    DesktopEntryIndex(const std::vector<std::filesystem::path>& directories, std::vector<std::string> languages);

    const DesktopEntry* byId(const std::string& id) const;
    // An entry whose StartupWMClass is the class (or instance), else one whose
    // id is it, ignoring case, or ends in ".<it>" (reverse-domain ids).
    const DesktopEntry* byWMClass(const std::string& instance, const std::string& wmClass) const;

    // The application id and name, in this order of evidence: the GTK
    // application id, the KDE desktop file, the desktop file the process was
    // launched from, a matching entry by WM_CLASS; else the WM_CLASS class
    // (the instance when the class is empty) names it.
    ApplicationIdentity identify(const WindowIdentityHints& hints) const;

    std::size_t size() const { return entries_.size(); }

private:
    void load(const std::filesystem::path& directory);
    // `buffer` is scratch space, kept from one file to the next.
    std::optional<DesktopEntry> parse(const std::filesystem::path& file, const std::string& id,
                                      std::string& buffer) const;

    std::vector<std::string> languages_;
    std::map<std::string, DesktopEntry> entries_;
};

// The standard folders' index, read on a thread of its own from the moment
// this is made, so that the first look at the running applications waits
// only for what is left of the reading.
class DesktopEntryIndexAhead {
public:
    DesktopEntryIndexAhead();
    // Waits for the reading: it uses nothing of its maker's.
    ~DesktopEntryIndexAhead();
    DesktopEntryIndexAhead(const DesktopEntryIndexAhead&) = delete;
    DesktopEntryIndexAhead& operator=(const DesktopEntryIndexAhead&) = delete;

    // The index once read, by the thread or, when none could start, here;
    // nothing when the reading failed. Called once, from one thread.
    std::shared_ptr<const DesktopEntryIndex> take();

private:
    std::optional<pthread_t> thread_;
    std::shared_ptr<const DesktopEntryIndex> read_;
};

// The id of a desktop file given by path or by name ("/usr/share/applications/
// org.kde.kate.desktop" and "org.kde.kate" both give "org.kde.kate").
std::string desktopEntryIdFromFile(const std::string& pathOrName);

}  // namespace quorvale
