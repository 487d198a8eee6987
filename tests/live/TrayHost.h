#pragma once
// The tests' tray (apps/tray_host) inside a live desktop: started, its log read, and its icons
// clicked. Times are microseconds of CLOCK_MONOTONIC, the clock the host logs in.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LiveApps.h"

namespace scrivlet::live {

struct DockRequest {
    long long micros = 0;
    unsigned long window = 0;
    pid_t pid = 0;  // the icon window's _NET_WM_PID, 0 when it has none
};

struct TrayIcon {
    long long micros = 0;  // when it was embedded
    unsigned long window = 0;
    int x = 0;  // its centre in root coordinates
    int y = 0;
};

// CLOCK_MONOTONIC now, in microseconds.
long long monotonicMicros();

class TrayHost {
public:
    // Starts the host with its log in `folder` and waits until it owns the tray; none when it
    // does not within 10 s.
    static std::unique_ptr<TrayHost> start(const std::string& folder);
    std::string log() const;
    std::vector<DockRequest> docks() const;
    // The icon embedded for that process's latest dock request, while it is still docked.
    std::optional<TrayIcon> icon(pid_t pid) const;
    std::optional<TrayIcon> waitForIcon(pid_t pid, double seconds) const;
    // A click of that button in the middle of the icon.
    bool click(const TrayIcon& icon, int button = 1) const;

private:
    std::string path_;
    std::unique_ptr<BackgroundTool> process_;
};

// In the menu the process has open, Down until its item titled `title` has the keyboard focus (as
// the accessibility focus tells), so a Return picks it. Status lines, disabled ones included, are
// stops of their own: a walk by count lands on whichever lines the program shows that day. False
// when no stop within `steps` is the item.
bool focusMenuItem(pid_t pid, const std::string& title, int steps = 16);

}  // namespace scrivlet::live
