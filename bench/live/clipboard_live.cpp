// bench_clipboard_live: run inside live_desktop (`live_desktop -- bench_clipboard_live`). Prints
// what one snapshot of the clipboard costs (time, bytes kept, types kept) when another program
// offers a 3840×2160 image in 14 encodings beside a line of text, as a screenshot tool or an
// image editor does: the snapshot runs before every paste and copy. Then, given the program
// (SCRIVLET_EXE), the peak memory of the keeper the program leaves serving a 100 MB image after
// it ends, against the item's size. Measures; asserts nothing, but a snapshot that kept nothing or
// a keeper that never owned the clipboard measured nothing: it says so and fails.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/PasteboardWire.h"
#include "backends/x11/X11Clipboard.h"

using namespace scrivlet;

namespace {

// Bytes that do not compress, as an encoded image's do not.
platform::Bytes noise(std::size_t size, std::uint32_t seed) {
    platform::Bytes out(size);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = std::uint8_t(seed >> 24);
    }
    return out;
}

// A process's peak resident size in kB, as its status reports it.
long peakKB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// The keeper started as the ending program starts it, with an item of `size` bytes on its input;
// its peak once it answered that it owns the clipboard. False when it never did, or its peak could
// not be read.
bool keeperPeak(const char* exe, std::size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], STDIN_FILENO);
        ::close(ends[0]);
        ::execl(exe, exe, "--keep-clipboard", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    const platform::PasteboardItem item{{"image/png", noise(size, 7)}};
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
    const long peak = peakKB(pid);
    std::printf("keeper: item %.0f MB, owns the clipboard: %s, peak resident %.0f MB (%.2f × the item)\n",
                double(size) / (1u << 20), owns ? "yes" : "no", double(peak) / 1024, double(peak) * 1024 / double(size));
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(ends[0]);
    if (!owns || peak < 0)
        std::fprintf(stderr, "bench_clipboard_live: the keeper (%s) %s\n", exe,
                     owns ? "ended before its peak was read" : "never answered that it owns the clipboard");
    return owns && peak >= 0;
}

}  // namespace

int main() {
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
    if (const char* exe = std::getenv("SCRIVLET_EXE")) measured = keeperPeak(exe, 100 * MB) && measured;
    return measured ? 0 : 1;
}
