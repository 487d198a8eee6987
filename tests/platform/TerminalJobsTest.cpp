// What a terminal runs in its foreground, from the processes' stat lines: a shell's line is typed
// at a prompt only while its terminal's foreground group holds nothing but shells, in every
// terminal the application runs (their windows and tabs cannot be told apart from here).
#include "platform/TerminalJobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace scrivlet::platform::TerminalJobs {
namespace {

constexpr pid_t kTerminal = 500;

// A process: its pid, name, parent, group, terminal, and that terminal's foreground group.
ProcessStat proc(pid_t pid, const char* name, pid_t parent, pid_t group, int tty, pid_t foreground) {
    return {pid, name, parent, group, tty, foreground};
}

TEST(TerminalJobs, TheForegroundOfEveryTerminalTheApplicationRuns) {
    const ProcessStat unrelated = proc(20, "nano", 1, 20, 34817, 20);
    struct Case {
        const char* name;
        std::vector<ProcessStat> processes;
        TerminalForeground want;
    };
    const std::vector<Case> cases = {
        {"a shell at its prompt", {proc(600, "bash", kTerminal, 600, 34816, 600), unrelated}, TerminalForeground::shell},
        // Job control gives the program a group of its own, made the terminal's foreground.
        {"an editor started from the shell",
         {proc(600, "bash", kTerminal, 600, 34816, 610), proc(610, "nano", 600, 610, 34816, 610)},
         TerminalForeground::program},
        {"python3", {proc(600, "zsh", kTerminal, 600, 34816, 611), proc(611, "python3", 600, 611, 34816, 611)},
         TerminalForeground::program},
        // Without job control the program shares the shell's group.
        {"a shell without job control running a program",
         {proc(600, "bash", kTerminal, 600, 34816, 600), proc(612, "vim", 600, 600, 34816, 600)},
         TerminalForeground::program},
        {"a shell inside a shell", {proc(600, "bash", kTerminal, 600, 34816, 613), proc(613, "fish", 600, 613, 34816, 613)},
         TerminalForeground::shell},
        {"a program the terminal started itself", {proc(600, "byte_box", kTerminal, 600, 34816, 600)},
         TerminalForeground::program},
        // Two windows or tabs: in place only when both show a shell.
        {"two shells, both at their prompt",
         {proc(600, "bash", kTerminal, 600, 34816, 600), proc(700, "-bash", kTerminal, 700, 34817, 700)},
         TerminalForeground::shell},
        {"two shells, one running ssh",
         {proc(600, "bash", kTerminal, 600, 34816, 600), proc(700, "bash", kTerminal, 700, 34817, 710),
          proc(710, "ssh", 700, 710, 34817, 710)},
         TerminalForeground::program},
        {"no child with a terminal", {proc(600, "dbus-daemon", kTerminal, 600, 0, -1), unrelated},
         TerminalForeground::unknown},
        {"no child at all", {unrelated}, TerminalForeground::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(foregroundOf(kTerminal, c.processes), c.want) << c.name;
}

TEST(TerminalJobs, StatLines) {
    EXPECT_EQ(parseStat("610 (nano) S 600 610 600 34816 610 4194304 359 0 0 0 1 0 0 0 20 0 1 0"),
              proc(610, "nano", 600, 610, 34816, 610));
    // A name with blanks and parentheses ends at the last one.
    EXPECT_EQ(parseStat("42 (tmux: client (1)) S 1 42 42 34818 42 0"), proc(42, "tmux: client (1)", 1, 42, 34818, 42));
    for (const char* bad : {"", "610 nano S 600 610 600 34816 610", "610 (nano) S 600 610", "x (nano) S 1 2 3 4 5",
                            "610 (nano) S 600 610 600 tty 610", "610 (nano"})
        EXPECT_FALSE(parseStat(bad)) << bad;
    // This process's own, read from the system.
    bool found = false;
    for (const auto& p : processes()) found = found || p.pid == ::getpid();
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace scrivlet::platform::TerminalJobs
