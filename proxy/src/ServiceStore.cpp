#include "ServiceStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Paths.h"

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS record(kind TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY(kind, key)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS item(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
    " key TEXT NOT NULL, value TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS item_by_key ON item(kind, key);"
    // Every statistics upload asks whether its batch was counted before; the other kinds' values
    // are large and never looked up by value, so only the batches are indexed by it.
    "CREATE INDEX IF NOT EXISTS batch_by_id ON item(key, value) WHERE kind = 'batch';";

// A statement prepared for one use, finalised however the use ends.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }
    void bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(stmt_); }
    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The damage that makes a file no database of ours, as opposed to one we may not open.
bool unreadable(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

struct Attempt {
    sqlite3* db = nullptr;
    int code = SQLITE_OK;  // not OK: `error` says what failed
    std::string error;
    int version = 0;
};

// Opens the file and reads its layout version; with a version this build knows, sets it up for
// writing. The file is not touched before its version is known.
Attempt attempt(const std::string& path) {
    Attempt a;
    a.code = sqlite3_open_v2(path.c_str(), &a.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    // Closed with sqlite3_close_v2 throughout: a failure found while a statement is still open
    // would otherwise leave the connection open (the plain close refuses while statements live).
    const auto failed = [&](int code) {
        a.code = code;
        a.error = a.db ? sqlite3_errmsg(a.db) : sqlite3_errstr(code);
        sqlite3_close_v2(a.db);
        a.db = nullptr;
        return a;
    };
    if (a.code != SQLITE_OK) return failed(a.code);
    sqlite3_extended_result_codes(a.db, 1);
    sqlite3_busy_timeout(a.db, 5000);
    {
        Statement version(a.db, "PRAGMA user_version");
        const int step = version ? version.step() : sqlite3_errcode(a.db);
        if (step != SQLITE_ROW) return failed(step == SQLITE_DONE ? SQLITE_CORRUPT : sqlite3_errcode(a.db));
        a.version = version.integer(0);
    }
    if (a.version > ServiceStore::kSchemaVersion) return a;
    {
        // A damaged page anywhere is found now rather than by the first write that meets it.
        Statement check(a.db, "PRAGMA quick_check");
        if (!check || check.step() != SQLITE_ROW) return failed(sqlite3_errcode(a.db));
        if (check.text(0) != "ok") {
            const std::string why = check.text(0);
            sqlite3_close_v2(a.db);
            a.db = nullptr;
            a.code = SQLITE_CORRUPT;
            a.error = why;
            return a;
        }
    }
    // WAL: a reader never waits for a writer, and a commit is one append. FULL: each commit is on
    // disk before the answer that reports it goes out.
    {
        Statement wal(a.db, "PRAGMA journal_mode=WAL");
        if (!wal || wal.step() != SQLITE_ROW || wal.text(0) != "wal") return failed(sqlite3_errcode(a.db));
    }
    if (!exec(a.db, "PRAGMA synchronous=FULL") || !exec(a.db, "BEGIN IMMEDIATE")) return failed(sqlite3_errcode(a.db));
    if (!exec(a.db, kSchema) ||
        !exec(a.db, ("PRAGMA user_version=" + std::to_string(ServiceStore::kSchemaVersion)).c_str()) ||
        !exec(a.db, "COMMIT")) {
        const int code = sqlite3_errcode(a.db);
        const std::string why = sqlite3_errmsg(a.db);
        exec(a.db, "ROLLBACK");
        failed(code);
        a.error = why;
        return a;
    }
    return a;
}

// Why a file beside `path` cannot be written ("No space left on device"), found by writing one of
// 64 KB and removing it; empty when that works. SQLite's "disk I/O error" does not say it.
std::string writeFailure(const std::string& path) {
    std::string name = path + ".probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return std::strerror(errno);
    const std::string zeros(64 * 1024, '\0');
    std::string why;
    for (std::size_t done = 0; done < zeros.size();) {
        const ssize_t n = ::write(fd, zeros.data() + done, zeros.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing more could be written";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (why.empty() && ::fsync(fd) != 0) why = std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
    return why;
}

// Why a file of the store (the state file, its journals, its lock) cannot be trusted, or empty: it
// must be this user's, and no one else's to read or write. A file another account made, or one
// others could open (and may hold open still, reading the install token as it is written), is
// refused rather than narrowed.
std::string notPrivate(const struct stat& st) {
    if (st.st_uid != ::geteuid())
        return "belongs to another account (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("is open to other accounts (mode ") + mode + ")";
    }
    return {};
}

// Creates the file for its owner alone; empty when made, else why not.
std::string ownerOnlyFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::strerror(errno);
    struct stat st{};
    std::string why;
    if (::fstat(fd, &st) != 0) why = std::strerror(errno);
    else if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) why = std::strerror(errno);
    ::close(fd);
    return why;
}

// Holds "<path>.lock" for as long as the store is open: two stand-ins on one file would each write
// their own view of it over the other's. A stand-in that is still ending (its starter may start
// the next one at once) is waited for a few seconds. -1 when it cannot be held: `why` says why
// (empty when another stand-in holds it).
int lockFor(const std::string& path, std::string& why) {
    const std::string name = path + ".lock";
    // O_NONBLOCK: a pipe planted at the name must not hang the start in open().
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = "is not a file (a pipe, socket or device)";
    else why = notPrivate(st);
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    for (int tries = 0; tries < 60; ++tries) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = errno == EWOULDBLOCK ? std::string() : std::strerror(errno);
    ::close(fd);
    return -1;
}

}  // namespace

std::string defaultStatePath() { return platform::dataHome() + "/Scrivlet/service.sqlite3"; }

ServiceStore::Opened ServiceStore::open(const std::string& path, const Log& log) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !platform::makeFolders(folder, 0700))
        return {nullptr, "the folder " + folder + " of the state file cannot be made: " + std::strerror(errno)};
    std::string why;
    const int lock = lockFor(path, why);
    if (lock < 0 && why.empty())
        return {nullptr, "the state file " + path + " is in use by another scrivlet-proxy: name another file with --state"};
    if (lock < 0)
        return {nullptr, "the state file " + path + " cannot be locked: its lock " + path + ".lock " + why +
                             "; remove it if it is not yours, or name another file with --state"};
    Opened opened = openLocked(path, log);
    if (opened.store) opened.store->lockFd_ = lock;
    else ::close(lock);
    return opened;
}

