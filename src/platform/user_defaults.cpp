#include "platform/user_defaults.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/paths.h"
#include "platform/shared_instance.h"

namespace quorvale {

namespace {

constexpr const char* kDataKey = "$data";

// ---- Data in the file: {"$data": "<base64>"} ----

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: padded, no white space. Anything else is not data we wrote.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::array<int, 256> value;
    value.fill(-1);
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64Alphabet[i])] = i;

    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            int d = value[static_cast<unsigned char>(c)];
            if (d < 0 || padding > 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(d);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

Json encodeForFile(const Json& value) {
    if (value.is_binary()) return Json{{kDataKey, base64Encode(value.get_binary())}};
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) out[k] = encodeForFile(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value) out.push_back(encodeForFile(v));
        return out;
    }
    return value;
}

Json decodeFromFile(const Json& value) {
    if (value.is_object()) {
        if (value.size() == 1 && value.contains(kDataKey) && value[kDataKey].is_string()) {
            if (auto bytes = base64Decode(value[kDataKey].get<std::string>())) return Json::binary(std::move(*bytes));
        }
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) out[k] = decodeFromFile(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value) out.push_back(decodeFromFile(v));
        return out;
    }
    return value;
}

// ---- What JSON cannot hold ----

bool allFinite(const Json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& v : value) {
            if (!allFinite(v)) return false;
        }
    }
    return true;
}

// Texts that are not UTF-8 make the whole file unwritable.
bool writable(const std::string& key, const Json& value) {
    try {
        (void)Json{{key, encodeForFile(value)}}.dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// ---- Texts read as numbers, as the desktop's defaults store reads them ----

std::string_view skipLeadingSpace(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r' ||
                          s.front() == '\f' || s.front() == '\v')) {
        s.remove_prefix(1);
    }
    return s;
}

// The integer the text starts with (after white space), saturating; 0 when
// it starts with none.
std::int64_t leadingInteger(std::string_view s) {
    s = skipLeadingSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : std::uint64_t{INT64_MAX};
    bool saturated = false;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        if (!saturated) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
            if (magnitude > limit) saturated = true;
        }
    }
    if (saturated) magnitude = limit;
    if (negative) return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

// The number the text starts with (after white space); 0 when it starts
// with none or names no finite number.
double leadingNumber(std::string_view s) {
    s = skipLeadingSpace(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    (void)end;
    if (error != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

bool equalsAsciiIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::int64_t truncated(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d < -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

std::string numberText(const Json& value) {
    if (value.is_number_integer()) return value.dump();
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    (void)error;
    return std::string(buffer, end);
}

SharedInstance<UserDefaults>& standardInstance() {
    static SharedInstance<UserDefaults> instance(
        [] { return std::make_shared<UserDefaults>(AppPaths().defaultsFile()); });
    return instance;
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    // Each kill between a write and its rename leaves one behind; without
    // this they pile up for good.
    atomicfile::removeStaleTemporaries(*file_);
    std::optional<std::string> bytes;
    try {
        bytes = atomicfile::read(*file_);
    } catch (const std::exception& e) {
        readOnly_ = true;
        readOnlyReason_ = std::string(e.what()) + "; it is kept as it is and not written";
        lastWriteError_ = readOnlyReason_;
        return;
    }
    if (!bytes) return;

    Json parsed;
    try {
        parsed = jsoncodec::parseDocument(*bytes);
    } catch (const Json::exception&) {
        parsed = Json(Json::value_t::discarded);
    } catch (const DecodingError&) {
        parsed = Json(Json::value_t::discarded);
    }
    if (!parsed.is_discarded() && parsed.is_object()) {
        values_ = decodeFromFile(parsed);
        return;
    }
    try {
        setAside_ = atomicfile::setAside(*file_, "damaged");
    } catch (const std::exception& e) {
        // Its bytes could not be kept elsewhere, so it must not be replaced.
        readOnly_ = true;
        readOnlyReason_ = "damaged file could not be set aside: " + std::string(e.what());
        lastWriteError_ = readOnlyReason_;
    }
}

UserDefaults::~UserDefaults() = default;

std::optional<Json> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) return *it;
    if (auto it = registered_.find(key); it != registered_.end()) return *it;
    return std::nullopt;
}

bool UserDefaults::boolValue(const std::string& key) const {
    auto value = object(key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>() != 0;
    if (value->is_number_float()) return value->get<double>() != 0;
    if (value->is_string()) {
        const auto& s = value->get_ref<const std::string&>();
        return equalsAsciiIgnoringCase(s, "yes") || equalsAsciiIgnoringCase(s, "true") || leadingInteger(s) != 0;
    }
    return false;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_unsigned()) {
        auto u = value->get<std::uint64_t>();
        return u > std::uint64_t{INT64_MAX} ? INT64_MAX : static_cast<std::int64_t>(u);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) return truncated(value->get<double>());
    if (value->is_string()) return leadingInteger(value->get_ref<const std::string&>());
    return 0;
}

double UserDefaults::doubleValue(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return leadingNumber(value->get_ref<const std::string&>());
    return 0;
}

float UserDefaults::floatValue(const std::string& key) const {
    return static_cast<float>(doubleValue(key));
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return numberText(*value);
    return std::nullopt;
}

std::optional<UserDefaults::Data> UserDefaults::data(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_binary()) return std::nullopt;
    const auto& bytes = value->get_binary();
    return Data(bytes.begin(), bytes.end());
}

std::optional<Json> UserDefaults::array(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_array()) return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

std::optional<Json> UserDefaults::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

void UserDefaults::setObject(const std::string& key, const Json& value) {
    if (value.is_null()) {
        // Setting nothing removes the key, as on the desktop's defaults store.
        removeObject(key);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A value the file cannot hold is refused outright: stored, it would
        // make every later write of the whole store fail.
        if (!allFinite(value)) {
            lastWriteError_ = "non-finite value for " + key;
            return;
        }
        if (!writable(key, value)) {
            lastWriteError_ = "text that is not UTF-8 in " + key;
            return;
        }
        values_[key] = value;
        dirty_ = true;
        persistLocked();
    }
    reportWriteFailure();
}

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, Json(value)); }
void UserDefaults::setInteger(const std::string& key, std::int64_t value) { setObject(key, Json(value)); }
void UserDefaults::setDouble(const std::string& key, double value) { setObject(key, Json(value)); }
void UserDefaults::setFloat(const std::string& key, float value) {
    setObject(key, Json(static_cast<double>(value)));
}
void UserDefaults::setString(const std::string& key, const std::string& value) { setObject(key, Json(value)); }
void UserDefaults::setData(const std::string& key, const Data& value) { setObject(key, Json::binary(value)); }
void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    setObject(key, Json(value));
}

