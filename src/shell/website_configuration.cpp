// The build's web addresses and opening them with a log line for each outcome.
#include "shell/website_configuration.h"

#include "logging/logging_service.h"

namespace quorvale {

namespace {

// The site's root is a deployment setting: everything else is derived from it.
constexpr const char* kSiteRoot = "https://quorvale.app";
constexpr const char* kSupportMailbox = "support@quorvale.app";

}  // namespace

bool WebsiteConfiguration::openURL(std::string text, UrlOpener& opener, const LoggingService& logger,
                                   UrlOpener::Completion done) const {
    if (!url::isWellFormed(text)) {
        logger.error("Invalid URL - " + text, serviceName);
        return false;
    }
    const bool handedOver = opener.open(text, [text, &logger, done = std::move(done)](bool opened) {
        if (opened) {
            logger.info("Opened URL - " + text, serviceName);
        } else {
            logger.error("Failed to open URL - " + text, serviceName);
        }
        if (done) done(opened);
    });
    if (!handedOver) logger.error("Failed to open URL - " + text, serviceName);
    return handedOver;
}

std::string WebsiteConfiguration::unopenedPageNotice(const std::string& address) {
    return "No web browser opened the page. It is at " + address;
}

const WebsiteConfiguration& FeatureFlags::website() {
    static const WebsiteConfiguration configuration{
        kSiteRoot,
        kSupportMailbox,
        std::string(kSiteRoot) + "/releases/appcast.xml",
        {},
    };
    return configuration;
}

}  // namespace quorvale
