// What kind of deeplink each application takes: presets, web prefixes, browsers and folder openers, and the editor's predicates.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "deeplinks/deeplink_entries.h"

namespace quorvale {

// Which installed applications open web pages, open folders, or edit
// documents. The desktop answers these from its application registry; the
// fixed catalogue below knows the common ones by id.
class ApplicationClassSource {
public:
    virtual ~ApplicationClassSource() = default;
    virtual const std::set<std::string>& browserApps() const = 0;
    virtual const std::set<std::string>& folderCapableApps() const = 0;
    virtual bool declaresEditorDocuments(const std::string& bundleID) const = 0;
    // One application's membership of the sets above; the profile lookup and
    // the predicates ask these.
    virtual bool isBrowser(const std::string& bundleID) const { return browserApps().count(bundleID) != 0; }
    virtual bool isFolderCapable(const std::string& bundleID) const {
        return folderCapableApps().count(bundleID) != 0;
    }
    // Whether the application is a terminal: by id (isTerminalBundleID) here;
    // the desktop's source also asks what the installed application says of
    // itself, so that a distribution's own id ("debian-xterm") counts.
    virtual bool isTerminal(const std::string& bundleID) const { return isTerminalBundleID(bundleID); }
};

// The browsers and file managers known by id on both desktop platforms; no
// application is known to edit documents.
class KnownApplicationClasses final : public ApplicationClassSource {
public:
    const std::set<std::string>& browserApps() const override;
    const std::set<std::string>& folderCapableApps() const override;
    bool declaresEditorDocuments(const std::string&) const override { return false; }
};

class Applications;

// The classes as the desktop answers them: the known ids above, and what
// each installed application's desktop entry says of itself (a
// "WebBrowser", a "FileManager", a "TerminalEmulator", a "TextEditor" or
// an "IDE"). The applications must outlive it. Main thread.
class DesktopApplicationClasses final : public ApplicationClassSource {
public:
    explicit DesktopApplicationClasses(const Applications& applications) : applications_(applications) {}
    const std::set<std::string>& browserApps() const override;
    const std::set<std::string>& folderCapableApps() const override;
    // An installed application whose entry says "TextEditor" or "IDE".
    bool declaresEditorDocuments(const std::string& bundleID) const override;
    bool isTerminal(const std::string& bundleID) const override;
    // A known id, or an installed application whose entry says so.
    bool isBrowser(const std::string& bundleID) const override;
    bool isFolderCapable(const std::string& bundleID) const override;

private:
    const Applications& applications_;
};

// How deeplinks for one application look.
struct AppDeeplinkProfile {
    std::string schemePrefix;
    std::string placeholder;
    std::vector<std::string> extraPrefixes;

    struct Preset {
        std::string bundleID;
        std::string schemePrefix;
        std::string placeholder;
    };
    // Tried in order; an id matches a row's id exactly or followed by ".".
    static const std::vector<Preset>& presets();
    // Web addresses a few of them accept besides their scheme, by exact id.
    static const std::map<std::string, std::vector<std::string>>& webPrefixes();
    static AppDeeplinkProfile browserProfile();

    // A preset row's profile; none for a terminal; the browser profile for
    // a browser; none otherwise (and for no id).
    static std::optional<AppDeeplinkProfile> forBundleID(const std::optional<std::string>& bundleID,
                                                         const ApplicationClassSource& classes);
    // Whether a typed deeplink is complete enough to be saved.
    static bool acceptsValue(std::string_view value, const std::string& schemePrefix,
                             const std::vector<std::string>& extraPrefixes);
    // Whether deeplinks with this prefix carry a file-system path.
    static bool isPathScheme(std::string_view schemePrefix);
    static bool isFolderOpeningApp(const std::string& bundleID, const ApplicationClassSource& classes);

    friend bool operator==(const AppDeeplinkProfile&, const AppDeeplinkProfile&) = default;
};

// The deeplink field's and the application row's questions.
namespace deeplink_field {
// "terminal", "globe", "folder" or "link".
std::string iconName(std::string_view value, const std::optional<std::string>& bundleID,
                     const ApplicationClassSource& classes);
std::string placeholder(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes);
bool acceptsPath(const std::optional<std::string>& bundleID, const ApplicationClassSource& classes);
bool isExperimental(const std::string& bundleID, const ApplicationClassSource& classes);
bool hasDeeplinkSupport(std::string_view value, const std::optional<std::string>& bundleID,
                        const ApplicationClassSource& classes);
}  // namespace deeplink_field

}  // namespace quorvale
