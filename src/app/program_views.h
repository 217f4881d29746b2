// The program's look and its floating windows: the theme store and colours, the desktop's appearance, the styler, the icons, the toast window, the cycle displays' panels and the table of secondary windows.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/notification_center.h"
#include "platform/paths.h"
#include "platform/qt/qt_appearance.h"
#include "platform/x11/x11_attention_watch.h"
#include "platform/x11/x11_clipboard_reader.h"
#include "platform/x11/x11_virtual_desktops.h"
#include "themes/theme_color_service.h"
#include "themes/theme_manager.h"
#include "ui/cycle_hud.h"
#include "ui/pipbloom/toast_presenter.h"
#include "ui/views/application_icons.h"
#include "ui/views/focus_in_view.h"
#include "ui/views/return_presses_buttons.h"
#include "ui/views/styler.h"
#include "ui/views/toast_window.h"
#include "layouts/layout_template.h"
#include "layouts/views/divider_strips_view.h"
#include "layouts/views/drift_pill_view.h"
#include "layouts/views/ghost_cards_view.h"
#include "builder/layout_builder_form.h"
#include "deeplinks/app_deeplink_profile.h"
#include "editor/workspace_form.h"
#include "manager/views/workspace_preview_view.h"
#include "manager/workspace_manager.h"
#include "platform/application_catalogue.h"
#include "spaces/space_form.h"
#include "settings/settings_services.h"
#include "spaces/workspace_space.h"
#include "shell/onboarding_flow.h"
#include "shell/views/qt_window_factory.h"
#include "window/views/footprint_view.h"

namespace quorvale {

class Accessibility;
class DisplayChangeMonitorService;
class DisplaySystemCache;
class WindowLayoutManager;
class Applications;
class LayoutLockManager;
class LoggingService;
class Scheduler;
class Screens;
class UserDefaults;
class X11Desktop;

class ShortcutRegistry;

namespace chordwell {
struct ChordwellServices;
}  // namespace chordwell

namespace pipbloom {
class ToastManager;
}  // namespace pipbloom

// What the views are built over. Every reference must outlive them.
struct ProgramViewsParts {
    // Tells whether a compositing manager runs, and posts when that changes.
    X11Desktop& x11;
    const Screens& screens;
    const Applications& applications;
    UserDefaults& defaults;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    LoggingService& logger;
};

// Everything the program shows on screen beside the desktop's windows, built
// in the order the parts need each other: the appearance before the theme
// store, the store before its colours and the styler, the icon theme before
// the first window. The toast window follows the toast manager from
// makeToastWindow() until closeToastWindow(); the cycle displays' panels are
// made at each press by the factories below.
//
// Needs the QApplication; build and destroy it on the main thread, before
// the application goes.
class ProgramViews {
public:
    explicit ProgramViews(ProgramViewsParts parts);
    ~ProgramViews();
    ProgramViews(const ProgramViews&) = delete;
    ProgramViews& operator=(const ProgramViews&) = delete;

    // The toast window over `toasts`, made once, hidden until a toast shows.
    // `toasts` must outlive it: close it before the manager goes.
    void makeToastWindow(pipbloom::ToastManager& toasts);
    void closeToastWindow();
    // The footprint overlay's window over drag-to-snap's footprint, made
    // once; close it before the footprint goes.
    void makeFootprintWindow(FootprintWindow& footprint);
    void closeFootprintWindow();
    // Layout Lock's windows: the divider strips, the previews and ghosts,
    // the drift pill; made once; close them before the manager goes.
    void makeLayoutLockWindows(LayoutLockManager& manager, const Accessibility& accessibility);
    void closeLayoutLockWindows();

    ThemeManager& themes() { return themes_; }
    Styler& styler() { return styler_; }
    ThemeColorService& themeColors() { return themeColors_; }
    // Tells when the user goes elsewhere from a window of the program.
    AttentionWatch& attention() { return attention_; }
    const Appearance& appearance() const { return appearance_; }
    // Whether the desktop asks for animations to be left out, read now.
    bool reduceMotion() const { return appearance_.reduceMotion(); }

