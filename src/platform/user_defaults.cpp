// The settings file: base64 data, large values in files of their own, loading, setting aside and writing.
#include "platform/user_defaults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <forward_list>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/paths.h"
#include "platform/scheduler.h"
#include "platform/shared_instance.h"
#include "platform/uuid.h"

namespace quorvale {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDataKey = "$data";
constexpr const char* kDataFileKey = "$dataFile";
constexpr const char* kBytesKey = "bytes";
// The store's file is indented, for the people who read and edit it.
constexpr int kIndent = 4;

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

// ---- Values kept as the file's text ----

// Whether the load reads the value at once, as it reads every value of a
// file it cannot scan: one that may name a value file (only an object can,
// and a key written with escapes may spell the reference's), or one long
// enough to be inline data large enough for a file of its own.
bool readAtLoad(std::string_view text) {
    return text.size() >= UserDefaults::largeValueBytes ||
           (text.starts_with('{') && (text.find(kDataFileKey) != text.npos || text.find('\\') != text.npos));
}

// A value's text as a document of its own: one level less deep than
// the store's file, whose object holds it.
Json parseValueText(std::string_view text) {
    return decodeFromFile(jsoncodec::parseDocument(text, jsoncodec::maxNestingDepth - 1));
}

// Whether a write that parsed `text` and wrote it again would write it as
// it is: dump's own form at the depth of the file's members, with no
// object that the load reads as data (its base64 may be written otherwise).
bool writtenUnchanged(std::string_view text) {
    constexpr std::string_view dataKey = "\"$data\"";
    return jsoncodec::isDumpedText(text, kIndent, 1) && text.find(dataKey) == text.npos;
}

// A key as Json::dump writes it: settings' keys are plain ASCII and need
// no escape; any other is left to the library, which refuses what it
// refuses in a whole document.
void appendDumpedKey(std::string& text, std::string_view key) {
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        text += Json(std::string(key)).dump();
        return;
    }
    text += '"';
    text += key;
    text += '"';
}

// What out.dump(kIndent) writes with the members of `asIs` added, their
// values copied as they are (each is dump's form at that depth, see
// writtenUnchanged): the file as the store wrote it when it held every value
// parsed. Neither holds a key of the other; `asIs` is sorted by key.
std::string dumpWithValuesAsIs(const Json& out, const std::vector<jsoncodec::ObjectMember>& asIs) {
    std::string text = "{";
    bool first = true;
    const auto startMember = [&](std::string_view key) {
        text += first ? "\n" : ",\n";
        first = false;
        text.append(kIndent, ' ');
        appendDumpedKey(text, key);
        text += ": ";
    };
    auto next = asIs.begin();
    const auto copyBefore = [&](const std::string* key) {
        for (; next != asIs.end() && (key == nullptr || next->key < *key); ++next) {
            startMember(next->key);
            text += next->value;
        }
    };
    for (auto it = out.begin(); it != out.end(); ++it) {
        copyBefore(&it.key());
        startMember(it.key());
        // A value's own dump, its lines one level further in: dump writes
        // a line break in a string as an escape, so each one is its own.
        for (const char c : it->dump(kIndent)) {
            text += c;
            if (c == '\n') text.append(kIndent, ' ');
        }
    }
    copyBefore(nullptr);
    if (first) return "{}";
    text += "\n}";
    return text;
}

// ---- Large data in files of their own ----

bool isLarge(const Json& value) {
    return value.is_binary() && value.get_binary().size() >= UserDefaults::largeValueBytes;
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

constexpr std::size_t kMaxKeyPartLength = 96;
constexpr std::size_t kSuffixHexDigits = 16;
constexpr std::string_view kValueExtension = ".value";

// "<key>.<16 hex digits>.value": the key with every byte other than a
// letter, digit, '_' or '-' written as %XX, so no key can name another
// folder ('/', "..") or a hidden file, cut to keep the name within every
// file system's limit. The random part makes each write's name fresh, so a
// new value never replaces the file the store's file still points at.
std::string freshValueFileName(const std::string& key) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    for (char c : key) {
        const std::size_t width = isNameCharacter(c) ? 1 : 3;
        if (name.size() + width > kMaxKeyPartLength) break;
        if (width == 1) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 15];
        }
    }
    if (name.empty()) name = "%";
    name += '.';
    const auto bytes = Uuid::random().bytes();
    for (std::size_t i = 0; i < kSuffixHexDigits / 2; ++i) {
        name += hex[bytes[i] >> 4];
        name += hex[bytes[i] & 15];
    }
    name += kValueExtension;
    return name;
}