void UserDefaults::removeObject(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        if (values_.erase(key) == 0) return;
        dirty_ = true;
        persistLocked();
    }
    reportWriteFailure();
}

void UserDefaults::registerDefaults(const Json& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : values.items()) registered_[k] = v;
}

Json UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool UserDefaults::synchronize() {
    bool saved = true;
    {
        std::lock_guard lock(mutex_);
        if (!file_) return true;
        if (dirty_) persistLocked();
        saved = !dirty_ && !readOnly_;
    }
    reportWriteFailure();
    return saved;
}

std::optional<std::filesystem::path> UserDefaults::setAsideFile() const {
    std::lock_guard lock(mutex_);
    return setAside_;
}

std::optional<std::string> UserDefaults::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastWriteError_;
}

void UserDefaults::setWriteFailureHandler(WriteFailureHandler handler) {
    {
        std::lock_guard lock(mutex_);
        writeFailureHandler_ = std::move(handler);
    }
    reportWriteFailure();
}

std::string UserDefaults::writeFailureNotice(const std::filesystem::path& file, const std::string& reason) {
    return "cannot save the settings to " + file.string() + ": " + reason;
}

// Outside the lock, so that a handler may read the store (or log through a
// service that does).
void UserDefaults::reportWriteFailure() {
    WriteFailureHandler handler;
    std::filesystem::path file;
    std::string reason;
    {
        std::lock_guard lock(mutex_);
        if (!writeFailureUnreported_ || !writeFailureHandler_) return;
        writeFailureUnreported_ = false;
        writeFailureReported_ = true;
        handler = writeFailureHandler_;
        file = file_.value_or(std::filesystem::path());
        reason = lastWriteError_.value_or("unknown reason");
    }
    handler(file, reason);
}

void UserDefaults::setBeforeRenameHookForTesting(atomicfile::BeforeRenameHook hook) {
    std::lock_guard lock(mutex_);
    beforeRename_ = std::move(hook);
}

// Never throws: a setting that cannot be saved must not take its caller
// down. The failure is kept for lastWriteError() and retried by the next
// change or synchronize().
void UserDefaults::persistLocked() {
    if (!file_) {
        dirty_ = false;
        return;
    }
    if (readOnly_) {
        lastWriteError_ = readOnlyReason_;
    } else {
        try {
            atomicfile::write(*file_, encodeForFile(values_).dump(4) + "\n", beforeRename_);
            dirty_ = false;
            lastWriteError_.reset();
            return;
        } catch (const std::exception& e) {
            lastWriteError_ = e.what();
        } catch (...) {
            lastWriteError_ = "write of " + file_->string() + " failed";
        }
    }
    if (!writeFailureReported_) writeFailureUnreported_ = true;
}

UserDefaults& UserDefaults::standard() { return standardInstance().get(); }

void UserDefaults::replaceStandard(std::shared_ptr<UserDefaults> defaults) {
    standardInstance().replace(std::move(defaults));
}

}  // namespace quorvale
