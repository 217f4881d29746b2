// Application icons by id: desktop entry, then window icon, then monogram; found ones kept, unknown ones asked again.
#include <QColor>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/sim/sim_desktop.h"
#include "ui/views/application_icons.h"
#include "ui/views/icon_loader.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;
using sim::SimDesktop;

// Passes every question on to the simulated desktop and counts them.
class CountingApplications final : public Applications {
public:
    // Keeps a reference only, so the desktop must outlive this counter, and applications added to
    // it later are seen through the counter at once.
    explicit CountingApplications(const SimDesktop& inner) : inner_(inner) {}

    std::vector<RunningApplication> runningApplications() const override {
        // The three questions the tests care about are counted under their method's name. The
        // others pass through uncounted, so looking at the generation never disturbs a comparison
        // of the counts.
        ++calls["runningApplications"];
        return inner_.runningApplications();
    }
    std::optional<RunningApplication> frontmostApplication() const override { return inner_.frontmostApplication(); }
    pid_t currentProcessId() const override { return inner_.currentProcessId(); }
    std::optional<InstalledApplication> installedApplication(const std::string& id) const override {
        ++calls["installedApplication"];
        return inner_.installedApplication(id);
    }
    std::optional<IconPixels> windowIcon(const std::string& id, int preferredSide) const override {
        ++calls["windowIcon"];
        return inner_.windowIcon(id, preferredSide);
    }
    std::optional<std::uint64_t> runningApplicationsGeneration() const override { return generation; }
    bool activate(pid_t) override { return false; }
    bool hide(pid_t) override { return false; }
    bool unhide(pid_t) override { return false; }
    bool terminate(pid_t) override { return false; }

    // Mutable because the questions are const methods. Reading a missing name through [] gives 0,
    // so a test can check a count before any question was asked.
    mutable std::map<std::string, int> calls;
    // What the desktop tells of its running applications' changes; none:
    // it cannot tell.
    std::optional<std::uint64_t> generation;

private:
    const SimDesktop& inner_;
};

// Fixes both size and pixel format, so that comparing two images compares their pixels and not the
// way they happen to be stored.
QImage at32(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32); }

