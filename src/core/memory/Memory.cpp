#include "core/memory/Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/foundation/Log.h"
#include "core/foundation/SaveSoon.h"
#include "core/memory/MemoryState.h"
#include "platform/Notifications.h"
#include "platform/Paths.h"

namespace scrivlet::Memory {
namespace {

// A full memory is a few hundred kilobytes; a file far larger than that is no memory file.
constexpr std::size_t kMaxFileBytes = 16u << 20;

enum class FileState {
    usable,       // missing or read: saves replace it
    keepAside,    // does not decode: kept aside before the first save
    leaveAlone,   // could not be read, or not kept aside: never saved over in this process
};

struct State {
    std::recursive_mutex mutex;
    Store store;
    bool loaded = false;
    std::optional<std::string> override;
    FileState file = FileState::usable;
    // This process could not read or decode the file, so what the memory holds now is not what the
    // user has learnt: there is nothing of its own to push to the account until the account's copy
    // has been taken in (or the user forgot everything).
    bool fileLost = false;
    EntryId lastEntry = 0;
    bool unsaved = false;  // a change waits for its deferred save
    std::uint64_t generation = 0;
    bool distilling = false;
};

State& state() {
    static auto* s = new State;  // never destroyed: a background distillation may outlive main()
    return *s;
}

SaveSoon& laterSave() {
    static auto* later = new SaveSoon(kJournalSaveDelay, [] { saveWaiting(); });
    return *later;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads the file once; decides what saves may do with it.
void load() {
    auto& s = state();
    if (s.loaded) return;
    s.loaded = true;  // before reading, so a failed read is never retried
    const std::string path = fileURL();
    platform::removeDeadWritersTemporaries(path);
    // Non-blocking, so a pipe put in the file's place cannot hang the program; it is no store either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    auto cannotRead = [&](int error) {
        detail::log(std::string("memory: the store cannot be read (") + std::strerror(error) +
                    "), so it is left as it is and not saved over in this run");
        s.file = FileState::leaveAlone;
        s.fileLost = true;
    };
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) cannotRead(errno);  // else: no memory yet
        return;
    }
    struct stat st{};
    std::optional<std::string> bytes;
    bool tooLarge = false;
    int readError = 0;
    if (::fstat(fd, &st) != 0) {
        readError = errno;
    } else if (!S_ISREG(st.st_mode)) {
        readError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        tooLarge = static_cast<std::size_t>(st.st_size) > kMaxFileBytes;
        if (!tooLarge) bytes = platform::readFd(fd, kMaxFileBytes);
        if (!bytes) readError = errno;
    }
    ::close(fd);
    if (!bytes && !tooLarge) {
        cannotRead(readError);
        return;
    }
    auto decoded = bytes ? decodeStore(*bytes) : std::nullopt;
    if (!decoded) {
        detail::log("memory: unreadable store, starting fresh");
        s.file = FileState::keepAside;
        s.fileLost = true;
        return;
    }
    for (auto& entry : decoded->journal) entry.entry = ++s.lastEntry;
    s.store = std::move(*decoded);
}

bool exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

// Copies of the file that the memory left beside it: kept aside as unreadable, or half-written by
// a process that ended mid-save.
std::vector<std::string> leftovers(const std::string& path) {
    std::vector<std::string> out;
    const std::string name = nameOf(path);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.starts_with(name + ".unreadable-") || entry.starts_with(name + ".tmp-"))
            out.push_back(it->path().string());
    }
    return out;
}

}  // namespace

std::recursive_mutex& lock() { return state().mutex; }

std::string fileURL() {
    std::lock_guard guard(lock());
    if (state().override) return *state().override;
    return platform::dataHome() + "/Scrivlet/memory.json";
}

std::optional<std::string> fileOverride() {
    std::lock_guard guard(lock());
    return state().override;
}

void setFileOverride(std::optional<std::string> path) {
    std::lock_guard guard(lock());
    auto& s = state();
    if (s.unsaved) detail::save();
    laterSave().forget();
    s.override = std::move(path);
    s.loaded = false;
    s.store = Store{};
    s.file = FileState::usable;
    s.fileLost = false;
    ++s.generation;
}

void saveWaiting() {
    std::lock_guard guard(lock());
    if (state().unsaved) detail::save();
}

const Store& loadedStore() { return detail::store(); }

Store snapshot() {
    std::lock_guard guard(lock());
    return detail::store();
}

namespace detail {

Store& store() {
    load();
    return state().store;
}

bool fileLost() {
    load();
    return state().fileLost;
}

bool save(bool replaceUnreadable) {
    auto& s = state();
    load();
    s.unsaved = false;  // the whole store is written (or, failing that, kept for the run)
    if (s.file == FileState::leaveAlone) {
        if (!replaceUnreadable) return false;
        s.file = FileState::keepAside;  // its bytes go aside, never under the new file
    }
    const std::string path = fileURL();
    platform::makeFolders(folderOf(path), 0700);
    if (s.file == FileState::keepAside) {
        const std::string aside = platform::keepAsideUnreadable(path);
        if (aside.empty() && exists(path)) {
            log("memory: could not keep the unreadable store aside, so it is not saved over in this run");
            s.file = FileState::leaveAlone;
            return false;
        }
        if (!aside.empty()) log("memory: kept the unreadable store aside as " + nameOf(aside));
        s.file = FileState::usable;
    }
    if (replaceUnreadable) s.fileLost = false;
    if (platform::writeFileAtomically(path, encodeStore(s.store), 0600)) return true;
    // A full or read-only disk: the change stays waiting and is saved again a little later, until
    // the file takes it (or at quit), rather than living only as long as this run.
    log(std::string("memory: the store could not be saved (") + std::strerror(errno) + "); it is saved again shortly");
    s.unsaved = true;
    laterSave().ask();
    return false;
}

void saveSoon() {
    state().unsaved = true;
    laterSave().ask();
}

bool eraseFiles() {
    auto& s = state();
    s.unsaved = false;
    s.store = Store{};
    s.loaded = true;
    // Forgetting is the user's word to destroy what the file holds, readable or not.
    s.file = FileState::usable;
    s.fileLost = false;
    const std::string path = fileURL();
    const std::string empty = encodeStore(Store{});
    platform::makeFolders(folderOf(path), 0700);
    if (!platform::writeFileAtomically(path, empty, 0600)) ::unlink(path.c_str());
    for (const auto& copy : leftovers(path)) ::unlink(copy.c_str());

    const bool fileGone = !exists(path) || platform::readFile(path, kMaxFileBytes) == empty;
    const bool copiesGone = leftovers(path).empty();
    return fileGone && copiesGone;
}

EntryId newEntryId() { return ++state().lastEntry; }

Signal* entry(EntryId id) {
    for (auto& e : store().journal)
        if (e.entry == id) return &e;
    return nullptr;
}

std::uint64_t generation() { return state().generation; }
void bumpGeneration() { ++state().generation; }
bool& distilling() { return state().distilling; }

void post(const char* name) { platform::NotificationCenter::standard().post(name); }
void log(std::string_view message) { Log::line(message); }

}  // namespace detail
}  // namespace scrivlet::Memory