// Only names of that form are ever read, written or removed in the folder:
// a reference edited to point elsewhere ("../x") is not followed.
bool isValueFileName(std::string_view name) {
    if (!name.ends_with(kValueExtension)) return false;
    name.remove_suffix(kValueExtension.size());
    if (name.size() < kSuffixHexDigits + 2 || name[name.size() - kSuffixHexDigits - 1] != '.') return false;
    for (char c : name.substr(name.size() - kSuffixHexDigits)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    const std::string_view key = name.substr(0, name.size() - kSuffixHexDigits - 1);
    if (key.size() > kMaxKeyPartLength) return false;
    for (char c : key) {
        if (!isNameCharacter(c) && c != '%') return false;
    }
    return true;
}

struct ValueReference {
    std::string name;
    std::uint64_t bytes = 0;
};

std::optional<ValueReference> asReference(const Json& value) {
    if (!value.is_object() || value.size() != 2) return std::nullopt;
    const auto name = value.find(kDataFileKey);
    const auto bytes = value.find(kBytesKey);
    if (name == value.end() || bytes == value.end() || !name->is_string() || !bytes->is_number_unsigned()) {
        return std::nullopt;
    }
    return ValueReference{name->get<std::string>(), bytes->get<std::uint64_t>()};
}

Json referenceTo(const std::string& name, std::size_t bytes) {
    return Json{{kDataFileKey, name}, {kBytesKey, bytes}};
}

bool isRegularFile(const fs::path& file) {
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Held while the store's file and its value files are read and cleaned up,
// or written, so that a store opened meanwhile on the same file (a second
// process) never takes a value file just written for a store file not yet
// in place for an orphan. Advisory; holds nothing when the folder cannot be
// opened.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Value files nothing refers to: left by a kill between writing a value and
// writing the store's file that points at it, or after the store's file
// moved on and before the old value was removed. Only names this store
// gives its files (and their temporaries, when their writer is gone).
void removeOrphans(const fs::path& folder, const std::set<std::string>& referenced) {
    std::vector<fs::path> orphans;
    std::vector<fs::path> temporaryTargets;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isValueFileName(name)) {
            if (!referenced.contains(name) && isRegularFile(it->path())) orphans.push_back(it->path());
        } else if (name.starts_with(".")) {
            if (const auto tmp = name.find(".tmp-"); tmp != std::string::npos && isValueFileName(name.substr(1, tmp - 1))) {
                temporaryTargets.push_back(folder / name.substr(1, tmp - 1));
            }
        }
    }
    for (const auto& orphan : orphans) ::unlink(orphan.c_str());
    for (const auto& target : temporaryTargets) atomicfile::removeStaleTemporaries(target);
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
    // Bytes always are; and a large blob is not worth encoding just to see.
    if (value.is_binary()) return true;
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

// Whether setting `next` over `stored` changes what the file says: equal
// values, except that a whole number and a fraction are written differently
// (the JSON library finds 1 and 1.0 equal), while an integer read back from
// the file as unsigned is the same integer.
bool sameValue(const Json& stored, const Json& next) {
    return stored == next && stored.is_number_float() == next.is_number_float();
}

// A value file's bytes when it holds exactly `size` of them; else null, and
// why in `problem`.
std::shared_ptr<const UserDefaults::Data> readValueFile(const fs::path& file, std::uint64_t size,
                                                        std::string& problem) {
    try {
        auto content = atomicfile::readBytes(file);
        if (!content) {
            problem = "is missing";
        } else if (content->size() != size) {
            problem = "holds " + std::to_string(content->size()) + " bytes instead of " + std::to_string(size);
        } else {
            return std::make_shared<const UserDefaults::Data>(std::move(*content));
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    return nullptr;
}

std::string unreadableValue(const std::string& key, const fs::path& valueFile, const std::string& problem) {
    return "the value of '" + key + "' in " + valueFile.string() + " cannot be read (" + problem +
           "); it is kept on disk and the key reads as absent";
}

SharedInstance<UserDefaults>& standardInstance() {
    static SharedInstance<UserDefaults> instance(
        [] { return std::make_shared<UserDefaults>(AppPaths().defaultsFile()); });
    return instance;
}

}  // namespace

struct UserDefaults::Loaded {
    std::string text;
    // What the keys the file writes with escapes point into.
    std::forward_list<std::string> unescapedKeys;
};

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

fs::path UserDefaults::valuesFolderFor(const fs::path& file) {
    return file.parent_path() / (file.filename().string() + ".values");
}

void UserDefaults::load() {
    // Each kill between a write and its rename leaves one behind; without
    // this they pile up for good.
    atomicfile::removeStaleTemporaries(*file_);
    const fs::path folder = valuesFolderFor(*file_);
    const FolderLock lock(folder);
    std::optional<std::string> bytes;
    try {
        bytes = atomicfile::read(*file_, maxFileBytes);
    } catch (const atomicfile::TooLarge& e) {
        // Built as a document, tens of megabytes of settings would take
        // gigabytes before anything could be said about them.
        setAsideUnusable("oversized", e.what());
        return;
    } catch (const std::exception& e) {
        readOnly_ = true;
        readOnlyReason_ = std::string(e.what()) + "; it is kept as it is and not written";
        lastWriteError_ = readOnlyReason_;
        return;
    }
    // Without a store file that says which value files are in use, none is
    // known to be unused.
    if (!bytes) return;

    auto loaded = std::make_shared<Loaded>();
    loaded->text = std::move(*bytes);
    // The values read now, in the order of their keys; the others stay text.
    std::vector<std::pair<std::string, Json>> now;
    std::vector<Unparsed> unparsed;
    bool scanned = false;
    if (auto members = jsoncodec::objectMembers(loaded->text)) {
        std::vector<jsoncodec::ObjectMember>& list = members->members;
        // A file this store wrote is in order, each key once.
        const auto inOrder = [](const jsoncodec::ObjectMember& a, const jsoncodec::ObjectMember& b) {
            return a.key < b.key;
        };
        if (std::adjacent_find(list.begin(), list.end(), [&](const auto& a, const auto& b) {
                return !inOrder(a, b);
            }) != list.end()) {
            std::stable_sort(list.begin(), list.end(), inOrder);
            // Of a key written twice, the library's document keeps the last.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i + 1 == list.size() || list[i + 1].key != list[i].key) list[kept++] = list[i];
            }
            list.resize(kept);
        }
        try {
            for (const jsoncodec::ObjectMember& member : list) {
                if (readAtLoad(member.value)) {
                    now.emplace_back(std::string(member.key),
                                     jsoncodec::parseDocument(member.value, jsoncodec::maxNestingDepth - 1));
                } else {
                    unparsed.push_back(Unparsed{member.key, member.value, Unparsed::State::text, std::nullopt});
                }
            }
            loaded->unescapedKeys = std::move(members->unescapedKeys);
            scanned = true;
        } catch (const Json::exception&) {
            // The whole parse below says what the file holds.
        } catch (const DecodingError&) {
        }
    }
    if (!scanned) {
        now.clear();
        unparsed.clear();
        Json parsed;
        try {
            parsed = jsoncodec::parseDocument(loaded->text);
        } catch (const Json::exception&) {
            parsed = Json(Json::value_t::discarded);
        } catch (const DecodingError&) {
            parsed = Json(Json::value_t::discarded);
        }
        if (parsed.is_discarded() || !parsed.is_object()) {
            setAsideUnusable("damaged", file_->string() + " is not a settings file this program can read");
            // The value files it pointed at stay too.
            return;
        }
        for (auto it = parsed.begin(); it != parsed.end(); ++it) now.emplace_back(it.key(), std::move(it.value()));
    }

    std::set<std::string> referenced;
    for (auto& [key, value] : now) {
        const auto reference = asReference(value);
        if (!reference) {
            Json decoded = decodeFromFile(value);
            if (isLarge(decoded)) {
                // Written inline by hand or an older store: moved out on the next write.
                const std::uint64_t size = decoded.get_binary().size();
                large_[key] = LargeValue{std::make_shared<const Data>(std::move(decoded.get_binary())), {}, size};
            } else {
                values_[key] = std::move(decoded);
            }
            continue;
        }
        const fs::path valueFile = folder / reference->name;
        std::string problem;
        if (!isValueFileName(reference->name)) {
            problem = "names no value file of this store";
        } else {
            referenced.insert(reference->name);
            struct stat status {};
            if (::lstat(valueFile.c_str(), &status) != 0 && errno == ENOENT) {
                problem = "is missing";
            } else if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) == reference->bytes) {
                // Read at its first use: the list of thousands of workspaces
                // is read by the background load, not before the keys are live.
                large_[key] = LargeValue{nullptr, reference->name, reference->bytes};
                continue;
            } else {
                if (auto read = readValueFile(valueFile, reference->bytes, problem)) {
                    large_[key] = LargeValue{std::move(read), reference->name, reference->bytes};
                    continue;
                }
            }
        }
        loadProblems_.push_back(unreadableValue(key, valueFile, problem));
        unreadable_[key] = std::move(value);
    }
    if (!unparsed.empty()) {
        unparsedLeft_ = unparsed.size();
        unparsed_ = std::move(unparsed);
        loaded_ = std::move(loaded);
    }
    if (lock.held()) removeOrphans(folder, referenced);
}

