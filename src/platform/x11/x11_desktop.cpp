// The X11 backend assembled: opening the display and wiring the desktop parts to its events.
#include "platform/x11/x11_desktop.h"

#include <xcb/xfixes.h>

#include "platform/notification_names.h"
#include "platform/x11/desktop_entry_follower.h"
#include "platform/x11/desktop_entry_index.h"
#include "platform/x11/x11_desktop_shared.h"

namespace quorvale {

// Builds the desktop over one display connection and keeps its parts fed from a single event
// handler. A failed connection ends in nullptr before any part exists. Otherwise the constructor
// makes the shared state from the connection and then the parts from that state, so the members'
// declaration order matters: the connection is built first and destroyed last. Each event goes to
// the screens, then the applications, then the check for a new compositing manager or tray owner,
// which posts its notification through the connection's deferral.
std::unique_ptr<X11Desktop> X11Desktop::open(NotificationCenter& notifications, const std::string& displayName,
                                             std::string* error) {
    auto connection = X11Connection::open(displayName, error);
    if (!connection) return nullptr;
    return std::make_unique<X11Desktop>(std::move(connection), notifications);
}

X11Desktop::X11Desktop(std::unique_ptr<X11Connection> connection, NotificationCenter& notifications)
    : connection_(std::move(connection)),
      notifications_(notifications),
      shared_(std::make_unique<X11DesktopShared>(*connection_)),
      screens_(std::make_unique<X11Screens>(*shared_, notifications)),
      accessibility_(std::make_unique<X11Accessibility>(*shared_, *screens_)),
      windowServer_(std::make_unique<X11WindowServer>(*shared_, *screens_)),
      applications_(std::make_unique<X11Applications>(*shared_, notifications)) {
    // The connection's own handler: both parts see each event before any
    // listener added later (hot keys) does.
    connection_->setEventHandler([this](const xcb_generic_event_t& event) {
        screens_->noteEvent(event);
        applications_->noteEvent(event);
        noteSelectionOwner(event);
    });
}

// The handler captures this, so it is removed before the members it calls into are destroyed.
X11Desktop::~X11Desktop() { connection_->setEventHandler(nullptr); }

void X11Desktop::noteSelectionOwner(const xcb_generic_event_t& event) {
    // The top bit only marks an event sent by another client: 0xd7 and 0x57 both give type 0x57.
    const int type = event.response_type & 0x7f;
    // The server assigns extension event numbers at run time, hence the comparison with the
    // connection's value; a negative one matches nothing.
    if (connection_->selectionOwnerChangeEvent() < 0 || type != connection_->selectionOwnerChangeEvent()) return;
    const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    const char* name = nullptr;
    if (notify.selection == connection_->compositingSelection()) {
        name = notification_names::compositingManagerChanged;
    } else if (notify.selection == connection_->traySelection()) {
        name = notification_names::trayHostChanged;
    } else {
        return;
    }
    // The event names the new owner: no round trip from inside the reader.
    const bool runs = notify.owner != XCB_WINDOW_NONE;
    // Copies the name and the flag, not the event, which need not outlive the handler.
    connection_->defer([this, name, runs] { notifications_.post(name, runs); });
}

Desktop X11Desktop::desktop(Scheduler& scheduler) {
    return Desktop{scheduler, *screens_, *accessibility_, *windowServer_, *applications_, notifications_};
}

// Only the first call counts, and it must precede the first use of the entries, which takes the
// reading just once.
void X11Desktop::readInstalledApplicationsAhead(std::unique_ptr<DesktopEntryIndexAhead> ahead) {
    shared_->readEntriesAhead(std::move(ahead));
}

std::unique_ptr<DesktopEntryFollower> X11Desktop::followInstalledApplications(Scheduler& scheduler) {
    X11DesktopShared& shared = *shared_;
    // The first callback swaps the index and drops cached reads; the second asks whether one is
    // there without starting a reading, as entries() would.
    return std::make_unique<DesktopEntryFollower>(
        scheduler, DesktopEntryIndex::standardDirectories(), DesktopEntryIndex::standardLanguages(),
        [&shared](std::shared_ptr<const DesktopEntryIndex> entries) { shared.replaceEntries(std::move(entries)); },
        [&shared] { return shared.entriesRead(); });
}

}  // namespace quorvale
