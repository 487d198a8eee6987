#include "core/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/foundation/ProcessArgs.h"
#include "core/text/Dates.h"
#include "core/text/KeyScrub.h"
#include "core/text/OutsideText.h"
#include "core/text/Regex.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PlatformLog.h"

namespace scrivlet {
namespace {

struct LogState {
    std::mutex mutex;
    std::optional<std::string> path;
    std::string who = "app";
    int fd = -1;
    std::string lastMessage;
    long repeats = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

std::atomic<bool> gEnabled{false};
std::once_flag gDecided;

void decide() {
    std::call_once(gDecided, [] {
        auto& s = state();
        const char* debug = std::getenv("GW_DEBUG");
        const char* file = std::getenv("SCRIVLET_LOG");
        if (file) s.path = file;
        for (const auto& a : args()) {
            if (a.rfind("--", 0) == 0) {
                s.who = "cli";
                break;
            }
        }
        gEnabled.store(debug != nullptr || file != nullptr, std::memory_order_release);
    });
}

// Only the user may read the log file: its lines quote words of the user's text. So the file must
// be the user's own regular file (not a link, a pipe, nor another account's file in a shared
// folder, which would be handing them the text). One of the user's that others could read may be
// held open by another account already: its mode is left alone, it is renamed aside, and the
// lines go to a new private file of that name.
void refuseLogFile(const std::string& path, const std::string& why) {
    static std::once_flag said;
    std::call_once(said, [&] {
        platform::writeAll(STDERR_FILENO, "the log file " + text::oneLine(path) + " " + why + " — nothing is written to it\n");
    });
}

int openLogFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            refuseLogFile(path, errno == ELOOP ? "is a symbolic link" : std::string("cannot be opened (") + std::strerror(errno) + ")");
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(fd);
            refuseLogFile(path, "is not a private file of this user's");
            return -1;
        }
        if ((st.st_mode & 077) == 0) return fd;
        ::close(fd);
        const std::string aside = path + ".open-to-others";
        if (attempt > 0 || ::rename(path.c_str(), aside.c_str()) != 0) {
            refuseLogFile(path, "is open to other accounts and cannot be set aside");
            return -1;
        }
        platform::writeAll(STDERR_FILENO, "the log file " + text::oneLine(path) + " was open to other accounts: it is kept as " +
                                              text::oneLine(aside) + " and a new private one takes its place\n");
    }
    return -1;
}

// The descriptor to append to, re-opened when the file was removed or replaced (for example by
// log rotation) so that lines keep landing in the file of that name.
int sinkLocked(LogState& s) {
    if (!s.path) return -1;
    if (s.fd >= 0) {
        struct stat open{}, named{};
        if (::fstat(s.fd, &open) == 0) {
            bool gone = ::stat(s.path->c_str(), &named) != 0;
            if (gone || named.st_ino != open.st_ino || named.st_dev != open.st_dev) {
                ::close(s.fd);
                s.fd = openLogFile(*s.path);
            }
        }
        return s.fd;
    }
    s.fd = openLogFile(*s.path);
    return s.fd;
}

void lineLocked(LogState& s, std::string_view message) {
    if (message == s.lastMessage) {
        ++s.repeats;
        return;
    }
    if (s.repeats >= 1) {
        long n = s.repeats;
        s.repeats = 0;
        s.lastMessage.clear();
        std::string summary = "  ⤷ the line above repeated " + std::to_string(n) + " more time";
        if (n != 1) summary += "s";
        lineLocked(s, summary);
    }
    s.lastMessage.assign(message);
    std::string out = "[" + text::formatLocalTimeOfDayMillis(platform::Clock::current().now()) + "] [" + s.who + "] ";
    // Scrubbed as the line leaves, whatever made it: a key split when a text was cleaned can be
    // whole again in a line quoting what became of that text.
    out.append(text::keyOutOfSight()(message));
    out.push_back('\n');
    // A failing log never fails its caller: write errors are ignored.
    platform::writeAll(STDERR_FILENO, out);
    int fd = sinkLocked(s);
    if (fd >= 0) platform::writeAll(fd, out);
}

struct TrailState {
    std::mutex mutex;
    std::deque<std::string> events;
};

TrailState& trail() {
    static TrailState t;
    return t;
}

}  // namespace

namespace Log {

bool enabled() {
    decide();
    return gEnabled.load(std::memory_order_acquire);
}

void setEnabled(bool on) {
    decide();
    gEnabled.store(on, std::memory_order_release);
}

namespace {
thread_local bool tQuiet = false;
}  // namespace

Quiet::Quiet() : was_(tQuiet) { tQuiet = true; }
Quiet::~Quiet() { tQuiet = was_; }

void line(std::string_view message) {
    if (tQuiet || !enabled()) return;
    // Messages carry other programs' names, window titles and words of their fields: a terminal
    // showing the log must take none of it for a control sequence, and a line feed inside a
    // message must not start what looks like a line of its own.
    const std::string safe = text::oneLine(message);
    auto& s = state();
    std::lock_guard lock(s.mutex);
    lineLocked(s, safe);
}

void resetForTesting(const Config& config) {
    decide();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    s.path = config.path;
    s.who = config.who;
    s.lastMessage.clear();
    s.repeats = 0;
    gEnabled.store(config.enabled, std::memory_order_release);
}

void installAsPlatformSink() {
    platform::setLogSink([](std::string_view m) { line(m); });
    text::Regex::setLogSink([](std::string_view m) { line(m); });
}

}  // namespace Log

namespace Trail {

void note(std::string_view message) {
    std::string entry = text::formatLocalTimeOfDayMillis(platform::Clock::current().now());
    entry.push_back(' ');
    entry.append(message);
    {
        auto& t = trail();
        std::lock_guard lock(t.mutex);
        t.events.push_back(std::move(entry));
        while (t.events.size() > kCapacity) t.events.pop_front();
    }
    Log::line("trail: " + std::string(message));
}

std::vector<std::string> lines() {
    auto& t = trail();
    std::lock_guard lock(t.mutex);
    return {t.events.begin(), t.events.end()};
}

std::string text(const std::vector<std::string>& lines) {
    if (lines.empty()) return "(nothing yet)";
    std::string out;
    for (const auto& e : lines) {
        if (!out.empty()) out.push_back('\n');
        out += e;
    }
    return out;
}

std::string text() { return text(lines()); }

void clearForTesting() {
    auto& t = trail();
    std::lock_guard lock(t.mutex);
    t.events.clear();
}

}  // namespace Trail
}  // namespace scrivlet