void UserDefaults::setAsideUnusable(const std::string& label, const std::string& why) {
    try {
        setAside_ = atomicfile::setAside(*file_, label);
        loadProblems_.push_back(why + "; it is kept as " + setAside_->string() + " and the settings start empty");
    } catch (const std::exception& e) {
        // Its bytes could not be kept elsewhere, so it must not be replaced.
        readOnly_ = true;
        readOnlyReason_ = label + " file could not be set aside: " + std::string(e.what());
        lastWriteError_ = readOnlyReason_;
        loadProblems_.push_back(why + "; it could not be set aside, so it is kept in place and not written (" +
                                e.what() + ")");
    }
}

UserDefaults::~UserDefaults() {
    // A change whose posted write has not run yet; nobody is left to be
    // told of a failure.
    std::unique_lock lock(mutex_);
    if (dirty_ && coalesceOn_) persistLocked(lock, true);
    writeDone_.wait(lock, [this] { return !writing_; });
}

std::shared_ptr<const UserDefaults::Data> UserDefaults::largeLocked(std::unique_lock<std::mutex>& lock,
                                                                   const std::string& key, bool keep) const {
    for (;;) {
        auto it = large_.find(key);
        if (it == large_.end()) return nullptr;
        if (it->second.bytes) return it->second.bytes;
        const std::string name = it->second.file;
        const std::uint64_t size = it->second.size;
        const fs::path valueFile = valuesFolderFor(*file_) / name;
        // Outside the lock: the workspace list takes a while, and the other
        // keys are read meanwhile.
        lock.unlock();
        std::string problem;
        const std::shared_ptr<const Data> bytes = readValueFile(valueFile, size, problem);
        lock.lock();
        it = large_.find(key);
        // Set, removed or read by another thread meanwhile: look again.
        if (it == large_.end() || it->second.bytes || it->second.file != name) continue;
        if (bytes) {
            if (keep) it->second.bytes = bytes;
            return bytes;
        }
        loadProblems_.push_back(unreadableValue(key, valueFile, problem));
        unreadable_[key] = referenceTo(name, size);
        large_.erase(it);
        return nullptr;
    }
}

