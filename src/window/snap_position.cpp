// Snap positions and window directions as text and JSON, with custom rectangles read strictly.
#include "window/snap_position.h"

#include <array>
#include <ostream>
#include <sstream>

#include "window/snap_position_table.h"

namespace quorvale {

namespace {

// Converts snap positions and window directions to and from text and JSON. Both types share the
// same templates, each working from a compile-time array of texts whose index equals the
// enumerator's value. Those arrays are expanded from the same row list as the enumerations, with
// "custom" last, and the templates treat that last slot apart because only it carries a rectangle.
// Encoding looks the text up by index; decoding searches for the text and casts the index back.
// Positions become directions through their table row.
template <class... Text>
constexpr std::array<std::string_view, sizeof...(Text)> textsOf(Text... texts) {
    return {texts...};
}

// Texts in declaration order; the last one is "custom".
#define QUORVALE_SNAP_POSITION_TEXT(position, ...) #position,
// Each row expands to its quoted name and a comma, so the list needs the closing "custom" to be
// complete.
constexpr auto kSnapPositionTexts = textsOf(QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_POSITION_TEXT) "custom");
#undef QUORVALE_SNAP_POSITION_TEXT
// custom is the last enumerator and counting starts at 0, so its value plus one is the number of
// cases. With 19 rows, custom is 19 and the array holds 20 texts.
static_assert(kSnapPositionTexts.size() == SnapPosition::custom + 1);

// Quotes the direction column, not the position, so the fullscreen row yields "maximize".
#define QUORVALE_SNAP_DIRECTION_TEXT(position, direction, ...) #direction,
#define QUORVALE_SNAP_TEXT(unused, name, ...) #name,
// Adds a text only for rows whose corner column is filled: topLeftQuarter gives "topLeft",
// leftHalf gives nothing.
#define QUORVALE_SNAP_CORNER_TEXT(position, direction, listedWith, title, menu, defaultKeys, requestable, share, \
                                  calculation, corner)                                                      \
    QUORVALE_SNAP_IF(QUORVALE_SNAP_TEXT, , corner)
// Must follow the order of WindowDirection::Case: all row directions, then the corners, then the
// hand-written tail. The tail is repeated in the enumeration, so a new entry goes in the same
// place in both.
constexpr auto kWindowDirectionTexts =
    textsOf(QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_DIRECTION_TEXT) QUORVALE_SNAP_POSITIONS(QUORVALE_SNAP_CORNER_TEXT)
                "larger",
            "smaller", "largerWidth", "smallerWidth", "almostMaximize", "specified", "custom");
#undef QUORVALE_SNAP_DIRECTION_TEXT
#undef QUORVALE_SNAP_TEXT
#undef QUORVALE_SNAP_CORNER_TEXT
// Checks the count only: 19 directions, 4 corners, 6 further actions and custom make 30. Two tail
// texts in swapped order would still compile and then name the wrong cases.
static_assert(kWindowDirectionTexts.size() == WindowDirection::custom + 1);

template <class T, std::size_t N>
std::optional<T> namedCaseFromText(const std::array<std::string_view, N>& texts, std::string_view text) {
    // Stops one short of the end, so "custom" is never found here and no custom value can arise
    // without a rectangle.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (texts[i] == text) return T(static_cast<typename T::Case>(i));
    }
    return std::nullopt;
}

// N counts the texts including "custom" and has to be given explicitly, as there is no argument to
// deduce it from.
template <class T, std::size_t N>
std::vector<T> namedCases() {
    std::vector<T> cases;
    cases.reserve(N - 1);
    for (std::size_t i = 0; i + 1 < N; ++i) cases.emplace_back(static_cast<typename T::Case>(i));
    return cases;
}

template <class T>
bool sameValue(const T& a, const T& b) {
    if (a.kind != b.kind) return false;
    // The rectangle counts only for custom; two leftHalf values are equal whatever their rect
    // fields hold.
    return a.kind != T::custom || a.rect == b.rect;
}

// Built in a local and moved into `target` only once nothing can throw: the
// JSON library does not free what a converter left in its target before an
// exception, so filling `target` directly leaks on a non-finite rectangle.
template <class T>
void encode(Json& target, const T& value) {
    Json j = Json::object();
    j["type"] = value.typeText();
    if (value.kind == T::custom) {
        const Rect& r = value.rect;
        // The order x, y, width, height is the stored format and must match the order in which
        // decodeCustomRect reads it.
        j["rect"] = Json::array({jsoncodec::requireFinite(r.x(), "rect x"), jsoncodec::requireFinite(r.y(), "rect y"),
                                 jsoncodec::requireFinite(r.width(), "rect width"),
                                 jsoncodec::requireFinite(r.height(), "rect height")});
    }
    target = std::move(j);
}

