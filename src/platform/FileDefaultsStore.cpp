// FileDefaultsStore: one JSON file per suite, shared safely between threads and processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/Defaults.h"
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

StatKey keyOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

}  // namespace

struct FileDefaultsStore::State {
    std::string folder;
    std::mutex mutex;

    // What a suite's file held when it was last looked at.
    enum class FileKind {
        usable,       // read and decoded
        undecodable,  // read, but not a settings object (or too large): kept aside before a write
        cannotRead,   // there, but not readable as a file (permissions, a pipe, a folder)
    };
    struct Cached {
        StatKey stat;
        FileKind kind = FileKind::usable;
        json object = json::object();
    };
    std::map<std::string, Cached> cache;
    // Suites whose file this process will not write: it could not be read (never saved over, as it
    // may hold the user's settings), or a write failed. Their settings live here for the run.
    std::map<std::string, json> inMemory;
    // Suites whose leftover temporary files have been looked at in this process.
    std::set<std::string> swept;

    std::string jsonPath(const std::string& suite) const { return folder + "/" + suite + ".json"; }
    std::string lockPath(const std::string& suite) const { return folder + "/" + suite + ".lock"; }

    // Keeps the suite in memory from now on, starting from `object`; one log line says why.
    json& keepInMemory(const std::string& suite, json object, const std::string& why) {
        auto [it, inserted] = inMemory.try_emplace(suite, std::move(object));
        if (inserted)
            logLine("defaults: " + jsonPath(suite) + " " + why +
                    "; it is left as it is and the settings are kept in memory for this run");
        return it->second;
    }

