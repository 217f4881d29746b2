// The program's web addresses (site, support mailbox, update feed) and the logged operation that opens one.
#pragma once

#include <string>

#include "platform/url_opener.h"

namespace quorvale {

class LoggingService;

// The program's web addresses, fixed when the program is built, and
// the operation that opens an address in the user's default handler.
struct WebsiteConfiguration {
    static constexpr const char* serviceName = "WebsiteConfiguration";

    // The secure address of the site's root, without a trailing "/".
    std::string baseURL;
    // A plain mailbox address, without the mail scheme.
    std::string supportEmail;
    // The site's root followed by "/releases/appcast.xml".
    std::string updateFeedURL;
    // The profile page the follow banner invites to; empty when the program
    // has none, as this build has not.
    std::string followURL;

    // The site's root followed by "/help", as the status menu's help opens it.
    std::string helpURL() const { return baseURL + "/help"; }

    // Hands `text` to `opener` and logs the outcome under this service's name:
    // "Invalid URL - <text>" (error) for a text that is not an address, and
    // false with nothing opened; "Failed to open URL - <text>" (error) and
    // false when the opener refuses the address (it opens only web and mail
    // addresses) or cannot start a handler. Otherwise true, and once the
    // handler has answered, on the main thread, "Opened URL - <text>" (info)
    // or "Failed to open URL - <text>" (error) and `done` with that answer.
    // `logger` must live until then.
    bool openURL(std::string text, UrlOpener& opener, const LoggingService& logger,
                 UrlOpener::Completion done = {}) const;
    // What the user is told when no browser opened `address`.
    static std::string unopenedPageNotice(const std::string& address);
};

// Static configuration of the build.
class FeatureFlags {
public:
    // The one website configuration, made on first use (from any thread).
    static const WebsiteConfiguration& website();
};

}  // namespace quorvale
