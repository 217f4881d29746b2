// The request a settings page keeps to show its group-name sheet: name a new group, or rename one.
#pragma once

#include <string>
#include <variant>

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

}  // namespace quorvale
