#pragma once
// The user's settings ("user defaults"): typed values by key, in named suites. Nothing is
// cached above the store; every read goes to it, so a change made by another window or another
// process (the command-line modes are separate processes) is seen at the next read.
//
// Values are JSON values: Booleans, integers, floating-point numbers, strings, arrays, objects,
// and binary data (nlohmann::json's binary type). The typed readers convert as follows:
//   boolValue:   true/false as stored; a number is true when it is not 0; a string is true when it
//                is "true" or "yes" in any case, or an integer other than 0 ("1", "-2"); any
//                other string, and every other type, is false. Absent: false.
//   integerValue: an integer as stored; a floating-point number truncated towards 0; true/false
//                as 1/0; a string that starts with an optional sign and decimal digits (after
//                leading white space) gives those digits; anything else 0. Absent: 0.
//   doubleValue: numbers as stored; true/false as 1/0; a string parsed as a decimal number, else 0.
//   stringValue: a string as stored; an integer or floating-point number as its decimal text;
//                anything else none.
//   stringArray: an array whose elements are all strings; anything else none.
//   object:      an object (JSON dictionary); anything else none.
//   data:        binary data; anything else none.
// Stored values never fail a read: a wrong type reads by the rules above.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace scrivlet::platform {

// The storage behind every suite: one implementation writes JSON files, the fixture keeps
// everything in memory. Implementations are thread-safe.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;
    virtual std::optional<nlohmann::json> read(const std::string& suite, const std::string& key) = 0;
    virtual void write(const std::string& suite, const std::string& key, const nlohmann::json& value) = 0;
    virtual void remove(const std::string& suite, const std::string& key) = 0;
    virtual std::vector<std::string> keys(const std::string& suite) = 0;
    virtual void removeSuite(const std::string& suite) = 0;
    // Reads, changes and writes one key as one step, so two processes or threads that update the
    // same key do not lose each other's change. `change` gets the current value (none when absent)
    // and answers the new one (none removes the key).
    virtual void update(const std::string& suite, const std::string& key,
                        const std::function<std::optional<nlohmann::json>(std::optional<nlohmann::json>)>& change) = 0;
};

// Keeps every suite in memory (tests, and renders that must not touch the user's settings).
class MemoryDefaultsStore final : public DefaultsStore {
public:
    MemoryDefaultsStore();
    ~MemoryDefaultsStore() override;
    std::optional<nlohmann::json> read(const std::string& suite, const std::string& key) override;
    void write(const std::string& suite, const std::string& key, const nlohmann::json& value) override;
    void remove(const std::string& suite, const std::string& key) override;
    std::vector<std::string> keys(const std::string& suite) override;
    void removeSuite(const std::string& suite) override;
    void update(const std::string& suite, const std::string& key,
                const std::function<std::optional<nlohmann::json>(std::optional<nlohmann::json>)>& change) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One JSON file per suite, "<suite>.json" in a folder ($XDG_CONFIG_HOME/Lumeno by default),
// written atomically (temporary file, fsync, rename) under an exclusive lock on "<suite>.lock",
// and read again whenever the file changed. Binary data is kept in the file as
// {"$data": "<base64>"}. A suite file that cannot be parsed is kept aside as
// "<suite>.json.unreadable-<UTC time>" before the first write replaces it, and the log says so.
// Reads never wait for a write's file work (its lock, fsync and rename): while a save is in
// flight, reads of its suite answer from the value being saved.
class FileDefaultsStore final : public DefaultsStore {
public:
    // A suite file larger than this is treated as unreadable (and kept aside before a write).
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    explicit FileDefaultsStore(std::string folder);
    ~FileDefaultsStore() override;
    // $XDG_CONFIG_HOME/Lumeno, or ~/.config/Lumeno.
    static std::string defaultFolder();
    const std::string& folder() const;
    // Suite names come from code, but a name that is empty, starts with '.' or holds '/' (or a
    // NUL) is refused all the same: it reads empty and writes nothing.
    static bool isValidSuiteName(const std::string& suite);
    // Note for update(): `change` runs while the suite's lock is held (in this process and across
    // processes): keep it short, and do not touch defaults from inside it.
    std::optional<nlohmann::json> read(const std::string& suite, const std::string& key) override;
    void write(const std::string& suite, const std::string& key, const nlohmann::json& value) override;
    void remove(const std::string& suite, const std::string& key) override;
    std::vector<std::string> keys(const std::string& suite) override;
    void removeSuite(const std::string& suite) override;
    void update(const std::string& suite, const std::string& key,
                const std::function<std::optional<nlohmann::json>(std::optional<nlohmann::json>)>& change) override;

