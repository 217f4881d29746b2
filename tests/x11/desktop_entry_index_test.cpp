// Tests of naming windows' applications from desktop entries, in the user's language.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/x11/desktop_entry_index.h"
#include "x11_fixture.h"

namespace quorvale {
namespace {

namespace fs = std::filesystem;

class DesktopEntries : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quorvale-desktop-entries-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // The user's folder comes first and shadows the system's.
        write("user/applications/org.gnome.TextEditor.desktop",
              "[Desktop Entry]\nType=Application\nName=My Editor\n");
        write("user/applications/retired.desktop", "[Desktop Entry]\nType=Application\nName=Retired\nHidden=true\n");
        write("system/applications/org.gnome.TextEditor.desktop",
              "[Desktop Entry]\nType=Application\nName=Text Editor\n");
        write("system/applications/retired.desktop", "[Desktop Entry]\nType=Application\nName=Retired\n");
        write("system/applications/firefox-esr.desktop",
              "[Desktop Entry]\nType=Application\nName=Firefox ESR\nName[de]=Firefox (ESR)\n"
              "StartupWMClass=Firefox-esr\nIcon=firefox-esr\nCategories=Network;WebBrowser;\n"
              "[Desktop Action new-window]\nName=New Window\nIcon=window-new\nCategories=Other;\n");
        write("system/applications/debian-xterm.desktop",
              "[Desktop Entry]\nType=Application\nName=XTerm\nCategories=System;;TerminalEmulator\n");
        write("system/applications/org.kde.kate.desktop",
              "# comment\n[Desktop Entry]\nType=Application\nName = Kate\n");
        write("system/applications/kde4/dolphin.desktop", "[Desktop Entry]\nType=Application\nName=Dolphin\n");
        write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=A Link\n");
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& relative, const std::string& text) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    DesktopEntryIndex index(std::vector<std::string> languages = {}) const {
        return DesktopEntryIndex({root_ / "user/applications", root_ / "missing/applications",
                                  root_ / "system/applications"},
                                 std::move(languages));
    }

    fs::path root_;
};

