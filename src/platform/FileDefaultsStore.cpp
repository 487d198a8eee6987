// FileDefaultsStore: one JSON file per suite, shared safely between threads and processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"
#include "platform/PlatformLog.h"

namespace scrivlet::platform {

using json = nlohmann::json;

namespace {

// Binary values become {"$data": "<base64>"} in the file, at any depth, and back.
json encodeForFile(const json& v) {
    switch (v.type()) {
        case json::value_t::binary: return json{{"$data", base64Encode(v.get_binary())}};
        case json::value_t::object: {
            json out = json::object();
            for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = encodeForFile(it.value());
            return out;
        }
        case json::value_t::array: {
            json out = json::array();
            for (const auto& e : v) out.push_back(encodeForFile(e));
            return out;
        }
        default: return v;
    }
}

json decodeFromFile(json v) {
    if (v.is_object()) {
        if (v.size() == 1) {
            auto it = v.find("$data");
            if (it != v.end() && it->is_string())
                if (auto bytes = base64Decode(it->get_ref<const std::string&>()))
                    return json::binary(std::move(*bytes));
        }
        for (auto it = v.begin(); it != v.end(); ++it) it.value() = decodeFromFile(std::move(it.value()));
    } else if (v.is_array()) {
        for (auto& e : v) e = decodeFromFile(std::move(e));
    }
    return v;
}

// Exactly the same value (json's == takes 1 and 1.0 as equal; the file would not).
bool sameValue(const json& a, const json& b) {
    if (a.type() != b.type() || a != b) return false;
    return a.dump(-1, ' ', false, json::error_handler_t::replace) ==
           b.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);  // closing the lock file releases its flock
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

struct StatKey {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    bool operator==(const StatKey& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// How long a writer waits for a suite's lock: another process's write takes milliseconds.
constexpr std::chrono::seconds kSuiteLockWait{3};

// Takes an exclusive flock on `fd` by the deadline, looking again at short and growing intervals;
// false (errno EWOULDBLOCK, or the lock's own error) when it cannot.
bool lockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

StatKey keyOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// What a suite's file held when it was last looked at.
enum class FileKind {
    usable,       // read and decoded
    undecodable,  // read, but not a settings object (or too large): kept aside before a write
    cannotRead,   // there, but not readable as a file (permissions, a pipe, a folder)
};

// One look at a suite's file. Touches nothing shared, so a writer looks without the store's state
// lock. With `known`, a file whose stat matches it is not read again (`unchanged`).
struct Look {
    bool present = false;  // a file (readable or not) is there
    bool unchanged = false;
    StatKey stat;
    FileKind kind = FileKind::usable;
    json object = json::object();
};

Look lookAt(const std::string& path, const StatKey* known) {
    Look look;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return look;
        look.present = true;  // there, but we cannot look at it
        look.kind = FileKind::cannotRead;
        return look;
    }
    look.present = true;
    look.stat = keyOf(st);
    if (known && *known == look.stat) {
        look.unchanged = true;
        return look;
    }
    // Non-blocking: a pipe or a device put in the file's place must not hang the program.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.fd < 0) {
        if (errno == ENOENT) look.present = false;  // removed since the stat
        else look.kind = FileKind::cannotRead;
        return look;
    }
    if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        look.kind = FileKind::cannotRead;
        return look;
    }
    look.stat = keyOf(st);
    if (static_cast<std::size_t>(st.st_size) > FileDefaultsStore::kMaxFileBytes) {
        look.kind = FileKind::undecodable;
        return look;
    }
    errno = 0;
    auto bytes = readFd(fd.fd, FileDefaultsStore::kMaxFileBytes);
    if (!bytes) {
        // Grown past the bound since the stat reads as too large; anything else is a read error.
        look.kind = errno == 0 ? FileKind::undecodable : FileKind::cannotRead;
        return look;
    }
    json parsed = parseJson(*bytes);
    if (parsed.is_discarded() || !parsed.is_object()) {
        look.kind = FileKind::undecodable;
        return look;
    }
    look.object = decodeFromFile(std::move(parsed));
    return look;
}

// The keys whose values differ between the two objects (present in one only, or different).
std::set<std::string> changedKeys(const json& before, const json& after) {
    std::set<std::string> keys;
    for (auto it = before.begin(); it != before.end(); ++it) {
        auto other = after.find(it.key());
        if (other == after.end() || *other != *it) keys.insert(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it)
        if (!before.contains(it.key())) keys.insert(it.key());
    return keys;
}

// What the settings' trouble is, for everyone who shows it.
std::mutex gUnsavedMutex;
std::optional<std::string> gUnsaved;
std::optional<std::string> gKeptAside;  // of the standard suite
bool gKeptAsideUntold = false;

// A suite's unreadable file went to `aside`: logged, and for the standard suite told by the next
// tellKeptAside() (called with no lock held: an observer may read or write the settings).
void keptAside(const std::string& suite, const std::string& path, const std::string& aside) {
    logLine("defaults: " + path + " could not be read; kept it aside as " + aside);
    if (suite != Defaults::kStandardSuite) return;
    std::lock_guard lock(gUnsavedMutex);
    gKeptAside = aside;
    gKeptAsideUntold = true;
}

void tellKeptAside() {
    {
        std::lock_guard lock(gUnsavedMutex);
        if (!gKeptAsideUntold) return;
        gKeptAsideUntold = false;
    }
    NotificationCenter::standard().post(kSettingsSaveChanged);
}

}  // namespace

std::optional<std::string> unreadableSettingsKeptAs() {
    std::lock_guard lock(gUnsavedMutex);
    return gKeptAside;
}

std::optional<std::string> unreadableSettingsSentence() {
    const auto aside = unreadableSettingsKeptAs();
    if (!aside) return std::nullopt;
    return "Lumeno couldn’t read your settings file, so your settings are back to their defaults. The old file is "
           "kept as " + *aside + ".";
}

void keepUnreadableSettingsAside() {
    if (auto file = std::dynamic_pointer_cast<FileDefaultsStore>(Defaults::store()))
        file->keepAsideIfUndecodable(Defaults::kStandardSuite);
}

std::optional<std::string> unsavedSettings() {
    std::lock_guard lock(gUnsavedMutex);
    return gUnsaved;
}

std::optional<std::string> unsavedSettingsSentence() {
    const auto why = unsavedSettings();
    if (!why) return std::nullopt;
    return "Lumeno couldn\u2019t save your settings: the file " + *why +
           ". Your change holds until you quit, and Lumeno keeps trying to save it.";
}

void retrySavingSettings() {
    if (auto file = std::dynamic_pointer_cast<FileDefaultsStore>(Defaults::store())) file->retrySaving();
}

// Two locks. `writers` makes this process's writers take turns and is held across a write's file
// work: the suite's file lock, the fresh read, the save and its fsync. `mutex` guards the maps
// below and is held only to look at or change them, so a read never waits for a writer's disk: while
// a save is in flight, reads answer from the value being saved. Lock order: `writers`, then `mutex`.
struct FileDefaultsStore::State {
    std::string folder;
    std::mutex writers;
    std::mutex mutex;
    std::function<void(const std::string&)> beforeSave;  // under `writers`

