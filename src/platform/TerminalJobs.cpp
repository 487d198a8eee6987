#include "platform/TerminalJobs.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace scrivlet::platform::TerminalJobs {

namespace {

constexpr std::array<std::string_view, 16> kShells = {"bash", "zsh",  "fish", "sh",   "dash", "ksh",   "mksh",  "ksh93",
                                                      "tcsh", "csh",  "ash",  "yash", "nu",   "elvish", "xonsh", "oksh"};
// Programs whose screen may show box-drawn text that is no input of theirs, or that pass keys on.
constexpr std::array<std::string_view, 30> kEditors = {
    "vi",   "vim",  "nvim", "view",  "vimdiff", "gvim",  "nano", "pico", "rnano", "emacs", "emacs-nox", "micro", "joe", "jed",  "ne",
    "mcedit", "kak", "hx",  "helix", "ed",      "ex",    "mg",   "zile", "jove",  "vis",   "kilo",      "tilde", "dte", "amp", "elvis"};
constexpr std::array<std::string_view, 9> kPagers = {"less", "more", "most", "pg", "man", "w3m", "lynx", "links", "elinks"};
constexpr std::array<std::string_view, 8> kMultiplexers = {"tmux", "screen", "zellij", "byobu", "dtach", "abduco", "tmate", "dvtm"};
constexpr std::array<std::string_view, 9> kRemote = {"ssh", "mosh-client", "mosh", "telnet", "rlogin", "rsh", "et", "autossh", "sshpass"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Which member of a foreground group says what keys reach: an editor over the shell that runs it
// without job control, a program over the script that started it, anything over a prompt.
int weight(TerminalJob::Kind kind) {
    switch (kind) {
        case TerminalJob::Kind::editor: return 6;
        case TerminalJob::Kind::pager: return 5;
        case TerminalJob::Kind::multiplexer: return 4;
        case TerminalJob::Kind::remote: return 3;
        case TerminalJob::Kind::program: return 2;
        case TerminalJob::Kind::script: return 1;
        case TerminalJob::Kind::shellPrompt: return 0;
    }
    return 0;
}

template <class T>
bool number(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// The blank-separated fields of a text, at most `limit` of them.
std::vector<std::string_view> fields(std::string_view s, std::size_t limit) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < limit) {
        while (i < s.size() && s[i] == ' ') ++i;
        const std::size_t from = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\n') ++i;
        if (i > from) out.push_back(s.substr(from, i - from));
        if (i < s.size() && s[i] == '\n') break;
    }
    return out;
}

}  // namespace

std::optional<ProcessStat> parseStat(std::string_view line) {
    // "pid (name) state parent group session terminal foreground …": the name may hold blanks and
    // parentheses, so it ends at the last ")".
    const auto open = line.find(" (");
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
    ProcessStat p;
    if (!number(line.substr(0, open), p.pid)) return std::nullopt;
    p.name = std::string(line.substr(open + 2, close - open - 2));
    const auto rest = fields(line.substr(close + 1), 6);
    if (rest.size() < 6) return std::nullopt;
    pid_t session = 0;
    if (!number(rest[1], p.parent) || !number(rest[2], p.group) || !number(rest[3], session) ||
        !number(rest[4], p.terminal) || !number(rest[5], p.foreground))
        return std::nullopt;
    return p;
}

std::vector<std::string> parseCommandLine(std::string_view cmdline) {
    std::vector<std::string> out;
    std::size_t from = 0;
    bool first = true;
    while (from < cmdline.size()) {
        const std::size_t end = std::min(cmdline.find('\0', from), cmdline.size());
        if (!first) out.emplace_back(cmdline.substr(from, end - from));
        first = false;
        from = end + 1;
    }
    return out;
}

bool isShell(std::string_view name) {
    if (name.starts_with('-')) name.remove_prefix(1);  // a login shell as its name may show it
    return among(kShells, name);
}

bool readsCommands(const std::optional<std::vector<std::string>>& arguments) {
    if (!arguments) return false;
    const auto& args = *arguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options that take a value: the value is no script.
        if (a == "-o" || a == "+o" || a == "-O" || a == "+O" || a == "--rcfile" || a == "--init-file") {
            ++i;
            continue;
        }
        if (a == "--" || a == "-") return false;  // what follows is a script (or the rest of the options end)
        if (a.starts_with("--")) continue;
        if (a.starts_with('-') || a.starts_with('+')) {
            if (a.find('c') != std::string::npos) return false;  // a command string
            continue;
        }
        return false;  // a script file
    }
    return true;
}

