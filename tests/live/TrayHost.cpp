#include "TrayHost.h"

#include <ctime>
#include <sstream>

namespace scrivlet::live {
namespace {

// The value after "name=" in a log line, as a number of that base; none when it is missing.
std::optional<long long> field(const std::string& line, const std::string& name, int base = 10) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::nullopt;
    try {
        return std::stoll(line.substr(at + name.size() + 2), nullptr, base);
    } catch (...) {
        return std::nullopt;
    }
}

// The time of a line: its second word.
long long micros(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    long long t = 0;
    in >> word >> t;
    return t;
}

}  // namespace

long long monotonicMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

std::unique_ptr<TrayHost> TrayHost::start(const std::string& folder) {
    auto host = std::unique_ptr<TrayHost>(new TrayHost);
    host->path_ = folder + "/tray-host.log";
    host->process_ = BackgroundTool::start({LIVE_TRAY_HOST, "--log", host->path_});
    if (!host->process_) return nullptr;
    if (!waitUntil([&] { return host->log().starts_with("ready "); }, 10)) return nullptr;
    return host;
}

std::string TrayHost::log() const { return readWhole(path_); }

std::vector<DockRequest> TrayHost::docks() const {
    std::vector<DockRequest> out;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("dock ")) continue;
        out.push_back({micros(line), static_cast<unsigned long>(field(line, "window", 16).value_or(0)),
                       static_cast<pid_t>(field(line, "pid").value_or(0))});
    }
    return out;
}

std::optional<TrayIcon> TrayHost::icon(pid_t pid) const {
    unsigned long window = 0;
    std::optional<TrayIcon> found;
    std::istringstream in(log());
    for (std::string line; std::getline(in, line);) {
        const auto w = static_cast<unsigned long>(field(line, "window", 16).value_or(0));
        if (line.starts_with("dock ")) {
            if (field(line, "pid") == pid) {
                window = w;
                found.reset();
            }
        } else if (line.starts_with("embedded ") && window && w == window) {
            found = TrayIcon{micros(line), w, int(field(line, "x").value_or(0)), int(field(line, "y").value_or(0))};
        } else if (line.starts_with("gone ") && found && w == found->window) {
            found.reset();
        }
    }
    return found;
}

std::optional<TrayIcon> TrayHost::waitForIcon(pid_t pid, double seconds) const {
    std::optional<TrayIcon> found;
    waitUntil([&] { return (found = icon(pid)).has_value(); }, seconds);
    return found;
}

bool TrayHost::click(const TrayIcon& icon, int button) const {
    return runTool({"xdotool", "mousemove", std::to_string(icon.x), std::to_string(icon.y), "click",
                    std::to_string(button)}) == 0;
}

bool focusMenuItem(pid_t pid, const std::string& title, int steps) {
    const auto focusedTitle = [&] {
        const platform::AXElement app = accessibility()->application(pid);
        const auto focused = app ? accessibility()->focusedElement(app) : std::nullopt;
        return focused ? accessibility()->string(*focused, platform::AXAttribute::title).value_or("") : std::string();
    };
    for (int step = 0; step < steps; ++step) {
        const std::string before = focusedTitle();
        if (runTool({"xdotool", "key", "Down"}) != 0) return false;
        // The focus moves off the item it was on (a lone item is the same stop again). On a
        // loaded desktop beside a screen reader that can take many seconds, and a second Down sent
        // meanwhile would walk past the item; a Down that moved nothing in that time went to no
        // menu, and the caller opens it again.
        std::string now;
        const bool moved = waitUntil([&] { return (now = focusedTitle()) == title || (!now.empty() && now != before); }, 30);
        if (now == title) return true;
        if (!moved) return false;
    }
    return false;
}

}  // namespace scrivlet::live