// The rectangle of a custom value: exactly four numbers x, y, width, height.
Rect decodeCustomRect(const Json& j) {
    // Fetched as raw JSON first, so that null, a wrong type and a bad element can each be reported
    // as a different error with its own path.
    const Json rect = jsoncodec::require<Json>(j, "rect");
    if (rect.is_null()) throw DecodingError::valueNotFound("Array<Double>", {"rect"});
    if (!rect.is_array()) throw DecodingError::typeMismatch("Array<Double>", {"rect"});
    std::vector<double> values;
    values.reserve(rect.size());
    for (std::size_t i = 0; i < rect.size(); ++i) {
        const Json& element = rect[i];
        // A lambda, so the path strings are built only when an element is refused.
        const auto path = [i] { return std::vector<std::string>{"rect", "Index " + std::to_string(i)}; };
        if (element.is_null()) throw DecodingError::valueNotFound("Double", path());
        // Checked here: get<double>() alone would read a bool as 0 or 1.
        if (!element.is_number()) throw DecodingError::typeMismatch("Double", path());
        values.push_back(element.get<double>());
    }
    // The count is checked after the elements, so a list of five with a string in it reports the
    // string, not the length.
    if (values.size() != 4) throw DecodingError::dataCorrupted("Expected 4 values for rect", {"rect"});
    return Rect(values[0], values[1], values[2], values[3]);
}

template <class T, std::size_t N>
T decode(const Json& j, const std::array<std::string_view, N>& texts, const char* typeName) {
    const auto text = jsoncodec::require<std::string>(j, "type");
    // Has to be tested apart from the named cases, because namedCaseFromText leaves the last text
    // out.
    if (text == texts[N - 1]) return T::makeCustom(decodeCustomRect(j));
    if (auto named = namedCaseFromText<T>(texts, text)) return *named;
    throw DecodingError::dataCorrupted(
        std::string("Cannot initialize ") + typeName + " from invalid String value " + text, {"type"});
}

// Backs both description() and the stream operators, so the two give the same text. The
// parentheses written here are in addition to those Rect prints for itself.
template <class T>
std::ostream& print(std::ostream& os, const T& value) {
    os << value.typeText();
    if (value.kind == T::custom) os << '(' << value.rect << ')';
    return os;
}

}  // namespace

// SnapPosition

SnapPosition SnapPosition::makeCustom(const Rect& r) {
    SnapPosition p(custom);
    p.rect = r;
    return p;
}

// at() checks the index, so a kind cast from an out-of-range number throws std::out_of_range
// instead of reading past the array.
std::string SnapPosition::typeText() const { return std::string(kSnapPositionTexts.at(kind)); }

std::optional<SnapPosition> SnapPosition::fromTypeText(std::string_view text) {
    return namedCaseFromText<SnapPosition>(kSnapPositionTexts, text);
}

std::optional<SnapPosition> SnapPosition::fromRequestName(std::string_view name) {
    for (const SnapPositionRow& row : snapPositionRows()) {
        // Both conditions must hold: "topThird" is a row, but it is not requestable and so gives
        // nothing, just like an unknown name.
        if (row.requestable && row.name() == name) return SnapPosition(row.position);
    }
    return std::nullopt;
}

const std::vector<SnapPosition>& SnapPosition::allNamedCases() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<SnapPosition> cases = namedCases<SnapPosition, kSnapPositionTexts.size()>();
    return cases;
}

bool operator==(const SnapPosition& a, const SnapPosition& b) { return sameValue(a, b); }

// WindowDirection

WindowDirection WindowDirection::makeCustom(const Rect& r) {
    WindowDirection d(custom);
    d.rect = r;
    return d;
}

std::string WindowDirection::typeText() const { return std::string(kWindowDirectionTexts.at(kind)); }

std::optional<WindowDirection> WindowDirection::fromTypeText(std::string_view text) {
    return namedCaseFromText<WindowDirection>(kWindowDirectionTexts, text);
}

const std::vector<WindowDirection>& WindowDirection::allNamedCases() {
    // Holds 29 directions, all but custom, in enumeration order.
    static const std::vector<WindowDirection> cases = namedCases<WindowDirection, kWindowDirectionTexts.size()>();
    return cases;
}

bool operator==(const WindowDirection& a, const WindowDirection& b) { return sameValue(a, b); }

// Conversion

WindowDirection directionFor(const SnapPosition& position) {
    // Handled first because custom has no row in the table, and the row lookup below is
    // dereferenced without a check.
    if (position.kind == SnapPosition::custom) return WindowDirection::makeCustom(position.rect);
    return snapPositionRow(position.kind)->direction;
}

// JSON

void to_json(Json& j, const SnapPosition& p) { encode(j, p); }
// decode finishes before the assignment, so p keeps its old value when the JSON is refused.
void from_json(const Json& j, SnapPosition& p) { p = decode<SnapPosition>(j, kSnapPositionTexts, "SnapPosition"); }
void to_json(Json& j, const WindowDirection& d) { encode(j, d); }
void from_json(const Json& j, WindowDirection& d) {
    d = decode<WindowDirection>(j, kWindowDirectionTexts, "WindowDirection");
}

std::string SnapPosition::description() const {
    std::ostringstream out;
    print(out, *this);
    return out.str();
}

std::string WindowDirection::description() const {
    std::ostringstream out;
    print(out, *this);
    return out.str();
}

std::ostream& operator<<(std::ostream& os, const SnapPosition& p) { return print(os, p); }
std::ostream& operator<<(std::ostream& os, const WindowDirection& d) { return print(os, d); }

}  // namespace quorvale
