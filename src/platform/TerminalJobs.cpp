#include "platform/TerminalJobs.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>

namespace scrivlet::platform::TerminalJobs {

namespace {

constexpr std::array<std::string_view, 16> kShells = {"bash", "zsh",  "fish", "sh",   "dash", "ksh",   "mksh",  "ksh93",
                                                      "tcsh", "csh",  "ash",  "yash", "nu",   "elvish", "xonsh", "oksh"};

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

bool isShell(std::string_view name) {
    if (name.starts_with('-')) name.remove_prefix(1);  // a login shell as its name may show it
    return std::ranges::find(kShells, name) != kShells.end();
}

TerminalForeground foregroundOf(pid_t terminal, const std::vector<ProcessStat>& processes) {
    // The foreground groups of the terminals the application's children run on, and which of
    // them hold anything but shells.
    std::map<pid_t, bool> groups;  // group → only shells in it
    for (const auto& p : processes)
        if (p.parent == terminal && p.terminal != 0 && p.foreground > 0) groups.emplace(p.foreground, true);
    if (groups.empty()) return TerminalForeground::unknown;
    for (const auto& p : processes)
        if (auto it = groups.find(p.group); it != groups.end() && !isShell(p.name)) it->second = false;
    return std::ranges::all_of(groups, [](const auto& g) { return g.second; }) ? TerminalForeground::shell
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
        if (auto p = parseStat(line)) out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace scrivlet::platform::TerminalJobs