    struct Cached {
        StatKey stat;
        FileKind kind = FileKind::usable;
        json object = json::object();
    };
    std::map<std::string, Cached> cache;
    // Suites whose file this process will not write: it could not be read (never saved over, as it
    // may hold the user's settings), or a write failed. Their settings live here for the run.
    // Changed only by writers.
    std::map<std::string, json> inMemory;
    // Of those, the suites kept in memory because a save failed (a full or read-only disk, a
    // folder that cannot be made): the keys changed since the file last took a save, and why it
    // did not. Every later change, and retrySaving(), tries the file again with those keys.
    struct Unsaved {
        std::set<std::string> keys;
        std::string why;
    };
    std::map<std::string, Unsaved> unsaved;
    std::optional<std::string> reported;  // the reason last reported (under `mutex`)
    // Suites with a save in flight, holding the value being saved, until it lands in the cache (or
    // in memory when the save fails).
    std::map<std::string, json> saving;
    // Suites whose leftover temporary files have been looked at in this process.
    std::set<std::string> swept;

    // The folder is watched for changes: a suite looked at since the last change anyone made in it
    // answers from its last look without asking the file system again. Without a watch (no folder
    // yet, none to be had) every read looks at the file's stat.
    int watch = -1;
    std::set<std::string> settled;

    ~State() {
        if (watch >= 0) ::close(watch);
    }

