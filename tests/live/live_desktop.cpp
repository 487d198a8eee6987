// live_desktop [--no-bus] [--bare-bus] [--accessibility-off] [--accessibility-refused] [--keyring=KIND]
//              [--screen=WxH] -- COMMAND...
//
// Starts a private desktop (Xvfb on a free display, a session bus, the accessibility bus, openbox)
// in a fresh home, runs the command in it, stops everything it started and passes the command's
// status on. Nothing of the caller's display, bus, clipboard or keyring reaches the command.
//
// The desktop has a settings program of its own (LIVE_SETTINGS_PROGRAM) ahead of the machine's: a
// folder first on its PATH holds it under the names of the desktops' settings programs, so what
// the machine has installed never comes up in a test.
//
// It makes itself a child subreaper, so every process started inside (daemons that fork away and
// bus-activated services included) stays its descendant and is stopped at the end: SIGTERM, up to
// 5 s, then SIGKILL. Xvfb, the bus and the command get a parent-death signal, so a holder that is
// itself killed leaves nothing behind either: the rest of the desktop ends with its X server and bus.
//
// Options:
//   --no-bus             no session bus at all
//   --bare-bus           a session bus without service files (no accessibility bus can start)
//   --accessibility-off  the accessibility switch stays off at start
//   --accessibility-refused
//                        the switch is off at start and the bus refuses to turn it on while the
//                        file named by $SCRIVLET_LIVE_SWITCH_LOCK exists (a policy the bus reads):
//                        a test that removes it and asks the bus to reload its configuration
//                        (org.freedesktop.DBus.ReloadConfig) may turn it on, as the user does
//   --keyring=unlocked   a keyring daemon serving Secret Service, its login keyring unlocked with
//                        the password "live-desktop"
//   --keyring=locked     that keyring again, with the daemon restarted without unlocking it
//   --keyring=empty      a keyring daemon that has no keyring yet (no default collection)
//   --screen=WxH         the screen's size in pixels (one pixel per point), 1280x800 unless given
//
// Single-threaded: it forks.
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kBusDoctype =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n";

volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

std::map<std::string, std::string> gEnv;

std::vector<std::string> envList() {
    std::vector<std::string> out;
    for (auto& [k, v] : gEnv) out.push_back(k + "=" + v);
    return out;
}

