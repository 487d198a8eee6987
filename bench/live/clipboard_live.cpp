// bench_clipboard_live: run inside live_desktop (`live_desktop -- bench_clipboard_live`). Prints
// what one snapshot of the clipboard costs (time, bytes kept, types kept) when another program
// offers a 3840×2160 image in 14 encodings beside a line of text, as a screenshot tool or an
// image editor does: the snapshot runs before every paste and copy. Then the memory a keeper takes
// (its own executable, and the program in its keeping mode) holding a short text and holding a
// 100 MB image; and, with a 50 MB image on the clipboard, the peak of the program (SCRIVLET_EXE,
// a copy that snapshots and puts back the clipboard, then ends) and of the keeper it leaves.
// Measures; asserts nothing, but a snapshot that kept nothing, a keeper that never owned the
// clipboard or a figure that could not be read measured nothing: it says so and fails.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Noise.h"
#include "platform/PasteboardWire.h"
#include "backends/x11/X11Clipboard.h"

using namespace scrivlet;
using scrivlet::live::noise;

namespace {

// A figure of a process's status in kB ("VmHWM:" its peak, "VmRSS:" now); -1 when not read.
long statusKB(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

double inMB(long kB) { return double(kB) / 1024; }

// A keeper started as the ending program starts it, with the item on its input; its peak and
// resident size once it answered that it owns the clipboard. False when it never did, or its
// figures could not be read.
bool keeperFigures(const char* label, const std::vector<std::string>& command, const platform::PasteboardItem& item) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], STDIN_FILENO);
        ::close(ends[0]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    platform::Bytes input(9, 0);  // to own at once ('K'), and the time it was taken at: none, so now
    input[0] = 'K';
    const auto encoded = platform::PasteboardWire::encode(item);
    input.insert(input.end(), encoded.begin(), encoded.end());
    for (std::size_t at = 0; at < input.size();) {
        const auto n = ::send(ends[0], input.data() + at, input.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += std::size_t(n);
    }
    ::shutdown(ends[0], SHUT_WR);
    std::uint8_t answer = 0;
    const bool owns = ::recv(ends[0], &answer, 1, 0) == 1;
    const long peak = statusKB(pid, "VmHWM:"), now = statusKB(pid, "VmRSS:");
    std::printf("keeper (%s), %s: owns the clipboard: %s, resident %.1f MB, peak %.1f MB\n", label,
                encoded.size() < (1u << 20) ? "a short text" : "a 100 MB image", owns ? "yes" : "no", inMB(now),
                inMB(peak));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(ends[0]);
    if (!owns || peak < 0 || now < 0)
        std::fprintf(stderr, "bench_clipboard_live: the keeper (%s) %s\n", command.front().c_str(),
                     owns ? "ended before its figures were read" : "never answered that it owns the clipboard");
    return owns && peak >= 0 && now >= 0;
}

// Starts the program for the bench and reports its peak. A process started from this one (by
// fork or posix_spawn) is charged at its exec with this process's own peak, which holds the offers
// above, so the program is started by a small launcher forked before any of them was made. Asked
// with the program's path and its log's path, the launcher runs `<exe> --test-copy` with its
// standard error in the log and answers the program's peak in kB (-1: it did not run to its end).
class Launcher {
public:
    Launcher() {
        int ask[2], answer[2];
        if (::pipe(ask) != 0 || ::pipe(answer) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ask[1]);
            ::close(answer[0]);
            serve(ask[0], answer[1]);
            ::_exit(0);
        }
        ::close(ask[0]);
        ::close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
    }
    ~Launcher() {
        if (ask_ >= 0) ::close(ask_);
        if (answer_ >= 0) ::close(answer_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    long run(const std::string& exe, const std::string& log) {
        const std::string request = exe + '\n' + log + '\n';
        long peak = -1;
        if (ask_ < 0 || ::write(ask_, request.data(), request.size()) != ssize_t(request.size()) ||
            ::read(answer_, &peak, sizeof peak) != ssize_t(sizeof peak))
            return -1;
        return peak;
    }

private:
    static void serve(int ask, int answer) {
        std::string request;
        char c = 0;
        while (::read(ask, &c, 1) == 1) {
            request += c;
            if (std::count(request.begin(), request.end(), '\n') < 2) continue;
            const auto cut = request.find('\n');
            std::string exe = request.substr(0, cut), log = request.substr(cut + 1, request.size() - cut - 2);
            request.clear();
            long peak = -1;
            const pid_t pid = ::fork();
            if (pid == 0) {
                const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(fd, STDERR_FILENO);
                ::setenv("GW_DEBUG", "1", 1);
                ::execl(exe.c_str(), exe.c_str(), "--test-copy", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int status = 0;
            rusage usage{};
            if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                peak = usage.ru_maxrss;
            if (::write(answer, &peak, sizeof peak) != ssize_t(sizeof peak)) return;
        }
    }
    pid_t pid_ = -1;
    int ask_ = -1, answer_ = -1;
};

// With the item on the clipboard (owned by `owner`), the program copies and puts the clipboard
// back, then ends and leaves a keeper: the program's peak and the keeper's peak while it holds the
// item. False when a figure is missing.
bool programFigures(Launcher& launcher, const char* exe, x11::X11Clipboard& owner, const platform::PasteboardItem& item) {
    owner.replaceItems({item});
    const std::string logPath = "/tmp/bench_clipboard_" + std::to_string(::getpid()) + ".log";
    const long programPeak = launcher.run(exe, logPath);
    std::ifstream in(logPath);
    std::string line;
    pid_t keeper = -1;
    const std::string mark = "so process ";
    while (std::getline(in, line))
        if (auto at = line.find(mark); at != std::string::npos && line.find("keeps serving it") != std::string::npos)
            keeper = pid_t(std::atol(line.c_str() + at + mark.size()));
    ::unlink(logPath.c_str());
    const long keeperPeak = keeper > 0 ? statusKB(keeper, "VmHWM:") : -1;
    std::printf("with a %.0f MB image on the clipboard: program peak %.1f MB, keeper peak %.1f MB\n",
                double(item.back().second.size()) / 1e6, inMB(programPeak), inMB(keeperPeak));
    // The bench takes the clipboard back: the keeper ends.
    owner.replaceItems({{{std::string(platform::PasteboardType::plainText), {'b', 'a', 'c', 'k'}}}});
    if (keeper > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (statusKB(keeper, "VmRSS:") >= 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (statusKB(keeper, "VmRSS:") >= 0) ::kill(keeper, SIGKILL);
    }
    if (programPeak < 0 || keeperPeak < 0)
        std::fprintf(stderr, "bench_clipboard_live: %s\n",
                     programPeak < 0 ? "the program did not run to its end" : "the program left no keeper to measure");
    return programPeak >= 0 && keeperPeak >= 0;
}

}  // namespace

int main() {
    // Before anything large is made here.
    Launcher launcher;
    XInitThreads();
    constexpr std::size_t MB = 1u << 20;
    constexpr std::size_t raw = 3840u * 2160u * 4u;  // 33 MB of pixels
    const std::vector<std::pair<std::string, std::size_t>> encodings{
        {"image/bmp", raw},           {"image/png", 9 * MB},       {"image/jpeg", 2 * MB},
        {"image/tiff", raw},          {"image/webp", 2 * MB},      {"image/x-bmp", raw},
        {"image/x-ms-bmp", raw},      {"image/gif", 4 * MB},       {"image/x-icon", 1 * MB},
        {"image/vnd.microsoft.icon", 1 * MB}, {"image/x-portable-pixmap", raw * 3 / 4}, {"image/avif", 1 * MB},
        {"image/x-tga", raw},         {"image/jxl", 1 * MB},
    };
    platform::PasteboardItem offer{{std::string(platform::PasteboardType::plainText), {'s', 'h', 'o', 't'}}};
    std::size_t offered = 0;
    std::uint32_t seed = 1;
    for (const auto& [type, size] : encodings) {
        offer.emplace_back(type, noise(size, seed++));
        offered += size;
    }
    x11::X11Clipboard owner;
    owner.replaceItems({offer});
    std::printf("offered: %zu types, %.1f MB\n", offer.size(), double(offered) / MB);

    std::vector<double> ms;
    std::size_t kept = 0, types = 0;
    int empty = 0;
    for (int run = 0; run < 5; ++run) {
        x11::X11Clipboard reader;
        const auto start = std::chrono::steady_clock::now();
        auto items = reader.items();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        kept = types = 0;
        for (const auto& item : items)
            for (const auto& [type, data] : item) {
                kept += data.size();
                ++types;
            }
        std::printf("  run %d: %.0f ms, %zu types, %.1f MB\n", run + 1, ms.back(), types, double(kept) / MB);
        // The line of text is always kept: a snapshot without it read nothing from the owner, and
        // its time is that of a failed read.
        if (types == 0) ++empty;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("snapshot: median %.0f ms (min %.0f, max %.0f), %zu types kept, %.1f MB\n", ms[ms.size() / 2], ms.front(),
                ms.back(), types, double(kept) / MB);
    if (empty > 0)
        std::fprintf(stderr, "bench_clipboard_live: %d of %zu snapshots kept nothing of the offer\n", empty, ms.size());
    bool measured = empty == 0;
    const char* exe = std::getenv("SCRIVLET_EXE") ? std::getenv("SCRIVLET_EXE") : SCRIVLET_EXE;
    const char* keeper = std::getenv("SCRIVLET_KEEPER") ? std::getenv("SCRIVLET_KEEPER") : SCRIVLET_KEEPER;
    const platform::PasteboardItem shortText{{std::string(platform::PasteboardType::plainText), {'s', 'h', 'o', 'r', 't'}}};
    const platform::PasteboardItem large{{"image/png", noise(100 * MB, 7)}};
    for (const auto& item : {shortText, large}) {
        measured = keeperFigures("its own executable", {keeper}, item) && measured;
        measured = keeperFigures("the program's keeping mode", {exe, "--keep-clipboard"}, item) && measured;
    }
    // 50 MB: within what a snapshot keeps, so the program holds it and hands it on.
    const platform::PasteboardItem image{{std::string(platform::PasteboardType::plainText), {'s', 'h', 'o', 't'}},
                                         {"image/png", noise(50'000'000, 11)}};
    measured = programFigures(launcher, exe, owner, image) && measured;
    return measured ? 0 : 1;
}
