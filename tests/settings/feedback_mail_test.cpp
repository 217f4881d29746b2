// The support mail: its link's encoding, the handler taking it or not, and the operating system's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/url_opener.h"
#include "settings/feedback_rig.h"

namespace quorvale {
namespace {

using testing::FeedbackRig;

// The link's body as the mail program reads it back (RFC 6068's CR LF as a line feed).
std::string decodedBody(const std::string& link) {
    // The link must contain "&body=", whose six characters are skipped. The body is the last
    // field, so everything after it belongs to the body, and an "&" within the text is encoded and
    // cannot be mistaken for the marker.
    const std::string raw = link.substr(link.find("&body=") + 6);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%') {
            // Two hex digits make one byte: "%2B" is 2 * 16 + 11 = 43, a plus sign. Two digits
            // must follow each percent sign. Characters beyond ASCII come back byte by byte as
            // UTF-8.
            out += static_cast<char>(text::hexDigitValue(raw[i + 1]) * 16 + text::hexDigitValue(raw[i + 2]));
            // Together with the loop's own step this passes all three characters of the escape.
            i += 2;
        } else {
            out += raw[i];
        }
    }
    // Has to wait until the escapes are decoded, because line ends travel as %0D%0A. Each pass
    // removes one carriage return, so the loop ends.
    for (std::size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, "\n");
    return out;
}

TEST(FeedbackMail, TheLinkEncodesEveryReservedCharacterOfSubjectAndBody) {
    struct Case {
        std::string text;
        std::string encoded;
    };
    // A space becomes %20 and never "+", and a real plus sign is encoded too, so neither can be
    // read as the other. "\n" and "\r\n" both end up as one %0D%0A, without a doubled carriage
    // return. Letters, digits and "-._~" stay as they are; é is encoded as its two UTF-8 bytes, C3
    // A9.
    const Case cases[] = {
        {"a+b", "a%2Bb"},
        {"a&b=c", "a%26b%3Dc"},
        {"#1", "%231"},
        {"100%", "100%25"},
        {"one two", "one%20two"},
        {"line\nnext", "line%0D%0Anext"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"caf\u00E9 \u65E5", "caf%C3%A9%20%E6%97%A5"},
        {"?/:@!$'()*,;", "%3F%2F%3A%40%21%24%27%28%29%2A%2C%3B"},
        {"Az09-._~", "Az09-._~"},
    };
    for (const Case& c : cases) {
        const auto link = supportMailLink("support@quorvale.app", "Quorvale Bug Report", c.text);
        // Stops the test here if there is no link, since the next lines dereference it.
        ASSERT_TRUE(link) << c.text;
        EXPECT_EQ(*link, "mailto:support@quorvale.app?subject=Quorvale%20Bug%20Report&body=" + c.encoded) << c.text;
        EXPECT_TRUE(url::isOpenableAddress(*link)) << c.text;
    }
}

TEST(FeedbackMail, NoLinkIsMadeToAnAddressThatIsNotAPlainMailbox) {
    // These lack the "@" or a part beside it, or hold a space, "?" or "#". The last two would end
    // the address early within a link: "?cc=" would add a recipient.
    for (const char* address : {"", "support", "@quorvale.app", "support@", "sup port@quorvale.app",
                                "support@quorvale.app?cc=someone@else.example", "a@b#c"}) {
        EXPECT_FALSE(supportMailLink(address, "s", "b")) << address;
    }
}

TEST(FeedbackMail, TheHandlerGetsTheTemplateFollowedByTheReportAndItsTakingItIsLogged) {
    FeedbackRig rig;
    rig.desk.addScreen(Rect(0, 0, 1440, 900));
    FeedbackMail mail(rig.parts());
    // Taken before sending so that it can be compared with the mail's body; nothing in the rig may
    // change in between, or the two reports could differ.
    const std::string report = mail.diagnosticsReport();
    mail.sendFeedback();
    rig.desk.scheduler().runUntilIdle();

    ASSERT_EQ(rig.opener.handedOver().size(), 1u);
    const std::string& link = rig.opener.handedOver().front();
    EXPECT_TRUE(link.starts_with("mailto:support@quorvale.app?subject=Quorvale%20Bug%20Report&body=Please%20describe"));
    // Fixes the template's length, so an edit to its text has to change this number as well.
    EXPECT_EQ(std::string(FeedbackMail::bodyTemplate).size(), 140u);
    EXPECT_EQ(decodedBody(link), std::string(FeedbackMail::bodyTemplate) + report);
    // The whole list is compared: success logs this one line for the service and nothing else.
    EXPECT_EQ(rig.log.entries(FeedbackMail::serviceName),
              std::vector<std::string>{"[general] Opened issue report email composer"});
    EXPECT_FALSE(rig.toasts.current().get());
    EXPECT_TRUE(rig.clipboard.empty()) << "a mail program took it";
}

