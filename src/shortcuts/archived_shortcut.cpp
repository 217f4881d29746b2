// The versioned stored form of the older shortcut store's records, read defensively.
#include "shortcuts/archived_shortcut.h"

#include <limits>

namespace quorvale {

namespace {

constexpr const char* kVersionKey = "version";

const char* kindOf(const Json& value) {
    if (value.is_binary()) return "data";
    return value.type_name();
}

}  // namespace

Json archiveShortcut(const ArchivedShortcut& shortcut) {
    Json j = Json::object();
    j[kVersionKey] = archivedShortcutVersion;
    j[kKeyCodeKey] = shortcut.keyCode;
    j[kModifiersKey] = shortcut.modifierFlags;
    return j;
}

UnarchivedShortcut unarchiveShortcut(const Json& stored) {
    auto fail = [](std::string problem) { return UnarchivedShortcut{std::nullopt, std::move(problem)}; };
    if (!stored.is_object()) return fail(std::string("expected an object, found ") + kindOf(stored));

    const auto version = stored.find(kVersionKey);
    if (version == stored.end() || !version->is_number_integer()) return fail("no version");
    if (version->get<std::int64_t>() != archivedShortcutVersion) {
        // A newer program wrote it; reading it as ours could bind the wrong key.
        return fail("unknown version");
    }
    // Exactly the three keys of version 1: anything more is not this form,
    // and a huge object is refused before any walk over it.
    if (stored.size() != 3) return fail("unexpected keys");

    const auto keyCode = stored.find(kKeyCodeKey);
    if (keyCode == stored.end() || !keyCode->is_number_integer()) return fail("no integer key code");
    // Read as unsigned where it is stored so, so a huge value cannot wrap
    // into range.
    const std::int64_t code = keyCode->is_number_unsigned()
                                  ? (keyCode->get<std::uint64_t>() > std::numeric_limits<std::uint16_t>::max()
                                         ? -1
                                         : static_cast<std::int64_t>(keyCode->get<std::uint64_t>()))
                                  : keyCode->get<std::int64_t>();
    if (code < 0 || code > std::numeric_limits<std::uint16_t>::max()) return fail("key code out of range");

    const auto modifiers = stored.find(kModifiersKey);
    if (modifiers == stored.end() || !modifiers->is_number_unsigned()) return fail("no unsigned modifier flags");

    return {ArchivedShortcut{code, modifiers->get<std::uint64_t>()}, {}};
}

}  // namespace quorvale