    // Under `mutex`: whether the suite's last look still holds. The events of a change are queued
    // before the writer's call returns, so a change made before this read is always seen here.
    bool stillAsLastLooked(const std::string& suite, bool cached) {
        if (watch < 0) {
            // Watched once a file of the folder was found: a folder not made yet is not asked for
            // a watch at each read.
            if (!cached) return false;
            settled.clear();
            watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (watch < 0) return false;
            constexpr std::uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                               IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                               IN_ONLYDIR;
            if (::inotify_add_watch(watch, folder.c_str(), kChanges) < 0) {
                ::close(watch);
                watch = -1;
            }
            return false;
        }
        alignas(inotify_event) char buffer[4096];
        bool changed = false, watchGone = false;
        for (;;) {
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            changed = true;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) watchGone = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (watchGone) {  // the folder went or moved: watched afresh at the next read
            ::close(watch);
            watch = -1;
        }
        if (changed) settled.clear();
        return !changed && settled.count(suite) > 0;
    }

    std::string jsonPath(const std::string& suite) const { return folder + "/" + suite + ".json"; }
    std::string lockPath(const std::string& suite) const { return folder + "/" + suite + ".lock"; }

    // Under `mutex`: keeps the suite in memory from now on, holding `object`; the first time, one
    // log line says why.
    void keepInMemory(const std::string& suite, json object, const std::string& why) {
        if (inMemory.insert_or_assign(suite, std::move(object)).second)
            logLine("defaults: " + jsonPath(suite) + " " + why +
                    "; it is left as it is and the settings are kept in memory for this run");
    }

    // Under `mutex`: records what a look found. Null when there is no file.
    const Cached* take(const std::string& suite, Look&& look) {
        if (!look.present) {
            cache.erase(suite);
            return nullptr;
        }
        auto& c = cache[suite];
        if (look.unchanged) return &c;
        c.stat = look.stat;
        c.kind = look.kind;
        c.object = std::move(look.object);
        if (c.kind == FileKind::cannotRead && !inMemory.count(suite))
            keepInMemory(suite, json::object(), "cannot be read");
        return &c;
    }

    // Under `mutex`: true the first time this process is about to touch the suite's file.
    bool firstLook(const std::string& suite) { return swept.insert(suite).second; }

    // Under `mutex`: the suite's object for reading: the in-memory copy of a suite left alone, the
    // value a save in flight is writing, else the file's (read again only when its stat changed).
    // Null when there is none.
    const json* current(const std::string& suite) {
        if (auto it = inMemory.find(suite); it != inMemory.end()) return &it->second;
        if (auto it = saving.find(suite); it != saving.end()) return &it->second;
        const std::string path = jsonPath(suite);
        if (firstLook(suite)) removeDeadWritersTemporaries(path);
        auto hit = cache.find(suite);
        const Cached* c = nullptr;
        if (stillAsLastLooked(suite, hit != cache.end())) {
            c = hit != cache.end() ? &hit->second : nullptr;
        } else {
            c = take(suite, lookAt(path, hit != cache.end() ? &hit->second.stat : nullptr));
            if (watch >= 0) settled.insert(suite);
        }
        if (auto it = inMemory.find(suite); it != inMemory.end()) return &it->second;  // found unreadable just now
        if (!c || c->kind != FileKind::usable) return nullptr;
        return &c->object;
    }