// A smaller picture is not scaled up to the size asked for: the middle is
// inside either way.
QRgb middle(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

// The side is widened before the multiplication, so the pixel count is not computed in 32 bits. A
// side of 16 gives 256 pixels, all of one colour.
IconPixels solid(std::uint32_t side, std::uint32_t argb) {
    return IconPixels{side, side, std::vector<std::uint32_t>(std::size_t{side} * side, argb)};
}

class ApplicationIconsTest : public ::testing::Test {
protected:
    // The icon theme is prepared before any look-up by name. The process id in the folder's name
    // keeps test programs that run at the same time from deleting each other's pictures.
    void SetUp() override {
        IconLoader::prepareIconTheme();
        folder_ = fs::temp_directory_path() / ("quorvale-application-icons-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A picture file of one colour.
    std::string writePng(const std::string& name, QColor colour) const {
        // 24 pixels is less than the 32 that at32 asks for, which is why the tests sample the
        // middle and not a corner.
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(colour);
        const fs::path path = folder_ / name;
        // A non-fatal check, since the fatal kind returns without a value and this function has to
        // return the path.
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
        return path.string();
    }

    // The fixture is built anew for each test, so applications installed in one are unknown in the
    // next.
    SimDesktop desk_;
    fs::path folder_;
};

TEST_F(ApplicationIconsTest, AThemeNameTheThemeLacksFindsNothing) {
    // What the fallback below relies on: a missing name is no icon, whichever
    // way this Qt says it.
    const QIcon missing = QIcon::fromTheme(QStringLiteral("quorvale-no-such-icon"));
    EXPECT_TRUE(missing.isNull() || missing.availableSizes().isEmpty());
}

TEST_F(ApplicationIconsTest, FindsTheEntrysIconThenTheWindowsThenAMonogram) {
    // The theme cases look up "utilities-terminal" by name, which needs a real icon theme on the
    // machine. Without it they would fail for a reason outside this code.
    if (!fs::exists("/usr/share/icons/breeze/index.theme")) GTEST_SKIP() << "Breeze is not installed";
    const QColor fileColour(0x12, 0xab, 0x34);
    // Alpha comes first and is full, so the value can be compared directly with a pixel read back
    // from the icon.
    const QRgb windowColour = 0xff336699;
    const std::string png = writePng("editor.png", fileColour);

    // The four possible sources of an icon. The picture file and the window icon have different
    // plain colours, so a wrong choice between them shows in a single pixel.
    enum class Expect { theme, file, window, monogram };
    const struct {
        const char* name;
        InstalledApplication installed;  // none when the id is empty
        bool running;
        bool windowIcon;
        Expect expect;
        std::string monogramOf;
    } cases[] = {
        {"a theme icon", {"org.example.Terminal", "Terminal", "utilities-terminal", "/t.desktop"}, false, true,
         Expect::theme, ""},
        {"a theme icon named as a file", {"org.example.Console", "Console", "utilities-terminal.png", "/c.desktop"},
         false, false, Expect::theme, ""},
        {"a picture file", {"org.example.Editor", "Editor", png, "/e.desktop"}, true, true, Expect::file, ""},
        {"a missing theme icon, running with a window icon",
         {"org.example.Viewer", "Viewer", "quorvale-no-such-icon", "/v.desktop"}, true, true, Expect::window, ""},
        {"a missing file, running with a window icon",
         {"org.example.Player", "Player", (folder_ / "gone.png").string(), "/p.desktop"}, true, true, Expect::window,
         ""},
        {"no icon at all, not running", {"org.example.Notes", "Notes", "", "/n.desktop"}, false, false,
         Expect::monogram, "Notes"},
        {"a missing theme icon, running without a window icon",
         {"org.example.Mail", "Mail", "quorvale-no-such-icon", "/m.desktop"}, true, false, Expect::monogram, "Mail"},
        {"a window icon of an application not running", {"org.example.Chat", "Chat", "", "/x.desktop"}, false, true,
         Expect::monogram, "Chat"},
        {"running only, with a window icon", {"org.example.Game", "", "", ""}, true, true, Expect::window, ""},
        {"running only, without a window icon", {"org.example.Shell", "", "", ""}, true, false, Expect::monogram,
         "Running Shell"},
    };
    // The cases share one desktop, so each uses an id of its own and nothing set up for one can
    // answer for another. The icons object is new each time and starts with nothing kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = c.installed.bundleIdentifier;
        // The path decides whether there is a desktop entry. The cases that are only running leave
        // it empty but still carry an id, since the id is what gets asked for.
        if (!c.installed.path.empty()) desk_.installApplication(c.installed);
        // The running name differs from the installed one on purpose. "org.example.Mail" runs as
        // "Running Mail" while its entry says "Mail", so the monogram shows which name was used:
        // the entry's where there is one, otherwise the running one's.
        if (c.running) desk_.addApplication(id, "Running " + id.substr(id.rfind('.') + 1));
        // Set for applications that are not running as well. The Chat case relies on this to show
        // that such a window icon is passed over.
        if (c.windowIcon) desk_.setWindowIcon(id, solid(16, windowColour));
        ApplicationIcons icons(desk_);
        const std::optional<QIcon> icon = icons.icon(id);
        ASSERT_TRUE(icon);
        ASSERT_FALSE(icon->isNull());
        const QImage image = at32(*icon);
        switch (c.expect) {
            case Expect::theme:
                // The entry that says "utilities-terminal.png" must end at the same name, so the
                // suffix is dropped before the theme is asked.
                EXPECT_EQ(icon->name().toStdString(), "utilities-terminal");
                // A theme icon that had silently given way to a drawn monogram would be caught
                // here.
                EXPECT_NE(image, at32(IconLoader::monogram(c.installed.localizedName)));
                break;
            case Expect::file:
                EXPECT_EQ(middle(image), fileColour.rgb());
                break;
            case Expect::window:
                EXPECT_EQ(middle(image), windowColour);
                break;
            case Expect::monogram:
                // The whole picture is compared, since two monograms can share the pixel in the
                // middle.
                EXPECT_EQ(image, at32(IconLoader::monogram(c.monogramOf)));
                break;
        }
    }
}

TEST_F(ApplicationIconsTest, AnUnknownIdIsAskedAgainAndAFoundIconOnlyOnce) {
    CountingApplications counting(desk_);
    ApplicationIcons icons(counting);
    // A miss is not remembered: two questions for the same unknown id reach the desktop twice.
    // Otherwise an application installed later would stay without an icon.
    EXPECT_FALSE(icons.icon("org.example.Later"));
    EXPECT_FALSE(icons.icon("org.example.Later"));
    EXPECT_EQ(counting.calls["installedApplication"], 2);

    desk_.installApplication({"org.example.Later", "Later", "", "/l.desktop"});
    const auto first = icons.icon("org.example.Later");
    ASSERT_TRUE(first);
    EXPECT_EQ(at32(*first), at32(IconLoader::monogram("Later")));
    // A copy of all the counts, so the comparison after the second look-up covers each counted
    // question and not just the one about desktop entries.
    const auto calls = counting.calls;
    const auto second = icons.icon("org.example.Later");
    ASSERT_TRUE(second);
    EXPECT_EQ(counting.calls, calls);
    // Equal cache keys mean that the very same icon was handed out again, not an equal one built
    // anew.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
}

// A list of stored workspaces asks for many ids no application has: the
// desktop is read once for all of them, and again once the loop has turned.
TEST_F(ApplicationIconsTest, RunningApplicationsAreReadOncePerTurnOfTheLoop) {
    CountingApplications counting(desk_);
    ApplicationIcons icons(counting);
    // Twenty ids that nothing has must share one reading of the running applications. Each is new,
    // so no kept answer for an id can explain the single call.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(icons.icon("org.example.Gone" + std::to_string(i)));
    EXPECT_EQ(counting.calls["runningApplications"], 1);

    desk_.addApplication("org.example.Gone7", "Seven");
    // Delivers the posted events, which stands for one turn of the loop. Without it the reading
    // made before the application started would still be the one consulted.
    QCoreApplication::sendPostedEvents();
    const auto started = icons.icon("org.example.Gone7");
    ASSERT_TRUE(started) << "an application started since is found once the loop has turned";
    EXPECT_EQ(at32(*started), at32(IconLoader::monogram("Seven")));
    EXPECT_EQ(counting.calls["runningApplications"], 2);
}

// Where the desktop tells whether its running applications changed, what
// was read outlives the turn until they do.
TEST_F(ApplicationIconsTest, RunningApplicationsAreReadAgainOnlyOnceTheDesktopTellsOfAChange) {
    CountingApplications counting(desk_);
    // Any number will do, as long as it stays the same while nothing is supposed to have changed.
    // Having one at all is what lets the reading outlive the turn.
    counting.generation = 1;
    ApplicationIcons icons(counting);
    // Three turns of twenty questions make sixty misses, still answered from one reading. Without
    // a generation each turn would have cost a reading of its own.
    for (int turn = 0; turn < 3; ++turn) {
        for (int i = 0; i < 20; ++i) EXPECT_FALSE(icons.icon("org.example.Gone" + std::to_string(i)));
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(counting.calls["runningApplications"], 1);

    desk_.addApplication("org.example.Gone7", "Seven");
    EXPECT_FALSE(icons.icon("org.example.Gone7")) << "told of no change, the reading holds for this turn";
    // The number changes after this turn has already looked at it, so the question below still
    // gets the old answer, and only the next turn reads again.
    counting.generation = 2;
    EXPECT_FALSE(icons.icon("org.example.Gone7")) << "a change is looked for once a turn";
    QCoreApplication::sendPostedEvents();
    const auto started = icons.icon("org.example.Gone7");
    ASSERT_TRUE(started) << "an application started since is found once the loop has turned";
    EXPECT_EQ(at32(*started), at32(IconLoader::monogram("Seven")));
    // One reading for the first three turns and one after the change. The questions in between
    // added none.
    EXPECT_EQ(counting.calls["runningApplications"], 2);
}

// A running application known only by its window until its desktop entry
// is installed: the kept icon gives way to the one the entry names.
TEST_F(ApplicationIconsTest, AnEntryInstalledLaterReplacesTheIconKeptBeforeIt) {
    const QColor fileColour(0x12, 0xab, 0x34);
    const std::string png = writePng("files.png", fileColour);
    // With neither a desktop entry nor a window icon, the first answer is a monogram of the
    // running name.
    desk_.addApplication("org.example.Files", "Files");
    ApplicationIcons icons(desk_);
    const auto before = icons.icon("org.example.Files");
    ASSERT_TRUE(before);
    EXPECT_EQ(at32(*before), at32(IconLoader::monogram("Files")));

    // Installed without a turn of the loop afterwards, so the very next question has to notice the
    // entry although an icon for this id is already kept.
    desk_.installApplication({"org.example.Files", "File Manager", png, "/f.desktop"});
    const auto after = icons.icon("org.example.Files");
    ASSERT_TRUE(after);
    EXPECT_EQ(middle(at32(*after)), fileColour.rgb());
}

// The last part of the id would make a plausible monogram, but without an application there is no
// name to draw one from. Once the entry is installed, the same call gives the monogram of its
// name, so the generic icon was not kept for the id.
TEST_F(ApplicationIconsTest, AnIdNoApplicationHasGetsTheGenericApplicationIconNotAMonogram) {
    ApplicationIcons icons(desk_);
    const QImage generic = at32(ApplicationIcons::genericIcon());
    EXPECT_EQ(at32(icons.iconOrGeneric("com.example.gone.Recorder")), generic);
    // Makes sure the two pictures differ, without which the check above would prove nothing.
    EXPECT_NE(generic, at32(IconLoader::monogram("Recorder")));
    desk_.installApplication({"com.example.gone.Recorder", "Recorder", "", "/r.desktop"});
    EXPECT_EQ(at32(icons.iconOrGeneric("com.example.gone.Recorder")), at32(IconLoader::monogram("Recorder")));
}

}  // namespace
}  // namespace quorvale
