// The settings store's files as a program test sees them from outside while the program writes them: which there
// are, and which of a key's value files is being written or new.
#pragma once

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/user_defaults.h"

namespace quorvale::testing {

// The settings file the program keeps under `home`.
inline std::filesystem::path settingsFileIn(const std::filesystem::path& home) {
    return home / ".config" / "quorvale" / "defaults.json";
}

// The names in the settings' folder and in their values' folder.
inline std::set<std::string> settingsFileNames(const std::filesystem::path& settingsFile) {
    std::set<std::string> names;
    for (const std::filesystem::path& folder : {settingsFile.parent_path(), UserDefaults::valuesFolderFor(settingsFile)}) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            names.insert(it->path().filename().string());
        }
    }
    return names;
}

// How the store's value files of `key` begin: the key with its dots
// written as "%2e" (the keys the tests look for hold no other such byte).
inline std::string valueFilePrefix(const std::string& key) {
    std::string name;
    for (const char c : key) name += c == '.' ? std::string("%2e") : std::string(1, c);
    return name;
}

// Whether a value file of `key` is being written: its temporary file
// (".<name>.tmp-<pid>-<n>") is among `names`.
inline bool writingValueOf(const std::set<std::string>& names, const std::string& key) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.starts_with("." + valueFilePrefix(key)) && name.find(".tmp-") != std::string::npos;
    });
}

// Whether `now` holds a value file of `key` that `before` did not.
inline bool newValueFileOf(const std::set<std::string>& before, const std::set<std::string>& now,
                           const std::string& key) {
    return std::any_of(now.begin(), now.end(), [&](const std::string& name) {
        return name.starts_with(valueFilePrefix(key)) && !before.contains(name);
    });
}

}  // namespace quorvale::testing