ServiceStore::Opened ServiceStore::openLocked(const std::string& path, const Log& log) {
    struct stat st{};
    const bool existed = ::lstat(path.c_str(), &st) == 0;
    if (existed && S_ISLNK(st.st_mode))
        return {nullptr, "the state file " + path + " is a symbolic link, which is not followed (another account could "
                         "point it anywhere): name the file itself with --state"};
    if (existed && !S_ISREG(st.st_mode))
        return {nullptr, "the state file " + path + " is not a file (" +
                             (S_ISDIR(st.st_mode) ? "a folder" : "a pipe, socket or device") +
                             "): remove it or name another file with --state"};
    if (existed) {
        if (const std::string why = notPrivate(st); !why.empty())
            return {nullptr, "the state file " + path + " " + why + ", so others could read the install token in it or "
                             "change it: remove it if it is not yours (chmod 600 makes it private only from now on), "
                             "or name another file with --state"};
    }
    if (existed && ::access(path.c_str(), R_OK | W_OK) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return {nullptr, "the state file " + path + " cannot be written (mode " + mode + ", " + std::strerror(errno) +
                             "): make it yours and writable (chmod 600) or name another file with --state"};
    }
    // A journal is the database's too: one another account made or may open is refused as the file
    // would be. One left by a start that failed on a read-only file has that file's mode (SQLite
    // gives its -wal and -shm the database's): once the file is writable again they must be too.
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat journal{};
        const std::string name = path + suffix;
        if (::lstat(name.c_str(), &journal) != 0) continue;
        std::string why = !S_ISREG(journal.st_mode) ? "is not a file" : notPrivate(journal);
        if (!why.empty())
            return {nullptr, "the state file's journal " + name + " " + why +
                                 ": remove it if it is not yours, or name another file with --state"};
        if ((journal.st_mode & 07777) != 0600 && ::chmod(name.c_str(), 0600) != 0)
            return {nullptr, "the state file's journal " + name + " cannot be made private: " + std::strerror(errno)};
    }
    // A file of no bytes holds nothing: what it held is gone (cut short, or made by something
    // else). It is used, but not without a word.
    bool afresh = existed && st.st_size == 0;
    std::string keptAs;
    if (afresh && log)
        log("scrivlet-proxy: the state file " + path + " is empty (0 bytes), so nothing kept before is in it: "
            "starting afresh on it");
    // Mode 0600 from the start (SQLite gives its -wal and -shm files the database's own mode).
    if (!existed) {
        if (auto why = ownerOnlyFile(path); !why.empty())
            return {nullptr, "the state file " + path + " cannot be made: " + why};
    }
    Attempt a = attempt(path);
    if (a.code != SQLITE_OK && unreadable(a.code)) {
        // Kept for whoever wants to look into it; the stand-in starts on a fresh file.
        const std::string aside = platform::keepAsideUnreadable(path);
        if (aside.empty())
            return {nullptr, "the state file " + path + " cannot be read (" + a.error + ") nor moved aside: " +
                                 std::strerror(errno)};
        // Its journal belongs to the damaged file and goes with it (never over another file); the
        // fresh file must not take it up.
        struct stat taken{};
        if (::lstat((aside + "-wal").c_str(), &taken) != 0) ::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
        ::unlink((path + "-wal").c_str());
        ::unlink((path + "-shm").c_str());
        if (log) log("scrivlet-proxy: the state file " + path + " could not be read (" + a.error + "); kept it as " +
                     aside + " and started afresh");
        afresh = true;
        keptAs = aside;
        if (auto why = ownerOnlyFile(path); !why.empty())
            return {nullptr, "the state file " + path + " cannot be made: " + why};
        a = attempt(path);
    }
    if (a.code != SQLITE_OK) {
        // A file this start made and could not begin (a full disk) holds nothing of anyone's:
        // left behind, the next start would take it for one whose content was lost.
        if (!existed)
            for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
        std::string why = a.error;
        const int primary = a.code & 0xFF;
        if (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN) {
            if (const std::string write = writeFailure(path); !write.empty())
                why += " (a file beside it cannot be written either: " + write + ")";
        }
        return {nullptr, "the state file " + path + " cannot be opened: " + why};
    }
    if (a.version > kSchemaVersion) {
        sqlite3_close_v2(a.db);
        return {nullptr, "the state file " + path + " was written by a newer scrivlet-proxy (layout " +
                             std::to_string(a.version) + ", this one reads up to " + std::to_string(kSchemaVersion) +
                             "); it is left as it is: run the newer version or name another file with --state"};
    }
    for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
    return {std::shared_ptr<ServiceStore>(new ServiceStore(a.db, path, log)), {}, afresh, keptAs};
}

