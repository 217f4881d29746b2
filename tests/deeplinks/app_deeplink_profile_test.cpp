// Tests of the application classes: presets and web prefixes, completeness of typed deeplinks, and the field's predicates.
#include "deeplinks/app_deeplink_profile.h"

#include <gtest/gtest.h>

namespace quorvale {
namespace {

// Classes a test chooses: one editor that declares documents, one folder app.
struct FixedClasses final : ApplicationClassSource {
    // The two getters return references to these members, so the sets must live as long as the
    // object does.
    std::set<std::string> browsers{"firefox"};
    std::set<std::string> folders{"org.gnome.Nautilus"};
    const std::set<std::string>& browserApps() const override { return browsers; }
    const std::set<std::string>& folderCapableApps() const override { return folders; }
    bool declaresEditorDocuments(const std::string& id) const override { return id == "org.example.Writer"; }
};

TEST(AppDeeplinkProfile, LooksUpPresetsTerminalsAndBrowsers) {
    const FixedClasses classes;
    // Adding or removing a preset fails here until the number is changed too.
    EXPECT_EQ(AppDeeplinkProfile::presets().size(), 23u);
    const auto sublime = AppDeeplinkProfile::forBundleID("com.sublimetext.4", classes);
    ASSERT_TRUE(sublime);
    EXPECT_EQ(sublime->schemePrefix, "");
    EXPECT_EQ(sublime->placeholder, "/home/me/Projects/myapp");
    // An id that merely continues a known one does not match: VSCodeInsiders follows
    // com.microsoft.VSCode without a dot, so it gets no row, while the .beta id below gets one
    // through its dot.
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("com.microsoft.VSCodeInsiders", classes));
    const auto slack = AppDeeplinkProfile::forBundleID("com.tinyspeck.slackmacgap", classes);
    ASSERT_TRUE(slack);
    EXPECT_EQ(slack->extraPrefixes, std::vector<std::string>{"https://"});
    // Through the "." rule: the row, but no web prefixes.
    EXPECT_EQ(AppDeeplinkProfile::forBundleID("com.tinyspeck.slackmacgap.beta", classes)->extraPrefixes,
              std::vector<std::string>{});
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID("xterm", classes));
    // The browser class comes from the source passed in, since firefox stands in FixedClasses; the
    // result equals the one shared browser profile.
    EXPECT_EQ(AppDeeplinkProfile::forBundleID("firefox", classes), AppDeeplinkProfile::browserProfile());
    EXPECT_FALSE(AppDeeplinkProfile::forBundleID(std::nullopt, classes));
}

TEST(AppDeeplinkProfile, AcceptsOnlyCompleteValues) {
    const FixedClasses classes;
    // Dereferenced without a check, so these ids must stay presets: a lost one would be undefined
    // behaviour here and not a failed expectation.
    const auto slack = *AppDeeplinkProfile::forBundleID("com.tinyspeck.slackmacgap", classes);
    const auto discord = *AppDeeplinkProfile::forBundleID("com.hnc.Discord", classes);
    const auto code = *AppDeeplinkProfile::forBundleID("com.microsoft.VSCode", classes);
    const auto browser = AppDeeplinkProfile::browserProfile();
    const auto zed = *AppDeeplinkProfile::forBundleID("dev.zed.Zed", classes);
    // A value passes when, trimmed of outer white space, it begins with one of the profile's
    // prefixes and goes on after it. So Slack's scheme alone fails and one letter more passes.
    // Discord's web prefix ends after the slash behind the host, so that much is still incomplete.
    // Zed accepts even a bare x, but not blank text.
    const struct {
        const AppDeeplinkProfile& profile;
        std::string value;
        bool accepted;
    } cases[] = {
        {slack, "slack://", false},          {slack, "https://", false},         {slack, " slack://x\t", true},
        {slack, "https://x", true},          {slack, "http://x", false},         {discord, "https://discord.com/", false},
        {discord, "https://discord.com/c", true}, {discord, "https://other.test/c", false},
        {code, "/Users/me/Projects/myapp", false}, {code, "vscode://file//Users/me/Projects/myapp", true},
        {browser, "http://x", true},         {browser, "https://", false},       {browser, "alpha.test", false},
        {zed, "x", true},                    {zed, "  \t", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppDeeplinkProfile::acceptsValue(c.value, c.profile.schemePrefix, c.profile.extraPrefixes), c.accepted)
            << c.value;
    }
    EXPECT_TRUE(AppDeeplinkProfile::isPathScheme("vscode://file/"));
    EXPECT_TRUE(AppDeeplinkProfile::isPathScheme("file://"));
    EXPECT_FALSE(AppDeeplinkProfile::isPathScheme("https://"));
    EXPECT_FALSE(AppDeeplinkProfile::isPathScheme("slack://"));
}

TEST(AppDeeplinkProfile, FieldPredicates) {
    const FixedClasses classes;
    using namespace deeplink_field;
    // The order of the rules shows in one address: for xterm the terminal icon wins over the text,
    // while for VSCode the web text wins over the application's folder icon. With empty text the
    // application's class decides.
    EXPECT_EQ(iconName("https://x", "xterm", classes), "terminal");
    EXPECT_EQ(iconName("https://x", "com.microsoft.VSCode", classes), "globe");
    EXPECT_EQ(iconName("word", std::nullopt, classes), "link");
    EXPECT_EQ(iconName("", "com.figma.Desktop", classes), "link");
    EXPECT_EQ(iconName("", "firefox", classes), "globe");
    EXPECT_EQ(iconName("", "com.apple.finder", classes), "folder");
    EXPECT_EQ(iconName("", "com.microsoft.VSCode", classes), "folder");
    EXPECT_EQ(iconName("", "org.gnome.Nautilus", classes), "folder");

    EXPECT_EQ(placeholder(std::nullopt, classes), "URL or path");
    // Writer is known just because FixedClasses says that it declares documents; that alone gives
    // it the path placeholder.
    EXPECT_EQ(placeholder("org.example.Writer", classes), "/home/me/Projects/myapp");
    EXPECT_EQ(placeholder("com.apple.finder", classes), "file:///home/me/Projects/myapp");

    EXPECT_TRUE(acceptsPath("com.microsoft.VSCode", classes));
    EXPECT_FALSE(acceptsPath("com.hnc.Discord", classes));
    EXPECT_FALSE(acceptsPath("firefox", classes));
    EXPECT_FALSE(acceptsPath("xterm", classes));
    EXPECT_FALSE(acceptsPath(std::nullopt, classes));

    // Experimental are the applications recognised through the class source, by declared documents
    // or by the folder set. Finder, which is in neither, and the browser are not.
    EXPECT_TRUE(isExperimental("org.example.Writer", classes));
    EXPECT_TRUE(isExperimental("org.gnome.Nautilus", classes));
    EXPECT_FALSE(isExperimental("com.apple.finder", classes));
    EXPECT_FALSE(isExperimental("firefox", classes));

    // Text that is not empty counts whatever the application: a single space is enough, since
    // nothing is trimmed here as it is in acceptsValue. With empty text the application itself
    // must be of a known class, as konsole is as a terminal.
    EXPECT_FALSE(hasDeeplinkSupport("", "org.example.Nothing", classes));
    EXPECT_TRUE(hasDeeplinkSupport(" ", "org.example.Nothing", classes));
    EXPECT_TRUE(hasDeeplinkSupport("x", std::nullopt, classes));
    EXPECT_TRUE(hasDeeplinkSupport("", "konsole", classes));
}

}  // namespace
}  // namespace quorvale