TerminalJob::Kind kindOf(const ProcessStat& p) {
    const std::string_view name = p.name;
    if (isShell(name)) return readsCommands(p.arguments) ? TerminalJob::Kind::shellPrompt : TerminalJob::Kind::script;
    // A program is known by its name, or by that name's stem: a distribution's build of it runs
    // as "vim.basic" or "vim.tiny", an emacs as "emacs-gtk", a multiplexer's client as
    // "tmux: client".
    const auto known = [&](const auto& names) {
        return among(names, name) || among(names, name.substr(0, name.find('.'))) ||
               among(names, name.substr(0, name.find('-'))) || among(names, name.substr(0, name.find(':')));
    };
    if (known(kEditors)) return TerminalJob::Kind::editor;
    if (known(kPagers)) return TerminalJob::Kind::pager;
    if (known(kMultiplexers)) return TerminalJob::Kind::multiplexer;
    if (known(kRemote)) return TerminalJob::Kind::remote;
    return TerminalJob::Kind::program;
}

bool readingItsLine(const ProcessStat& shell) {
    if (kindOf(shell) != TerminalJob::Kind::shellPrompt || !shell.waitChannel) return false;
    // A line editor sleeps in a poll or select of the terminal (or in the terminal's read); a
    // shell running a program in its own group sleeps in a wait for it (or sigsuspend).
    static constexpr std::array<std::string_view, 10> kReading = {
        "n_tty_read", "wait_woken", "tty_read", "poll_schedule_timeout", "do_select",
        "core_sys_select", "do_sys_poll", "do_poll", "ep_poll", "do_epoll_wait"};
    const std::string_view channel = std::string_view(*shell.waitChannel).substr(0, shell.waitChannel->find('.'));
    return among(kReading, channel);
}

std::vector<TerminalJob> jobsOf(pid_t terminal, const std::vector<ProcessStat>& processes,
                                const std::vector<pid_t>& frontShells) {
    struct Group {
        std::optional<TerminalJob> job;  // the deciding member
        bool front = false;
        bool atPrompt = false;  // a member is a shell reading its line
    };
    std::map<pid_t, Group> groups;  // foreground group → what it is
    for (const auto& p : processes)
        if (p.parent == terminal && p.terminal != 0 && p.foreground > 0)
            groups[p.foreground].front |= std::ranges::find(frontShells, p.pid) != frontShells.end();
    for (const auto& p : processes) {
        auto it = groups.find(p.group);
        if (it == groups.end()) continue;
        if (it->second.atPrompt) continue;
        TerminalJob job{kindOf(p), p.name};
        auto& kept = it->second.job;
        if (readingItsLine(p)) {
            it->second.atPrompt = true;
            kept = std::move(job);
        } else if (!kept || weight(job.kind) > weight(kept->kind)) {
            kept = std::move(job);
        }
    }
    std::vector<TerminalJob> out;
    for (auto& [group, g] : groups) {
        // A group whose members all ended while they were read is not known to be anything.
        out.push_back(g.job.value_or(TerminalJob{TerminalJob::Kind::program, "(ended)"}));
        out.back().frontTab = g.front;
    }
    return out;
}

std::vector<TerminalJob> reachable(std::vector<TerminalJob> jobs) {
    if (std::ranges::any_of(jobs, &TerminalJob::frontTab)) std::erase_if(jobs, [](const TerminalJob& j) { return !j.frontTab; });
    return jobs;
}

TerminalForeground foregroundOf(pid_t terminal, const std::vector<ProcessStat>& processes,
                                const std::vector<pid_t>& frontShells) {
    const auto jobs = reachable(jobsOf(terminal, processes, frontShells));
    if (jobs.empty()) return TerminalForeground::unknown;
    return std::ranges::all_of(jobs, [](const TerminalJob& j) { return j.kind == TerminalJob::Kind::shellPrompt; })
               ? TerminalForeground::shell
               : TerminalForeground::program;
}

std::vector<ProcessStat> processes() {
    std::vector<ProcessStat> out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return out;
    while (const dirent* entry = ::readdir(dir.get())) {
        pid_t pid = 0;
        if (!number(std::string_view(entry->d_name), pid)) continue;
        std::ifstream in("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        auto p = parseStat(line);
        if (!p) continue;
        // Only a shell's arguments and sleep matter: whether it runs a script or waits at its
        // prompt, and whether it reads its line now.
        if (isShell(p->name)) {
            std::ifstream args("/proc/" + std::string(entry->d_name) + "/cmdline", std::ios::binary);
            std::string cmdline((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
            if (args || args.eof()) p->arguments = parseCommandLine(cmdline.substr(0, 64 * 1024));
            std::ifstream wchan("/proc/" + std::string(entry->d_name) + "/wchan");
            std::string channel;
            if (std::getline(wchan, channel) && !channel.empty() && channel != "0") p->waitChannel = channel.substr(0, 64);
        }
        out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace scrivlet::platform::TerminalJobs