ServiceStore::~ServiceStore() {
    sqlite3_close_v2(db_);
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::vector<ServiceStore::Record> ServiceStore::select(const char* sql, std::string_view kind, const std::string* key,
                                                       std::vector<Record>* unreadable) const {
    std::lock_guard lock(mutex_);
    std::vector<Record> out;
    Statement rows(db_, sql);
    if (!rows) return out;
    rows.bind(1, kind);
    if (key) rows.bind(2, *key);
    std::size_t skipped = 0;
    int step = SQLITE_ROW;
    while ((step = rows.step()) == SQLITE_ROW) {
        json value = json::parse(rows.text(1), nullptr, false);
        if (value.is_discarded()) {
            ++skipped;
            if (unreadable) unreadable->push_back({rows.text(0), nullptr});
            continue;
        }
        out.push_back({rows.text(0), std::move(value)});
    }
    if (log_ && step != SQLITE_DONE)
        log_("scrivlet-proxy: reading the " + std::string(kind) + " records of " + path_ + " failed: " + sqlite3_errmsg(db_));
    if (log_ && skipped)
        log_("scrivlet-proxy: passed over " + std::to_string(skipped) + " unreadable " + std::string(kind) + " records in " + path_);
    return out;
}

std::vector<ServiceStore::Record> ServiceStore::records(std::string_view kind, std::vector<Record>* unreadable) const {
    return select("SELECT key, value FROM record WHERE kind = ?1 ORDER BY key", kind, nullptr, unreadable);
}

std::vector<ServiceStore::Record> ServiceStore::items(std::string_view kind) const {
    return select("SELECT key, value FROM item WHERE kind = ?1 ORDER BY id", kind);
}

std::vector<ServiceStore::Record> ServiceStore::items(std::string_view kind, const std::string& key) const {
    return select("SELECT key, value FROM item WHERE kind = ?1 AND key = ?2 ORDER BY id", kind, &key);
}

std::size_t ServiceStore::countItems(std::string_view kind, const std::string& key) const {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT count(*) FROM item WHERE kind = ?1 AND key = ?2");
    if (!count) return 0;
    count.bind(1, kind);
    count.bind(2, key);
    return count.step() == SQLITE_ROW ? static_cast<std::size_t>(count.integer(0)) : 0;
}

bool ServiceStore::holdsBatch(const std::string& owner, const std::string& batch) const {
    std::lock_guard lock(mutex_);
    // The kind is written out, not bound, so that the partial index of the batches serves it.
    Statement found(db_, "SELECT 1 FROM item WHERE kind = 'batch' AND key = ?1 AND value = ?2 LIMIT 1");
    if (!found) return false;
    found.bind(1, owner);
    found.bind(2, json(batch).dump(-1, ' ', false, json::error_handler_t::replace));
    return found.step() == SQLITE_ROW;
}

void ServiceStore::Change::run(const char* sql, std::string_view kind, const std::string& key, const std::string* value) {
    if (failed_) return;
    Statement statement(store_.db_, sql);
    if (!statement) {
        failed_ = true;
        return;
    }
    statement.bind(1, kind);
    statement.bind(2, key);
    if (value) statement.bind(3, *value);
    if (statement.step() != SQLITE_DONE) failed_ = true;
}

void ServiceStore::Change::put(std::string_view kind, const std::string& key, const json& value) {
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    run("INSERT INTO record(kind, key, value) VALUES(?1, ?2, ?3) ON CONFLICT(kind, key) DO UPDATE SET value = ?3",
        kind, key, &text);
}

void ServiceStore::Change::erase(std::string_view kind, const std::string& key) {
    run("DELETE FROM record WHERE kind = ?1 AND key = ?2", kind, key, nullptr);
}

void ServiceStore::Change::append(std::string_view kind, const std::string& key, const json& value) {
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    run("INSERT INTO item(kind, key, value) VALUES(?1, ?2, ?3)", kind, key, &text);
}

void ServiceStore::Change::eraseItems(std::string_view kind, const std::string& key) {
    run("DELETE FROM item WHERE kind = ?1 AND key = ?2", kind, key, nullptr);
}

void ServiceStore::Change::moveItems(std::string_view kind, const std::string& from, const std::string& to) {
    run("UPDATE item SET key = ?3 WHERE kind = ?1 AND key = ?2", kind, from, &to);
}

void ServiceStore::Change::copyRecord(std::string_view kind, const std::string& key, std::string_view toKind,
                                      const std::string& toKey) {
    if (failed_) return;
    Statement statement(store_.db_,
                        "INSERT INTO record(kind, key, value) SELECT ?3, ?4, value FROM record WHERE kind = ?1 AND key = ?2"
                        " ON CONFLICT(kind, key) DO UPDATE SET value = excluded.value");
    if (!statement) {
        failed_ = true;
        return;
    }
    statement.bind(1, kind);
    statement.bind(2, key);
    statement.bind(3, toKind);
    statement.bind(4, toKey);
    if (statement.step() != SQLITE_DONE) failed_ = true;
}

bool ServiceStore::write(const std::function<void(Change&)>& writes) {
    std::lock_guard lock(mutex_);
    Change change(*this);
    bool ok = exec(db_, "BEGIN IMMEDIATE");
    if (ok) {
        writes(change);
        ok = !change.failed_ && exec(db_, "COMMIT");
    }
    if (!ok) {
        const std::string why = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
        lastError_ = why;
        if (log_) log_("scrivlet-proxy: a change could not be saved in " + path_ + ": " + why);
    }
    return ok;
}

std::string ServiceStore::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

}  // namespace scrivlet::proxy
