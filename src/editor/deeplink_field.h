// What a workspace form's application row and deeplink field offer for one window: the link control, symbol, placeholder, browse button, note, command mode and the value a browsed path becomes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

class AppSelectionItem;
class ApplicationClassSource;

// The file chooser the browse button opens.
struct DeeplinkBrowseRequest {
    // True for a file manager: folders only.
    bool foldersOnly = false;
    // "Choose a folder for Finder to open" (a file manager) or "Choose a
    // project folder or file".
    std::string message;
    std::string prompt = "Select";
    // Where the chooser opens: the folder the field's text names (or the
    // folder of the file it names) when that exists, else the home folder,
    // never the program's own working directory.
    std::string startFolder = {};

    friend bool operator==(const DeeplinkBrowseRequest&, const DeeplinkBrowseRequest&) = default;
};

// The rules of one item's row and field over the application classes. Each
// answer is asked afresh from the item's current text. Main thread only.
class DeeplinkFieldRules {
public:
    static constexpr const char* linkTooltip = "Open a URL, path, or command when this workspace is restored";
    static constexpr const char* commandPlaceholder = "shell command, e.g. ssh user@host";
    static constexpr const char* switchToPathTooltip = "Switch to path mode";
    static constexpr const char* browseTooltip = "Browse for folder or file";
    static constexpr const char* experimentalNote = "Experimental. Deeplink support for this app has not been verified.";

    DeeplinkFieldRules(const AppSelectionItem& item, const ApplicationClassSource& classes)
        : item_(item), classes_(classes) {}

    // Whether the row shows its link button.
    bool hasDeeplinkSupport() const;
    // Whether the link button is drawn in the accent colour (any text, blanks
    // included).
    bool hasText() const;
    // "terminal", "globe", "folder" or "link".
    std::string iconName() const;
    // The field's placeholder in the given mode.
    std::string placeholder(bool commandMode) const;
    // Whether the field offers its browse button.
    bool acceptsPath() const;
    // Whether the field shows experimentalNote (never without an id).
    bool isExperimental() const;
    // Why the text cannot be saved: a terminal's text that holds a control
    // character no terminal is ever sent (terminalTextRefusal). Nothing
    // when it can.
    std::optional<std::string> refusal() const;
    // The mode a newly shown field starts in: on for a terminal, or for a
    // text (trimmed of blanks) that begins with none of "http://",
    // "https://", "/", "~" and "file://"; off otherwise.
    bool initialCommandMode() const;
    // The browse button's tooltip in the given mode.
    std::string browseTooltipText(bool commandMode) const;
    // What the browse button asks the file chooser for.
    DeeplinkBrowseRequest browseRequest() const;
    // The text a chosen absolute path becomes: the path as it stands when the
    // application's profile has no scheme prefix (or it has no profile);
    // else the prefix followed by the path percent-encoded as a URL path
    // ("/home/me/My Project" → "file:///home/me/My%20Project").
    std::string browsedValue(std::string_view path) const;

private:
    const AppSelectionItem& item_;
    const ApplicationClassSource& classes_;
};

}  // namespace quorvale
