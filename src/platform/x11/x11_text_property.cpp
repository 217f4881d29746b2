// Decodes window text properties by their type: Latin-1 STRING, UTF8_STRING, and the Latin-1 and UTF-8 parts of COMPOUND_TEXT.
#include "platform/x11/x11_text_property.h"

#include <algorithm>
#include <cstddef>

#include "platform/text.h"

namespace quorvale {

namespace {

constexpr char kEscape = '\x1B';
constexpr unsigned char kControlSequenceIntroducer = 0x9B;
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// What one half (the left, GL, or the right, GR) of the byte range shows.
struct CompoundTextHalf {
    enum class Set { ascii, latin1RightHalf, unknown };
    Set set;
    std::size_t bytesPerCharacter = 1;
};

class CompoundTextReader {
public:
    explicit CompoundTextReader(std::string_view bytes) : bytes_(bytes) {}

    std::string read() {
        while (at_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte == static_cast<unsigned char>(kEscape)) {
                readEscape();
            } else if (byte == kControlSequenceIntroducer) {
                skipControlSequence();
            } else if (byte >= 0x21 && byte <= 0x7E) {
                readCharacter(left_);
            } else if (byte >= 0xA0) {
                readCharacter(right_);
            } else if (byte >= 0x80) {
                // A control of the upper half other than the one above.
                out_ += kReplacement;
                ++at_;
            } else {
                // The space, tab, newline and the other controls are the
                // same everywhere.
                out_.push_back(static_cast<char>(byte));
                ++at_;
            }
        }
        return std::move(out_);
    }

private:
    void readCharacter(const CompoundTextHalf& half) {
        const auto byte = static_cast<unsigned char>(bytes_[at_]);
        if (half.set == CompoundTextHalf::Set::ascii && byte < 0x80) {
            out_.push_back(static_cast<char>(byte));
            ++at_;
        } else if (half.set == CompoundTextHalf::Set::latin1RightHalf && byte >= 0xA0) {
            out_ += text::utf8FromLatin1(bytes_.substr(at_, 1));
            ++at_;
        } else {
            out_ += kReplacement;
            at_ = std::min(bytes_.size(), at_ + half.bytesPerCharacter);
        }
    }

    // "ESC", intermediate bytes (0x20 to 0x2F), a final byte.
    void readEscape() {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x2F) ++end;
        if (end >= bytes_.size()) {
            // Cut off.
            out_ += kReplacement;
            at_ = bytes_.size();
            return;
        }
        const std::string_view intermediates = bytes_.substr(at_ + 1, end - at_ - 1);
        const char final = bytes_[end];
        at_ = end + 1;
        using Set = CompoundTextHalf::Set;
        if (intermediates == "(") {
            left_ = {final == 'B' ? Set::ascii : Set::unknown, 1};
        } else if (intermediates == ")") {
            right_ = {Set::unknown, 1};
        } else if (intermediates == "-") {
            right_ = {final == 'A' ? Set::latin1RightHalf : Set::unknown, 1};
        } else if (intermediates == "$(") {
            left_ = {Set::unknown, 2};
        } else if (intermediates == "$)") {
            right_ = {Set::unknown, 2};
        } else if (intermediates == "%" && final == 'G') {
            readUtf8Segment();
        } else if (intermediates == "%/") {
            skipExtendedSegment();
        }
        // Any other escape (a direction or a version mark) changes nothing
        // this reads.
    }

    // Two length bytes (each 0x80 plus seven bits, the high part first), then
    // that many bytes in an encoding named inside them.
    void skipExtendedSegment() {
        out_ += kReplacement;
        if (at_ + 2 > bytes_.size()) {
            at_ = bytes_.size();
            return;
        }
        const std::size_t high = static_cast<unsigned char>(bytes_[at_]) & 0x7F;
        const std::size_t low = static_cast<unsigned char>(bytes_[at_ + 1]) & 0x7F;
        at_ = std::min(bytes_.size(), at_ + 2 + high * 128 + low);
    }

    // Direction changes: CSI, parameter and intermediate bytes, a final byte.
    void skipControlSequence() {
        ++at_;
        while (at_ < bytes_.size() && bytes_[at_] >= 0x20 && bytes_[at_] <= 0x3F) ++at_;
        if (at_ < bytes_.size()) ++at_;
    }

    // Up to "ESC % @", or to the end.
    void readUtf8Segment() {
        constexpr std::string_view end = "\x1B%@";
        const std::size_t found = bytes_.find(end, at_);
        const std::size_t stop = found == std::string_view::npos ? bytes_.size() : found;
        out_ += text::validUTF8(bytes_.substr(at_, stop - at_));
        at_ = found == std::string_view::npos ? bytes_.size() : found + end.size();
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    std::string out_;
    CompoundTextHalf left_{CompoundTextHalf::Set::ascii, 1};
    CompoundTextHalf right_{CompoundTextHalf::Set::latin1RightHalf, 1};
};

}  // namespace

std::string utf8FromCompoundText(std::string_view bytes) { return CompoundTextReader(bytes).read(); }

std::string utf8FromTextProperty(std::string_view bytes, xcb_atom_t type, const X11Connection& connection) {
    if (type == XCB_ATOM_STRING) return text::utf8FromLatin1(bytes);
    if (type != XCB_ATOM_NONE && type == connection.atoms().compoundText) return utf8FromCompoundText(bytes);
    return text::validUTF8(bytes);
}

std::string textOfProperty(const xcb_get_property_reply_t* reply, const X11Connection& connection) {
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    std::string_view value(data, static_cast<std::size_t>(std::max(xcb_get_property_value_length(reply), 0)));
    // Some clients count the terminating zero in.
    while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
    return utf8FromTextProperty(value, reply->type, connection);
}

}  // namespace quorvale
