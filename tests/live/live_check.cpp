// live_check [--stop-accessibility-bus GTK_APP]: what the backend makes of the desktop it runs
// on, printed for the live cases: which key and clipboard backends it installed, the trust check
// and its logged reason; with the option, a read of a GTK program before and after the
// accessibility bus is stopped.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <thread>

#include "platform/Accessibility.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "platform/PlatformLog.h"
#include "backends/x11/Install.h"
#include "backends/x11/X11Clipboard.h"
#include "backends/x11/X11Keys.h"
#include "ProcFile.h"

extern char** environ;

namespace {

using namespace scrivlet;

// The accessibility bus daemon of this desktop (the one its launcher started).
pid_t accessibilityBus() {
    const char* id = std::getenv("SCRIVLET_LIVE_DESKTOP");
    DIR* d = opendir("/proc");
    pid_t found = -1;
    while (dirent* e = d ? readdir(d) : nullptr) {
        pid_t pid = atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string line = live::procFile("/proc/" + std::string(e->d_name) + "/cmdline");
        const std::string vars = live::procFile("/proc/" + std::string(e->d_name) + "/environ");
        if (line.find("dbus-daemon") != std::string::npos && line.find("accessibility.conf") != std::string::npos &&
            id && vars.find(std::string("SCRIVLET_LIVE_DESKTOP=") + id) != std::string::npos)
            found = pid;
    }
    if (d) closedir(d);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    x11::guardSessionBus();
    platform::setLogSink([](std::string_view line) { std::printf("%.*s\n", int(line.size()), line.data()); });
    auto reason = x11::installDesktop();
    auto kind = [](bool x11) { return x11 ? "X11" : "none"; };
    std::printf("key source: %s, key poster: %s, clipboard: %s\n",
                kind(dynamic_cast<x11::XInputKeySource*>(platform::KeySource::current().get())),
                kind(dynamic_cast<x11::XTestKeyPoster*>(platform::KeyPoster::current().get())),
                kind(dynamic_cast<x11::X11Clipboard*>(platform::Pasteboard::current().get())));
    if (reason) {
        std::printf("desktop: %s\n", reason->c_str());
        return 0;
    }
    auto ax = platform::Accessibility::current();
    bool trusted = ax->isTrusted();
    std::printf("trusted: %s\n", trusted ? "yes" : "no");
    if (argc == 3 && std::string(argv[1]) == "--stop-accessibility-bus") {
        pid_t app = -1;
        char* args[] = {argv[2], nullptr};
        if (posix_spawn(&app, argv[2], nullptr, nullptr, args, environ) != 0) return 2;
        std::optional<std::string> role;
        platform::AXElement focused;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!role && std::chrono::steady_clock::now() < deadline) {
            if (auto a = ax->application(app))
                if (auto f = ax->focusedElement(a)) {
                    focused = *f;
                    role = ax->string(focused, platform::AXAttribute::role);
                }
            if (!role) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::printf("before: %s\n", role ? "read" : "absent");
        pid_t bus = accessibilityBus();
        if (bus > 0) kill(bus, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        auto after = ax->string(focused, platform::AXAttribute::value);
        auto again = ax->application(app);
        // Finding an application needs the accessibility bus; an element found before may still
        // answer over its application's direct connection, which is true data and not checked.
        std::printf("after: %s\n", again ? "read" : "absent");
        std::printf("element found before: %s\n", after ? "read" : "absent");
        kill(app, SIGTERM);
        waitpid(app, nullptr, 0);
    }
    return 0;
}
