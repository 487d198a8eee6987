// bench_soak_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_soak_live [rewrites]`). Rewrites the GTK 3 test
// application's entry again and again (1,000 times by default) with the running program, started
// as a user starts it against the service stand-in (in this process), signed in, with the typing
// pill on, and each rewrite taken back with Esc, as a day of use would. Prints, every 100 rewrites,
// the program's resident memory (all of it and its anonymous part), its descriptors, its threads
// and its CPU per rewrite cycle since the last row; at the end the growth per rewrite from the
// 200th on (goal under 1 kB), where the CPU of the cycles went, thread by thread, the Esc presses
// that did not put the draft back (goal none; each one's log goes to stderr), the double taps
// heard twice and the slowest cycle. Measures; a run whose growth or Esc misses its goal says so
// and fails, as one that measured nothing does.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "ProcFile.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/account/Account.h"
#include "core/memory/MemoryStore.h"
#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "backends/x11/Install.h"
#include "backends/x11/SecretServiceStore.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr int kRowEvery = 100;
constexpr int kFlatFrom = 200;

// A "Name:   value" field of the process's status file, as a number (kB for the memory fields).
long long statusField(pid_t pid, const std::string& name) {
    const std::string status = procFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("\n" + name + ":");
    return at == std::string::npos ? -1 : std::atoll(status.c_str() + at + name.size() + 2);
}