// Many desktops have no mail program: the report the user asked to send
// must not be lost with the failed hand-over.
TEST(FeedbackMail, WithoutAMailProgramTheWholeMailGoesToTheClipboardAndTheToastSaysSo) {
    FeedbackRig rig;
    // Gives the mail a clipboard to fall back on. Without one the toast can only name the mailbox,
    // as the next test expects.
    rig.hasClipboard = true;
    rig.opener.setHandlerAnswer(false);
    FeedbackMail mail(rig.parts());
    const std::string report = mail.diagnosticsReport();
    mail.sendFeedback();
    rig.desk.scheduler().runUntilIdle();

    ASSERT_EQ(rig.clipboard.size(), 1u);
    // The copy is plain text to paste: address and subject as lines of their own, a blank line,
    // then the body with ordinary line feeds and no percent escapes.
    EXPECT_EQ(rig.clipboard.front(), "To: support@quorvale.app\nSubject: Quorvale Bug Report\n\n" +
                                         std::string(FeedbackMail::bodyTemplate) + report);
    const auto toast = rig.toasts.current().get();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->message, "No mail program opened. Report copied: mail it to support@quorvale.app");
    EXPECT_EQ(toast->style, pipbloom::ToastStyle::info);
}

TEST(FeedbackMail, WithoutAMailHandlerOneWarningAndTheToastNameTheMailbox) {
    struct Case {
        const char* name;
        bool cannotStart;
    };
    // A handler that refuses and one that cannot be started must look the same to the user and in
    // the log.
    for (const Case c : {Case{"no handler takes the link", false}, Case{"no handler can be started", true}}) {
        SCOPED_TRACE(c.name);
        FeedbackRig rig;
        rig.opener.setHandlerAnswer(false);
        rig.opener.setCannotStart(c.cannotStart);
        // The answer may come after the page that asked is gone.
        FeedbackMail(rig.parts()).sendFeedback();
        // The FeedbackMail above was a temporary and is already destroyed, so handling the answer
        // must not depend on that object.
        rig.desk.scheduler().runUntilIdle();

        EXPECT_EQ(rig.log.entries(FeedbackMail::serviceName),
                  std::vector<std::string>{"[general] Failed to open mail app for issue report"});
        // Searches the log by the warning sign and not by service, so a second warning from
        // elsewhere would be noticed too.
        EXPECT_EQ(rig.log.linesContaining("\u26A0\uFE0F").size(), 1u);
        const auto toast = rig.toasts.current().get();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, "Email support@quorvale.app directly");
        EXPECT_EQ(toast->style, pipbloom::ToastStyle::error);
        EXPECT_EQ(toast->duration, 4.0);
    }
}

TEST(FeedbackMail, WithNoticesSwitchedOffTheUserIsStillToldWhereTheMailWent) {
    for (const bool clipboard : {true, false}) {
        SCOPED_TRACE(clipboard ? "a clipboard" : "no clipboard");
        FeedbackRig rig;
        rig.hasClipboard = clipboard;
        // Switched off before sending: this toast must appear all the same, because it is the only
        // word on what became of the mail.
        rig.toasts.setEnabled(false);
        rig.opener.setHandlerAnswer(false);
        FeedbackMail(rig.parts()).sendFeedback();
        rig.desk.scheduler().runUntilIdle();
        const auto toast = rig.toasts.current().get();
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->message, clipboard ? FeedbackMail::copiedNotice(rig.supportEmail)
                                            : FeedbackMail::noClipboardNotice(rig.supportEmail));
        EXPECT_FALSE(rig.toasts.isEnabled().get()) << "the switch stays as the user set it";
    }
}

TEST(FeedbackMail, AMailboxNoLinkCanBeMadeToIsAnErrorAndTheToast) {
    FeedbackRig rig;
    // Has no "@", so no link can be made and the opener is never asked. The toast still shows the
    // text as it stands: "Email support directly".
    rig.supportEmail = "support";
    FeedbackMail(rig.parts()).sendFeedback();
    rig.desk.scheduler().runUntilIdle();
    EXPECT_TRUE(rig.opener.handedOver().empty());
    EXPECT_EQ(rig.log.entries(FeedbackMail::serviceName),
              std::vector<std::string>{"[general] Failed to construct support mail URL"});
    ASSERT_TRUE(rig.toasts.current().get());
    EXPECT_EQ(rig.toasts.current().get()->message, "Email support directly");
}

TEST(FeedbackMail, TheSystemIsNamedByTheDistributionsPrettyName) {
    struct Case {
        std::string osRelease;
        std::string name;
    };
    // PRETTY_NAME wins wherever it stands, NAME serves when it is absent or empty, and "Linux" is
    // the last resort. Single or double quotes around a value are removed, and an escaped quote
    // inside it becomes a plain one.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=Gentoo\n", "Gentoo"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" Linux\"\n", "Say \"hi\" Linux"},
        {"NAME=Fedora\n", "Fedora"},
        {"PRETTY_NAME=\"\"\nNAME=Alpine\n", "Alpine"},
        {"", "Linux"},
    };
    for (const Case& c : cases) EXPECT_EQ(osReleasePrettyName(c.osRelease), c.name) << c.osRelease;
    // Describes the machine the test runs on, so only the fixed part between distribution and
    // kernel can be checked.
    EXPECT_NE(linuxSystemVersion().find(", Linux "), std::string::npos);
}

}  // namespace
}  // namespace quorvale
