/*
 * Finds the running executable's path and builds on it a delayed relaunch, an autostart entry for
 * starting at login, and a diagnostic line about the accessibility permission. Relaunch and login
 * item ask currentExecutable(), which prefers a replaceable path over the real one, while the move
 * checks and the diagnostic read the real one. The replaceable hooks share one mutex and are
 * copied out before use. The login state comes from the entry on disk unless a value is held in
 * memory, which then answers reads and takes writes in its place.
 */
#include "desktop/shell/Install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "platform/Accessibility.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "scrivlet/Version.h"

namespace scrivlet::Install {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// An autostart entry is a few lines; anything much larger is not ours.
constexpr std::size_t kMaxEntryBytes = 64u << 10;

// Replaceable parts, each guarded by the mutex. An empty function or an empty optional means the
// real behaviour applies, so nothing has to be installed before use.
struct Seams {
    std::mutex mutex;
    std::function<void()> terminate;
    std::function<std::optional<pid_t>(const std::vector<std::string>&)> launcher;
    std::optional<std::string> executable;
};

// A function-local static is built on first use, and that is thread-safe, so a hook may be set
// even during static initialization.
Seams& seams() {
    static Seams s;
    return s;
}

std::string autostartFolder() { return platform::configHome() + "/autostart"; }

// One argument of an Exec value: in double quotes, with the characters that stay special inside
// them escaped by a backslash, and "%" doubled so it is not read as a field code.
std::string quotedExecArgument(std::string_view argument) {
    // The argument 50%$x becomes "50%%\$x", quotes included: the percent sign is written twice and
    // the dollar sign gets a backslash in front. An empty argument still yields a pair of quotes,
    // so it keeps its place in the argument list.
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    out += '"';
    return out;
}

// A value of a desktop entry's string type: backslashes and control characters escaped, so the
// whole value stays on its line.
std::string escapedEntryValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// True when the entry says "Hidden=true" (the desktop's way of switching an autostart entry off).
bool saysHidden(std::string_view entry) {
    std::size_t start = 0;
    // Using <= lets the last line be looked at without a trailing newline. At the end of the text,
    // end is the size and start moves one past it, which stops the loop; an empty entry takes one
    // pass and answers false.
    while (start <= entry.size()) {
        auto end = entry.find('\n', start);
        if (end == std::string_view::npos) end = entry.size();
        std::string_view line = entry.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with("Hidden")) {
            // 6 is the length of "Hidden". After optional blanks an equals sign must follow, so a
            // longer key such as HiddenX does not match.
            std::string_view rest = line.substr(6);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            if (rest.starts_with("=")) {
                rest.remove_prefix(1);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
                // The comparison is exact and case-sensitive: "True" or "1" does not count, and
                // the search goes on with the next line.
                if (rest == "true") return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// The lock covers just the copy of the replacement path and is released before the link is read.
std::string currentExecutable() {
    {
        std::lock_guard lock(seams().mutex);
        if (seams().executable) return *seams().executable;
    }
    return bundleURL();
}

}  // namespace

std::string bundleURL() {
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink neither terminates the text nor reports truncation. A result that fills the
        // buffer may have been cut, so it is read again at twice the size, 8192 after 4096; a
        // shorter one is complete. A failed read gives an empty path.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.ends_with(kDeletedSuffix)) buffer.resize(buffer.size() - kDeletedSuffix.size());
    return buffer;
}

bool isTranslocated() { return false; }

std::string originalURL() { return bundleURL(); }

bool isQuarantined() { return false; }

// The order matters: the "/Applications/" prefix wins over the later checks. As the translocation
// and quarantine checks answer false here, a path gets true just when it starts with "/Volumes/".
bool shouldOfferToMove(std::string_view path) {
    if (path.starts_with("/Applications/")) return false;
    if (isTranslocated()) return true;
    if (path.starts_with("/Volumes/")) return true;
    return isQuarantined();
}

bool shouldOfferToMove() { return shouldOfferToMove(originalURL()); }

bool offerToMoveIfNeeded() { return false; }

// A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(std::string_view path) { return "'" + text::replaceAll(path, "'", "'\\''") + "'"; }

std::string relaunchCommand(std::string_view executable) { return "sleep 1; " + shellQuoted(executable); }

void setTerminateHook(std::function<void()> hook) {
    std::lock_guard lock(seams().mutex);
    seams().terminate = std::move(hook);
}

void relaunchInPlace() {
    const std::string executable = currentExecutable();
    Log::line("relaunching " + executable + " so it can see the Accessibility grant");
    std::function<std::optional<pid_t>(const std::vector<std::string>&)> launcher;
    std::function<void()> terminate;
    {
        // The hooks are copied under the lock and called after it is released. The mutex is not
        // recursive, so a hook that called one of the setters would otherwise deadlock.
        std::lock_guard lock(seams().mutex);
        launcher = seams().launcher;
        terminate = seams().terminate;
    }
    // The whole command is a single argument after "-c" and the shell parses it, which is why the
    // path inside it must be quoted.
    const std::vector<std::string> argv{"/bin/sh", "-c", relaunchCommand(executable)};
    // A shell that cannot start is passed over: the application quits all the same.
    (void)(launcher ? launcher(argv) : platform::startDetached(argv));
    if (terminate) {
        terminate();
    } else {
        std::exit(EXIT_SUCCESS);
    }
}

std::string autostartEntryPath() { return autostartFolder() + "/" + std::string(kBundleIdentifier) + ".desktop"; }

// Two layers are applied, in the reverse of the order a reader removes them: quoting for Exec
// first, then escaping for the string type. An argument a$b is first "a\$b" and ends as "a\\$b" in
// the file.
std::string desktopExecLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> quoted;
    quoted.reserve(arguments.size());
    for (const auto& a : arguments) quoted.push_back(quotedExecArgument(a));
    return escapedEntryValue(text::join(quoted, " "));
}

namespace {
// The login item while it is held in memory; none while the entry on disk is the login item.
std::optional<bool>& heldLoginItem() {
    // Returned by reference so that callers can set or reset it. No lock guards it, so it relies
    // on staying on the main thread.
    static std::optional<bool> held;
    return held;
}

bool entryStartsAtLogin() {
    const std::string path = autostartEntryPath();
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const auto entry = platform::readFile(path, kMaxEntryBytes);
    // An entry too large or unreadable to look into still starts something at login.
    return !entry || !saysHidden(*entry);
}
}  // namespace

bool launchesAtLogin() { return heldLoginItem() ? *heldLoginItem() : entryStartsAtLogin(); }

void holdLoginItemInMemory(bool hold) {
    // The starting value is read from disk, not from an earlier hold, so holding again drops a
    // switch made in memory.
    if (hold) heldLoginItem() = entryStartsAtLogin();
    else heldLoginItem().reset();
}

bool runsFromBuildFolder(std::string_view executable) {
    // The slash is kept when the folder is cut out: /a/b/app looks for /a/b/CMakeCache.txt. A path
    // without a slash, the empty one included, answers false.
    const auto slash = executable.rfind('/');
    if (slash == std::string_view::npos) return false;
    const std::string marker = std::string(executable.substr(0, slash + 1)) + "CMakeCache.txt";
    struct stat info {};
    return ::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool offersLoginItem() { return !runsFromBuildFolder(currentExecutable()); }

void setLaunchesAtLogin(bool on) {
    // This comes before the held value is looked at, so switching on is refused from a build
    // folder even in memory. Switching off is not restricted.
    if (on && !offersLoginItem()) {
        Log::line("login item not registered: this copy runs from its build folder");
        return;
    }
    if (heldLoginItem()) {
        *heldLoginItem() = on;
        return;
    }
    const std::string path = autostartEntryPath();
    if (on) {
        // The folder has to exist before the entry can be written into it. In the entry, Exec
        // arrives already quoted and escaped, whereas TryExec is a plain path and gets the string
        // escaping alone.
        const std::string folder = autostartFolder();
        if (!platform::makeFolders(folder, 0755)) {
            Log::line("\u2717 login item register failed: could not create the folder " + folder);
            return;
        }
        // TryExec: once the package that put the executable there is removed, the desktop passes
        // over the entry instead of failing to start a program that is gone at every login.
        const std::string entry = "[Desktop Entry]\nType=Application\nName=Lumeno\nExec=" +
                                  desktopExecLine({currentExecutable(), "--login-item"}) +
                                  "\nTryExec=" + escapedEntryValue(currentExecutable()) + "\n";
        if (!platform::writeFileAtomically(path, entry, 0644))
            Log::line("\u2717 login item register failed: could not write " + path);
        return;
    }
    // An entry that is already gone counts as switched off, so repeating the call logs nothing.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        Log::line("\u2717 login item unregister failed: " + std::string(std::strerror(errno)));
}

// "1.4" with build "27" gives "1.4 (27)", "1.4" with build "1.4" or none gives "1.4", and an empty
// short version gives none whatever the build.
std::optional<std::string> displayVersion(std::string_view shortVersion, std::string_view build) {
    if (shortVersion.empty()) return std::nullopt;
    if (!build.empty() && build != shortVersion) return std::string(shortVersion) + " (" + std::string(build) + ")";
    return std::string(shortVersion);
}

std::optional<std::string> displayVersion() { return displayVersion(kVersion, kBuildNumber); }

void logAccessibilityState(std::string_view reason) {
    const auto accessibility = platform::Accessibility::current();
    // Without an accessibility object the state is reported as not trusted.
    const bool trusted = accessibility && accessibility->isTrusted();
    Log::line(accessibilityStateLine(reason, trusted, originalURL(), displayVersion()));
}

// The one path fills both the path and original fields and decides the diskImage and
// inApplications flags by its prefix. A missing version is written as "dev".
std::string accessibilityStateLine(std::string_view reason, bool trusted, std::string_view path,
                                   const std::optional<std::string>& version) {
    const auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    return "accessibility (" + std::string(reason) + "): AXIsProcessTrusted=" + flag(trusted) + " path=" +
           std::string(path) + " original=" + std::string(path) + " translocated=" + flag(isTranslocated()) +
           " diskImage=" + flag(path.starts_with("/Volumes/")) + " inApplications=" +
           flag(path.starts_with("/Applications/")) + " bundleID=" + std::string(kBundleIdentifier) +
           " version=" + version.value_or("dev");
}

namespace testing {

void setLauncher(std::function<std::optional<pid_t>(const std::vector<std::string>&)> launcher) {
    std::lock_guard lock(seams().mutex);
    seams().launcher = std::move(launcher);
}

// The replacement also decides whether the login item is offered, since the build folder check
// looks beside this path. bundleURL() and the diagnostic line keep the real one.
void setExecutable(std::optional<std::string> path) {
    std::lock_guard lock(seams().mutex);
    seams().executable = std::move(path);
}

}  // namespace testing
}  // namespace scrivlet::Install