long long descriptors(pid_t pid) {
    long long n = 0;
    std::error_code error;
    for ([[maybe_unused]] const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        ++n;
    return n;
}

// Each thread's user and system CPU so far, in clock ticks, by name and id.
std::map<std::string, long long> threadCpu(pid_t pid) {
    std::map<std::string, long long> out;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = procFile(task.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        const std::string tid = task.path().filename().string();
        const std::string stat = procFile(task.path().string() + "/stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        long long ticks = 0;
        std::size_t at = close + 2;
        for (int field = 3; field <= 15 && at < stat.size(); ++field) {
            const std::size_t end = std::min(stat.find(' ', at), stat.size());
            if (field == 14 || field == 15) ticks += std::atoll(stat.c_str() + at);
            at = end + 1;
        }
        out[name + (tid == std::to_string(pid) ? " (main thread)" : " (" + tid + ")")] = ticks;
    }
    return out;
}

// The program's log, read from where the last look ended: the log of a thousand rewrites is large.
class LogTail {
public:
    explicit LogTail(std::string path) : path_(std::move(path)) {}
    // Whether a new line holding the text arrived since the last mark.
    bool arrived(const std::string& text) {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(std::streamoff(read_));
        std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        read_ += more.size();
        seen_ += more;
        return seen_.find(text) != std::string::npos;
    }
    void mark() { seen_.clear(); }
    // What arrived since the last mark (as of the last look).
    const std::string& seen() const { return seen_; }

private:
    std::string path_;
    std::size_t read_ = 0;
    std::string seen_;
};

// The process's mappings with their resident size (kB), by start address, each with a line that
// says what it is: "[heap]", a file, a thread's stack or arena (anonymous).
struct Mapping {
    std::string what;
    long long rss = 0;
};
std::map<std::string, Mapping> mappings(pid_t pid) {
    std::map<std::string, Mapping> out;
    const std::string smaps = procFile("/proc/" + std::to_string(pid) + "/smaps");
    std::string current;
    for (std::size_t at = 0; at < smaps.size();) {
        const std::size_t end = std::min(smaps.find('\n', at), smaps.size());
        const std::string line = smaps.substr(at, end - at);
        at = end + 1;
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash < 17 && line.find(':') > line.find(' ')) {
            current = line.substr(0, dash);
            out[current].what = line;
        } else if (line.starts_with("Rss:") && !current.empty()) {
            out[current].rss = std::atoll(line.c_str() + 4);
        }
    }
    return out;
}

// The mappings that grew the most between the two readings, and the growth of all of them.
void printGrowth(const std::map<std::string, Mapping>& before, const std::map<std::string, Mapping>& after,
                 double rewrites) {
    std::vector<std::pair<long long, std::string>> grew;
    long long total = 0;
    for (const auto& [start, m] : after) {
        const auto it = before.find(start);
        const long long delta = m.rss - (it == before.end() ? 0 : it->second.rss);
        total += delta;
        if (delta != 0) grew.emplace_back(delta, m.what);
    }
    for (const auto& [start, m] : before)
        if (!after.contains(start)) total -= m.rss, grew.emplace_back(-m.rss, "(gone) " + m.what);
    std::sort(grew.begin(), grew.end(), [](const auto& a, const auto& b) { return std::abs(a.first) > std::abs(b.first); });
    std::printf("%-44s %+lld kB, %.0f bytes per rewrite, by mapping:\n", "resident growth in the mappings", total,
                double(total) * 1024 / rewrites);
    for (std::size_t i = 0; i < grew.size() && i < 10; ++i)
        std::printf("    %+8lld kB  %s\n", grew[i].first, grew[i].second.c_str());
}

struct Row {
    int rewrites = 0;
    long long rss = 0, anon = 0, fds = 0, threads = 0, cpuTicks = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int rewrites = argc > 1 ? std::max(kFlatFrom + kRowEvery, std::atoi(argv[1])) : 1000;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    launchQt("bench_soak_live");

    auto start = TrayedSession::start("bench_soak_live");
    if (!start) return 1;
    auto& session = start->session;
    const std::string& folder = session->folder;
    proxy::StandIn& standIn = *session->standIn;
    const std::string log = folder + "/soak.log";
    auto run = start->armedProgram("bench_soak_live", "soak.log");
    if (!run) return 1;
    const pid_t pid = run->pid();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto gtk = FocusedEntry::start("bench_soak_live");
    if (!gtk) return 1;
    auto& app = gtk->app;
    const auto& entry = gtk->entry;

    const double hz = double(sysconf(_SC_CLK_TCK));
    std::vector<Row> rows;
    std::map<std::string, long long> cpuAtFlat;
    std::map<std::string, Mapping> mapsAtFlat;
    LogTail tail(log);
    int retapped = 0;
    int escMissed = 0, heardTwice = 0;
    double slowestMs = 0;
    int slowest = 0;
    std::printf("%8s %10s %10s %6s %8s %18s\n", "rewrites", "VmRSS kB", "RssAnon kB", "fds", "threads",
                "CPU ms per cycle");
    const auto started = std::chrono::steady_clock::now();
    for (int i = 1; i <= rewrites; ++i) {
        const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(i);
        const std::string answer = "Can we move the weekly sync to Thursday afternoon? Take " + std::to_string(i) + ".";
        accessibility()->setValue(entry, draft);
        waitUntil([&] { return accessibility()->string(entry, platform::AXAttribute::value) == draft; }, 5);
        tail.mark();
        standIn.scriptRewrite(proxy::Reply::answer({answer}));
        const auto tapped = std::chrono::steady_clock::now();
        // On a loaded machine a double tap now and then arrives too slowly to count as one: it is
        // tapped again once (and counted) before the run gives up.
        doubleTapRightControl();
        bool tappedAgain = false;
        if (!waitUntil([&] { return tail.arrived("  badge done on "); }, 10)) {
            if (!tail.arrived("trigger fired")) {
                ++retapped;
                tappedAgain = true;
                doubleTapRightControl();
            }
            if (!waitUntil([&] { return tail.arrived("  badge done on "); }, 30)) {
                std::fprintf(stderr, "bench_soak_live: rewrite %d did not finish\n", i);
                return 1;
            }
        }
        const double cycleMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tapped).count();
        if (cycleMs > slowestMs) slowestMs = cycleMs, slowest = i;
        runTool({"xdotool", "key", "Escape"});
        // Esc takes the rewrite back: the field holds the draft again.
        if (!waitUntil([&] { return accessibility()->string(entry, platform::AXAttribute::value) == draft; }, 5)) {
            ++escMissed;
            tail.arrived("");
            std::fprintf(stderr, "bench_soak_live: rewrite %d: Esc did not put the draft back; its log:\n%s\n", i,
                         tail.seen().c_str());
        }
        // One double tap, one run: a tap heard twice would show as a second line.
        tail.arrived("");
        for (std::size_t at = tail.seen().find("hotkey: double tap"), n = 0; at != std::string::npos;
             at = tail.seen().find("hotkey: double tap", at + 1))
            if (++n == 2 && !tappedAgain) {
                ++heardTwice;
                std::fprintf(stderr, "bench_soak_live: rewrite %d: the double tap was heard twice; its log:\n%s\n", i,
                             tail.seen().c_str());
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (i % kRowEvery != 0) continue;
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the last cycle's panel has gone
        Row row{i, statusField(pid, "VmRSS"), statusField(pid, "RssAnon"), descriptors(pid),
                statusField(pid, "Threads"), procCpuTicks(pid)};
        const double perCycle = rows.empty() ? 0 : double(row.cpuTicks - rows.back().cpuTicks) / hz * 1000 / kRowEvery;
        std::printf("%8d %10lld %10lld %6lld %8lld %18.1f\n", row.rewrites, row.rss, row.anon, row.fds, row.threads,
                    perCycle);
        if (i == kFlatFrom) cpuAtFlat = threadCpu(pid), mapsAtFlat = mappings(pid);
        rows.push_back(row);
    }
    const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;

    const auto flat = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.rewrites == kFlatFrom; });
    const Row& last = rows.back();
    const double span = last.rewrites - flat->rewrites;
    const double growth = double(last.rss - flat->rss) * 1024 / span;
    std::printf("%-44s %.0f bytes per rewrite (goal < 1024), anonymous %.0f bytes\n",
                ("resident growth, rewrites " + std::to_string(kFlatFrom) + " to " + std::to_string(last.rewrites))
                    .c_str(),
                growth, double(last.anon - flat->anon) * 1024 / span);
    printGrowth(mapsAtFlat, mappings(pid), span);
    std::printf("%-44s %+lld descriptors, %+lld threads\n", "from the 200th rewrite on", last.fds - flat->fds,
                last.threads - flat->threads);
    std::printf("%-44s %.1f ms per cycle over %.0f cycles, %.1f minutes in all, %d double taps sent again\n",
                "program CPU", double(last.cpuTicks - flat->cpuTicks) / hz * 1000 / span, span, minutes, retapped);
    std::printf("%-44s %d of %d (goal 0); double taps heard twice %d (%d sent again); slowest tap to done %.0f ms (rewrite %d)\n",
                "Esc that did not take the rewrite back", escMissed, rewrites, heardTwice, retapped, slowestMs, slowest);
    const auto cpuAtEnd = threadCpu(pid);
    std::vector<std::pair<long long, std::string>> byThread;
    for (const auto& [name, ticks] : cpuAtEnd) {
        const auto it = cpuAtFlat.find(name);
        const long long delta = ticks - (it == cpuAtFlat.end() ? 0 : it->second);
        if (delta > 0) byThread.emplace_back(delta, name);
    }
    std::sort(byThread.rbegin(), byThread.rend());
    for (const auto& [ticks, name] : byThread)
        std::printf("    %-40s %.1f ms per cycle\n", name.c_str(), double(ticks) / hz * 1000 / span);

    quit(*run);
    platform::Defaults::standard().remove("showTypingPill");
    app.reset();
    start->tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(folder);
    if (escMissed > 0) std::fprintf(stderr, "bench_soak_live: Esc did not take %d rewrites back\n", escMissed);
    if (growth >= 1024) std::fprintf(stderr, "bench_soak_live: the program grew %.0f bytes per rewrite (goal < 1024)\n", growth);
    return escMissed > 0 || growth >= 1024 ? 1 : 0;
}
