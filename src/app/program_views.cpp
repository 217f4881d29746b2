// The program's views built over the desktop and the services, in the order they need each other.
#include "app/program_views.h"

#include <cstdio>

#include "bindings/shortcut_owners.h"
#include "builder/views/layout_builder_window.h"
#include "builder/views/layouts_settings_view.h"
#include "editor/views/workspace_editor_window.h"
#include "editor/workspace_editor.h"
#include "layouts/divider_drag_controller.h"
#include "layouts/ghost_overlay_controller.h"
#include "layouts/layout_lock_manager.h"
#include "manager/preview_display_cache.h"
#include "manager/views/workspace_manager_view.h"
#include "manager/views/workspace_settings_card_view.h"
#include "manager/views/workspace_settings_row_view.h"
#include "manager/views/workspaces_settings_view.h"
#include "manager/workspace_settings_item.h"
#include "manager/workspace_visual_style.h"
#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/notification_names.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/x11/x11_desktop.h"
#include "settings/general/excluded_apps.h"
#include "settings/general/feedback_mail.h"
#include "settings/general/general_settings.h"
#include "settings/general/views/excluded_apps_sheet.h"
#include "settings/general/views/general_page.h"
#include "settings/general/views/import_export_section_view.h"
#include "settings/general/views/import_preview_sheet.h"
#include "settings/views/about_view.h"
#include "shortcuts/views/shortcut_settings_view.h"
#include "settings/views/settings_window_view.h"
#include "shell/views/demonstration_player.h"
#include "shell/views/looping_video_view.h"
#include "shell/views/onboarding_window.h"
#include "shell/views/status_item_images.h"
#include "spaces/space_cycle_hud.h"
#include "spaces/views/space_form_window.h"
#include "spaces/views/space_cycle_hud_view.h"
#include "spaces/views/spaces_settings_view.h"
#include "themes/views/import_theme_window.h"
#include "themes/views/theme_settings_view.h"
#include "ui/views/cycle_hud_panel.h"
#include "ui/views/icon_loader.h"
#include "workspaces/views/workspace_cycle_hud_view.h"
#include "workspaces/workspace_cycle_hud.h"
#include "workspaces/workspace_service.h"

