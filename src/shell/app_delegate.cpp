// The delegate's wiring of its parts, and the application events it answers itself.
#include "shell/app_delegate.h"

#include <utility>

#include "logging/logging_service.h"
#include "shell/url_scheme.h"
#include "shell/window_manager.h"

namespace quorvale {

AppDelegate::AppDelegate(AppDelegateParts parts)
    : services_(std::move(parts)),
      statusMenu_(services_),
      handlers_(services_, statusMenu_),
      launch_(services_, statusMenu_, handlers_),
      isAccessibilityPermissionGranted(statusMenu_.isAccessibilityPermissionGranted),
      previousFrontmostApp(handlers_.previousFrontmostApp) {}

AppDelegate::~AppDelegate() {
    services_.parts().logger.debug("Deinitializing", serviceName);
    // No request may reach a service while the parts go.
    services_.stopAgentBridge();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    services_.parts().logger.info("applicationShouldTerminate called. Returning .terminateNow", serviceName);
    // An unsaved recording lives in the registry, which the user defaults
    // keep: without its form's clean-up it would outlast the run.
    if (WindowManager* windows = services_.windowManagerIfMade()) windows->closeAll();
    return TerminateReply::terminateNow;
}

void AppDelegate::openURLs(std::vector<std::string> urls) { services_.urlScheme().handleUrls(std::move(urls)); }

}  // namespace quorvale
