// Application icons by application id, shared by every view that shows one, behind one cache.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorvale {

class Applications;

// The icon of an application, found once per application id and kept for
// the life of the object (the program makes one, for every view). In this
// order: the icon its desktop entry names (a theme icon, or a file), else
// the icon a running window of it carries, else a monogram of its name.
//
// An id that no installed and no running application has gets no icon and
// nothing is kept for it, so that it is asked again next time (it may have
// been installed or started meanwhile). What is kept is forgotten when the
// installed applications change.
//
// The running applications are read at most once per turn of the event
// loop, and not again while the desktop tells that they did not change: a
// list of stored workspaces asks for many ids no application has, and each
// reading of the desktop is a round trip to the X server.
//
// Main thread only.
class ApplicationIcons {
public:
    explicit ApplicationIcons(const Applications& applications);
    ApplicationIcons(const ApplicationIcons&) = delete;
    ApplicationIcons& operator=(const ApplicationIcons&) = delete;

    std::optional<QIcon> icon(const std::string& bundleIdentifier);
    // The icon above, else the generic application icon: for a list that
    // names applications that may not be installed (a stored id).
    QIcon iconOrGeneric(const std::string& bundleIdentifier);
    // The icon theme's generic application icon.
    static QIcon genericIcon();

private:
    std::optional<QIcon> find(const std::string& bundleIdentifier);
    // Running application ids and their names, as read last (see above).
    const std::map<std::string, std::string>& running();
    // Asks for running_ to be checked again once the loop turns.
    void checkAfterThisTurn();

    const Applications& applications_;
    std::map<std::string, QIcon> cache_;
    // Applications::installedApplicationsGeneration when cache_ was begun.
    std::uint64_t cacheGeneration_ = 0;
    std::optional<std::map<std::string, std::string>> running_;
    // Applications::runningApplicationsGeneration when running_ was read.
    std::optional<std::uint64_t> runningGeneration_;
    // Whether the loop has turned since running_ was read or last checked.
    bool runningCheckDue_ = false;
    // Runs the turn's end; gone with this object.
    QObject turn_;
};

}  // namespace quorvale
