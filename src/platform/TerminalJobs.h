#pragma once
// What a terminal application runs in the foreground, asked of the system: each terminal it runs
// is a pseudo-terminal whose first process (its child) names, in /proc/<pid>/stat, the terminal's
// foreground process group. A shell waiting at its prompt is that group alone; a program it
// started (an editor, python3, ssh, tmux) is a group of its own, or shares the shell's group when
// the shell runs without job control. The reading is split from the decision so the decision is
// tested on a table of processes.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Workspace.h"

namespace scrivlet::platform::TerminalJobs {

// The fields of one process's stat line this needs.
struct ProcessStat {
    pid_t pid = 0;
    std::string name;  // the executable's name, as the kernel keeps it (15 bytes at most)
    pid_t parent = 0;
    pid_t group = 0;
    int terminal = 0;        // the controlling terminal's device number; 0: none
    pid_t foreground = -1;   // that terminal's foreground process group; -1: none
    // A shell's arguments after its own name (from /proc/<pid>/cmdline); none when not read.
    std::optional<std::vector<std::string>> arguments;
    // Where a shell sleeps in the kernel (/proc/<pid>/wchan, without its compiler suffix); none
    // when not read or the kernel does not say.
    std::optional<std::string> waitChannel;

    bool operator==(const ProcessStat&) const = default;
};

// One /proc/<pid>/stat line; none when it does not read as one.
std::optional<ProcessStat> parseStat(std::string_view line);
// The arguments after the program's name in a /proc/<pid>/cmdline (NUL-separated).
std::vector<std::string> parseCommandLine(std::string_view cmdline);

// Whether the executable's name is a shell's.
bool isShell(std::string_view name);
// Whether a shell started with these arguments reads its commands from the terminal's line: a
// shell given a script file or a command string (-c) runs that, and a `read` of the script is
// not its prompt. Arguments not read count as not at a prompt.
bool readsCommands(const std::optional<std::vector<std::string>>& arguments);

// What a process is, by its name (and a shell's arguments).
TerminalJob::Kind kindOf(const ProcessStat& process);

// Whether a shell at a prompt is reading its line now, rather than waiting for a program it runs:
// it sleeps on the terminal or in a poll of it, not in a wait for a child. Unknown reads as no.
bool readingItsLine(const ProcessStat& shell);

// What each terminal of a child of the terminal application `terminal` runs in its foreground:
// the foreground group's member that decides what keys reach (an editor over the shell that
// started it without job control, a program over a script that runs it). A shell reading its
// line decides for its group: what else the group holds runs in the background (a job a shell
// started without a group of its own), and the typed line is the shell's.
// `frontShells`: the first processes (shells) of the terminals the application says are the tabs in
// front of its windows; their jobs are marked frontTab.
std::vector<TerminalJob> jobsOf(pid_t terminal, const std::vector<ProcessStat>& processes,
                                const std::vector<pid_t>& frontShells = {});

// The jobs keys may reach: those of the tabs in front where the terminal said which they are,
// else all of them.
std::vector<TerminalJob> reachable(std::vector<TerminalJob> jobs);

// The terminal application `terminal`'s foreground among these processes: shell when every
// terminal of a child of it has a foreground group made only of shells at their prompt; program
// when one has anything else; unknown when no child of it has a terminal.
TerminalForeground foregroundOf(pid_t terminal, const std::vector<ProcessStat>& processes,
                                const std::vector<pid_t>& frontShells = {});

// Every process of the system, from /proc (those that end while it is read are left out).
std::vector<ProcessStat> processes();

}  // namespace scrivlet::platform::TerminalJobs
