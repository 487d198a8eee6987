// bench_clipboard_live: run inside live_desktop (`live_desktop -- bench_clipboard_live`). Prints
// what one snapshot of the clipboard costs (time, bytes kept, types kept) when another program
// offers a 3840×2160 image in 14 encodings beside a line of text, as a screenshot tool or an
// image editor does: the snapshot runs before every paste and copy. Measures; asserts nothing.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/x11/X11Clipboard.h"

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
    }
    std::sort(ms.begin(), ms.end());
    std::printf("snapshot: median %.0f ms (min %.0f, max %.0f), %zu types kept, %.1f MB\n", ms[ms.size() / 2], ms.front(),
                ms.back(), types, double(kept) / MB);
    return 0;
}