std::optional<Json> UserDefaults::object(const std::string& key) const {
    std::shared_ptr<const Data> large;
    {
        std::unique_lock lock(mutex_);
        if (const Json* value = valueLocked(key)) return *value;
        large = largeLocked(lock, key);
        if (!large) {
            lock.unlock();
            reportLoadProblems();
            lock.lock();
            if (auto it = registered_.find(key); it != registered_.end()) return *it;
            return std::nullopt;
        }
    }
    return Json::binary(Data(*large));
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
    // One copy, not two, and outside the lock: the blob can be the whole
    // workspace list.
    auto shared = sharedData(key);
    if (!shared) return std::nullopt;
    return *shared;
}

std::shared_ptr<const UserDefaults::Data> UserDefaults::sharedData(const std::string& key) const {
    std::shared_ptr<const Data> small;
    {
        std::unique_lock lock(mutex_);
        // Not kept once read: the one reader of the workspace list holds its
        // bytes only while it decodes them, and the file stays on disk.
        if (auto large = largeLocked(lock, key, false)) return large;
        const Json* value = valueLocked(key);
        if (value == nullptr) {
            if (const auto it = registered_.find(key); it != registered_.end()) value = &*it;
        }
        if (value != nullptr && value->is_binary()) {
            small = std::make_shared<const Data>(value->get_binary().begin(), value->get_binary().end());
        }
    }
    reportLoadProblems();
    return small;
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
    if (isLarge(value)) {
        setLarge(key, std::make_shared<const Data>(value.get_binary()));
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
        if (const Json* stored = valueLocked(key); stored != nullptr && sameValue(*stored, value)) return;
        replacingLocked(key);
        large_.erase(key);
        values_[key] = value;
        dirty_ = true;
    }
    // Its old text, when it did not parse.
    reportLoadProblems();
    writeAfterChange();
}

