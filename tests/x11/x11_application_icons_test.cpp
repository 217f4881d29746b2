// Tests of the X11 backend's installed applications (desktop entries) and the icons their windows carry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/x11/x11_window_icon.h"
#include "x11/x11_fixture.h"

namespace quorvale::testing {
namespace {

namespace fs = std::filesystem;

// Checks the icons read from running windows and the application details read from desktop
// entries, both through the desktop's applications interface. The window tests launch a client and
// wait in running() until its class is listed before asking for an icon. The entry test calls
// installEntries() first, which writes a private data home, points XDG_DATA_HOME at it and
// replaces desk_, so references taken from the earlier desktop must not be used afterwards.
class X11ApplicationIconsTest : public X11DesktopTest {
protected:
    void TearDown() override {
        X11DesktopTest::TearDown();
        if (savedDataHome_) ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
        // The path stays empty in tests that install no entries, and then there is no folder to
        // remove.
        if (!dataHome_.empty()) fs::remove_all(dataHome_);
    }

    // Installs desktop entries in a data home of their own and opens the
    // desktop afresh, so that it reads them.
    void installEntries(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The process id keeps test processes running at the same time out of each other's folder;
        // the removal below clears what an earlier process with the same id left.
        dataHome_ = fs::temp_directory_path() / ("quorvale-x11-icons-" + std::to_string(::getpid()));
        fs::remove_all(dataHome_);
        fs::create_directories(dataHome_ / "applications");
        // Each stream is a temporary that closes at the end of its statement, so the entries are
        // fully written before the desktop opens.
        for (const auto& [file, text] : entries) std::ofstream(dataHome_ / "applications" / file) << text;
        // Copied into a string, because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedDataHome_ = old;
        ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        desk_.reset();
        std::string error;
        desk_ = X11Desktop::open(notifications_, {}, &error);
        ASSERT_TRUE(desk_) << error;
    }

    bool running(const std::string& bundleIdentifier) {
        return eventually([&] {
            for (const auto& app : desk_->applications().runningApplications()) {
                if (app.bundleIdentifier == bundleIdentifier) return true;
            }
            return false;
        });
    }

    fs::path dataHome_;
    std::optional<std::string> savedDataHome_;
};

TEST_F(X11ApplicationIconsTest, AWindowsIconIsTheImageClosestToTheAskedSide) {
    launch({"--class", "QuorvaleIconProbe", "--icon", "16x16:ffff0000", "--icon", "32x32:ff0000ff"});
    ASSERT_TRUE(running("QuorvaleIconProbe"));
    // Side 20 is 4 away from 16 and 12 from 32, so the small image wins; 24 is 8 away from both,
    // and the tie goes to the larger. 128 gets the 32 image as it is, not scaled up.
    const struct {
        int preferredSide;
        std::uint32_t side;
        std::uint32_t colour;
    } cases[] = {{16, 16, 0xffff0000}, {20, 16, 0xffff0000}, {24, 32, 0xff0000ff}, {128, 32, 0xff0000ff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preferredSide);
        const auto icon = desk_->applications().windowIcon("QuorvaleIconProbe", c.preferredSide);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, c.side);
        EXPECT_EQ(icon->height, c.side);
        EXPECT_EQ(icon->argb, std::vector<std::uint32_t>(std::size_t{c.side} * c.side, c.colour));
    }
}

TEST_F(X11ApplicationIconsTest, AWindowWithoutAnIconOfItsOwnHasNoneOrTheWindowManagers) {
    const Client client = launch({"--class", "QuorvaleIconless"});
    ASSERT_TRUE(running("QuorvaleIconless"));
    // Openbox puts a stand-in of its own on a window that has no icon;
    // xfwm4 leaves the property out.
    X11Connection& c = desk_->connection();
    const X11Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c.xcb(), c.requestProperty(static_cast<xcb_window_t>(client.window().id), c.ewmh()->_NET_WM_ICON), nullptr));
    ASSERT_TRUE(reply);
    const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and the icon data in 32-bit words, hence the division by 4; an absent
    // property has length 0 and gives an empty vector.
    const std::vector<std::uint32_t> property(words, words + xcb_get_property_value_length(reply.get()) / 4);
    const auto icon = desk_->applications().windowIcon("QuorvaleIconless", 32);
    if (property.empty()) {
        EXPECT_FALSE(icon);
    } else {
        // The expected icon is picked from the raw property by the backend's own function, so this
        // checks which data is read; the picking rule is checked by the test above.
        EXPECT_EQ(icon, closestWindowIcon(property, 32));
    }
    EXPECT_FALSE(desk_->applications().windowIcon("org.quorvale.NotRunning", 32));
    EXPECT_FALSE(desk_->applications().windowIcon("", 32));
}

TEST_F(X11ApplicationIconsTest, InstalledApplicationsComeFromTheDesktopEntries) {
    installEntries({{"org.quorvale.Iconic.desktop",
                     "[Desktop Entry]\nType=Application\nName=Iconic\nIcon=utilities-terminal\nExec=true\n"},
                    {"org.quorvale.Plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\nExec=true\n"},
                    {"org.quorvale.Gone.desktop",
                     "[Desktop Entry]\nType=Application\nName=Gone\nIcon=gone\nHidden=true\n"}});
    const auto iconic = desk_->applications().installedApplication("org.quorvale.Iconic");
    ASSERT_TRUE(iconic);
    // The id is the entry's file name without ".desktop", and the last field is the full path of
    // that file.
    EXPECT_EQ(*iconic, (InstalledApplication{"org.quorvale.Iconic", "Iconic", "utilities-terminal",
                                             (dataHome_ / "applications" / "org.quorvale.Iconic.desktop").string()}));
    const auto plain = desk_->applications().installedApplication("org.quorvale.Plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->localizedName, "Plain");
    // A missing Icon key leaves the name empty, but the application is still found.
    EXPECT_EQ(plain->iconName, "");
    // Hidden=true makes an entry count as deleted, so it gives the same result as the id below
    // that has no file.
    EXPECT_FALSE(desk_->applications().installedApplication("org.quorvale.Gone"));
    EXPECT_FALSE(desk_->applications().installedApplication("org.quorvale.Missing"));
}

}  // namespace
}  // namespace quorvale::testing
