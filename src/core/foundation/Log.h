#pragma once
// The developer's debug log and the trigger trail.
//
// Log: one line per event, "[HH:mm:ss.SSS] [app] message", to standard error and, when
// SCRIVLET_LOG names a file, appended to that file too. Off unless GW_DEBUG or SCRIVLET_LOG is set
// in the environment when the log is first used. A run of identical messages is written once and
// then summarised. Callable from any thread; each call (with its summary line and any re-opening of
// the file) is one serialised step.
//
// Trail: the last 40 trigger events, kept in memory whether or not the log is on, for the field
// report. Callers never put draft text, rewrite text or window titles into it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet {

namespace Log {
void line(std::string_view message);
bool enabled();
// Switches the log on or off for the rest of the process, whatever the environment said (a
// diagnostic that wants the write-back's own lines on standard error turns it on).
void setEnabled(bool on);

// While one lives, this thread's lines are not written: work done ahead of time for the user
// (warming what the first rewrite would otherwise pay for) must not read as a rewrite in the log.
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool was_;
};

// Tests only: forget the decisions made at first use and decide again with these values.
struct Config {
    bool enabled = false;
    std::optional<std::string> path;
    std::string who = "app";
};
void resetForTesting(const Config& config);
// Routes the platform layer's log lines (platform::logLine) into this log.
void installAsPlatformSink();
}  // namespace Log

namespace Trail {
inline constexpr std::size_t kCapacity = 40;
void note(std::string_view message);
std::string text();  // the kept lines joined by line feeds, or "(nothing yet)"
std::vector<std::string> lines();  // the kept lines, oldest first
std::string text(const std::vector<std::string>& lines);  // as text() shows them
void clearForTesting();
}  // namespace Trail

}  // namespace scrivlet
