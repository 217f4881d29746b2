// What the desktop says about applications by id: the running ones with windows, and the names people know them by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/applications.h"

namespace quorvale {

// The names and lists of applications every window shows them by, over the
// platform's applications (running processes and installed desktop
// entries). Holds nothing: every call asks the desktop afresh. The icons
// that go with these names come from the views' ApplicationIcons.
// Main thread.
class ApplicationCatalogue {
public:
    explicit ApplicationCatalogue(const Applications& applications) : applications_(applications) {}

    // The running applications that own managed windows (the platform's
    // "regular" ones), in the desktop's order; tray agents and background
    // processes are left out.
    std::vector<RunningApplication> regularApplications() const;

    // The name of an application that may not be running: its desktop
    // entry's name, else the last "."-separated piece of the id (the whole id
    // when it has no "."), so that "org.example.Notes" reads "Notes".
    std::string installedName(const std::string& bundleIdentifier) const;

    // "org.example.Notes" -> "Notes"; the whole id when it holds no ".".
    static std::string lastIdPiece(std::string_view bundleIdentifier);

private:
    const Applications& applications_;
};

}  // namespace quorvale