void UserDefaults::setLarge(const std::string& key, std::shared_ptr<const Data> bytes) {
    {
        std::unique_lock lock(mutex_);
        if (const auto stored = large_.find(key); stored != large_.end() && stored->second.size == bytes->size()) {
            // The same bytes again (a list saved unchanged) keep their file.
            if (const auto current = largeLocked(lock, key); current && *current == *bytes) {
                lock.unlock();
                reportLoadProblems();
                return;
            }
        }
        replacingLocked(key);
        values_.erase(key);
        const std::uint64_t size = bytes->size();
        large_[key] = LargeValue{std::move(bytes), {}, size};
        dirty_ = true;
    }
    reportLoadProblems();
    // Written by the thread that set it, at once: the workspace list is set
    // by its background save, and tens of megabytes written by a posted
    // write would hold the main thread.
    writeAfterChange(true);
}

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, Json(value)); }
void UserDefaults::setInteger(const std::string& key, std::int64_t value) { setObject(key, Json(value)); }
void UserDefaults::setDouble(const std::string& key, double value) { setObject(key, Json(value)); }
void UserDefaults::setFloat(const std::string& key, float value) {
    setObject(key, Json(static_cast<double>(value)));
}
void UserDefaults::setString(const std::string& key, const std::string& value) { setObject(key, Json(value)); }
void UserDefaults::setData(const std::string& key, const Data& value) {
    if (value.size() >= largeValueBytes) {
        setLarge(key, std::make_shared<const Data>(value));
    } else {
        setObject(key, Json::binary(value));
    }
}
std::optional<std::string> UserDefaults::setDataAndWrite(const std::string& key, const Data& value) {
    std::optional<std::string> failure;
    {
        std::unique_lock lock(mutex_);
        // What the key holds now: given back when the write fails.
        std::optional<Json> small;
        if (const auto it = values_.find(key); it != values_.end()) small = *it;
        std::optional<LargeValue> large;
        if (const auto it = large_.find(key); it != large_.end()) large = it->second;
        std::optional<Unparsed> unparsed;
        if (const Unparsed* entry = unparsedLocked(key)) unparsed = *entry;
        // Keeps what `unparsed` points into, should the write let it go.
        const std::shared_ptr<const Loaded> loaded = loaded_;
        const std::vector<std::string> retired = retired_;

        replacingLocked(key);
        if (value.size() >= largeValueBytes) {
            values_.erase(key);
            large_[key] = LargeValue{std::make_shared<const Data>(value), {}, value.size()};
        } else {
            large_.erase(key);
            values_[key] = Json::binary(value);
        }
        dirty_ = true;
        persistLocked(lock, true);
        if (dirty_ && lastWriteError_) {
            failure = *lastWriteError_;
            values_.erase(key);
            large_.erase(key);
            if (small) values_[key] = std::move(*small);
            if (large) large_[key] = std::move(*large);
            if (unparsed) {
                if (!loaded_) loaded_ = loaded;
                const auto at = std::lower_bound(unparsed_.begin(), unparsed_.end(), unparsed->key,
                                                 [](const Unparsed& entry, std::string_view k) { return entry.key < k; });
                if (at != unparsed_.end() && at->key == unparsed->key) {
                    if (at->state != Unparsed::State::gone) --unparsedLeft_;
                    *at = *unparsed;
                } else {
                    unparsed_.insert(at, *unparsed);
                }
                ++unparsedLeft_;
            }
            // A value that could not be read stays set aside, as at any
            // change of its key: its bytes are kept, under another name.
            // The file the key had stays its file.
            retired_ = retired;
        }
    }
    reportLoadProblems();
    reportWriteFailure();
    return failure;
}

void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    setObject(key, Json(value));
}

void UserDefaults::removeObject(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        if (!values_.contains(key) && !large_.contains(key) && !unreadable_.contains(key) && !unparsedLocked(key)) {
            return;
        }
        replacingLocked(key);
        values_.erase(key);
        large_.erase(key);
        dirty_ = true;
    }
    writeAfterChange();
}

void UserDefaults::registerDefaults(const Json& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : values.items()) registered_[k] = v;
}

Json UserDefaults::dictionaryRepresentation() const {
    Json out;
    {
        std::unique_lock lock(mutex_);
        std::vector<std::string> keys;
        for (const auto& [key, large] : large_) keys.push_back(key);
        for (const auto& key : keys) (void)largeLocked(lock, key);
        parseAllLocked();
        out = values_;
        for (const auto& [key, large] : large_) {
            if (large.bytes) out[key] = Json::binary(Data(*large.bytes));
        }
    }
    reportLoadProblems();
    return out;
}

bool UserDefaults::synchronize() {
    bool saved = true;
    {
        std::unique_lock lock(mutex_);
        if (!file_) return true;
        persistLocked(lock, true);
        saved = !dirty_ && !readOnly_;
    }
    reportLoadProblems();
    reportWriteFailure();
    return saved;
}

void UserDefaults::coalesceWritesOn(Scheduler* scheduler) {
    {
        std::lock_guard lock(mutex_);
        coalesceOn_ = scheduler;
        // A write posted to the scheduler before still runs if it can;
        // finding nothing left to write, it writes nothing.
        writePosted_ = false;
    }
    synchronize();
}

void UserDefaults::writeAfterChange(bool atOnce) {
    Scheduler* scheduler = nullptr;
    {
        std::unique_lock lock(mutex_);
        // The group's end writes it, with the rest of the group.
        if (groups_ > 0 && !atOnce) return;
        if (!coalesceOn_ || atOnce) {
            persistLocked(lock, true);
        } else if (!writePosted_) {
            writePosted_ = true;
            scheduler = coalesceOn_;
        }
    }
    if (scheduler) {
        // The start's first values wait for its end: the write syncs to disk,
        // which can take longer than the rest of the start.
        scheduler->postOnceStarted([this, alive = std::weak_ptr<int>(lifetime_)] {
            if (!alive.lock()) return;
            {
                std::unique_lock lock(mutex_);
                writePosted_ = false;
                // A write under way on another thread writes this change too.
                persistLocked(lock, false);
            }
            reportLoadProblems();
            reportWriteFailure();
        });
    }
    // A write parses the values whose text it cannot copy.
    reportLoadProblems();
    reportWriteFailure();
}

std::optional<std::filesystem::path> UserDefaults::setAsideFile() const {
    std::lock_guard lock(mutex_);
    return setAside_;
}

std::vector<std::string> UserDefaults::loadProblems() const {
    std::lock_guard lock(mutex_);
    return loadProblems_;
}

void UserDefaults::setLoadProblemHandler(LoadProblemHandler handler) {
    {
        std::lock_guard lock(mutex_);
        loadProblemHandler_ = std::move(handler);
    }
    reportLoadProblems();
}

void UserDefaults::reportLoadProblems() const {
    LoadProblemHandler handler;
    std::vector<std::string> problems;
    {
        std::lock_guard lock(mutex_);
        if (!loadProblemHandler_ || loadProblemsReported_ == loadProblems_.size()) return;
        handler = loadProblemHandler_;
        problems.assign(loadProblems_.begin() + static_cast<std::ptrdiff_t>(loadProblemsReported_), loadProblems_.end());
        loadProblemsReported_ = loadProblems_.size();
    }
    for (const auto& problem : problems) handler(problem);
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

void UserDefaults::setFirstParseHookForTesting(FirstParseHook hook) {
    std::lock_guard lock(mutex_);
    firstParseHook_ = std::move(hook);
}

UserDefaults::Unparsed* UserDefaults::unparsedLocked(std::string_view key) const {
    const auto it = std::lower_bound(unparsed_.begin(), unparsed_.end(), key,
                                     [](const Unparsed& entry, std::string_view k) { return entry.key < k; });
    if (it == unparsed_.end() || it->key != key || it->state == Unparsed::State::gone) return nullptr;
    return &*it;
}

const Json* UserDefaults::valueLocked(const std::string& key) const {
    if (const auto it = values_.find(key); it != values_.end()) return &*it;
    Unparsed* entry = unparsedLocked(key);
    if (entry == nullptr || entry->state != Unparsed::State::text || !parseLocked(*entry)) return nullptr;
    releaseLoadedLocked();
    return &*values_.find(key);
}

bool UserDefaults::parseLocked(Unparsed& entry) const {
    std::string key(entry.key);
    try {
        if (firstParseHook_) firstParseHook_(key);
        // Shorter than largeValueBytes, its text holds no data large enough
        // for a file of its own.
        Json value = parseValueText(entry.text);
        values_[key] = std::move(value);
    } catch (const std::exception& e) {
        // The load checked the text whole, so this is no settings file's
        // damage: its text stays for the next write rather than be lost.
        entry.state = Unparsed::State::unreadable;
        loadProblems_.push_back("the value of '" + key + "' in " + file_->string() + " cannot be read (" + e.what() +
                                "); it is kept in the file as it is and the key reads as absent");
        return false;
    }
    goneLocked(entry);
    return true;
}

void UserDefaults::parseAllLocked() const {
    for (Unparsed& entry : unparsed_) {
        if (entry.state == Unparsed::State::text) parseLocked(entry);
    }
    releaseLoadedLocked();
}

void UserDefaults::goneLocked(Unparsed& entry) const {
    entry.state = Unparsed::State::gone;
    --unparsedLeft_;
}

void UserDefaults::releaseLoadedLocked() const {
    if (unparsedLeft_ > 0 || !loaded_) return;
    unparsed_ = {};
    loaded_.reset();
}

void UserDefaults::replacingLocked(const std::string& key) {
    if (Unparsed* entry = unparsedLocked(key)) {
        goneLocked(*entry);
        releaseLoadedLocked();
    }
    if (const auto large = large_.find(key); large != large_.end() && !large->second.file.empty()) {
        retired_.push_back(large->second.file);
    }
    if (const auto lost = unreadable_.find(key); lost != unreadable_.end()) {
        // Bytes this store could not read are never dropped: moved out of
        // the way before the store's file stops pointing at them.
        const auto reference = asReference(lost->second);
        if (file_ && reference && isValueFileName(reference->name)) {
            const fs::path valueFile = valuesFolderFor(*file_) / reference->name;
            std::error_code error;
            if (fs::exists(fs::symlink_status(valueFile, error))) {
                try {
                    atomicfile::setAside(valueFile, "unread");
                } catch (const std::exception& e) {
                    loadProblems_.push_back("the unread value of '" + key + "' could not be set aside: " + e.what());
                }
            }
        }
        unreadable_.erase(lost);
    }
}

struct UserDefaults::Snapshot {
    // The store's file with the large values left out, and the values
    // copied from the text it was loaded from.
    Json out;
    // Sorted by key; none of them in `out`.
    std::vector<jsoncodec::ObjectMember> asIs;
    // What `asIs` points into.
    std::shared_ptr<const Loaded> loaded;
    struct Large {
        std::string key;
        std::shared_ptr<const Data> bytes;
        // Its file when it has one already, else empty.
        std::string file;
        std::uint64_t size = 0;
    };
    std::vector<Large> large;
    std::vector<std::string> retired;
    atomicfile::BeforeRenameHook beforeRename;
};

struct UserDefaults::Written {
    // The value file each large value is in now.
    std::map<std::string, std::string> files;
    // Files the store's file named before and names no more.
    std::vector<std::string> replaced;
};

UserDefaults::Snapshot UserDefaults::snapshotLocked() const {
    Snapshot snapshot;
    for (Unparsed& entry : unparsed_) {
        if (entry.state == Unparsed::State::gone) continue;
        if (entry.state == Unparsed::State::text) {
            if (!entry.writtenAsIs) entry.writtenAsIs = writtenUnchanged(entry.text);
            // Parsed, it is written as any value is.
            if (!*entry.writtenAsIs && parseLocked(entry)) continue;
        }
        snapshot.asIs.push_back({entry.key, entry.text});
    }
    if (!snapshot.asIs.empty()) snapshot.loaded = loaded_;
    releaseLoadedLocked();
    snapshot.out = Json::object();
    for (auto it = values_.begin(); it != values_.end(); ++it) snapshot.out[it.key()] = encodeForFile(*it);
    for (const auto& [key, reference] : unreadable_) snapshot.out[key] = reference;
    for (const auto& [key, large] : large_) snapshot.large.push_back({key, large.bytes, large.file, large.size});
    snapshot.retired = retired_;
    snapshot.beforeRename = beforeRename_;
    return snapshot;
}

// The store's file with every large value in a value file of its own:
// written first under a fresh name, so that a kill at any moment leaves the
// old store file pointing at old value files that still exist, or the new
// one at new ones. Unchanged values keep their files.
UserDefaults::Written UserDefaults::writeSnapshot(const Snapshot& snapshot) const {
    const fs::path folder = valuesFolderFor(*file_);
    if (!snapshot.large.empty()) fs::create_directories(folder);
    const FolderLock lock(folder);

    Json out = snapshot.out;
    Written result;
    std::vector<std::string> written;
    try {
        for (const auto& large : snapshot.large) {
            std::string name = large.file;
            if (name.empty() || (large.bytes && !isRegularFile(folder / name))) {
                if (!name.empty()) result.replaced.push_back(name);
                do {
                    name = freshValueFileName(large.key);
                } while (fs::exists(fs::symlink_status(folder / name)));
                atomicfile::write(folder / name, std::string_view(reinterpret_cast<const char*>(large.bytes->data()),
                                                                  large.bytes->size()));
                written.push_back(name);
            }
            result.files[large.key] = name;
            out[large.key] = referenceTo(name, large.size);
        }
        const std::string text =
            (snapshot.asIs.empty() ? out.dump(kIndent) : dumpWithValuesAsIs(out, snapshot.asIs)) + "\n";
        // Written, a larger file would be set aside unread at the next start.
        atomicfile::requireWithin(*file_, text, maxFileBytes);
        atomicfile::write(*file_, text, snapshot.beforeRename);
    } catch (...) {
        // Not pointed at by anything on disk: the old store file is in place.
        for (const auto& name : written) ::unlink((folder / name).c_str());
        throw;
    }
    // The store's file on disk no longer names these.
    for (const auto& name : snapshot.retired) {
        if (isValueFileName(name)) ::unlink((folder / name).c_str());
    }
    for (const auto& name : result.replaced) {
        if (isValueFileName(name)) ::unlink((folder / name).c_str());
    }
    return result;
}

UserDefaults::ChangeGroup::ChangeGroup(UserDefaults& store) : store_(store) {
    std::lock_guard lock(store_.mutex_);
    if (store_.groups_++ == 0) store_.groupThread_ = std::this_thread::get_id();
}

UserDefaults::ChangeGroup::~ChangeGroup() {
    bool pending = false;
    {
        std::lock_guard lock(store_.mutex_);
        if (--store_.groups_ > 0) return;
        store_.groupThread_ = {};
        pending = store_.dirty_;
    }
    store_.writeDone_.notify_all();
    if (pending) store_.writeAfterChange();
}

bool UserDefaults::heldByGroupLocked() const {
    return groups_ > 0 && groupThread_ != std::this_thread::get_id();
}

// Never throws: a setting that cannot be saved must not take its caller
// down. The failure is kept for lastWriteError() and retried by the next
// change or synchronize(). The files are written with the lock released, so
// that the main thread reading a setting never waits for the workspace
// list's write; one write at a time, and the changes made meanwhile are
// written by the same writer before it ends.
void UserDefaults::persistLocked(std::unique_lock<std::mutex>& lock, bool wait) {
    if (writing_ || heldByGroupLocked()) {
        if (!wait) return;
        writeDone_.wait(lock, [this] { return !writing_ && !heldByGroupLocked(); });
    }
    if (!file_) {
        dirty_ = false;
        return;
    }
    writing_ = true;
    // A group begun on another thread meanwhile is written whole when it ends.
    while (dirty_ && !heldByGroupLocked()) {
        if (readOnly_) {
            lastWriteError_ = readOnlyReason_;
            if (!writeFailureReported_) writeFailureUnreported_ = true;
            break;
        }
        const Snapshot snapshot = snapshotLocked();
        dirty_ = false;
        lock.unlock();
        std::optional<Written> written;
        std::string error;
        try {
            written = writeSnapshot(snapshot);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "write of " + file_->string() + " failed";
        }
        lock.lock();
        if (!written) {
            dirty_ = true;
            lastWriteError_ = error;
            if (!writeFailureReported_) writeFailureUnreported_ = true;
            break;
        }
        lastWriteError_.reset();
        std::erase_if(retired_, [&](const std::string& name) {
            return std::find(snapshot.retired.begin(), snapshot.retired.end(), name) != snapshot.retired.end();
        });
        for (const auto& large : snapshot.large) {
            const std::string& name = written->files[large.key];
            const auto now = large_.find(large.key);
            if (now != large_.end() && now->second.bytes == large.bytes && now->second.file == large.file) {
                now->second.file = name;
            } else if (name != large.file) {
                // Replaced meanwhile: the file just written goes with the next write.
                retired_.push_back(name);
            }
        }
    }
    writing_ = false;
    writeDone_.notify_all();
}

UserDefaults& UserDefaults::standard() { return standardInstance().get(); }

void UserDefaults::replaceStandard(std::shared_ptr<UserDefaults> defaults) {
    standardInstance().replace(std::move(defaults));
}

}  // namespace quorvale
