// FileDefaultsStore: one JSON file per suite, shared safely between threads and processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/PlatformLog.h"

namespace scrivlet::platform {

using json = nlohmann::json;

namespace {

// ---- base64, for binary values in the file ----

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::vector<std::uint8_t>& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        std::uint32_t v = in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        std::uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict standard base64 with padding; none on anything else.
std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int a = base64Value(in[i]), b = base64Value(in[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        int pad = 0;
        if (last && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
        int c = pad >= 2 ? 0 : base64Value(in[i + 2]);
        int d = pad >= 1 ? 0 : base64Value(in[i + 3]);
        if (c < 0 || d < 0) return std::nullopt;
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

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

    struct Cached {
        StatKey stat;
        bool unreadable = false;
        json object = json::object();
    };
    std::map<std::string, Cached> cache;

    std::string jsonPath(const std::string& suite) const { return folder + "/" + suite + ".json"; }
    std::string lockPath(const std::string& suite) const { return folder + "/" + suite + ".lock"; }

    // The suite's current contents (under `mutex`). `exists` tells whether a file (readable or
    // not) is there. With `fresh`, the file is read even when the stat triple matches the cache.
    const Cached* load(const std::string& suite, bool fresh, bool& exists) {
        exists = false;
        const std::string path = jsonPath(suite);
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                cache.erase(suite);
                return nullptr;
            }
            exists = true;  // there, but we cannot look at it
            return remember(suite, StatKey{}, true, json::object());
        }
        exists = true;
        auto hit = cache.find(suite);
        if (!fresh && hit != cache.end() && hit->second.stat == keyOf(st)) return &hit->second;

        Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.fd < 0) {
            if (errno == ENOENT) {  // removed since the stat
                cache.erase(suite);
                exists = false;
                return nullptr;
            }
            return remember(suite, keyOf(st), true, json::object());
        }
        if (::fstat(fd.fd, &st) != 0) return remember(suite, StatKey{}, true, json::object());
        if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxFileBytes)
            return remember(suite, keyOf(st), true, json::object());
        auto bytes = readFd(fd.fd, kMaxFileBytes);
        if (!bytes) return remember(suite, keyOf(st), true, json::object());
        json parsed = json::parse(*bytes, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) return remember(suite, keyOf(st), true, json::object());
        return remember(suite, keyOf(st), false, decodeFromFile(std::move(parsed)));
    }

    const Cached* remember(const std::string& suite, StatKey key, bool unreadable, json object) {
        auto& c = cache[suite];
        c.stat = key;
        c.unreadable = unreadable;
        c.object = std::move(object);
        return &c;
    }

    // Runs `change` on the suite's object under the suite's lock and writes the result when
    // `change` answers true. Never throws for file trouble: it logs and leaves the file as it was.
    void mutate(const std::string& suite, const std::function<bool(json&)>& change) {
        if (!isValidSuiteName(suite)) return;
        std::lock_guard lock(mutex);
        if (!makeFolders(folder, 0700)) {
            logLine("defaults: cannot create the settings folder " + folder + ": " + std::strerror(errno));
            return;
        }
        Fd lockFd(::open(lockPath(suite).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lockFd.fd < 0) {
            logLine("defaults: cannot open " + lockPath(suite) + ": " + std::strerror(errno));
            return;
        }
        while (::flock(lockFd.fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                logLine("defaults: cannot lock " + lockPath(suite) + ": " + std::strerror(errno));
                return;
            }
        }
        // Read again under the lock (never from the cache), so another process's writes are kept.
        bool exists = false;
        const Cached* current = load(suite, true, exists);
        const bool unreadable = current && current->unreadable;
        json object = current && !unreadable ? current->object : json::object();
        if (!change(object)) return;

        const std::string path = jsonPath(suite);
        if (exists && unreadable) {
            std::string aside = keepAsideUnreadable(path);
            if (aside.empty()) {
                logLine("defaults: " + path + " cannot be read and cannot be kept aside (" + std::strerror(errno) +
                        "); not writing over it");
                return;
            }
            logLine("defaults: " + path + " could not be read; kept it aside as " + aside);
        }
        std::string bytes = encodeForFile(object).dump(2, ' ', false, json::error_handler_t::replace);
        bytes += '\n';
        if (!writeFileAtomically(path, bytes, 0600)) {
            logLine("defaults: cannot write " + path + ": " + std::strerror(errno));
            cache.erase(suite);
            return;
        }
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) remember(suite, keyOf(st), false, std::move(object));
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
    bool exists = false;
    const State::Cached* c = state_->load(suite, false, exists);
    if (!c || c->unreadable) return std::nullopt;
    auto it = c->object.find(key);
    if (it == c->object.end()) return std::nullopt;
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
    bool exists = false;
    const State::Cached* c = state_->load(suite, false, exists);
    if (!c || c->unreadable) return out;
    for (auto it = c->object.begin(); it != c->object.end(); ++it) out.push_back(it.key());
    return out;
}

void FileDefaultsStore::removeSuite(const std::string& suite) {
    if (!isValidSuiteName(suite)) return;
    std::lock_guard lock(state_->mutex);
    Fd lockFd(::open(state_->lockPath(suite).c_str(), O_RDWR | O_CLOEXEC));
    if (lockFd.fd >= 0)
        while (::flock(lockFd.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    const std::string path = state_->jsonPath(suite);
    if (::unlink(path.c_str()) == 0) {
        fsyncFolder(state_->folder);
    } else if (errno != ENOENT) {
        logLine("defaults: cannot remove " + path + ": " + std::strerror(errno));
    }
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
}

}  // namespace scrivlet::platform
