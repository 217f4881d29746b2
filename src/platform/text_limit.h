// How much text a field takes, and the words it refuses more with.
#pragma once

#include <cstddef>
#include <string>

namespace quorvale {

// The most a text field holds. A field refuses a paste, a drop or a key
// that would take it past the limit whole, leaving its text as it was, and
// says so next to itself with refusal(): a field that took any paste would
// hand the main thread text it cannot lay out, read and check in time.
struct TextLimit {
    enum class Unit {
        // UTF-8 bytes: for text that ends up in a file of bounded size.
        bytes,
        // UTF-16 code units, as Qt's line field counts its characters.
        characters,
    };

    std::size_t maximum = 0;
    Unit unit = Unit::bytes;

    bool admits(std::size_t size) const { return size <= maximum; }
    // "That text is 5.0 MB; this field takes at most 1.0 MB. The field is
    // unchanged." for `size`, the length the field's text would have had.
    std::string refusal(std::size_t size) const;
    // "That text is over 1 MB; this field takes at most 1 MB. The field is
    // unchanged.": for text known only to be longer than the limit.
    std::string refusalOverLimit() const;

    friend bool operator==(const TextLimit&, const TextLimit&) = default;
};

// A size in bytes as people read it: binary kilobytes below a megabyte,
// else megabytes, with one decimal unless it is zero: "640 KB", "5.2 MB".
std::string byteSizeText(std::size_t bytes);

// Names and deeplinks. Qt's line field already held at most 32,767
// characters, cutting a longer paste short without a word; no name or
// address a person types comes near it.
inline constexpr TextLimit lineFieldLimit{32767, TextLimit::Unit::characters};

}  // namespace quorvale
