#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/Clock.h"

namespace scrivlet::platform {
namespace {

std::optional<std::string> absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return std::nullopt;
    std::string s(v);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void fsyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}


std::string home() {
    if (auto h = absoluteEnv("HOME")) return *h;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    return "/";
}

std::string configHome() {
    if (auto v = absoluteEnv("XDG_CONFIG_HOME")) return *v;
    std::string h = home();
    return (h == "/" ? "" : h) + "/.config";
}

std::string dataHome() {
    if (auto v = absoluteEnv("XDG_DATA_HOME")) return *v;
    std::string h = home();
    return (h == "/" ? "" : h) + "/.local/share";
}

std::string stateHome() {
    if (auto v = absoluteEnv("XDG_STATE_HOME")) return *v;
    std::string h = home();
    return (h == "/" ? "" : h) + "/.local/state";
}

std::optional<std::string> runtimeDir() { return absoluteEnv("XDG_RUNTIME_DIR"); }

std::string tempDir() {
    if (auto v = absoluteEnv("TMPDIR")) return *v;
    return "/tmp";
}

bool makeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = folderOf(path);
    if (parent != path && parent != "." && parent != "/" && !makeFolders(parent, mode)) return false;
    if (::mkdir(path.c_str(), mode) == 0) {
        ::chmod(path.c_str(), mode);  // regardless of the umask
        return true;
    }
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::vector<std::string> privateFolderParents() {
    std::vector<std::string> parents;
    if (const auto runtime = runtimeDir()) parents.push_back(*runtime);
    parents.push_back(tempDir());
    parents.push_back("/tmp");
    return parents;
}

// "<prefix>-" and six characters of mkdtemp's.
bool madeByMakePrivateFolder(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 7 || !name.starts_with(prefix) || name[prefix.size()] != '-') return false;
    for (char c : name.substr(prefix.size() + 1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::optional<std::string> makePrivateFolder(std::string_view prefix) {
    // A socket's address holds 107 bytes: room for the folder and a short name within it.
    constexpr std::size_t kLongest = 80;
    for (const auto& parent : privateFolderParents()) {
        std::string name = parent + "/" + std::string(prefix) + "-XXXXXX";
        if (name.size() > kLongest) continue;
        // mkdtemp makes it 0700, whatever the umask.
        if (::mkdtemp(name.data())) return name;
    }
    return std::nullopt;
}


std::size_t removeSpentPrivateFolders(std::string_view prefix, const std::function<bool(const std::string&)>& spent) {
    std::size_t removed = 0;
    std::vector<std::string> seen;
    for (const auto& parent : privateFolderParents()) {
        if (std::find(seen.begin(), seen.end(), parent) != seen.end()) continue;
        seen.push_back(parent);
        DIR* dir = ::opendir(parent.c_str());
        if (!dir) continue;
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(dir))
            if (madeByMakePrivateFolder(entry->d_name, prefix)) candidates.push_back(parent + "/" + entry->d_name);
        ::closedir(dir);
        for (const auto& folder : candidates) {
            // Only a real folder of this user's, closed to others, as makePrivateFolder makes them;
            // what is checked is the folder opened (never through a link), and what is emptied is
            // that same folder.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat st {};
            DIR* inside = nullptr;
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
                spent(folder))
                inside = ::fdopendir(fd);
            if (!inside) {
                ::close(fd);
                continue;
            }
            while (const dirent* entry = ::readdir(inside))
                if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                    ::unlinkat(::dirfd(inside), entry->d_name, 0);
            ::closedir(inside);
            if (::rmdir(folder.c_str()) == 0) ++removed;
        }
    }
    return removed;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    static std::atomic<unsigned long> counter{0};
    std::string tmp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        const int error = errno;  // the caller may report why; the clean-up must not hide it
        ::unlink(tmp.c_str());
        errno = error;
        return false;
    }
    fsyncFolder(folderOf(path));
    return true;
}

std::size_t removeDeadWritersTemporaries(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string prefix = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::size_t removed = 0;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) continue;
        // "<pid>-<n>": the writer's process id comes first.
        const std::string_view rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || dash > 9) continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dash)) {
            if (c < '0' || c > '9') digits = false;
            else pid = pid * 10 + (c - '0');
        }
        if (!digits || pid <= 0 || pid == self) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    if (removed > 0) fsyncFolder(folder);
    return removed;
}

std::optional<std::string> readFd(int fd, std::size_t maxBytes) {
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) return std::nullopt;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes)
        out = readFd(fd, maxBytes);
    ::close(fd);
    return out;
}

std::string compactUtcStamp(std::chrono::system_clock::time_point t) {
    std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string keepAsideUnreadable(const std::string& path) {
    std::string base = path + ".unreadable-" + compactUtcStamp(Clock::current().now());
    for (int i = 1; i < 1000; ++i) {
        std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        // link + unlink never replaces an existing file, unlike rename.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            fsyncFolder(folderOf(path));
            return target;
        }
        if (errno == EEXIST) continue;
        // Hard links may be unsupported on the file system: fall back to rename on a free name.
        struct stat st{};
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) {
            fsyncFolder(folderOf(path));
            return target;
        }
        return {};
    }
    return {};
}

}  // namespace scrivlet::platform
