// What a terminal runs in its foreground, from the processes' stat lines: a shell's line is typed
// at a prompt only while its terminal's foreground group holds nothing but shells, in every
// terminal the application runs (their windows and tabs cannot be told apart from here).
#include "platform/TerminalJobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace scrivlet::platform::TerminalJobs {
namespace {

constexpr pid_t kTerminal = 500;

// A process: its pid, name, parent, group, terminal, that terminal's foreground group, and its
// arguments (none: an interactive shell's).
ProcessStat proc(pid_t pid, const char* name, pid_t parent, pid_t group, int tty, pid_t foreground,
                 std::vector<std::string> arguments = {}) {
    return {pid, name, parent, group, tty, foreground, std::move(arguments)};
}
// The same process asleep in the kernel at `channel`.
ProcessStat asleep(ProcessStat p, const char* channel) {
    p.waitChannel = channel;
    return p;
}
// The same as its stat line alone gives it.
ProcessStat statOnly(pid_t pid, const char* name, pid_t parent, pid_t group, int tty, pid_t foreground) {
    return {pid, name, parent, group, tty, foreground, std::nullopt};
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
        // A shell running a script is no prompt: its `read` takes the line.
        {"a script's read",
         {proc(600, "bash", kTerminal, 600, 34816, 620), proc(620, "bash", 600, 620, 34816, 620, {"./note.sh"})},
         TerminalForeground::program},
        {"a command string",
         {proc(600, "bash", kTerminal, 600, 34816, 621), proc(621, "sh", 600, 621, 34816, 621, {"-c", "read x"})},
         TerminalForeground::program},
        {"options with values are no script",
         {proc(600, "bash", kTerminal, 600, 34816, 600, {"--rcfile", "my.rc", "-o", "vi", "-l"})},
         TerminalForeground::shell},
        {"a shell whose arguments could not be read", {statOnly(600, "bash", kTerminal, 600, 34816, 600)},
         TerminalForeground::program},
        {"no child at all", {unrelated}, TerminalForeground::unknown},
        // A shell reading its line decides for its group: a job it started in the background
        // without a group of its own (fish's first start) is not the foreground.
        {"fish's background job at its first start",
         {asleep(proc(600, "fish", kTerminal, 600, 34816, 600), "poll_schedule_timeout.constprop.0"),
          proc(601, "python3", 600, 600, 34816, 600)},
         TerminalForeground::shell},
        {"a shell reading the terminal", {asleep(proc(600, "bash", kTerminal, 600, 34816, 600), "n_tty_read"),
                                          proc(601, "sleep", 600, 600, 34816, 600)},
         TerminalForeground::shell},
        // Waiting for what it runs, or not known to read, it does not.
        {"a shell without job control waiting for its editor",
         {asleep(proc(600, "bash", kTerminal, 600, 34816, 600), "do_wait"), proc(612, "vim", 600, 600, 34816, 600)},
         TerminalForeground::program},
        {"zsh suspended until its program ends",
         {asleep(proc(600, "zsh", kTerminal, 600, 34816, 600), "sigsuspend"), proc(612, "python3", 600, 600, 34816, 600)},
         TerminalForeground::program},
        // A script polling is no prompt: only a shell at a prompt reads a line.
        {"a script polling with its program beside it",
         {proc(600, "bash", kTerminal, 600, 34816, 620),
          asleep(proc(620, "bash", 600, 620, 34816, 620, {"./note.sh"}), "do_select"), proc(621, "nano", 620, 620, 34816, 620)},
         TerminalForeground::program},
    };
    for (const auto& c : cases) EXPECT_EQ(foregroundOf(kTerminal, c.processes), c.want) << c.name;
}

