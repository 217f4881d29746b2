// Tests of the web addresses and of opening one: the outcome logged once, refused addresses never handed over.
#include "shell/website_configuration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_scheduler.h"
#include "platform/sim/sim_url_opener.h"
#include "support/log_capture.h"

namespace quorvale {
namespace {

// Checks that the web addresses are built from one base, then opens a table of texts through a
// simulated opener. For each text the second test compares the immediate result, the later answer,
// the single log line and what the opener was handed, so a refusal, a failed start and a declined
// address stay distinct.
TEST(WebsiteConfiguration, TheAddressesKeepTheirForms) {
    const WebsiteConfiguration& site = FeatureFlags::website();
    EXPECT_EQ(&site, &FeatureFlags::website());
    EXPECT_EQ(site.baseURL.rfind("https://", 0), 0u);
    // Paths are appended with their own leading slash, so a slash at the end here would give
    // "//help".
    EXPECT_NE(site.baseURL.back(), '/');
    EXPECT_EQ(site.helpURL(), site.baseURL + "/help");
    EXPECT_EQ(site.updateFeedURL, site.baseURL + "/releases/appcast.xml");
    EXPECT_NE(site.supportEmail.find('@'), std::string::npos);
    EXPECT_EQ(site.supportEmail.find(':'), std::string::npos) << "a plain mailbox, without the mail scheme";
    EXPECT_TRUE(url::isOpenableAddress(site.helpURL()));
    EXPECT_TRUE(url::isOpenableAddress("mailto:" + site.supportEmail));
}

TEST(WebsiteConfiguration, OpeningLogsOneLineForEachOutcome) {
    struct Case {
        const char* name;
        std::string text;
        // Two different failures: a handler that declines gives the result true and a later answer
        // of false, while one that cannot be started gives false at once and no answer.
        bool handlerTakesIt;
        bool cannotStart;
        bool result;
        std::optional<bool> answer;  // what `done` is told, if it is called
        std::string line;
    };
    const std::string help = FeatureFlags::website().helpURL();
    // Text that is no address is logged as invalid; a well-formed address with a refused scheme,
    // such as file:, is logged as failed to open. Neither reaches the opener.
    const Case cases[] = {
        {"the help page", help, true, false, true, true, "[general] Opened URL - " + help},
        {"a mail address", "mailto:support@quorvale.app", true, false, true, true,
         "[general] Opened URL - mailto:support@quorvale.app"},
        {"no handler takes it", help, false, false, true, false, "[general] Failed to open URL - " + help},
        {"no handler can be started", help, true, true, false, std::nullopt, "[general] Failed to open URL - " + help},
        {"not an address", "not an address", true, false, false, std::nullopt, "[general] Invalid URL - not an address"},
        {"empty", "", true, false, false, std::nullopt, "[general] Invalid URL - "},
        {"a file address", "file:///etc/passwd", true, false, false, std::nullopt,
         "[general] Failed to open URL - file:///etc/passwd"},
        {"another program's scheme", "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
         true, false, false, std::nullopt,
         "[general] Failed to open URL - "
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimScheduler scheduler;
        sim::SimUrlOpener opener(scheduler);
        opener.setHandlerAnswer(c.handlerTakesIt);
        opener.setCannotStart(c.cannotStart);
        testing::LogCapture log;
        std::vector<bool> answers;

        EXPECT_EQ(FeatureFlags::website().openURL(c.text, opener, log.service(),
                                                  [&](bool opened) { answers.push_back(opened); }),
                  c.result);
        // Lets a pending answer arrive before the log and the answers are read.
        scheduler.runUntilIdle();

        // Comparing the whole list makes a second line fail as surely as a missing one.
        EXPECT_EQ(log.entries(WebsiteConfiguration::serviceName), std::vector<std::string>{c.line});
        EXPECT_EQ(answers, c.answer ? std::vector<bool>{*c.answer} : std::vector<bool>{});
        // The result tells whether the address was handed over, not whether it opened: when no
        // handler takes the help page, it is still in the opener's list.
        const bool handedOver = c.result;
        EXPECT_EQ(opener.handedOver(), handedOver ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quorvale
