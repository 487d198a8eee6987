#include "LiveApps.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Workspace.h"
#include "platform/x11/Install.h"

extern char** environ;

namespace scrivlet::live {

std::shared_ptr<platform::Accessibility> accessibility() {
    static bool installed = [] {
        x11::guardSessionBus();
        return !x11::installDesktop().has_value();
    }();
    (void)installed;
    return platform::Accessibility::current();
}

std::unique_ptr<LiveApp> LiveApp::start(AppKind kind, AppOptions options) {
    auto app = std::unique_ptr<LiveApp>(new LiveApp);
    app->kind_ = kind;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv(*e);
        if (kv.starts_with("QT_QPA_PLATFORM=") || kv.starts_with("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=")) continue;
        env.push_back(kv);
    }
    env.push_back("QT_QPA_PLATFORM=xcb");
    if (kind == AppKind::qt && options.qtAccessibilityAlwaysOn) env.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    std::vector<std::string> args{kind == AppKind::gtk ? LIVE_GTK_APP : LIVE_QT_APP};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    std::vector<char*> a, e;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), e.data()) != 0) return nullptr;
    app->pid_ = pid;
    return app;
}

LiveApp::~LiveApp() { stop(); }

void LiveApp::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}

void LiveApp::pause() { kill(pid_, SIGSTOP); }
void LiveApp::resume() { kill(pid_, SIGCONT); }

bool LiveApp::activate(double seconds) {
    auto workspace = platform::Workspace::current();
    return waitUntil(
        [&] {
            auto front = workspace->frontmost();
            if (front && front->pid == pid_) return true;
            workspace->activate(pid_);
            return false;
        },
        seconds);
}

platform::AXElement LiveApp::application(double seconds) {
    platform::AXElement found;
    waitUntil([&] { return static_cast<bool>(found = accessibility()->application(pid_)); }, seconds);
    return found;
}

std::optional<platform::AXElement> LiveApp::focused(double seconds) {
    std::optional<platform::AXElement> found;
    waitUntil(
        [&] {
            auto app = accessibility()->application(pid_);
            if (!app) return false;
            found = accessibility()->focusedElement(app);
            return found.has_value();
        },
        seconds);
    return found;
}

int runTool(std::vector<std::string> args) {
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitUntil(const std::function<bool()>& condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<platform::AXElement> findElement(const platform::AXElement& root,
                                               const std::function<bool(const platform::AXElement&)>& accept) {
    struct Item {
        platform::AXElement element;
        int depth;
    };
    std::vector<Item> stack{{root, 0}};
    int budget = 3000;
    while (!stack.empty() && budget-- > 0) {
        Item item = stack.back();
        stack.pop_back();
        if (accept(item.element)) return item.element;
        if (item.depth > 25) continue;
        auto kids = accessibility()->children(item.element);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, item.depth + 1});
    }
    return std::nullopt;
}

}  // namespace scrivlet::live