// What each terminal runs, by the member of its foreground group that keys would reach.
TEST(TerminalJobs, WhatEachTerminalRuns) {
    using K = TerminalJob::Kind;
    struct Case {
        const char* name;
        std::vector<ProcessStat> processes;
        std::vector<TerminalJob> want;
    };
    const std::vector<Case> cases = {
        {"an editor run without job control", {proc(600, "bash", kTerminal, 600, 34816, 600), proc(612, "vim", 600, 600, 34816, 600)},
         {{K::editor, "vim"}}},
        {"a distribution's build of an editor",
         {proc(600, "bash", kTerminal, 600, 34816, 613), proc(613, "vim.basic", 600, 613, 34816, 613)},
         {{K::editor, "vim.basic"}}},
        {"a pager at the end of a pipe",
         {proc(600, "bash", kTerminal, 600, 34816, 630), proc(630, "cat", 600, 630, 34816, 630), proc(631, "less", 600, 630, 34816, 630)},
         {{K::pager, "less"}}},
        {"a multiplexer's client", {proc(600, "bash", kTerminal, 600, 34816, 640), proc(640, "tmux: client", 600, 640, 34816, 640)},
         {{K::multiplexer, "tmux: client"}}},
        {"a remote login", {proc(600, "zsh", kTerminal, 600, 34816, 650), proc(650, "ssh", 600, 650, 34816, 650)},
         {{K::remote, "ssh"}}},
        {"a program a script started",
         {proc(600, "bash", kTerminal, 600, 34816, 660), proc(660, "bash", 600, 660, 34816, 660, {"/usr/bin/agent-wrapper"}),
          proc(661, "node", 660, 660, 34816, 660)},
         {{K::program, "node"}}},
        {"two tabs", {proc(600, "bash", kTerminal, 600, 34816, 600), proc(700, "bash", kTerminal, 700, 34817, 710),
                      proc(710, "nano", 700, 710, 34817, 710)},
         {{K::shellPrompt, "bash"}, {K::editor, "nano"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(jobsOf(kTerminal, c.processes), c.want) << c.name;
    EXPECT_EQ(parseCommandLine(std::string_view("bash\0./note.sh\0--fast\0", 22)),
              (std::vector<std::string>{"./note.sh", "--fast"}));
    EXPECT_EQ(parseCommandLine(std::string_view("-bash\0", 6)), std::vector<std::string>{});
}

// Where the terminal says which tab stands in front of each window (by the shell it started), the
// tabs behind take no key: their programs no longer block a prompt in front, and a program in
// front still does.
TEST(TerminalJobs, TheTabsInFrontWhereTheTerminalSaysWhichTheyAre) {
    using K = TerminalJob::Kind;
    // Three tabs: bash at its prompt (600), vim (700 → 710), python3 (800 → 810).
    const std::vector<ProcessStat> tabs = {
        proc(600, "bash", kTerminal, 600, 34816, 600), proc(700, "bash", kTerminal, 700, 34817, 710),
        proc(710, "vim", 700, 710, 34817, 710),        proc(800, "bash", kTerminal, 800, 34818, 810),
        proc(810, "python3", 800, 810, 34818, 810)};
    struct Case {
        const char* name;
        std::vector<pid_t> frontShells;
        TerminalForeground want;
        std::vector<TerminalJob> reached;
    };
    const std::vector<Case> cases = {
        {"not said: every tab", {}, TerminalForeground::program,
         {{K::shellPrompt, "bash"}, {K::editor, "vim"}, {K::program, "python3"}}},
        {"the prompt's tab in front", {600}, TerminalForeground::shell, {{K::shellPrompt, "bash", true}}},
        {"vim's tab in front", {700}, TerminalForeground::program, {{K::editor, "vim", true}}},
        {"two windows: the prompt and python3 in front", {600, 800}, TerminalForeground::program,
         {{K::shellPrompt, "bash", true}, {K::program, "python3", true}}},
        // A shell that is not the terminal's own child marks nothing: every tab counts.
        {"a shell the terminal did not start", {710}, TerminalForeground::program,
         {{K::shellPrompt, "bash"}, {K::editor, "vim"}, {K::program, "python3"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foregroundOf(kTerminal, tabs, c.frontShells), c.want) << c.name;
        EXPECT_EQ(reachable(jobsOf(kTerminal, tabs, c.frontShells)), c.reached) << c.name;
    }
}

TEST(TerminalJobs, StatLines) {
    EXPECT_EQ(parseStat("610 (nano) S 600 610 600 34816 610 4194304 359 0 0 0 1 0 0 0 20 0 1 0"),
              statOnly(610, "nano", 600, 610, 34816, 610));
    // A name with blanks and parentheses ends at the last one.
    EXPECT_EQ(parseStat("42 (tmux: client (1)) S 1 42 42 34818 42 0"), statOnly(42, "tmux: client (1)", 1, 42, 34818, 42));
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
