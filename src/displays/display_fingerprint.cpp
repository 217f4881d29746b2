// Display fingerprints' descriptions, hashing and JSON, with the two forms of the creation date.
#include "displays/display_fingerprint.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/text.h"

namespace quorvale {

namespace {

// Both parts of the identifier that mention the resolution go through here, so they spell it
// alike, without decimals.
std::string resolutionText(const Size& resolution) {
    return formatFixed(resolution.width, 0) + "x" + formatFixed(resolution.height, 0);
}

// The first `count` user-perceived characters of `s`.
std::string prefixCharacters(const std::string& s, int count) {
    // ICU reports boundaries as UTF-16 offsets, so the cut is made on the UTF-16 text and only the
    // result goes back to UTF-8. `end` starts at the full length, which is what a text shorter
    // than `count` keeps.
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = u.length();
    if (U_SUCCESS(status) && it) {
        it->setText(u);
        // Moves `count` boundaries on from the start. DONE means the text has fewer characters
        // than that, and it is then returned whole.
        const int32_t boundary = it->next(count);
        if (boundary != icu::BreakIterator::DONE) end = boundary;
    } else {
        // Without a break iterator the cut counts code points instead of user-perceived
        // characters. moveIndex32 stops at the end of the text and never splits a surrogate pair.
        end = u.moveIndex32(0, count);
    }
    std::string out;
    u.tempSubString(0, end).toUTF8String(out);
    return out;
}

// Empty text counts as absent, so stableIdentifier passes over it to the next source of identity.
bool hasText(const std::optional<std::string>& value) { return value && !value->empty(); }

// --- hashing ---

void combine(std::size_t& seed, std::size_t value) {
    // The shifted seed makes the result depend on the order of the calls: width then height
    // generally hashes differently from height then width. Unsigned arithmetic wraps, so overflow
    // is harmless.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void combineDouble(std::size_t& seed, double value) {
    // 0 and -0 are equal, so they must hash alike.
    combine(seed, std::hash<double>{}(value == 0 ? 0.0 : value));
}

void combineSize(std::size_t& seed, const Size& size) {
    combineDouble(seed, size.width);
    combineDouble(seed, size.height);
}

template <class T, class F>
void combineOptional(std::size_t& seed, const std::optional<T>& value, F&& combineValue) {
    // The presence flag goes in before the value, so a field that is absent still leaves its mark.
    // A name "A" without a UUID feeds 1, hash, 0; a UUID "A" without a name feeds 0, 1, hash.
    // Without the flag both would feed the same single value.
    combine(seed, value ? 1 : 0);
    if (value) combineValue(seed, *value);
}

void combineString(std::size_t& seed, const std::string& s) { combine(seed, std::hash<std::string>{}(s)); }

// --- JSON ---

// A size or point field: the key's value must be present, not null, and a
// pair of numbers.
template <class T, T (*decode)(const Json&)>
T requireGeometry(const Json& object, const char* key, const char* typeName) {
    const Json& value = jsoncodec::requireRef(object, key);
    // Null is caught before decoding so that the error names the expected type and the key,
    // instead of coming from the decoder as a malformed pair.
    if (value.is_null()) throw DecodingError::valueNotFound(typeName, {key});
    try {
        return decode(value);
    } catch (const DecodingError& error) {
        // `decode` is given the value alone and cannot know which key held it, so the key is
        // supplied here as the error passes through.
        jsoncodec::detail::rethrowUnderKey(error, key);
    }
}

template <class T, T (*decode)(const Json&)>
std::optional<T> optionalGeometry(const Json& object, const char* key) {
    const Json* value = jsoncodec::optionalRef(object, key);
    // Only a missing value gives nullopt. One that is there but malformed still throws, so bad
    // data is not mistaken for an absent field.
    if (!value) return std::nullopt;
    try {
        return decode(*value);
    } catch (const DecodingError& error) {
        jsoncodec::detail::rethrowUnderKey(error, key);
    }
}

Date decodeCreatedAt(const Json& object, DateForm form) {
    const Json& value = jsoncodec::requireRef(object, "createdAt");
    if (value.is_null()) throw DecodingError::valueNotFound("Date", {"createdAt"});
    try {
        // For iso8601OrSeconds the JSON type decides: a number is read as seconds, and everything
        // else goes to the ISO 8601 decoder, which also has to deal with values that are not text.
        // The other two forms ignore the type when choosing, so a number under iso8601 still
        // reaches the text decoder.
        const bool iso = form == DateForm::iso8601 || (form == DateForm::iso8601OrSeconds && !value.is_number());
        return iso ? jsoncodec::decodeIso8601Date(value) : jsoncodec::decodeDate(value);
    } catch (const DecodingError& error) {
        jsoncodec::detail::rethrowUnderKey(error, "createdAt");
    }
}

std::optional<std::map<std::string, double>> decodeHeights(const Json& object) {
    const Json* value = jsoncodec::optionalRef(object, "monitorDisplayHeights");
    if (!value) return std::nullopt;
    // Checked before the loop because items() also walks arrays, handing out their indexes as
    // keys.
    if (!value->is_object()) {
        throw DecodingError::typeMismatch("Dictionary<String, Double>", {"monitorDisplayHeights"});
    }
    std::map<std::string, double> heights;
    for (const auto& [key, height] : value->items()) {
        // One bad entry, null included, fails the whole map; no partial result is returned. The
        // error path names both the outer key and the entry.
        if (!height.is_number()) throw DecodingError::typeMismatch("Double", {"monitorDisplayHeights", key});
        heights[key] = height.get<double>();
    }
    return heights;
}

}  // namespace

std::string DisplayFingerprint::smartIdentifierSuffix() const {
    // Positions are written in whole points, so smaller differences vanish: x values of 960.2 and
    // 960.4 both read "960".
    return resolutionText(resolution) + "_" + formatFixed(relativePosition.x, 0) + "_" +
           formatFixed(relativePosition.y, 0);
}

// Arrangement fingerprints are built from these identifiers and saved as text. Any change to the
// order, separators or decimals here would therefore keep newly computed fingerprints from
// matching the ones already stored.
std::string DisplayFingerprint::stableIdentifier() const {
    std::string namePart = "unknown";
    if (name) {
        namePart = text::lowercased(*name);
        // U+0020 only; other white space stays. A blank byte never occurs
        // inside a multi-byte UTF-8 sequence.
        std::erase(namePart, ' ');
    }
    std::string identity;
    // The first source with text wins and the later ones are ignored, even when they are filled
    // too. A UUID beginning "1A2B3C4D-" gives "uuid_1A2B3C4D"; the serial is used in full.
    if (hasText(persistentUUID)) {
        identity = "uuid_" + prefixCharacters(*persistentUUID, 8);
    } else if (hasText(hardwareSerial)) {
        identity = "serial_" + *hardwareSerial;
    } else if (hasText(edidFingerprint)) {
        identity = "edid_" + prefixCharacters(*edidFingerprint, 8);
    } else {
        // The only branch that depends on where the display stands: moving it relative to the
        // others changes its identifier.
        identity = "smart_" + smartIdentifierSuffix();
    }
    return resolutionText(resolution) + "_" + formatFixed(scaleFactor, 1) + "_" +
           (isBuiltIn ? "builtin" : "external") + "_" + namePart + "_" + identity;
}

std::size_t hashValue(const DisplayFingerprint& f) {
    // A field added to the struct joins the defaulted == by itself but has to be added here by
    // hand. Forgetting it only causes more collisions, whereas hashing something that == ignores
    // would break lookups. std::hash promises no equal values between runs, so the result must not
    // be saved.
    std::size_t seed = 0;
    combineSize(seed, f.resolution);
    combineOptional(seed, f.physicalSize, combineSize);
    combineDouble(seed, f.scaleFactor);
    combineOptional(seed, f.colorSpace, combineString);
    combine(seed, f.isBuiltIn ? 1 : 0);
    combineDouble(seed, f.relativePosition.x);
    combineDouble(seed, f.relativePosition.y);
    combineOptional(seed, f.name, combineString);
    combineOptional(seed, f.persistentUUID, combineString);
    combineOptional(seed, f.hardwareSerial, combineString);
    combineOptional(seed, f.edidFingerprint, combineString);
    return seed;
}

void to_json(Json& target, const DisplayFingerprint& f) {
    // Built aside and moved in only when complete: this JSON library never
    // frees what a to_json had put into its target before throwing (a
    // non-finite number).
    Json j = Json::object();
    j["resolution"] = jsoncodec::encodeSize(f.resolution);
    if (f.physicalSize) j["physicalSize"] = jsoncodec::encodeSize(*f.physicalSize);
    j["scaleFactor"] = jsoncodec::requireFinite(f.scaleFactor, "scaleFactor");
    jsoncodec::putOptional(j, "colorSpace", f.colorSpace);
    j["isBuiltIn"] = f.isBuiltIn;
    j["relativePosition"] = jsoncodec::encodePoint(f.relativePosition);
    jsoncodec::putOptional(j, "name", f.name);
    jsoncodec::putOptional(j, "persistentUUID", f.persistentUUID);
    jsoncodec::putOptional(j, "hardwareSerial", f.hardwareSerial);
    jsoncodec::putOptional(j, "edidFingerprint", f.edidFingerprint);
    target = std::move(j);
}

void from_json(const Json& j, DisplayFingerprint& f) {
    // Decoded into a local, so `f` keeps its old content when any field throws.
    DisplayFingerprint out;
    out.resolution = requireGeometry<Size, jsoncodec::decodeSize>(j, "resolution", "CGSize");
    out.physicalSize = optionalGeometry<Size, jsoncodec::decodeSize>(j, "physicalSize");
    out.scaleFactor = jsoncodec::require<double>(j, "scaleFactor");
    out.colorSpace = jsoncodec::optional<std::string>(j, "colorSpace");
    out.isBuiltIn = jsoncodec::require<bool>(j, "isBuiltIn");
    out.relativePosition = requireGeometry<Point, jsoncodec::decodePoint>(j, "relativePosition", "CGPoint");
    out.name = jsoncodec::optional<std::string>(j, "name");
    out.persistentUUID = jsoncodec::optional<std::string>(j, "persistentUUID");
    out.hardwareSerial = jsoncodec::optional<std::string>(j, "hardwareSerial");
    out.edidFingerprint = jsoncodec::optional<std::string>(j, "edidFingerprint");
    f = std::move(out);
}

Json toJson(const DisplayArrangementInfo& a, DateForm form) {
    Json j = Json::object();
    // Only referenceSeconds writes a number; iso8601OrSeconds differs from iso8601 in reading
    // alone.
    j["createdAt"] =
        form == DateForm::referenceSeconds ? jsoncodec::encodeDate(a.createdAt) : jsoncodec::encodeIso8601Date(a.createdAt);
    j["displayFingerprints"] = a.displayFingerprints;
    // Written as a complete fingerprint beside the list, not as an index into it.
    if (a.mainDisplayFingerprint) j["mainDisplayFingerprint"] = *a.mainDisplayFingerprint;
    j["arrangementFingerprint"] = a.arrangementFingerprint;
    if (a.monitorDisplayHeights) {
        // An empty map is written as an empty object and a missing one leaves the key out, so
        // decodeHeights can tell the two apart again.
        Json heights = Json::object();
        for (const auto& [key, height] : *a.monitorDisplayHeights) {
            heights[key] = jsoncodec::requireFinite(height, "monitorDisplayHeights");
        }
        j["monitorDisplayHeights"] = std::move(heights);
    }
    return j;
}

DisplayArrangementInfo arrangementFromJson(const Json& j, DateForm form) {
    DisplayArrangementInfo a;
    // Only the date depends on `form`. The arrangement fingerprint is taken as stored, not
    // recomputed from the displays, and it is the text that == compares.
    a.createdAt = decodeCreatedAt(j, form);
    a.displayFingerprints = jsoncodec::require<std::vector<DisplayFingerprint>>(j, "displayFingerprints");
    a.mainDisplayFingerprint = jsoncodec::optional<DisplayFingerprint>(j, "mainDisplayFingerprint");
    a.arrangementFingerprint = jsoncodec::require<std::string>(j, "arrangementFingerprint");
    a.monitorDisplayHeights = decodeHeights(j);
    return a;
}

// The JSON library's conversion hooks have no room for a form argument, so this pair is fixed to
// seconds. A container that stores ISO 8601 text has to call toJson and arrangementFromJson
// itself.
void to_json(Json& j, const DisplayArrangementInfo& a) { j = toJson(a, DateForm::referenceSeconds); }

void from_json(const Json& j, DisplayArrangementInfo& a) { a = arrangementFromJson(j, DateForm::referenceSeconds); }

}  // namespace quorvale