TEST_F(DesktopEntries, IdentifyWindowsByTheStrongestEvidence) {
    const DesktopEntryIndex entries = index();
    const struct {
        const char* name;
        WindowIdentityHints hints;
        ApplicationIdentity expected;
    } cases[] = {
        {"GTK application id", {"org.gnome.TextEditor", "", "", "gnome-text-editor", "Gnome-text-editor"},
         {"org.gnome.TextEditor", "My Editor"}},
        {"KDE desktop file by name", {"", "org.kde.kate", "", "kate", "kate"}, {"org.kde.kate", "Kate"}},
        {"launched desktop file by path in a subfolder",
         {"", "", "/usr/share/applications/kde4/dolphin.desktop", "dolphin", "Dolphin"}, {"kde4-dolphin", "Dolphin"}},
        {"StartupWMClass", {"", "", "", "Navigator", "Firefox-esr"}, {"firefox-esr", "Firefox ESR"}},
        {"file name, ignoring case", {"", "", "", "firefox-ESR", ""}, {"firefox-esr", "Firefox ESR"}},
        {"last part of a reverse-domain id", {"", "", "", "kate", "Kate"}, {"org.kde.kate", "Kate"}},
        {"no entry: the class", {"", "", "", "xterm", "XTerm"}, {"XTerm", "XTerm"}},
        {"no entry and no class: the instance", {"", "", "", "xterm", ""}, {"xterm", "xterm"}},
        {"an id without an installed entry stays the id",
         {"org.example.Missing", "", "", "missing", "Missing"}, {"org.example.Missing", "Missing"}},
        {"a hidden user entry hides the system's", {"", "", "", "retired", "Retired"}, {"Retired", "Retired"}},
        {"links are no applications", {"", "", "", "link", "link"}, {"link", "link"}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(entries.identify(tc.hints), tc.expected);
    }
}

TEST_F(DesktopEntries, NamesAreInTheUsersLanguageWhereTheEntryHasIt) {
    EXPECT_EQ(index({"de_AT", "de"}).byId("firefox-esr")->name, "Firefox (ESR)");
    EXPECT_EQ(index({"fr"}).byId("firefox-esr")->name, "Firefox ESR");
    // The group after the main one does not rename the application.
    EXPECT_EQ(index().byId("firefox-esr")->name, "Firefox ESR");
}

// An entry written in another encoding than it should be still names its
// application in text; the bytes that are not UTF-8 are replaced.
TEST_F(DesktopEntries, NamesThatAreNotUtf8AreMadeText) {
    write("user/applications/cafe.desktop", "[Desktop Entry]\nType=Application\nName=Caf\xE9\nName[fr]=Le Caf\xE9\n");
    EXPECT_EQ(index().byId("cafe")->name, "Caf\uFFFD");
    EXPECT_EQ(index({"fr"}).byId("cafe")->name, "Le Caf\uFFFD");
}

TEST_F(DesktopEntries, KeepTheirIconAndFile) {
    const DesktopEntryIndex entries = index();
    const DesktopEntry* firefox = entries.byId("firefox-esr");
    ASSERT_TRUE(firefox);
    // An action's icon is not the application's.
    EXPECT_EQ(firefox->icon, "firefox-esr");
    EXPECT_EQ(firefox->path, root_ / "system/applications/firefox-esr.desktop");
    const DesktopEntry* editor = entries.byId("org.gnome.TextEditor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->icon, "");
    EXPECT_EQ(editor->path, root_ / "user/applications/org.gnome.TextEditor.desktop");
}

// What kind of application an entry is comes from its Categories list:
// empty items and a missing last ";" change nothing, and another group's
// list is not the application's.
TEST_F(DesktopEntries, KeepTheirCategories) {
    using List = std::vector<std::string>;
    const DesktopEntryIndex entries = index();
    EXPECT_EQ(entries.byId("firefox-esr")->categories, (List{"Network", "WebBrowser"}));
    EXPECT_EQ(entries.byId("debian-xterm")->categories, (List{"System", "TerminalEmulator"}));
    EXPECT_EQ(entries.byId("org.kde.kate")->categories, List{});
}

// Entries are read in blocks: a line may span two of them, end in CR LF, or
// end the file without a newline.
TEST_F(DesktopEntries, AreReadWholeWhateverTheirLines) {
    write("user/applications/long.desktop", "[Desktop Entry]\r\n# " + std::string(200000, 'x') +
                                                 "\r\nType=Application\r\nName=Long " + std::string(70000, 'y') +
                                                 "\r\nIcon=long");
    const DesktopEntryIndex entries = index();
    const DesktopEntry* entry = entries.byId("long");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Long " + std::string(70000, 'y'));
    EXPECT_EQ(entry->icon, "long");
}

// Keys of other groups, before the main group or after it, tell nothing of
// the application, even those that would hide it.
TEST_F(DesktopEntries, AreReadFromTheirMainGroupWhereverItStands) {
    write("user/applications/grouped.desktop",
          "[X-Vendor Data]\nType=Link\nName=Vendor\n[Desktop Entry]\nType=Application\nName=Grouped\n"
          "[Desktop Action hide]\nName=Hide\nHidden=true\nIcon=hide\n");
    const DesktopEntryIndex entries = index();
    const DesktopEntry* entry = entries.byId("grouped");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Grouped");
    EXPECT_EQ(entry->icon, "");
}

// The new-window action counts only as the format has it: listed in the
// main group's Actions, with a group of its own that has a Name; its Exec is
// the group's, and nothing of the group is the application's.
TEST_F(DesktopEntries, KeepTheExecOfTheNewWindowActionTheyDeclare) {
    const struct {
        const char* name;
        std::string actions;  // the main group's Actions line, if any
        std::string groups;   // what follows the main group
        std::string newWindowExec;
    } cases[] = {
        {"listed, with a name and an Exec", "Actions=new-window;\n",
         "[Desktop Action new-window]\nName=New Window\nExec=edit --new-window %U\nIcon=window-new\n",
         "edit --new-window %U"},
        {"listed after another, whose group comes first", "Actions=open;new-window\n",
         "[Desktop Action open]\nName=Open\nExec=edit --open\n[Desktop Action new-window]\nName=New\n"
         "Exec=edit --window\n[Desktop Action later]\nName=Later\nExec=edit --later\n",
         "edit --window"},
        {"the last line of the file, without a newline", "Actions=new-window;\n",
         "[Desktop Action new-window]\nName=New Window\nExec=edit --window", "edit --window"},
        {"not listed", "", "[Desktop Action new-window]\nName=New Window\nExec=edit --window\n", ""},
        {"listed without its group", "Actions=new-window;\n", "[Desktop Action other]\nName=Other\nExec=x\n", ""},
        {"a group without a name", "Actions=new-window;\n", "[Desktop Action new-window]\nExec=edit --window\n", ""},
        {"a group without an Exec", "Actions=new-window;\n", "[Desktop Action new-window]\nName=New Window\n", ""},
        {"another action's id", "Actions=new-window-private;\n",
         "[Desktop Action new-window-private]\nName=Private\nExec=edit --private\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("user/applications/edit.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=edit\n" +
                                                     c.actions + "Icon=edit\n" + c.groups);
        const DesktopEntryIndex entries = index();
        const DesktopEntry* entry = entries.byId("edit");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->newWindowExec, c.newWindowExec);
        EXPECT_EQ(entry->name, "Editor");
        EXPECT_EQ(entry->exec, "edit");
        EXPECT_EQ(entry->icon, "edit");
    }
}

// A packaged entry is often a link into another folder; its id is still the
// name it has in the applications folder.
TEST_F(DesktopEntries, ThatAreLinksKeepTheirOwnId) {
    write("elsewhere/real-editor.desktop", "[Desktop Entry]\nType=Application\nName=Linked Editor\n");
    fs::create_symlink(root_ / "elsewhere/real-editor.desktop", root_ / "user/applications/linked.desktop");
    const DesktopEntryIndex entries = index();
    ASSERT_TRUE(entries.byId("linked"));
    EXPECT_EQ(entries.byId("linked")->name, "Linked Editor");
}

// What is read ahead, on a thread of its own, is what a caller then takes.
TEST(DesktopEntryIndexAhead, HandsOverTheStandardFoldersReading) {
    const testing::ScratchDataHome home("quorvale-entries-ahead");
    home.addEntry("org.quorvale.AheadProbe", "Type=Application\nName=Ahead Probe\n");
    DesktopEntryIndexAhead ahead;
    const std::shared_ptr<const DesktopEntryIndex> index = ahead.take();
    ASSERT_TRUE(index);
    ASSERT_TRUE(index->byId("org.quorvale.AheadProbe"));
    EXPECT_EQ(index->byId("org.quorvale.AheadProbe")->name, "Ahead Probe");
}

TEST(DesktopEntryLanguages, ComeFromTheLocaleVariables) {
    ::setenv("LC_ALL", "de_AT.UTF-8@euro", 1);
    EXPECT_EQ(DesktopEntryIndex::standardLanguages(),
              (std::vector<std::string>{"de_AT@euro", "de_AT", "de@euro", "de"}));
    ::setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(DesktopEntryIndex::standardLanguages().empty());
    ::unsetenv("LC_ALL");
}

TEST(DesktopEntryIds, ComeFromThePathBelowApplications) {
    EXPECT_EQ(desktopEntryIdFromFile("/usr/share/applications/org.kde.kate.desktop"), "org.kde.kate");
    EXPECT_EQ(desktopEntryIdFromFile("/usr/share/applications/kde4/dolphin.desktop"), "kde4-dolphin");
    EXPECT_EQ(desktopEntryIdFromFile("org.kde.kate"), "org.kde.kate");
    EXPECT_EQ(desktopEntryIdFromFile("/opt/app/share/foo.desktop"), "foo");
    EXPECT_EQ(desktopEntryIdFromFile(""), "");
}

}  // namespace
}  // namespace quorvale