// Forks and runs argv with the desktop's environment. `deathSignal`: the child ends with this
// program. `outFd`: the child's end of a pipe to keep open (others are closed by CLOEXEC).
// `stdinFd`: the child's standard input.
pid_t start(const std::vector<std::string>& argv, bool deathSignal, bool quiet = false, int stdinFd = -1) {
    std::vector<std::string> env = envList();
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (deathSignal) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
        }
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        if (stdinFd >= 0) dup2(stdinFd, 0);
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
        }
        execvpe(a[0], a.data(), e.data());
        std::fprintf(stderr, "live_desktop: cannot start %s: %s\n", a[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

// Reads one line from the fd within the time, or nothing.
std::optional<std::string> readLine(int fd, int ms) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (poll(&p, 1, std::max(1, left)) <= 0) continue;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

std::string randomId() {
    unsigned char bytes[8] = {};
    std::ifstream in("/dev/urandom", std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    char out[17];
    for (int i = 0; i < 8; ++i) std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    return out;
}

// Every descendant of this process but `spare` (the guardian), from /proc.
std::vector<pid_t> descendants(pid_t spare) {
    std::map<pid_t, std::vector<pid_t>> kids;
    DIR* d = opendir("/proc");
    if (!d) return {};
    while (dirent* ent = readdir(d)) {
        pid_t pid = atoi(ent->d_name);
        if (pid <= 0) continue;
        std::string content = scrivlet::live::procFile("/proc/" + std::string(ent->d_name) + "/stat");
        auto close = content.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(content.substr(close + 2));
        char state;
        pid_t ppid;
        rest >> state >> ppid;
        kids[ppid].push_back(pid);
    }
    closedir(d);
    std::vector<pid_t> out, todo{getpid()};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        for (pid_t k : kids[p]) {
            if (k == spare) continue;
            out.push_back(k);
            todo.push_back(k);
        }
    }
    return out;
}

std::string commOf(pid_t pid) {
    std::string name = scrivlet::live::procFile("/proc/" + std::to_string(pid) + "/comm");
    if (auto end = name.find('\n'); end != std::string::npos) name.resize(end);
    return name;
}

void reapAll() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Stops every descendant; answers the names of what it stopped.
std::vector<std::string> stopEverything(pid_t spare) {
    std::vector<std::string> names;
    std::set<pid_t> seen;
    for (pid_t p : descendants(spare)) {
        std::string name = commOf(p);
        if (!name.empty() && seen.insert(p).second) names.push_back(name);
        kill(p, SIGTERM);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        reapAll();
        bool any = false;
        for (pid_t p : descendants(spare)) {
            // A zombie that is not our child yet will be: only living processes count.
            std::string content = scrivlet::live::procFile("/proc/" + std::to_string(p) + "/stat");
            auto close = content.rfind(')');
            if (close != std::string::npos && content.size() > close + 2 && content[close + 2] == 'Z') continue;
            any = true;
            if (seen.insert(p).second) {
                names.push_back(commOf(p));
                kill(p, SIGTERM);
            }
        }
        if (!any) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (pid_t p : descendants(spare)) kill(p, SIGKILL);
    auto killDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!descendants(spare).empty() && std::chrono::steady_clock::now() < killDeadline) {
        reapAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reapAll();
    return names;
}

bool waitForWindowManager(const std::string& display, int ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    bool found = false;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                               &data) == Success && data) {
            found = n > 0;
            XFree(data);
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(d);
    return found;
}

// Keys sent to the desktop never repeat: on a busy machine a sender can be held up between a key's
// press and its release for longer than the repeat delay, and the server would type the key again
// and again.
bool keysDoNotRepeat(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XAutoRepeatOff(d);
    XCloseDisplay(d);
    return true;
}

// A guardian process outside the desktop's environment: when the holder ends in any way (killed
// outright included), the pipe closes and the guardian stops every process that still carries the
// desktop's id, so not even a command's own children outlive a killed holder.
pid_t startGuardian(const std::string& id, int& keepOpen) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    pid_t pid = fork();
    if (pid != 0) {
        close(fds[0]);
        keepOpen = fds[1];
        return pid;
    }
    close(fds[1]);
    setsid();  // out of the holder's process group and its signals
    signal(SIGTERM, SIG_IGN);
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    char c;
    while (read(fds[0], &c, 1) < 0 && errno == EINTR) {
    }
    std::string needle = "SCRIVLET_LIVE_DESKTOP=" + id;
    auto carriers = [&] {
        std::vector<pid_t> out;
        DIR* d = opendir("/proc");
        while (dirent* e = d ? readdir(d) : nullptr) {
            pid_t p = atoi(e->d_name);
            if (p <= 0 || p == getpid()) continue;
            std::string vars = scrivlet::live::procFile("/proc/" + std::string(e->d_name) + "/environ");
            std::size_t at = 0;
            while ((at = vars.find(needle, at)) != std::string::npos) {
                bool starts = at == 0 || vars[at - 1] == '\0';
                bool ends = at + needle.size() == vars.size() || vars[at + needle.size()] == '\0';
                if (starts && ends) {
                    out.push_back(p);
                    break;
                }
                at += needle.size();
            }
        }
        if (d) closedir(d);
        return out;
    };
    for (pid_t p : carriers()) kill(p, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!carriers().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int round = 0; round < 20; ++round) {
        auto left = carriers();
        if (left.empty()) break;
        for (pid_t p : left) kill(p, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    _exit(0);
}

int usage() {
    std::fprintf(stderr,
                 "usage: live_desktop [--no-bus] [--bare-bus] [--accessibility-off] [--accessibility-refused] "
                 "[--keyring=unlocked|locked|empty] [--screen=WxH] -- COMMAND...\n");
    return 2;
}

// "WxH" with both sides whole numbers from 320 to 8192, as Xvfb's screen argument wants it.
std::optional<std::string> screenSize(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    auto side = [](const std::string& digits) -> std::optional<int> {
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int n = std::stoi(digits);
        return n >= 320 && n <= 8192 ? std::optional(n) : std::nullopt;
    };
    const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::to_string(*w) + "x" + std::to_string(*h);
}

// Runs a program to its end; whether it ended with status 0.
bool runQuietly(const std::vector<std::string>& argv) {
    pid_t pid = start(argv, true, true);
    int s = 0;
    return pid > 0 && waitpid(pid, &s, 0) == pid && WIFEXITED(s) && WEXITSTATUS(s) == 0;
}

// A keyring daemon serving Secret Service on the desktop's bus, password on its standard input.
pid_t startKeyringDaemon(bool unlock) {
    std::vector<std::string> args{"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (unlock) args.push_back("--unlock");
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) return -1;
    pid_t pid = start(args, true, true, in[0]);
    close(in[0]);
    if (unlock) {
        static const char password[] = "live-desktop";
        [[maybe_unused]] auto n = write(in[1], password, sizeof password - 1);
    }
    close(in[1]);
    if (pid > 0 && !runQuietly({"gdbus", "wait", "--session", "--timeout", "15", "org.freedesktop.secrets"})) return -1;
    return pid;
}

// The keyring of the given kind; the reason when it could not be set up.
std::optional<std::string> startKeyring(const std::string& kind, const fs::path& root) {
    if (kind == "empty") {
        if (startKeyringDaemon(false) < 0) return "the keyring daemon did not start";
        return std::nullopt;
    }
    pid_t daemon = startKeyringDaemon(true);
    if (daemon < 0) return "the keyring daemon did not start";
    // The daemon takes its bus name before it has made the login keyring from the password (a
    // costly key derivation on a busy machine); the command starts once it is written, so that its
    // first ask is not the one that waits for it.
    fs::path file = root / "data" / "keyrings" / "login.keyring";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(file)) return "the login keyring was not written";
    if (kind == "unlocked") return std::nullopt;
    // Locked: the login keyring the first daemon wrote, served by a daemon that was not given
    // its password.
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    // The bus name goes with the daemon (each wait takes up to 1 s while it is gone); the new
    // daemon must take it again.
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (runQuietly({"gdbus", "wait", "--session", "--timeout", "1", "org.freedesktop.secrets"}) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (startKeyringDaemon(false) < 0) return "the keyring daemon did not start again";
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    bool noBus = false, bareBus = false, accessibilityOff = false, accessibilityRefused = false;
    std::string keyring;
    std::string screen = "1280x800";
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--no-bus") noBus = true;
        else if (a == "--bare-bus") bareBus = true;
        else if (a == "--accessibility-off") accessibilityOff = true;
        else if (a == "--accessibility-refused") accessibilityOff = accessibilityRefused = true;
        else if (a == "--keyring=unlocked" || a == "--keyring=locked" || a == "--keyring=empty") keyring = a.substr(10);
        else if (a.rfind("--screen=", 0) == 0 && screenSize(a.substr(9))) screen = *screenSize(a.substr(9));
        else return usage();
    }
    if (i >= argc) return usage();
    std::vector<std::string> command(argv + i, argv + argc);

    prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);

    // A private home, XDG folders and a 0700 runtime folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/live-desktop.XXXXXX";
    std::vector<char> templ(base.begin(), base.end());
    templ.push_back('\0');
    if (!mkdtemp(templ.data())) {
        std::perror("live_desktop: mkdtemp");
        return 99;
    }
    fs::path root(templ.data());
    for (const char* sub : {"home", "config", "data", "state", "cache", "runtime", "tmp", "bin"})
        fs::create_directories(root / sub);
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string::npos) gEnv[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    for (const char* drop : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS",
                             "XDG_SESSION_TYPE", "GNOME_KEYRING_CONTROL", "GNOME_KEYRING_PID", "SSH_AUTH_SOCK",
                             "GPG_AGENT_INFO", "XDG_SESSION_ID", "XDG_SEAT", "XDG_VTNR", "SESSION_MANAGER",
                             "NO_AT_BRIDGE", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"})
        gEnv.erase(drop);
    std::string id = randomId();
    gEnv["HOME"] = (root / "home").string();
    gEnv["XDG_CONFIG_HOME"] = (root / "config").string();
    gEnv["XDG_DATA_HOME"] = (root / "data").string();
    gEnv["XDG_STATE_HOME"] = (root / "state").string();
    gEnv["XDG_CACHE_HOME"] = (root / "cache").string();
    gEnv["XDG_RUNTIME_DIR"] = (root / "runtime").string();
    gEnv["TMPDIR"] = (root / "tmp").string();
    gEnv["GSETTINGS_BACKEND"] = "memory";
    gEnv["SCRIVLET_LIVE_DESKTOP"] = id;
    // The desktop's own settings program, under every name the program looks for.
    for (const char* name : {"gnome-control-center", "systemsettings", "xfce4-accessibility-settings", "mate-at-properties"})
        fs::create_symlink(LIVE_SETTINGS_PROGRAM, root / "bin" / name);
    gEnv["PATH"] = (root / "bin").string() + (gEnv.count("PATH") ? ":" + gEnv["PATH"] : std::string());

    int guardianPipe = -1;
    pid_t guardian = startGuardian(id, guardianPipe);

    int status = 99;
    std::string failure;
    [&] {
        // The X server, on a display it picks itself.
        int fds[2];
        if (pipe2(fds, 0) != 0) return void(failure = "pipe");
        std::string fdArg = std::to_string(fds[1]);
        pid_t xvfb = start({"Xvfb", "-displayfd", fdArg, "-screen", "0", screen + "x24", "-nolisten", "tcp", "-noreset"},
                           true, true);
        close(fds[1]);
        auto number = readLine(fds[0], 15000);
        close(fds[0]);
        if (xvfb < 0 || !number || number->empty()) return void(failure = "Xvfb did not start");
        gEnv["DISPLAY"] = ":" + *number;
        if (!keysDoNotRepeat(gEnv["DISPLAY"])) return void(failure = "the display did not open");

        if (!noBus) {
            int bus[2];
            if (pipe2(bus, 0) != 0) return void(failure = "pipe");
            std::vector<std::string> args{"dbus-daemon", "--nofork", "--print-address=" + std::to_string(bus[1])};
            if (bareBus) {
                fs::path conf = root / "bus.conf";
                std::ofstream out(conf);
                out << kBusDoctype << "<busconfig><type>session</type><keep_umask/>"
                    << "<listen>unix:dir=" << (root / "runtime").string() << "</listen>"
                    << "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
                out.close();
                args.push_back("--config-file=" + conf.string());
            } else if (accessibilityRefused) {
                // The session bus as usual, and a policy refusing every write to the accessibility
                // switch for as long as its file is there.
                fs::create_directories(root / "bus.d");
                const fs::path lock = root / "bus.d" / "switch-lock.conf";
                std::ofstream(lock) << kBusDoctype
                                    << "<busconfig><policy context=\"default\"><deny send_destination=\"org.a11y.Bus\" "
                                       "send_interface=\"org.freedesktop.DBus.Properties\" send_member=\"Set\"/>"
                                       "</policy></busconfig>\n";
                const fs::path conf = root / "bus.conf";
                std::ofstream(conf) << kBusDoctype << "<busconfig><include>/usr/share/dbus-1/session.conf</include>"
                                    << "<includedir>" << (root / "bus.d").string() << "</includedir></busconfig>\n";
                args.push_back("--config-file=" + conf.string());
                gEnv["SCRIVLET_LIVE_SWITCH_LOCK"] = lock.string();
            } else {
                args.push_back("--session");
            }
            pid_t daemon = start(args, true);
            close(bus[1]);
            auto address = readLine(bus[0], 15000);
            close(bus[0]);
            if (daemon < 0 || !address || address->empty()) return void(failure = "the session bus did not start");
            gEnv["DBUS_SESSION_BUS_ADDRESS"] = *address;
            if (!bareBus && !accessibilityOff) {
                // Activates the accessibility bus launcher, the accessibility bus and its registry.
                pid_t set = start({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                                   "variant:boolean:true"},
                                  false, true);
                int s = 0;
                if (set < 0 || waitpid(set, &s, 0) != set || !WIFEXITED(s) || WEXITSTATUS(s) != 0)
                    return void(failure = "the accessibility bus did not start");
            }
        }
        if (!keyring.empty()) {
            if (noBus) return void(failure = "a keyring needs the session bus");
            if (auto problem = startKeyring(keyring, root)) return void(failure = *problem);
        }
        start({"openbox", "--sm-disable"}, false, true);
        if (!waitForWindowManager(gEnv["DISPLAY"], 15000)) return void(failure = "openbox did not start");

        pid_t child = start(command, true);
        if (child < 0) return void(failure = "the command did not start");
        for (;;) {
            int s = 0;
            pid_t done = waitpid(-1, &s, 0);
            if (done == child) {
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                break;
            }
            if (done < 0 && errno == EINTR && gStop) {
                kill(child, SIGTERM);
                continue;
            }
            if (done < 0 && errno != EINTR) break;
        }
    }();
    auto stopped = stopEverything(guardian);
    // Everything is stopped: the guardian finds nothing and ends.
    if (guardianPipe >= 0) close(guardianPipe);
    if (guardian > 0) waitpid(guardian, nullptr, 0);
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!failure.empty()) std::fprintf(stderr, "live_desktop: %s\n", failure.c_str());
    std::string line = "live_desktop: stopped";
    if (stopped.empty()) line += " nothing";
    for (std::size_t k = 0; k < stopped.size(); ++k) line += (k ? ", " : " ") + stopped[k];
    std::fprintf(stderr, "%s\n", line.c_str());
    return failure.empty() ? status : 99;
}