namespace quorvale {

namespace {

// The entries of an item form's two windows, a new item's and an existing
// one's (the request's `record`): a form over fresh parts at each showing,
// its window, and the form's clean-up after every close of that window.
template <class Form, class Parts, class Record, class MakeWindow>
void addFormWindows(QtWindowFactory& factory, SecondaryWindowKind newKind, SecondaryWindowKind editKind,
                    std::optional<Record> WindowRequest::*record, std::function<Parts()> parts,
                    MakeWindow makeWindow) {
    // Runs at each showing rather than at registration: a window of either kind starts from a new
    // parts() call. The entry goes into the factory's own table, so the reference to the factory
    // lasts as long as the entry can be called.
    const QtWindowFactory::Entry entry = [&factory, editKind, record, parts = std::move(parts),
                                          makeWindow = std::move(makeWindow)](const WindowRequest& request,
                                                                              WindowManager&) {
        // Stays empty for newKind even when the request carries a record, and that is how the form
        // tells a new item from an existing one. For an editLayout request it holds
        // request.layout; for newLayout it holds nothing.
        std::optional<Record> existing;
        if (request.kind == editKind) existing = request.*record;
        // Shared because the form has two users: makeWindow hands it to the window it builds, and
        // the clean-up below is taken from it afterwards.
        auto form = std::make_shared<Form>(parts(), std::move(existing));
        QWidget* window = makeWindow(form);
        // Braces evaluate left to right, so the widget is wrapped in its window before the form is
        // asked for its clean-up. The clean-up is returned, not run here.
        return BuiltWindow{factory.window(window), form->cleanUpAfterClose()};
    };
    // Both kinds get a copy of the same closure; the comparison with editKind inside it is what
    // tells them apart at run time.
    factory.setEntry(newKind, entry);
    factory.setEntry(editKind, entry);
}

}  // namespace

// Members are built in the order the header declares them, whatever order this list has. Several
// depend on that: themes_ takes paths_ and appearance_, windowFactory_ takes styler_ and
// desktops_, and the in-class initialisers of clipboardReader_ and catalogue_ read scheduler_ and
// applications_. Moving a declaration in the header can hand a constructor a member that does not
// exist yet.
ProgramViews::ProgramViews(ProgramViewsParts parts)
    : screens_(parts.screens),
      appearance_(parts.notifications),
      themes_(parts.defaults, parts.notifications, appearance_, parts.scheduler, paths_, parts.logger),
      themeColors_(themes_, appearance_, parts.notifications, parts.scheduler),
      styler_(themes_, appearance_, parts.notifications,
              StylerOptions{.compositing = parts.x11.compositingManagerRuns()}),
      attention_(parts.x11.connection()),
      desktops_(parts.x11.connection()),
      windowFactory_(styler_, parts.screens, [this] { return appearance_.reduceMotion(); }, &desktops_),
      icons_(parts.applications),
      scheduler_(parts.scheduler),
      notifications_(parts.notifications),
      logger_(parts.logger),
      applications_(parts.applications) {
    // A compositing manager may start or stop while the program runs; panels
    // then turn translucent or opaque with it. The toast window decides once,
    // when it is made.
    compositingObserver_ = parts.notifications.addObserver(
        notification_names::compositingManagerChanged, [this, &x11 = parts.x11](const Notification& notification) {
            // The notification may carry the new state as a bool. If it carries none, the pointer
            // is null and the desktop is asked instead. The captured x11 refers to the desktop
            // itself, not to the constructor's parameter, so it stays valid after the constructor
            // returns.
            const bool* runs = notification.objectAs<bool>();
            styler_.setCompositing(runs ? *runs : x11.compositingManagerRuns());
        });
    // The constructor builds no window itself, so icons are ready before an entry or a make call
    // can create the first one.
    IconLoader::prepareIconTheme();
    // Title bars and switchers show it beside every window of the program.
    useProgramIconForEveryWindow();
}

// The empty fourth value is the place of the conflict lookup that settingsRecorders fills in, so a
// form's recorder gets none from here. The result points at attention_, so a recorder built on it
// must not outlive these views.
chordwell::ChordwellServices ProgramViews::recorderServices(ShortcutRegistry& registry) {
    return {styler_, registry, notifications_, {}, &attention_};
}

// Differs from recorderServices in two ways: the registry and the notifications come from the
// settings services, and a lookup over shortcuts, spaces and layouts finds a combination already
// in use.
chordwell::ChordwellServices ProgramViews::settingsRecorders(const SettingsServices& services) {
    return {styler_, services.shortcuts, services.notifications,
            shortcutConflictLookup(services.shortcuts, services.spaces, services.layouts), &attention_};
}

// These windows hold references to screens_, styler_ and icons_ and closures over this object, so
// they go while the members are still whole. Closing here also keeps that order independent of
// where the pointers are declared. A window closed earlier, or not made at all, costs nothing:
// resetting an empty pointer has no effect.
ProgramViews::~ProgramViews() {
    closeLayoutLockWindows();
    closeFootprintWindow();
    closeToastWindow();
}

void ProgramViews::makeFootprintWindow(FootprintWindow& footprint) {
    // While a window exists, a further call leaves it over the footprint it was first given, even
    // if another is passed. To change footprints, call closeFootprintWindow() first.
    if (footprintView_) return;
    // The view gets a function rather than a value, so a change of the desktop's animation setting
    // is seen the next time the view asks.
    footprintView_ = std::make_unique<FootprintView>(footprint, screens_, styler_, [this] { return reduceMotion(); });
}

// Sets the notice for demonstrations and then registers the window; no onboarding service is asked
// for yet. The notice captures the logger and not this object, so it depends on the logger's
// lifetime alone.
void ProgramViews::addOnboardingWindow(std::function<OnboardingServices()> services) {
    // The log keeps errors only unless turned on: standard error is where a
    // user learns why the walk-through shows pictures instead of videos.
    setDemonstrationNotice([&logger = logger_](const std::string& line) {
        logger.error(line, "OnboardingView");
        std::fprintf(stderr, "quorvale: %s\n", line.c_str());
    });
    // The inner function makes the player for one named demonstration, with the parent it is
    // given. It captures this object for the styler, so the window must be gone before the views
    // are.
    windowFactory_.setEntry(SecondaryWindowKind::onboarding,
                            [this, services = std::move(services),
                             folder = LoopingVideoView::installedFolder()](const WindowRequest&, WindowManager&) {
                                // The folder is looked for once, not at each page.
                                auto* window = new OnboardingWindow(
                                    services(), styler_, [this, folder](const std::string& name, QWidget* parent) {
                                        return new LoopingVideoView(styler_, name, folder, parent);
                                    });
                                // The empty second value means this window has no clean-up to run
                                // after it closes.
                                return BuiltWindow{windowFactory_.window(window), {}};
                            });
}

void ProgramViews::addAboutWindow(std::string versionLine, std::function<void(std::string path)> openPage) {
    windowFactory_.setEntry(SecondaryWindowKind::about, [this, versionLine = std::move(versionLine),
                                                         openPage = std::move(openPage)](const WindowRequest&,
                                                                                         WindowManager&) {
        // The line and the function are passed from the entry's own captures, not moved out of
        // them, so the entry can build the window again with the same contents.
        return BuiltWindow{windowFactory_.window(new AboutView(styler_, versionLine, openPage)), {}};
    });
}

// Registration stores the two arguments and starts nothing. The services are asked for when the
// entry runs, and a page is built when its table function is called.
void ProgramViews::addSettingsWindow(std::function<SettingsServices()> services,
                                     std::map<std::string, SettingsPageBuilder> pages) {
    windowFactory_.setEntry(SecondaryWindowKind::settings, [this, services = std::move(services),
                                                            pages = std::move(pages)](const WindowRequest&,
                                                                                      WindowManager&) {
        // Every page built later sees the same services.
        const auto running = std::make_shared<const SettingsServices>(services());
        // Adapts the builders to the window's table, whose functions take just a parent: the
        // services argument is bound here, so the window's pages need not know where it comes
        // from.
        SettingsPageTable table;
        for (const auto& [id, build] : pages) {
            // The shared pointer is captured by value, so the services object lives as long as one
            // of these functions does, even after the entry has returned. The builder receives it
            // by reference; a page that needs it later must copy it.
            table.emplace(id, [running, build](QWidget* parent) { return build(*running, parent); });
        }
        // The window itself takes just the defaults and the notifications; the pages reach the
        // other services through the table. The table is moved because nothing here uses it again.
        auto* view = new SettingsWindowView(SettingsWindowParts{running->defaults, running->notifications}, styler_,
                                            std::move(table));
        return BuiltWindow{windowFactory_.window(view), {}};
    });
}

void ProgramViews::addLayoutBuilderWindows(std::function<LayoutBuilderFormParts()> parts) {
    // The pointer to WindowRequest::layout tells the shared helper which field of a request holds
    // the layout to edit, so one template serves both layouts and spaces.
    addFormWindows<LayoutBuilderForm>(
        windowFactory_, SecondaryWindowKind::newLayout, SecondaryWindowKind::editLayout, &WindowRequest::layout,
        std::move(parts), [this](const std::shared_ptr<LayoutBuilderForm>& form) {
            // The recorder is given the registry of the form's own parts, so the window and its
            // form work on the same shortcuts.
            return new LayoutBuilderWindow(styler_, themeColors_, form,
                                           recorderServices(form->parts().registry));
        });
}

void ProgramViews::addSpaceFormWindows(std::function<SpaceFormParts()> parts) {
    // Follows the same path as the layout windows, with the request's space field as the record to
    // edit.
    addFormWindows<SpaceForm>(
        windowFactory_, SecondaryWindowKind::addSpace, SecondaryWindowKind::editSpace, &WindowRequest::space,
        std::move(parts), [this](const std::shared_ptr<SpaceForm>& form) {
            // The registry comes from the form's parts here too, which keeps the recorder and the
            // form on one set of shortcuts.
            return new SpaceFormWindow(styler_, form,
                                       recorderServices(form->parts().registry));
        });
}

void ProgramViews::addWorkspaceManagerWindow(std::function<WorkspaceManagerParts()> parts) {
    windowFactory_.setEntry(SecondaryWindowKind::workspaceManager,
                            [this, parts = std::move(parts)](const WindowRequest&, WindowManager&) {
                                auto* view = new WorkspaceManagerView(styler_, parts());
                                // A starting size and not a limit: resize() sets no minimum or
                                // maximum.
                                view->resize(500, 400);
                                // The view heads its content "Workspaces"; the
                                // window itself is named as the menu item that opens it.
                                auto window = windowFactory_.window(view);
                                // Set after the window is made, so that it replaces whatever title
                                // the window took from the view.
                                window->setTitle(
                                    std::string(secondaryWindowTitle(SecondaryWindowKind::workspaceManager)));
                                return BuiltWindow{std::move(window), {}};
                            });
}

void ProgramViews::addWorkspaceEditorWindows(std::function<WorkspaceEditorParts()> parts) {
    const QtWindowFactory::Entry entry = [this, parts = std::move(parts)](const WindowRequest& request,
                                                                          WindowManager&) {
        // Both conditions are needed because the next statement dereferences the workspace. An
        // editWorkspace request without one is therefore treated as a new workspace, built from
        // the request's windowInfos.
        const bool edit = request.kind == SecondaryWindowKind::editWorkspace && request.workspace.has_value();
        // parts() is called once per showing, on whichever branch is taken. The branch also picks
        // the editor's constructor: one takes a stored workspace, the other the captured windows
        // and the choice about closing windows outside the workspace.
        auto editor = edit ? std::make_shared<WorkspaceEditor>(parts(), *request.workspace)
                           : std::make_shared<WorkspaceEditor>(parts(), request.windowInfos,
                                                               request.closeNonWorkspaceWindows);
        // Refers into the editor's form instead of calling parts() again: a second call could give
        // other parts, and the view and the editor must share one registry, layout manager and
        // defaults.
        const WorkspaceEditorParts& made = editor->form().parts();
        const WorkspaceEditorViewServices services{
            .styler = styler_,
            .recorders = recorderServices(made.registry),
            .icons = icons_,
            .preview = workspacePreviewServices(made.layoutManager),
            .defaults = made.defaults,
            .chooseFile = qtDeeplinkFileChooser(),
        };
        auto window = windowFactory_.window(new WorkspaceEditorWindow(services, editor));
        // One entry serves two kinds of window, so the title comes from the editor, which knows
        // whether it edits or saves.
        window->setTitle(editor->windowTitle());
        return BuiltWindow{std::move(window), editor->cleanUpAfterClose()};
    };
    // The same closure goes under both kinds; the request's kind decides at each showing which
    // editor is made.
    windowFactory_.setEntry(SecondaryWindowKind::saveWorkspace, entry);
    windowFactory_.setEntry(SecondaryWindowKind::editWorkspace, entry);
}

ProgramViews::SettingsPageBuilder ProgramViews::generalSettingsPage(std::string supportEmail) {
    // The builder captures this object and uses its styler and icons when a page is built, so it
    // must not be called after the views are gone. The same holds for the page builders below.
    return [this, supportEmail = std::move(supportEmail)](const SettingsServices& services, QWidget* parent) {
        // The hooks keep copies (references to services that live for the
        // process), never a reference into the window's own copy, which goes
        // before the pages do.
        GeneralPageHooks hooks{
            .makeImportExportSection =
                [this, services](QWidget* over) { return new ImportExportSectionView(styler_, services, over); },
            .showExcludedApps =
                [this, services](QWidget* over) {
                    // The sheet's parts are put together at each opening, from the services this
                    // closure copied.
                    showExcludedAppsSheet(styler_, icons_, excludedAppsParts(services), over);
                },
            .sendFeedback =
                [services, supportEmail] {
                    // Built for one message and dropped when the call ends, so nothing is kept
                    // between two presses. It needs nothing from this object, which is why this
                    // hook does not capture it.
                    FeedbackMail(services, supportEmail, qt::desktopClipboardWriter()).sendFeedback();
                },
        };
        return new GeneralPage(styler_, GeneralSettingsParts::from(services),
                               settingsRecorders(services),
                               std::move(hooks), parent);
    };
}

ProgramViews::SettingsPageBuilder ProgramViews::snapsSettingsPage() {
    // Captures nothing but this object: the page's registry, defaults and functions come from the
    // services passed when it is built. The styler and theme colours come from here, so the page
    // follows the same look as the other windows.
    return [this](const SettingsServices& services, QWidget* parent) {
        return new ShortcutSettingsView(
            styler_, themeColors_,
            ShortcutSettingsPageParts{
                .registry = services.shortcuts,
                .bridge = services.shortcutBridge,
                .defaults = services.defaults,
                .notifications = services.notifications,
                .logger = services.logger,
                .snapping = services.snapping,
                .previousFrontmostApp = services.previousFrontmostApp,
                .refreshShortcuts = services.refreshShortcuts,
                .runMigrations = services.runShortcutMigrations,
            },
            settingsRecorders(services), parent);
    };
}

ProgramViews::SettingsPageBuilder ProgramViews::layoutsSettingsPage(LayoutsPageHooks hooks) {
    // The hooks live in the builder and are copied into the page rather than moved, so a second
    // page built from the same builder gets working hooks too.
    return [this, hooks = std::move(hooks)](const SettingsServices& services, QWidget* parent) {
        return new LayoutsSettingsView(styler_, themeColors_,
                                       LayoutsSettingsPageParts{
                                           .store = services.layouts,
                                           .activeSpaceId = services.workspaces.activeSpaceId,
                                           .spaces = services.spaces,
                                           .notifications = services.notifications,
                                           .defaults = services.defaults,
                                           .addLayout = hooks.addLayout,
                                           .editLayout = hooks.editLayout,
                                           .applyLayout = hooks.applyLayout,
                                           .setupAllShortcuts = hooks.setupAllShortcuts,
                                       },
                                       settingsRecorders(services),
                                       parent);
    };
}

ProgramViews::SettingsPageBuilder ProgramViews::themesSettingsPage(
    std::function<void(std::optional<ThemeDefinition>)> showImportWindow) {
    return [this, showImportWindow = std::move(showImportWindow)](const SettingsServices& services, QWidget* parent) {
        // The theme store and the appearance are this object's own, the ones the styler is built
        // on, so a theme changed on the page is changed for the program's windows as well. The
        // defaults alone come from the services.
        return new ThemesSettingsView(styler_,
                                      ThemesSettingsPageParts{
                                          .themes = themes_,
                                          .appearance = appearance_,
                                          .defaults = services.defaults,
                                          .showImportWindow = showImportWindow,
                                      },
                                      parent);
    };
}

ProgramViews::SettingsPageBuilder ProgramViews::spacesSettingsPage(SpacesPageHooks hooks) {
    return [this, hooks = std::move(hooks)](const SettingsServices& services, QWidget* parent) {
        // The rows' findConflict and the recorders' lookup are made from the same three services,
        // so a row and its recorder judge a combination against the same shortcuts.
        return new SpacesSettingsView(
            styler_, themeColors_,
            SpacesSettingsPageParts{
                .rows =
                    SpaceSettingsRowParts{
                        .spaces = services.spaces,
                        .layouts = services.layouts,
                        .registry = services.shortcuts,
                        .notifications = services.notifications,
                        .logger = services.logger,
                        .findConflict = shortcutConflictLookup(services.shortcuts, services.spaces, services.layouts),
                        .editSpace = hooks.editSpace,
                    },
                .defaults = services.defaults,
                .addSpace = hooks.addSpace,
            },
            settingsRecorders(services), parent);
    };
}

WorkspacePreviewServices ProgramViews::workspacePreviewServices(WindowLayoutManager& layoutManager) {
    // Made at the first call and then kept, over the layout manager that call passed. Later calls
    // reuse it whatever they pass, so callers must hand in the same manager. The result refers to
    // this cache, which stays until the views are destroyed.
    if (!displayCache_) displayCache_ = std::make_unique<DisplaySystemCache>(layoutManager, notifications_);
    return WorkspacePreviewServices{
        .parts =
            WorkspacePreviewParts{
                .displayCache = *displayCache_,
                .layoutManager = layoutManager,
                .scheduler = scheduler_,
                .notifications = notifications_,
                .logger = logger_,
                .catalogue = catalogue_,
            },
        .icons = icons_,
        .styler = styler_,
    };
}

ProgramViews::SettingsPageBuilder ProgramViews::workspacesSettingsPage(WorkspacesPageHooks hooks) {
    return [this, hooks = std::move(hooks)](const SettingsServices& services, QWidget* parent) {
        // One object per page, shared by the page and the items of its rows and cards, so they see
        // the same renames. A newly built page starts with a fresh one.
        auto renames = std::make_shared<WorkspaceRenames>();
        // Calls displayMonitor() now, as the page is built, not when the builder is made. The set
        // is copied into both functions below, because this local is gone by the time the page
        // calls them.
        const WorkspaceSettingsItemParts itemParts{
            .workspaces = services.workspaces,
            .registry = services.shortcuts,
            .findConflict = shortcutConflictLookup(services.shortcuts, services.spaces, services.layouts),
            .notifications = services.notifications,
            .logger = services.logger,
            .displayChangeReason = WorkspaceVisualStyle::reasonOf(hooks.displayMonitor()),
            .editWorkspace = hooks.editWorkspace,
            .applications = catalogue_,
            .renames = renames,
        };
        const WorkspaceItemViewServices itemViews{
            .styler = styler_,
            .colors = themeColors_,
            .icons = icons_,
            .recorders = settingsRecorders(services),
        };
        // Makes one row with its own settings item, which the row owns. The captures are copies
        // because the page calls this after the builder has returned.
        auto makeRow = [itemParts, itemViews](const Workspace& workspace, bool selected, QWidget* over) -> QWidget* {
            return new WorkspaceSettingsRowView(
                itemViews, std::make_unique<WorkspaceSettingsItem>(itemParts, workspace, WorkspaceSettingsItem::Kind::row),
                selected, over);
        };
        // Without a toggle of its own the card hands its clicks to the page's
        // cell, which takes them as it does a row's.
        auto makeCard = [itemParts, itemViews, preview = workspacePreviewServices(hooks.layoutManager())
                                                              .cardPreviewFactory()](
                            const Workspace& workspace, bool selected, QWidget* over) -> QWidget* {
            // The preview factory was made once, when makeCard was created, so the cards of a page
            // share it and layoutManager() is not asked again for each card.
            return new WorkspaceSettingsCardView(
                itemViews,
                std::make_unique<WorkspaceSettingsItem>(itemParts, workspace, WorkspaceSettingsItem::Kind::card),
                preview, selected, {}, over);
        };
        // The page gets the two functions instead of finished widgets and can make a row or a card
        // when it needs one. The flag for the shortcut pass belongs to the views, so it outlasts a
        // single page.
        return new WorkspacesSettingsView(styler_,
                                          WorkspacesSettingsPageParts{
                                              .workspaces = services.workspaces,
                                              .spaces = services.spaces,
                                              .registry = services.shortcuts,
                                              .defaults = services.defaults,
                                              .notifications = services.notifications,
                                              .logger = services.logger,
                                              .beginAddWorkspace = hooks.beginAddWorkspace,
                                              .shortcutPassDone = workspaceShortcutPassDone_,
                                              .renames = renames,
                                          },
                                          std::move(makeRow), std::move(makeCard), parent);
    };
}

std::function<void(std::optional<ThemeDefinition>)> ProgramViews::importThemeWindowHook(UserDefaults& defaults) {
    // The controller keeps a closure over this object and references to its members, so a hook
    // from here must be dropped before the views are destroyed.
    auto controller = std::make_shared<ImportThemeWindowController>(ImportThemeWindowParts{
        .styler = styler_,
        .themes = themes_,
        .scheduler = scheduler_,
        .appearance = appearance_,
        .defaults = defaults,
        .screens = screens_,
        .makeWindow = [this](QWidget* widget) { return windowFactory_.window(widget); },
        .writeClipboard = qt::desktopClipboardWriter(),
        .readClipboard = clipboardReader_,
    });
    // Copies of the returned function share one controller, and it goes with the last copy.
    // Calling this method again makes a separate controller.
    return [controller](std::optional<ThemeDefinition> editing) { controller->show(std::move(editing)); };
}

// Does nothing when no window was made. Afterwards makeFootprintWindow() can build a new one.
void ProgramViews::closeFootprintWindow() { footprintView_.reset(); }

void ProgramViews::makeLayoutLockWindows(LayoutLockManager& manager, const Accessibility& accessibility) {
    // dividerStrips_ stands for the whole group, since the four windows are made and closed
    // together. Without a divider drag nothing is made and the pointer stays empty, so a later
    // call can still succeed.
    if (dividerStrips_ || !manager.dividerDrag()) return;
    // A card shows the icon of the application that owns its window.
    const GhostCardsView::IconLookup icons = [this, &accessibility](const AXWindowRef& ref) -> std::optional<QIcon> {
        pid_t pid = 0;
        // Without the owner's process id there is nothing to look up, so the card is told there is
        // no icon.
        if (accessibility.pidOf(ref.element, pid) != AXError::success) return std::nullopt;
        for (const RunningApplication& app : applications_.runningApplications()) {
            // An application with an empty identifier cannot name an icon, so the search goes on
            // past it. If a window belongs to pid 4021 and the one entry with that pid has no
            // identifier, the loop ends and the card gets no icon.
            if (app.pid == pid && !app.bundleIdentifier.empty()) return icons_.icon(app.bundleIdentifier);
        }
        return std::nullopt;
    };
    DividerDragController& divider = *manager.dividerDrag();
    GhostOverlayController& ghost = *manager.ghostOverlay();
    dividerStrips_ = std::make_unique<DividerStripsView>(divider, screens_, styler_);
    // The height is passed as a function, so the cards read the controller's current value when
    // they place themselves, not the one from when the window was made.
    dividerPreviews_ = std::make_unique<GhostCardsView>(
        divider.previews, [&divider] { return divider.primaryHeight(); }, screens_, styler_, icons);
    // The same view class as the previews, fed from the ghost controller's list. Both hold a copy
    // of the icon lookup, which refers to `accessibility`; that object must therefore outlive
    // these windows.
    ghosts_ = std::make_unique<GhostCardsView>(ghost.ghosts, [&ghost] { return ghost.primaryHeight(); }, screens_,
                                               styler_, icons);
    driftPill_ = std::make_unique<DriftPillView>(*manager.driftPill(), screens_, styler_,
                                                 [this] { return reduceMotion(); });
}

// Closes in the reverse of the order they were made. Emptying dividerStrips_ is also what lets
// makeLayoutLockWindows() build the group again.
void ProgramViews::closeLayoutLockWindows() {
    driftPill_.reset();
    ghosts_.reset();
    dividerPreviews_.reset();
    dividerStrips_.reset();
}

void ProgramViews::makeToastWindow(pipbloom::ToastManager& toasts) {
    if (toastWindow_) return;
    // The presenter comes first because the window keeps to it: the next line dereferences this
    // pointer.
    toastPresenter_ = std::make_unique<pipbloom::ToastPresenter>(toasts, screens_, notifications_, scheduler_);
    toastWindow_ = std::make_unique<ToastWindow>(*toastPresenter_, screens_, styler_, [this] { return reduceMotion(); });
}

void ProgramViews::closeToastWindow() {
    // The window goes before the presenter it was built over; the other order would leave it for a
    // moment with a reference to a destroyed object.
    toastWindow_.reset();
    toastPresenter_.reset();
}

CycleHUDPanelFactory ProgramViews::workspaceCyclePanels() {
    // Runs once per panel. The shared manager is looked up here and not when the factory is made,
    // so making the factory does not touch it. The factory captures this object and must not be
    // called after the views are gone.
    return [this](Size size) -> std::shared_ptr<CycleHUDPanel> {
        const CycleHUDPanelContext context{styler_, icons_, screens_, [this] { return reduceMotion(); }};
        return makeWorkspaceCycleHUDPanel(context, size, WorkspaceCycleHUDManager::shared().state, themeColors_);
    };
}

CycleHUDPanelFactory ProgramViews::spaceCyclePanels() {
    // The same steps as for workspaces, over the space manager's state; the two displays share the
    // styler, icons and theme colours but no state.
    return [this](Size size) -> std::shared_ptr<CycleHUDPanel> {
        const CycleHUDPanelContext context{styler_, icons_, screens_, [this] { return reduceMotion(); }};
        return makeSpaceCycleHUDPanel(context, size, SpaceCycleHUDManager::shared().state, themeColors_);
    };
}

}  // namespace quorvale
