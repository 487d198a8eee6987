#pragma once
// What the stand-in remembers across starts: installs, accounts and sessions, teams, the synced
// rules, profiles and statistics, and the reports installs send, in one SQLite database. The
// stand-in keeps working from its maps in memory and writes every change through, each in a
// transaction of its own, so a stand-in killed at any moment loses nothing it had answered for.
//
// Records are JSON values under a kind and a key ("account", "ana@example.org"); reports are
// items appended under a kind and a key, kept in the order they came.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::proxy {

class ServiceStore {
public:
    // The layout this build reads and writes (the database's user_version).
    static constexpr int kSchemaVersion = 1;
    using Log = std::function<void(const std::string& line)>;

    struct Opened {
        std::shared_ptr<ServiceStore> store;  // none: `error` says why
        std::string error;                    // one line
        bool afresh = false;                  // what the file held is gone: kept aside, or it was empty
        std::string keptAs;                   // where an unreadable file was kept aside
    };
    // Opens the database at `path`, creating it (mode 0600, its folder 0700) when missing. A file
    // that is no readable database is kept aside as "<path>.unreadable-<UTC time>" with a line in
    // the log, and a fresh one takes its place; a file of a newer layout is refused and left as it is,
    // and so is a file another stand-in has open.
    static Opened open(const std::string& path, const Log& log);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    const std::string& path() const { return path_; }
    // A line in the log the store was opened with.
    void log(const std::string& line) const {
        if (log_) log_(line);
    }

    struct Record {
        std::string key;
        nlohmann::json value;
    };
    // Every record of a kind in key order, or every item in the order appended. A value that is
    // no JSON (which this code never writes) is passed over with a log line; with `unreadable`,
    // the keys of such records are put there (with a null value) for the caller to answer for.
    std::vector<Record> records(std::string_view kind, std::vector<Record>* unreadable = nullptr) const;
    std::vector<Record> items(std::string_view kind) const;
    // The items of one key, in the order appended, and how many there are.
    std::vector<Record> items(std::string_view kind, const std::string& key) const;
    std::size_t countItems(std::string_view kind, const std::string& key) const;
    // Whether a statistics batch of this identifier was kept for the owner (an indexed look-up, so
    // an upload costs the same however many came before it).
    bool holdsBatch(const std::string& owner, const std::string& batch) const;

    // The writes of one change, applied together or not at all.
    class Change {
    public:
        void put(std::string_view kind, const std::string& key, const nlohmann::json& value);
        void erase(std::string_view kind, const std::string& key);
        void append(std::string_view kind, const std::string& key, const nlohmann::json& value);
        void eraseItems(std::string_view kind, const std::string& key);
        // Gives the items of one key to another, in their order.
        void moveItems(std::string_view kind, const std::string& from, const std::string& to);
        // Copies a record's stored text, byte for byte whatever it holds, to another kind and key.
        void copyRecord(std::string_view kind, const std::string& key, std::string_view toKind, const std::string& toKey);

    private:
        friend class ServiceStore;
        explicit Change(ServiceStore& store) : store_(store) {}
        void run(const char* sql, std::string_view kind, const std::string& key, const std::string* value);
        ServiceStore& store_;
        bool failed_ = false;
    };
    // Runs the writes in one transaction and commits it. False (with a log line, and nothing of
    // the change written) when the database refused it; lastError() then says why.
    bool write(const std::function<void(Change&)>& writes);
    std::string lastError() const;

private:
    ServiceStore(sqlite3* db, std::string path, Log log) : db_(db), path_(std::move(path)), log_(std::move(log)) {}
    static Opened openLocked(const std::string& path, const Log& log);
    std::vector<Record> select(const char* sql, std::string_view kind, const std::string* key = nullptr,
                               std::vector<Record>* unreadable = nullptr) const;
    sqlite3* db_;
    int lockFd_ = -1;  // "<path>.lock", held while open
    std::string path_;
    Log log_;
    std::string lastError_;
    mutable std::mutex mutex_;
};

// Writes through to the store when there is one; a stand-in without one keeps memory only. False
// when the store refused the change: the caller puts its memory back as it was and answers so, for
// a change the service keeps only in memory would be gone at its next start.
[[nodiscard]] inline bool persist(const std::shared_ptr<ServiceStore>& store,
                                  const std::function<void(ServiceStore::Change&)>& writes) {
    return !store || store->write(writes);
}

// Where the stand-in keeps its state unless told otherwise: "$XDG_DATA_HOME/Scrivlet/service.sqlite3".
std::string defaultStatePath();

}  // namespace scrivlet::proxy