    // Opens and locks the suite's lock file. A lock file removed (with its suite) between the
    // open and the lock is no lock at all: open the new one. A lock held past the deadline (a
    // writer stopped in a debugger, a descriptor of ours the code forgot) fails with EWOULDBLOCK:
    // the change is then kept in memory and told, never a settings write that waits for ever
    // with the store's locks held.
    int lockSuite(const std::string& suite) {
        const auto deadline = std::chrono::steady_clock::now() + kSuiteLockWait;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::open(lockPath(suite).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) return -1;
            const int rc = lockBefore(fd, deadline) ? 0 : -1;
            struct stat held{}, named{};
            if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(lockPath(suite).c_str(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return fd;
            const int error = rc == 0 ? ENOENT : errno;
            ::close(fd);
            if (rc != 0) {
                errno = error;
                return -1;
            }
        }
        errno = EBUSY;
        return -1;
    }

    // Reads the suite's file afresh (never from the cache) and records it. Answers the object to
    // change: the in-memory copy when the suite is kept in memory (`inMemoryNow`), else the file's
    // (empty when absent or undecodable).
    json freshObject(const std::string& suite, bool& present, bool& undecodable, bool& inMemoryNow) {
        Look look = lookAt(jsonPath(suite), nullptr);
        std::lock_guard lock(mutex);
        const Cached* c = take(suite, std::move(look));
        present = c != nullptr;
        undecodable = c && c->kind == FileKind::undecodable;
        auto kept = inMemory.find(suite);
        inMemoryNow = kept != inMemory.end();
        if (inMemoryNow) return kept->second;
        return c && c->kind == FileKind::usable ? c->object : json::object();
    }

    // Runs `change` on a suite kept in memory (only writers change those, and they take turns).
    void changeInMemory(const std::string& suite, json object, const std::function<bool(json&)>& change) {
        const json before = object;
        if (!change(object)) return;
        std::lock_guard lock(mutex);
        if (auto it = unsaved.find(suite); it != unsaved.end()) it->second.keys.merge(changedKeys(before, object));
        inMemory.insert_or_assign(suite, std::move(object));
    }

    // Under `mutex`: a save of the suite failed; its settings stay in memory holding `object`, and
    // the keys that differ from `before` (the file's) wait to be saved.
    void notSaved(const std::string& suite, const json& before, json object, const std::string& why) {
        auto& u = unsaved[suite];
        const bool first = u.why.empty();
        u.keys.merge(changedKeys(before, object));
        u.why = why;
        inMemory.insert_or_assign(suite, std::move(object));
        if (first)
            logLine("defaults: " + jsonPath(suite) + " " + why +
                    "; the change is kept in memory and saved as soon as the file can be written");
    }

    // The reason to show while a change waits in memory (the first such suite's), posted when it
    // changed. Called with no lock held: an observer may read the settings.
    void report() {
        tellKeptAside();
        std::optional<std::string> now;
        {
            std::lock_guard lock(mutex);
            if (!unsaved.empty()) now = unsaved.begin()->second.why;
            if (now == reported) return;
            reported = now;
        }
        {
            std::lock_guard lock(gUnsavedMutex);
            gUnsaved = now;
        }
        NotificationCenter::standard().post(kSettingsSaveChanged);
    }

    // Under `writers`: writes a suite whose save failed again, the waiting keys over what the
    // file holds now (another process may have saved other keys meanwhile). True once saved.
    bool saveWaiting(const std::string& suite) {
        const std::string path = jsonPath(suite);
        std::set<std::string> keys;
        json mine;
        {
            std::lock_guard lock(mutex);
            auto u = unsaved.find(suite);
            if (u == unsaved.end()) return true;
            keys = u->second.keys;
            mine = inMemory[suite];
        }
        auto stillNot = [&](const std::string& why) {
            std::lock_guard lock(mutex);
            if (auto u = unsaved.find(suite); u != unsaved.end()) u->second.why = why;
            return false;
        };
        if (!makeFolders(folder, 0700))
            return stillNot(std::string("cannot be written (no settings folder: ") + std::strerror(errno) + ")");
        Fd lockFd(lockSuite(suite));
        if (lockFd.fd < 0)
            return stillNot(std::string("cannot be written (cannot lock ") + lockPath(suite) + ": " + std::strerror(errno) + ")");
        Look look = lookAt(path, nullptr);
        if (look.present && look.kind == FileKind::cannotRead) return stillNot("cannot be read");
        json object = look.present && look.kind == FileKind::usable ? look.object : json::object();
        if (look.present && look.kind == FileKind::undecodable) {
            std::string aside = keepAsideUnreadable(path);
            if (aside.empty())
                return stillNot(std::string("does not decode and cannot be kept aside (") + std::strerror(errno) + ")");
            keptAside(suite, path, aside);
        }
        for (const auto& key : keys) {
            if (auto it = mine.find(key); it != mine.end()) object[key] = *it;
            else object.erase(key);
        }
        std::string bytes = encodeForFile(object).dump(2, ' ', false, json::error_handler_t::replace);
        bytes += '\n';
        if (!writeFileAtomically(path, bytes, 0600))
            return stillNot(std::string("cannot be written (") + std::strerror(errno) + ")");
        struct stat st{};
        const bool statted = ::stat(path.c_str(), &st) == 0;
        std::lock_guard lock(mutex);
        unsaved.erase(suite);
        inMemory.erase(suite);
        if (statted) take(suite, Look{.present = true, .stat = keyOf(st), .object = std::move(object)});
        else cache.erase(suite);
        logLine("defaults: " + path + " is saved again");
        return true;
    }

    // Runs `change` on the suite's object under the suite's lock and writes the result when
    // `change` answers true. Never throws for file trouble: it logs, leaves the file as it was and
    // keeps the change in memory for the run.
    void mutate(const std::string& suite, const std::function<bool(json&)>& change) {
        if (!isValidSuiteName(suite)) return;
        std::lock_guard writing(writers);
        std::optional<json> kept;
        bool sweep = false, waiting = false;
        {
            std::lock_guard lock(mutex);
            if (auto it = inMemory.find(suite); it != inMemory.end()) kept = it->second;
            else sweep = firstLook(suite);
            waiting = unsaved.count(suite) > 0;
        }
        if (kept) {
            changeInMemory(suite, std::move(*kept), change);
            if (waiting) saveWaiting(suite);  // the disk may have room again
            return;
        }
        const std::string path = jsonPath(suite);
        bool present = false, undecodable = false, inMemoryNow = false;
        auto inMemoryAfter = [&](const std::string& why) {
            json object = freshObject(suite, present, undecodable, inMemoryNow);
            if (inMemoryNow) return changeInMemory(suite, std::move(object), change);  // the file cannot be read either
            const json before = object;
            change(object);
            std::lock_guard lock(mutex);
            notSaved(suite, before, std::move(object), why);
        };
        if (!makeFolders(folder, 0700)) {
            inMemoryAfter(std::string("cannot be written (no settings folder: ") + std::strerror(errno) + ")");
            return;
        }
        Fd lockFd(lockSuite(suite));
        if (lockFd.fd < 0) {
            inMemoryAfter(std::string("cannot be written (cannot lock ") + lockPath(suite) + ": " + std::strerror(errno) + ")");
            return;
        }
        if (sweep) removeDeadWritersTemporaries(path);
        // Read again under the lock (never from the cache), so another process's writes are kept.
        json object = freshObject(suite, present, undecodable, inMemoryNow);
        if (inMemoryNow) return changeInMemory(suite, std::move(object), change);  // found unreadable just now
        const json before = object;
        if (!change(object)) return;

        std::string bytes = encodeForFile(object).dump(2, ' ', false, json::error_handler_t::replace);
        bytes += '\n';
        {
            std::lock_guard lock(mutex);
            saving.insert_or_assign(suite, std::move(object));
        }
        // The save is over: the value goes to the cache with the new file's stat, or into memory.
        auto landed = [&](bool saved, const std::string& whyNot) {
            struct stat st{};
            const bool statted = saved && ::stat(path.c_str(), &st) == 0;
            std::lock_guard lock(mutex);
            auto node = saving.extract(suite);
            if (!saved) {
                cache.erase(suite);
                notSaved(suite, before, std::move(node.mapped()), whyNot);
            } else if (statted) take(suite, Look{.present = true, .stat = keyOf(st), .object = std::move(node.mapped())});
            else cache.erase(suite);
        };
        if (present && undecodable) {
            std::string aside = keepAsideUnreadable(path);
            if (aside.empty()) {
                landed(false, std::string("does not decode and cannot be kept aside (") + std::strerror(errno) + ")");
                return;
            }
            keptAside(suite, path, aside);
        }
        if (beforeSave) beforeSave(suite);
        if (!writeFileAtomically(path, bytes, 0600)) {
            landed(false, std::string("cannot be written (") + std::strerror(errno) + ")");
            return;
        }
        landed(true, {});
    }
};

FileDefaultsStore::FileDefaultsStore(std::string folder) : state_(std::make_unique<State>()) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    state_->folder = std::move(folder);
}

FileDefaultsStore::~FileDefaultsStore() = default;

std::string FileDefaultsStore::defaultFolder() { return configHome() + "/Lumeno"; }

const std::string& FileDefaultsStore::folder() const { return state_->folder; }

void FileDefaultsStore::setBeforeSaveForTesting(std::function<void(const std::string&)> hook) {
    std::lock_guard writing(state_->writers);
    state_->beforeSave = std::move(hook);
}

bool FileDefaultsStore::isValidSuiteName(const std::string& suite) {
    return !suite.empty() && suite[0] != '.' && suite.find('/') == std::string::npos &&
           suite.find('\0') == std::string::npos;
}

std::optional<json> FileDefaultsStore::read(const std::string& suite, const std::string& key) {
    if (!isValidSuiteName(suite)) return std::nullopt;
    std::lock_guard lock(state_->mutex);
    const json* object = state_->current(suite);
    if (!object) return std::nullopt;
    auto it = object->find(key);
    if (it == object->end()) return std::nullopt;
    return *it;
}

void FileDefaultsStore::write(const std::string& suite, const std::string& key, const json& value) {
    state_->mutate(suite, [&](json& object) {
        auto it = object.find(key);
        if (it != object.end() && sameValue(*it, value)) return false;  // nothing to write
        object[key] = value;
        return true;
    });
    state_->report();
}

void FileDefaultsStore::remove(const std::string& suite, const std::string& key) {
    state_->mutate(suite, [&](json& object) { return object.erase(key) > 0; });
    state_->report();
}

bool FileDefaultsStore::keepAsideIfUndecodable(const std::string& suite) {
    const bool looked = keepAsideNow(suite);
    tellKeptAside();
    return looked;
}

bool FileDefaultsStore::keepAsideNow(const std::string& suite) {
    if (!isValidSuiteName(suite)) return false;
    std::lock_guard writing(state_->writers);
    {
        std::lock_guard lock(state_->mutex);
        if (state_->inMemory.count(suite)) return true;  // left alone for this run
    }
    const std::string path = state_->jsonPath(suite);
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return true;
    Fd lockFd(state_->lockSuite(suite));
    if (lockFd.fd < 0) return false;
    bool present = false, undecodable = false, inMemoryNow = false;
    state_->freshObject(suite, present, undecodable, inMemoryNow);
    if (!present || !undecodable || inMemoryNow) return true;
    const std::string aside = keepAsideUnreadable(path);
    if (aside.empty()) {
        logLine("defaults: " + path + " could not be read nor kept aside: " + std::strerror(errno));
        return false;
    }
    {
        std::lock_guard lock(state_->mutex);
        state_->cache.erase(suite);
    }
    keptAside(suite, path, aside);
    return true;
}

bool FileDefaultsStore::retrySaving() {
    bool all = true;
    {
        std::lock_guard writing(state_->writers);
        std::vector<std::string> suites;
        {
            std::lock_guard lock(state_->mutex);
            for (const auto& [suite, u] : state_->unsaved) suites.push_back(suite);
        }
        for (const auto& suite : suites) all = state_->saveWaiting(suite) && all;
    }
    state_->report();
    return all;
}

std::vector<std::string> FileDefaultsStore::keys(const std::string& suite) {
    std::vector<std::string> out;
    if (!isValidSuiteName(suite)) return out;
    std::lock_guard lock(state_->mutex);
    const json* object = state_->current(suite);
    if (!object) return out;
    for (auto it = object->begin(); it != object->end(); ++it) out.push_back(it.key());
    return out;
}

void FileDefaultsStore::removeSuite(const std::string& suite) {
    if (!isValidSuiteName(suite)) return;
    std::lock_guard writing(state_->writers);
    Fd lockFd(::open(state_->lockPath(suite).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (lockFd.fd >= 0 && !lockBefore(lockFd.fd, std::chrono::steady_clock::now() + kSuiteLockWait)) {
        logLine("defaults: cannot remove " + state_->jsonPath(suite) + ": its lock " + state_->lockPath(suite) +
                " is held by someone else");
        return;
    }
    const std::string path = state_->jsonPath(suite);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        logLine("defaults: cannot remove " + path + ": " + std::strerror(errno));
    // The lock file goes with its suite; a writer that opened it before this removal sees that it
    // holds a removed lock and opens the new one.
    if (lockFd.fd >= 0) ::unlink(state_->lockPath(suite).c_str());
    fsyncFolder(state_->folder);
    // Forgotten only now: a read in the meantime may still see the old settings, never a
    // half-removed suite that stays in memory.
    std::lock_guard lock(state_->mutex);
    state_->inMemory.erase(suite);
    state_->unsaved.erase(suite);
    state_->cache.erase(suite);
}

void FileDefaultsStore::update(const std::string& suite, const std::string& key,
                               const std::function<std::optional<json>(std::optional<json>)>& change) {
    state_->mutate(suite, [&](json& object) {
        std::optional<json> current;
        auto it = object.find(key);
        if (it != object.end()) current = *it;
        std::optional<json> next = change(current);
        if (!next) return object.erase(key) > 0;
        if (current && sameValue(*current, *next)) return false;
        object[key] = std::move(*next);
        return true;
    });
    state_->report();
}

}  // namespace scrivlet::platform