    // The table of the secondary windows the window manager builds.
    QtWindowFactory& windowFactory() { return windowFactory_; }
    // The onboarding window's entry in that table, with its demonstrations;
    // `services` is asked at each showing, so the services it names come
    // into being only then.
    void addOnboardingWindow(std::function<OnboardingServices()> services);
    // The About window's entry: its version line, and what opens one of the
    // site's pages ("/terms") in the browser.
    void addAboutWindow(std::string versionLine, std::function<void(std::string path)> openPage);
    // Builds one page of the settings window over the running services.
    using SettingsPageBuilder = std::function<QWidget*(const SettingsServices& services, QWidget* parent)>;
    // The settings window's entry, with the pages the program has by page
    // id (a listed page without one says it is not available yet).
    // `services` is asked once, when the window is first shown; the window
    // then lives for the process.
    void addSettingsWindow(std::function<SettingsServices()> services, std::map<std::string, SettingsPageBuilder> pages);
    // The new-layout and edit-layout windows' entries; `parts` is asked at
    // each showing. Whichever way a builder window closes, its form's
    // clean-up runs.
    void addLayoutBuilderWindows(std::function<LayoutBuilderFormParts()> parts);
    // The add-space and edit-space windows' entries; `parts` is asked at
    // each showing. Whichever way an edit window closes, its form's
    // clean-up runs.
    void addSpaceFormWindows(std::function<SpaceFormParts()> parts);
    // The "Manage Workspaces" window's entry; `parts` is asked when the
    // window is first shown, and the window then lives for the process.
    void addWorkspaceManagerWindow(std::function<WorkspaceManagerParts()> parts);
    // The "Save Workspace" and "Edit Workspace" windows' entries; `parts` is
    // asked at each showing. Whichever way one closes, its editor's
    // clean-up runs.
    void addWorkspaceEditorWindows(std::function<WorkspaceEditorParts()> parts);
    // The one application catalogue the views name applications by, and
    // which of the installed applications are terminals, browsers and
    // folder openers: what the workspace editor's parts take from here.
    const ApplicationCatalogue& applicationCatalogue() const { return catalogue_; }
    const ApplicationClassSource& applicationClasses() const { return applicationClasses_; }
    // The General page, whose Contact button writes to `supportEmail`.
    SettingsPageBuilder generalSettingsPage(std::string supportEmail);
    // The Snaps page: the window shortcuts as rows or cards.
    SettingsPageBuilder snapsSettingsPage();
    // The Layouts page; what it asks of the window manager, the layout
    // service and the shortcut service goes through `hooks`.
    struct LayoutsPageHooks {
        std::function<void()> addLayout;
        std::function<void(const CustomLayoutTemplate&)> editLayout;
        std::function<void(const CustomLayoutTemplate&)> applyLayout;
        std::function<void()> setupAllShortcuts;
    };
    SettingsPageBuilder layoutsSettingsPage(LayoutsPageHooks hooks);
    // The Themes page; `showImportWindow` opens the page's import window,
    // for a new import (no theme) or to edit an imported theme.
    SettingsPageBuilder themesSettingsPage(std::function<void(std::optional<ThemeDefinition>)> showImportWindow);
    // The Spaces page; it opens the add and edit windows through these.
    struct SpacesPageHooks {
        std::function<void()> addSpace;
        std::function<void(const WorkspaceSpace&)> editSpace;
    };
    SettingsPageBuilder spacesSettingsPage(SpacesPageHooks hooks);
    // The Workspaces page: its rows and cards over the workspace service, the
    // shortcut registry and the program's one preview services. The display
    // services are asked for when the page is first built.
    struct WorkspacesPageHooks {
        // Captures the windows on screen and opens the save-workspace window.
        std::function<void()> beginAddWorkspace;
        std::function<void(const Workspace&)> editWorkspace;
        std::function<DisplayChangeMonitorService&()> displayMonitor;
        std::function<WindowLayoutManager&()> layoutManager;
    };
    SettingsPageBuilder workspacesSettingsPage(WorkspacesPageHooks hooks);
    // What every workspace preview is drawn over: the one display cache (made
    // at the first call, over `layoutManager`), the one application
    // catalogue and icons, the styler.
    WorkspacePreviewServices workspacePreviewServices(WindowLayoutManager& layoutManager);

    // What a Themes page calls to open its import window: for an import
    // (no theme) or for the edit of an imported theme. Each call makes the
    // window controller of one page, which the hook keeps for as long as
    // the page keeps the hook; `defaults` holds the usage banner's dismissal.
    std::function<void(std::optional<ThemeDefinition>)> importThemeWindowHook(UserDefaults& defaults);

    // The cycle displays' panels, each following its shared manager's state
    // and the theme's colours.
    CycleHUDPanelFactory workspaceCyclePanels();
    CycleHUDPanelFactory spaceCyclePanels();

private:
    // What a form's recorder over `registry` is built on, with where the
    // user goes while it listens.
    chordwell::ChordwellServices recorderServices(ShortcutRegistry& registry);
    // The settings pages' recorders: a recorder of a name of its own refuses a
    // combination another shortcut of the program has.
    chordwell::ChordwellServices settingsRecorders(const SettingsServices& services);

    const Screens& screens_;
    AppPaths paths_;
    qt::QtAppearance appearance_;
    ThemeManager themes_;
    ThemeColorService themeColors_;
    Styler styler_;
    ReturnPressesButtons returnPressesButtons_;
    // Ends a recorder's listening, and hides the palette, when the user goes
    // elsewhere; it outlives the windows, whose recorders may listen as they
    // go.
    X11AttentionWatch attention_;
    // Scrolls the control the keyboard goes to into view, in every window.
    FocusInView focusInView_;
    // Brings a window asked for onto the desktop the user sees.
    X11VirtualDesktops desktops_;
    QtWindowFactory windowFactory_;
    ObserverToken compositingObserver_;
    ApplicationIcons icons_;
    Scheduler& scheduler_;
    NotificationCenter& notifications_;
    LoggingService& logger_;
    // What the import window's pastes read, on threads of their own.
    X11ClipboardReader clipboardReader_{scheduler_};
    std::unique_ptr<pipbloom::ToastPresenter> toastPresenter_;
    std::unique_ptr<ToastWindow> toastWindow_;
    std::unique_ptr<FootprintView> footprintView_;
    std::unique_ptr<DividerStripsView> dividerStrips_;
    std::unique_ptr<GhostCardsView> dividerPreviews_;
    std::unique_ptr<GhostCardsView> ghosts_;
    std::unique_ptr<DriftPillView> driftPill_;
    const Applications& applications_;
    // The names every workspace row, card and preview shows applications by.
    ApplicationCatalogue catalogue_{applications_};
    DesktopApplicationClasses applicationClasses_{applications_};
    std::unique_ptr<DisplaySystemCache> displayCache_;
    // Whether a Workspaces page has copied the stored workspace shortcuts into
    // the registry in this run: once per run, whichever page does it.
    bool workspaceShortcutPassDone_ = false;
};

}  // namespace quorvale