    // The suite's current contents (under `mutex`). `exists` tells whether a file (readable or
    // not) is there. With `fresh`, the file is read even when the stat triple matches the cache.
    const Cached* load(const std::string& suite, bool fresh, bool& exists) {
        exists = false;
        const std::string path = jsonPath(suite);
        if (swept.insert(suite).second) removeDeadWritersTemporaries(path);
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                cache.erase(suite);
                return nullptr;
            }
            exists = true;  // there, but we cannot look at it
            return remember(suite, StatKey{}, FileKind::cannotRead, json::object());
        }
        exists = true;
        auto hit = cache.find(suite);
        if (!fresh && hit != cache.end() && hit->second.stat == keyOf(st)) return &hit->second;

        // Non-blocking: a pipe or a device put in the file's place must not hang the program.
        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.fd < 0) {
            if (errno == ENOENT) {  // removed since the stat
                cache.erase(suite);
                exists = false;
                return nullptr;
            }
            return remember(suite, keyOf(st), FileKind::cannotRead, json::object());
        }
        if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode))
            return remember(suite, keyOf(st), FileKind::cannotRead, json::object());
        if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
            return remember(suite, keyOf(st), FileKind::undecodable, json::object());
        errno = 0;
        auto bytes = readFd(fd.fd, kMaxFileBytes);
        if (!bytes) {
            // Grown past the bound since the stat reads as too large; anything else is a read error.
            const bool tooLarge = errno == 0;
            return remember(suite, keyOf(st), tooLarge ? FileKind::undecodable : FileKind::cannotRead, json::object());
        }
        json parsed = parseJson(*bytes);
        if (parsed.is_discarded() || !parsed.is_object())
            return remember(suite, keyOf(st), FileKind::undecodable, json::object());
        return remember(suite, keyOf(st), FileKind::usable, decodeFromFile(std::move(parsed)));
    }

    const Cached* remember(const std::string& suite, StatKey key, FileKind kind, json object) {
        auto& c = cache[suite];
        c.stat = key;
        c.kind = kind;
        c.object = std::move(object);
        if (kind == FileKind::cannotRead) keepInMemory(suite, json::object(), "cannot be read");
        return &c;
    }

    // The suite's object for reading: the in-memory copy of a suite left alone, else the file's.
    // Null when there is none.
    const json* current(const std::string& suite) {
        bool exists = false;
        const Cached* c = inMemory.count(suite) ? nullptr : load(suite, false, exists);
        if (auto it = inMemory.find(suite); it != inMemory.end()) return &it->second;
        if (!c || c->kind != FileKind::usable) return nullptr;
        return &c->object;
    }

    // Opens and locks the suite's lock file. A lock file removed (with its suite) between the
    // open and the lock is no lock at all: open the new one.
    int lockSuite(const std::string& suite) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::open(lockPath(suite).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) return -1;
            int rc;
            while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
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

    // Runs `change` on the suite's object under the suite's lock and writes the result when
    // `change` answers true. Never throws for file trouble: it logs, leaves the file as it was and
    // keeps the change in memory for the run.
    void mutate(const std::string& suite, const std::function<bool(json&)>& change) {
        if (!isValidSuiteName(suite)) return;
        std::lock_guard lock(mutex);
        if (auto it = inMemory.find(suite); it != inMemory.end()) {
            change(it->second);
            return;
        }
        auto inMemoryAfter = [&](const std::string& why) {
            bool exists = false;
            const Cached* c = load(suite, true, exists);
            if (auto it = inMemory.find(suite); it != inMemory.end()) {  // the file cannot be read either
                change(it->second);
                return;
            }
            json object = c && c->kind == FileKind::usable ? c->object : json::object();
            change(object);
            keepInMemory(suite, std::move(object), why);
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
        // Read again under the lock (never from the cache), so another process's writes are kept.
        bool exists = false;
        const Cached* loaded = load(suite, true, exists);
        if (auto it = inMemory.find(suite); it != inMemory.end()) {  // found unreadable just now
            change(it->second);
            return;
        }
        const bool undecodable = loaded && loaded->kind == FileKind::undecodable;
        json object = loaded && !undecodable ? loaded->object : json::object();
        if (!change(object)) return;

        const std::string path = jsonPath(suite);
        if (exists && undecodable) {
            std::string aside = keepAsideUnreadable(path);
            if (aside.empty()) {
                keepInMemory(suite, std::move(object),
                             std::string("does not decode and cannot be kept aside (") + std::strerror(errno) + ")");
                return;
            }
            logLine("defaults: " + path + " could not be read; kept it aside as " + aside);
        }
        std::string bytes = encodeForFile(object).dump(2, ' ', false, json::error_handler_t::replace);
        bytes += '\n';
        if (!writeFileAtomically(path, bytes, 0600)) {
            const std::string why = std::string("cannot be written (") + std::strerror(errno) + ")";
            cache.erase(suite);
            keepInMemory(suite, std::move(object), why);
            return;
        }
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) remember(suite, keyOf(st), FileKind::usable, std::move(object));
        else cache.erase(suite);
    }
};

FileDefaultsStore::FileDefaultsStore(std::string folder) : state_(std::make_unique<State>()) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    state_->folder = std::move(folder);
}

FileDefaultsStore::~FileDefaultsStore() = default;

std::string FileDefaultsStore::defaultFolder() { return configHome() + "/Lumeno"; }

const std::string& FileDefaultsStore::folder() const { return state_->folder; }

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
}

void FileDefaultsStore::remove(const std::string& suite, const std::string& key) {
    state_->mutate(suite, [&](json& object) { return object.erase(key) > 0; });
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
    std::lock_guard lock(state_->mutex);
    state_->inMemory.erase(suite);
    state_->cache.erase(suite);
    Fd lockFd(::open(state_->lockPath(suite).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (lockFd.fd >= 0)
        while (::flock(lockFd.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    const std::string path = state_->jsonPath(suite);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        logLine("defaults: cannot remove " + path + ": " + std::strerror(errno));
    // The lock file goes with its suite; a writer that opened it before this removal sees that it
    // holds a removed lock and opens the new one.
    if (lockFd.fd >= 0) ::unlink(state_->lockPath(suite).c_str());
    fsyncFolder(state_->folder);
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
}

}  // namespace scrivlet::platform
