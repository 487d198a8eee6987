#include "backends/x11/PrivateOpen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>

#include "backends/x11/DesktopEntries.h"
#include "backends/x11/Launch.h"
#include "core/formats/FormatsText.h"
#include "core/text/PercentEncoding.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

namespace scrivlet::x11 {
namespace {

std::string fileUrl(const std::string& path) { return "file://" + text::percentEncoded(path, "/"); }

// The desktop entry's string escapes (\s \n \t \r \\) undone.
std::string unescapedValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[i + 1];
        if (std::string_view("sntr\\").find(next) == std::string_view::npos) {
            out += value[i];  // the Exec quoting's own escape, undone below
            continue;
        }
        ++i;
        out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return out;
}

// The first line of what xdg-mime prints, within a few seconds; none otherwise.
std::optional<std::string> httpHandler() {
    const auto xdgMime = findProgram("xdg-mime");
    if (!xdgMime) return std::nullopt;
    auto started = platform::startBoundChild({*xdgMime, "query", "default", "x-scheme-handler/http"});
    auto* child = std::get_if<platform::BoundChild>(&started);
    if (!child) return std::nullopt;
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < 512 && out.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{child->output, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(child->output, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    platform::endBoundChild(*child, 0.5);
    out = out.substr(0, out.find('\n'));
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
    if (out.empty() || out.find('/') != std::string::npos || !out.ends_with(".desktop")) return std::nullopt;
    return out;
}

constexpr std::string_view kPagesPrefix = "lumeno-pages";
// The file in a page folder that its run keeps locked for as long as it lives: the kernel lets go
// of the lock when the run ends, however it ends, so a folder whose lock can be taken is spent.
constexpr std::string_view kHeldName = "held";
// A folder without that lock (one still being made, or made by a version without it) is taken
// for spent only once it has been left alone this long.
constexpr std::time_t kUnheldSpentSeconds = 60;

struct Pages {
    std::mutex mutex;
    std::optional<std::string> folder;
    int held = -1;
    bool swept = false;
};

Pages& pages() {
    static auto* p = new Pages;
    return *p;
}

bool spentPagesFolder(const std::string& folder) {
    const std::string held = folder + "/" + std::string(kHeldName);
    const int fd = ::open(held.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        return errno == ENOENT && ::lstat(folder.c_str(), &st) == 0 && std::time(nullptr) - st.st_mtime >= kUnheldSpentSeconds;
    }
    struct stat st {};
    const bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

std::size_t sweepLocked(Pages& p) {
    p.swept = true;
    return platform::removeSpentPrivateFolders(kPagesPrefix, spentPagesFolder);
}

// Locks the new folder's file for this run. It is locked under another name and then named, so a
// sweep never finds it there unlocked.
int holdFolder(const std::string& folder) {
    const std::string temporary = folder + "/" + std::string(kHeldName) + "-new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::rename(temporary.c_str(), (folder + "/" + std::string(kHeldName)).c_str()) == 0)
        return fd;
    ::close(fd);
    ::unlink(temporary.c_str());
    return -1;
}

// The folder the pages go in, made once for the run; none when it cannot be made. The first time,
// the pages of earlier runs that ended without removing theirs (killed) go, if the start has not
// swept them already.
std::optional<std::string> pagesFolder() {
    auto& p = pages();
    std::lock_guard lock(p.mutex);
    if (!p.swept) sweepLocked(p);
    struct stat st {};
    if (!p.folder || ::stat(p.folder->c_str(), &st) != 0) {
        if (p.held >= 0) ::close(p.held);
        p.held = -1;
        p.folder = platform::makePrivateFolder(kPagesPrefix);
        if (p.folder) p.held = holdFolder(*p.folder);
    }
    return p.folder;
}

}  // namespace

std::string forwardingPage(std::string_view address) {
    const std::string target = formats::detail::escapeAttribute(address);
    return "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0;url=" + target + "\"><title>Lumeno</title></head>"
           "<body><p><a href=\"" + target + "\">Continue to sign in to Lumeno</a></p></body></html>\n";
}

std::vector<std::string> execCommand(std::string_view exec, const std::string& url, const std::string& path) {
    const std::string value = unescapedValue(exec);
    std::vector<std::string> words;
    std::string word;
    // A word that was a field code alone and gave nothing is left out; a quoted empty word stays.
    bool inWord = false, quoted = false, placed = false, keepEmpty = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < value.size() && std::string_view("\"`$\\").find(value[i + 1]) != std::string_view::npos) {
                word += value[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord && (!word.empty() || keepEmpty)) words.push_back(std::move(word));
            word.clear();
            inWord = keepEmpty = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = keepEmpty = true;
        } else if (c == '%' && i + 1 < value.size()) {
            const char code = value[++i];
            if (code == '%') {
                word += '%';
            } else if (code == 'u' || code == 'U') {
                word += url;
                placed = true;
            } else if (code == 'f' || code == 'F') {
                word += path;
                placed = true;
            }  // %i %c %k and the deprecated codes say nothing the page needs
        } else {
            word += c;
        }
    }
    if (quoted) return {};
    if (inWord && (!word.empty() || keepEmpty)) words.push_back(std::move(word));
    if (words.empty()) return {};
    if (!placed) words.push_back(url);
    return words;
}

std::optional<std::string> entryExec(const std::string& id, const std::vector<std::string>& dataDirs) {
    for (const auto& dir : dataDirs) {
        std::ifstream in(dir + "/applications/" + id);
        if (!in) continue;
        bool mainGroup = false;
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("[")) mainGroup = line == "[Desktop Entry]";
            else if (mainGroup && line.starts_with("Exec=")) return line.substr(5);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

void removePages() {
    auto& p = pages();
    std::lock_guard lock(p.mutex);
    if (!p.folder) return;
    ::unlink((*p.folder + "/signin.html").c_str());
    ::unlink((*p.folder + "/" + std::string(kHeldName)).c_str());
    if (p.held >= 0) ::close(p.held);
    p.held = -1;
    ::rmdir(p.folder->c_str());
    p.folder.reset();
}

std::size_t removeSpentPages() {
    auto& p = pages();
    std::lock_guard lock(p.mutex);
    return sweepLocked(p);
}

std::optional<std::string> openPrivately(std::string_view address) {
    const auto handler = httpHandler();
    if (!handler) return std::string("xdg-mime names no handler for http addresses");
    const auto exec = entryExec(*handler, xdgDataDirs());
    if (!exec) return "the http handler " + *handler + " has no desktop entry with a command";
    const auto folder = pagesFolder();
    if (!folder) return std::string("no folder only this user can enter could be made for the page");
    const std::string page = *folder + "/signin.html";
    if (!platform::writeFileAtomically(page, forwardingPage(address), 0600))
        return "the page could not be written in " + *folder;
    auto command = execCommand(*exec, fileUrl(page), page);
    if (command.empty()) return "the command of " + *handler + " cannot be read";
    if (command[0].find('/') == std::string::npos) {
        const auto found = findProgram(command[0]);
        if (!found) return command[0] + " (the http handler) is not installed";
        command[0] = *found;
    } else if (::access(command[0].c_str(), X_OK) != 0) {
        return command[0] + " (the http handler) cannot be started";
    }
    // A browser that starts anew keeps running: it took the page. One already running hands the
    // page over and ends at once.
    const auto status = launchAndWait(command, 3.0);
    if (!status || *status == 0) return std::nullopt;
    return *handler + " ended with status " + std::to_string(*status);
}

}  // namespace scrivlet::x11
