// The request a settings page keeps to show its group-name sheet (name a new group, or rename one), and the selection and group rules the pages with folder groups share.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/published.h"
#include "platform/uuid.h"
#include "ui/bulk_selection.h"

namespace quorvale {

// What the sheet for a group name starts with and says.
struct GroupSheetTexts {
    std::string initialName;
    std::string title;
    std::string buttonLabel;

    friend bool operator==(const GroupSheetTexts&, const GroupSheetTexts&) = default;
};

// What the group-name sheet of a settings page is for. The sheet is shown
// while a request is set; a request with another identity replaces the
// sheet, one with the same identity keeps it.
struct FolderGroupSheet {
    struct Create {
        friend bool operator==(const Create&, const Create&) = default;
    };
    struct Rename {
        std::string currentName;
        friend bool operator==(const Rename&, const Rename&) = default;
    };

    std::variant<Create, Rename> request;

    static FolderGroupSheet create() { return {Create{}}; }
    static FolderGroupSheet rename(std::string currentName) { return {Rename{std::move(currentName)}}; }

    // "create", or "rename:" followed by the current name.
    std::string identity() const {
        if (const auto* r = std::get_if<Rename>(&request)) return "rename:" + r->currentName;
        return "create";
    }

    // A new group starts empty; a rename starts from the current name.
    GroupSheetTexts texts() const {
        if (const auto* r = std::get_if<Rename>(&request)) return {r->currentName, "Rename Group", "Rename"};
        return {"", "Group Name", "Group"};
    }

    friend bool operator==(const FolderGroupSheet&, const FolderGroupSheet&) = default;
};

// What a settings page that lists its items in folder groups keeps for them
// (the selection and the open group-name sheet) and does with them; the
// page says how its store sets and renames folders. Main thread only.
class FolderGroupingPage {
public:
    FolderGroupingPage() = default;
    FolderGroupingPage(const FolderGroupingPage&) = delete;
    FolderGroupingPage& operator=(const FolderGroupingPage&) = delete;
    virtual ~FolderGroupingPage() = default;

    // May hold ids the filter hides: the bar counts them and bulk actions
    // act on them too.
    Published<UuidSet> selection;
    Published<std::optional<FolderGroupSheet>> activeGroupSheet;

    // Headers, renaming and dragging need a second group.
    static bool showsGroupHeaders(std::size_t groupCount) { return groupCount >= 2; }
    // The key's header text: "Default" for the ungrouped.
    static std::string groupTitle(const std::string& key) { return key.empty() ? "Default" : key; }
    // The folder a confirmed or dropped name stands for: none for "".
    static std::optional<std::string> folderNamed(const std::string& name) {
        return name.empty() ? std::nullopt : std::optional<std::string>(name);
    }

    // Whether the item can be selected at all; every item unless the page
    // says otherwise.
    virtual bool isSelectable(const Uuid&) const { return true; }
    // Adds the item to the selection, or takes it out when it is there; an
    // item that cannot be selected is left out.
    void toggleSelection(const Uuid& id);
    // Extends the selection from one item to the next, as Shift and an
    // arrow do in a list: both are selected afterwards (those that can be),
    // in one change.
    void extendSelection(const Uuid& from, const Uuid& to);
    // A dropped text that is the id of an item the page can select moves
    // that item into the group of `key` (none for ""); any other text changes
    // nothing. Returns whether it was taken.
    bool dropText(const std::string& key, const std::string& text);

    // Asks for the name of a new group for the selection; nothing while
    // nothing is selected.
    void requestGroupSelection();
    // Asks for a new name of a named group; nothing for the ungrouped.
    void requestRename(const std::string& key);
    // Before the store's reason, when it refused a group's name.
    static constexpr const char* groupNotSavedPrefix = "The group could not be saved: ";
    // Why the store refused the name; none when it was stored.
    using Told = std::function<void(std::optional<std::string> refusal)>;
    // Applies the open sheet's name: the selection becomes a group (and is
    // emptied once stored), or the group is renamed (merging with a group of
    // that name; the selection stays). An empty name means no group. `told`
    // hears, once the store has written, whether it kept the name: a refused
    // one leaves the sheet for the name to be tried again, and the selection
    // as it was.
    void confirmGroupSheet(const std::string& name, Told told = {});
    void dismissGroupSheet();

protected:
    // Told, once every change asked of the page's store so far is written,
    // why it was not; nothing when it was.
    virtual void whenStored(std::function<void(const std::optional<std::string>& failure)> done) = 0;
    // The folder (none: ungrouped) of each listed item, in one write.
    virtual void setFolder(std::optional<std::string> folder, const UuidSet& ids) = 0;
    // Every item of the group `key` moves to `name`; an empty name ungroups
    // them.
    virtual void renameFolder(const std::string& key, const std::string& name) = 0;

private:
    // What an outcome told later holds of the page, which may be gone by then.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvale
