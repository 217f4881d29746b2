// The user's settings: typed values under string keys, kept in one JSON file written after each change.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/json_codec.h"

namespace quorvale {

class Scheduler;

// The user's settings: typed values under string keys. Every setting is read
// at its point of use with a fallback, so reads never fail; the typed readers
// convert as the desktop's defaults store does (see each one).
//
// A persistent store lives in one JSON object file, rewritten atomically after
// every change (a value set to what it already is changes nothing), or, once
// `coalesceWritesOn` names a scheduler, once for all the changes of one turn
// of its main queue. Byte blobs ("data") are held as JSON binary values and written
// as {"$data": "<base64>"}; a blob of `largeValueBytes` or more at the top
// level is written instead, byte for byte, to a file of its own in the
// folder `valuesFolderFor(file)` beside it, and the store's file holds
// {"$dataFile": "<name>", "bytes": <size>}. Such a file is written once per
// value: a change of another key rewrites only the store's file. It is read
// at the first use of its key, not when the store opens, and outside the
// store's lock; a write, too, encodes and writes outside it, so a read of
// another key never waits for a large value's read or write. A value
// file that is missing, unreadable or of the wrong size makes its key absent
// (`loadProblems()` tells why); it stays referenced until the key is set or
// removed, and is then set aside, not deleted. A store file that cannot be
// parsed is set aside with its bytes (`setAsideFile()` tells where) and the
// store starts empty; a store file that exists but cannot be read makes the
// store refuse to write, so it is never overwritten blindly. A store file
// of more than `maxFileBytes` is set aside unread, as a damaged one is. The
// file is checked whole when the store opens, but each value is parsed at
// the first use of its key, and a write copies the text of one never used
// that is already in the file's form: a file of thousands of shortcuts
// opens at little more than its reading's cost. Values registered with
// `registerDefaults` answer for absent keys and are never written. Safe to
// use from any thread.
class UserDefaults {
public:
    using Data = std::vector<std::uint8_t>;

    // In memory only: nothing is read or written.
    UserDefaults();
    // Loads `file` now (missing: empty) and writes it after every change.
    explicit UserDefaults(std::filesystem::path file);
    // Writes a change whose posted write has not run yet.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The stored value, else the registered default, else nothing.
    std::optional<Json> object(const std::string& key) const;
    bool contains(const std::string& key) const { return object(key).has_value(); }

    // Absent: false. A number is true when not zero; a text when it is "yes"
    // or "true" in any case, or an integer other than 0. Anything else: false.
    bool boolValue(const std::string& key) const;
    // Absent or unusable: 0. Numbers are truncated, booleans are 0 or 1, a
    // text is read from its leading integer.
    std::int64_t integer(const std::string& key) const;
    // Absent or unusable: 0. Booleans are 0 or 1, a text is read as a number.
    double doubleValue(const std::string& key) const;
    // As doubleValue, narrowed to float precision.
    float floatValue(const std::string& key) const;
    // A text as it is, a number as its text; anything else: nothing.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;
    // The same bytes, shared rather than copied, and not kept by the store
    // once read: for the reader of the whole workspace list, whose copy
    // would be tens of megabytes.
    std::shared_ptr<const Data> sharedData(const std::string& key) const;
    std::optional<Json> array(const std::string& key) const;
    // Only when every element is a text.
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    std::optional<Json> dictionary(const std::string& key) const;

    void setObject(const std::string& key, const Json& value);
    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);
    void setData(const std::string& key, const Data& value);
    // Sets the bytes and writes the store at once, on the calling thread.
    // When the write fails, the key gets back the value the file still
    // holds, so nothing claims what the disk does not, and the reason is
    // returned; nothing when the bytes are stored. Other changes that the
    // failed write carried stay, to be written later.
    std::optional<std::string> setDataAndWrite(const std::string& key, const Data& value);
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void removeObject(const std::string& key);

    void registerDefaults(const Json& values);

    // Top-level data of at least this many bytes is kept in a file of its own.
    static constexpr std::size_t largeValueBytes = 32 * 1024;
    // The most the store's own file may hold. With large values in files of
    // their own it holds settings and one shortcut entry (about 150 bytes)
    // per shortcut: 10,000 workspaces and as many layouts with shortcuts
    // come to about 3 MB. A larger file is set aside unread, as a damaged
    // one is, and the store writes none.
    static constexpr std::uint64_t maxFileBytes = 8 * 1024 * 1024;
    // Where those files live: "<file name>.values" beside `file`.
    static std::filesystem::path valuesFolderFor(const std::filesystem::path& file);

    // Every stored key and value (registered defaults excluded).
    Json dictionaryRepresentation() const;

    // Writes now when a write is pending or failed earlier. True when the
    // file holds what the store holds.
    bool synchronize();

    // From now on a change is written by a task posted to `scheduler`'s main
    // queue, one for all the changes made before it runs: one user action
    // that touches several keys is one write, not one per key. Null goes
    // back to writing at every change, after writing what is pending; the
    // program does so before its scheduler goes, so nothing set is lost at
    // exit. The scheduler must outlive the store or be replaced before it
    // goes.
    void coalesceWritesOn(Scheduler* scheduler);

    const std::optional<std::filesystem::path>& file() const { return file_; }
    // Where a damaged file was moved at load, if one was.
    std::optional<std::filesystem::path> setAsideFile() const;
    // Why the last write failed, if it did; cleared by a good write.
    std::optional<std::string> lastWriteError() const;
    // What the load could not read and kept on disk (the store's file set
    // aside, value files), one line each, for the log.
    std::vector<std::string> loadProblems() const;
    // Told each of those lines: the ones found so far when it is set, then
    // each one found later (a value file that fails at its first read).
    // Called without the store's lock held, on the thread that read.
    using LoadProblemHandler = std::function<void(const std::string& problem)>;
    void setLoadProblemHandler(LoadProblemHandler handler);

    // Told of the first failed write of this store (the file it could not
    // write and why), once: a setting that cannot be saved fails at every
    // change, and one sign of it is enough. A failure from before the handler
    // is set is told when it is set. Called without the store's lock held.
    using WriteFailureHandler = std::function<void(const std::filesystem::path& file, const std::string& reason)>;
    void setWriteFailureHandler(WriteFailureHandler handler);
    // The one-line text for a user: "cannot save the settings to <file>: <reason>".
    static std::string writeFailureNotice(const std::filesystem::path& file, const std::string& reason);

    // While one lives, the changes made meanwhile reach the file together
    // or not at all: a write asked on another thread (a background save of
    // a large value) waits for its end, one without waiting is left to it,
    // and when the last group ends what is pending is written as any change
    // is (posted, or at once). A write its own thread asks for inside it
    // (synchronize, setDataAndWrite) still writes at once. For the several
    // keys of one import; keep it to a few quick changes, as writers wait.
    class ChangeGroup {
    public:
        explicit ChangeGroup(UserDefaults& store);
        ~ChangeGroup();
        ChangeGroup(const ChangeGroup&) = delete;
        ChangeGroup& operator=(const ChangeGroup&) = delete;

    private:
        UserDefaults& store_;
    };

    // Tests: stands for a crash between writing the new file and the rename.
    void setBeforeRenameHookForTesting(atomicfile::BeforeRenameHook hook);
    // Tests: runs, with the store's lock held, before a value the load kept
    // as text is parsed at its first use; what it throws stands for text
    // that does not parse.
    using FirstParseHook = std::function<void(const std::string& key)>;
    void setFirstParseHookForTesting(FirstParseHook hook);

    // The standard user defaults of the process, at AppPaths().defaultsFile().
    static UserDefaults& standard();
    // Tests and the program's start: replace the standard store.
    static void replaceStandard(std::shared_ptr<UserDefaults> defaults);

private:
    // A blob of `largeValueBytes` or more: shared, so a write or a reader
    // copies it outside the lock.
    struct LargeValue {
        // Null until read from `file`.
        std::shared_ptr<const Data> bytes;
        // The value file holding these bytes, or empty before the first write.
        std::string file;
        std::uint64_t size = 0;
    };
    // What one write puts on disk, taken under the lock.
    struct Snapshot;
    struct Written;
    // The store's file as loaded, for the values still kept as its text.
    struct Loaded;
    // A value of the store's file kept as its text until its first use:
    // parsing the thousands of shortcuts of a heavy user's file took most
    // of the start before the hot keys were live, which read a few dozen.
    struct Unparsed {
        enum class State : std::uint8_t {
            // Not parsed yet.
            text,
            // Parsed into `values_`, or replaced or removed since.
            gone,
            // Its text did not parse: written back as it is, the key absent.
            unreadable,
        };
        // Into `loaded_`.
        std::string_view key;
        std::string_view text;
        State state = State::text;
        // Whether a write may copy `text` rather than parse it: not known
        // yet, yes or no.
        std::optional<bool> writtenAsIs;
    };

    void load();
    // Moves the store's file out of the way with its bytes, for `why`; when
    // it cannot be moved, the store never writes over it.
    void setAsideUnusable(const std::string& label, const std::string& why);
    // Writes what changed. With `wait`, waits for a write under way and then
    // writes; without, leaves what changed to the write under way, which
    // writes again before it ends. Call with `lock` held; it is released
    // while the files are written.
    void persistLocked(std::unique_lock<std::mutex>& lock, bool wait);
    // After a change: writes now (always with `atOnce`), or has the write
    // posted. Call with the lock released.
    void writeAfterChange(bool atOnce = false);
    Snapshot snapshotLocked() const;
    // Throws what failed.
    Written writeSnapshot(const Snapshot& snapshot) const;
    // The bytes of a large value, read from its file the first time (with
    // `lock` released meanwhile) and kept if `keep`; null when `key` holds
    // none or its file cannot be read.
    std::shared_ptr<const Data> largeLocked(std::unique_lock<std::mutex>& lock, const std::string& key,
                                            bool keep = true) const;
    void setLarge(const std::string& key, std::shared_ptr<const Data> bytes);
    // The value `key` holds apart from large ones, parsed now if it was
    // kept as text; null when it holds none or its text does not parse.
    const Json* valueLocked(const std::string& key) const;
    // The entry of `key` in `unparsed_` unless it is gone; else null.
    Unparsed* unparsedLocked(std::string_view key) const;
    // Into `values_`; false when the text does not parse, which is then
    // a load problem and the entry unreadable.
    bool parseLocked(Unparsed& entry) const;
    void parseAllLocked() const;
    void goneLocked(Unparsed& entry) const;
    // Lets the file's text go once no value needs it.
    void releaseLoadedLocked() const;
    // Before `key` gets a new value or none.
    void replacingLocked(const std::string& key);
    void reportWriteFailure();
    void reportLoadProblems() const;

    // Whether a change group keeps the file from being written by this thread.
    bool heldByGroupLocked() const;

    mutable std::mutex mutex_;
    // Told when a write ends and when the last change group does.
    std::condition_variable writeDone_;
    bool writing_ = false;
    int groups_ = 0;
    std::thread::id groupThread_;
    std::optional<std::filesystem::path> file_;
    // Every stored value but the large ones and the unparsed ones. A key
    // is in at most one of values_, unparsed_ (not gone), large_ and
    // unreadable_.
    mutable Json values_ = Json::object();
    // Sorted by key, each key once.
    mutable std::vector<Unparsed> unparsed_;
    // Entries of unparsed_ not gone.
    mutable std::size_t unparsedLeft_ = 0;
    // Shared with a write under way, which copies values from it.
    mutable std::shared_ptr<const Loaded> loaded_;
    FirstParseHook firstParseHook_;
    mutable std::map<std::string, LargeValue> large_;
    Json registered_ = Json::object();
    bool readOnly_ = false;
    std::string readOnlyReason_;
    bool dirty_ = false;
    std::optional<std::filesystem::path> setAside_;
    std::optional<std::string> lastWriteError_;
    atomicfile::BeforeRenameHook beforeRename_;
    // Value files no longer referenced once the next write lands.
    std::vector<std::string> retired_;
    // Keys whose value file could not be read: their reference as found,
    // written back as it is until the key is set or removed.
    mutable std::map<std::string, Json> unreadable_;
    mutable std::vector<std::string> loadProblems_;
    LoadProblemHandler loadProblemHandler_;
    mutable std::size_t loadProblemsReported_ = 0;
    WriteFailureHandler writeFailureHandler_;
    bool writeFailureUnreported_ = false;
    bool writeFailureReported_ = false;
    Scheduler* coalesceOn_ = nullptr;
    bool writePosted_ = false;
    // Posted writes hold it weakly: one that runs after the store went does nothing.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quorvale