    // Tries again to save every suite whose save failed; true when nothing waits any more.
    bool retrySaving();
    // Keeps the suite's file aside now when it cannot be decoded (rather than at its first write),
    // so that the person can be told at once. False when it could not be looked at under its lock.
    bool keepAsideIfUndecodable(const std::string& suite);

    // Tests: `hook` runs on the writing thread when a save has made its change and is about to
    // replace the suite's file (the suite's lock held). Empty: none.
    void setBeforeSaveForTesting(std::function<void(const std::string& suite)> hook);

private:
    bool keepAsideNow(const std::string& suite);
    struct State;
    std::unique_ptr<State> state_;
};

// A change the file store could not save (a full or read-only disk) stays in memory for the run and
// is saved at the next change or retry. While one waits: the reason ("cannot be written (No space
// left on device)"), else none. kSettingsSaveChanged is posted on the standard notification center
// whenever that answer changes.
std::optional<std::string> unsavedSettings();
// The same said to the person (the tray, a panel, the settings page), else none.
std::optional<std::string> unsavedSettingsSentence();
inline constexpr const char* kSettingsSaveChanged = "io.harborkit.scrivlet.settingsSaveChanged";
// Tries the installed file store's waiting saves again (nothing for another store).
void retrySavingSettings();
// A settings file that could not be read (cut short, not JSON, too large, empty) was kept aside in
// this run: where it went, else none. kSettingsSaveChanged is posted when it is set.
std::optional<std::string> unreadableSettingsKeptAs();
// The same said to the person, else none.
std::optional<std::string> unreadableSettingsSentence();
// Looks at the installed file store's standard suite now (nothing for another store).
void keepUnreadableSettingsAside();

// A handle on one suite, with typed readers and writers. Cheap to copy.
class Defaults {
public:
    static constexpr const char* kStandardSuite = "io.harborkit.scrivlet";

    Defaults(std::shared_ptr<DefaultsStore> store, std::string suite);

    // The standard suite of the installed store. When a volatile overlay is laid (below), reads
    // see the overlay first and every write and removal goes to the overlay only.
    static Defaults standard();
    // Another named suite of the installed store; none when the name is empty or is the standard
    // suite's.
    static std::optional<Defaults> suite(const std::string& name);
    static void removeSuite(const std::string& name);

    // The store every suite lives in: the file store unless a test or mode installs another.
    static std::shared_ptr<DefaultsStore> store();
    static void installStore(std::shared_ptr<DefaultsStore> store);  // nullptr: the file store
    // The store a test or mode installed; nullptr while the file store is in use (for helpers
    // that install a store and later put the previous one back).
    static std::shared_ptr<DefaultsStore> installedStore();

    // Lays an in-memory layer over the standard suite for the rest of the process (or until
    // cleared): renders and self-tests use it so they never write the user's settings.
    // The overlay applies to every handle on the standard suite, including handles made before
    // it was laid. Laying it again while laid keeps the current layer.
    static void layVolatileOverlay();
    static void clearVolatileOverlay();
    static bool hasVolatileOverlay();

    const std::string& suiteName() const { return suite_; }

    bool has(const std::string& key) const;
    std::optional<nlohmann::json> object(const std::string& key) const;  // raw value
    bool boolValue(const std::string& key) const;
    std::int64_t integerValue(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    std::optional<nlohmann::json> dictionary(const std::string& key) const;
    std::optional<std::string> data(const std::string& key) const;  // binary data as bytes

    void set(const std::string& key, const nlohmann::json& value) const;
    void setBool(const std::string& key, bool value) const;
    void setInteger(const std::string& key, std::int64_t value) const;
    void setDouble(const std::string& key, double value) const;
    void setString(const std::string& key, const std::string& value) const;
    void setStringArray(const std::string& key, const std::vector<std::string>& value) const;
    void setData(const std::string& key, const std::string& bytes) const;
    void remove(const std::string& key) const;
    std::vector<std::string> keys() const;
    void update(const std::string& key,
                const std::function<std::optional<nlohmann::json>(std::optional<nlohmann::json>)>& change) const;

private:
    std::shared_ptr<DefaultsStore> store_;
    std::string suite_;
};

}  // namespace scrivlet::platform
