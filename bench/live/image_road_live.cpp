// bench_image_road_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_image_road_live`). The running program, signed in at
// the service stand-in, rewrites in the GTK 3 test application on the clipboard road while another
// client holds a 50 MB image (image/png) on the clipboard, as a user's screenshot waits there.
// Prints, beside the same rewrite with a line of text on the clipboard:
//   - the program's peak resident memory (VmHWM, reset before the rewrite) over the rewrite and
//     the put-back, and over another client's paste of the image afterwards;
//   - what it holds once the image is back on the clipboard (it serves it), and once another
//     client copied something else;
//   - the same for the keeper the program feeds with the user's clipboard.
// Goals: one copy of the image in the program at any moment (its growth under 1.5 images), none
// kept once the clipboard changed (under a quarter of one), the keeper likewise; and the image
// back on the clipboard byte for byte. A missed goal or a step that did not come fails the bench.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "Noise.h"
#include "ProcFile.h"
#include "SignedIn.h"
#include "platform/Pasteboard.h"
#include "backends/x11/SecretServiceStore.h"
#include "backends/x11/X11Clipboard.h"

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

constexpr std::size_t kImageBytes = 50'000'000;
constexpr double MB = 1e6;

// The keepers on this desktop: the keeper's executable beside the program, or the program in its
// keeping mode.
std::vector<pid_t> keepers() {
    const std::string exe = SCRIVLET_EXE;
    return procsOnThisDisplay({exe.substr(0, exe.rfind('/') + 1) + x11::X11Clipboard::kKeeperName + '\0',
                               exe + '\0' + "--keep-clipboard" + '\0'});
}

// The largest figure of a status field among the keepers (0 with none).
double keepersMB(const char* field) {
    long long most = 0;
    for (pid_t pid : keepers()) most = std::max(most, procStatusField(pid, field));
    return double(most) * 1024 / MB;
}

// Starts the peak (VmHWM) afresh at what the process holds now.
bool resetPeak(pid_t pid) {
    std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

double statusMB(pid_t pid, const char* field) { return double(procStatusField(pid, field)) * 1024 / MB; }

struct Rewrite {
    double before = 0, peak = 0, held = 0;  // the program's resident memory, MB
};

// One rewrite on the clipboard road, from a fresh draft, until the saved clipboard is put back.
std::optional<Rewrite> rewrite(pid_t pid, const std::string& log, proxy::StandIn& standIn, FocusedEntry& gtk, int n) {
    const std::string draft = "can we move the weekly sync to thursday afternoon, take " + std::to_string(n);
    const std::string answer = "Can we move the weekly sync to Thursday afternoon? Take " + std::to_string(n) + ".";
    accessibility()->setValue(gtk.entry, draft);
    waitUntil([&] { return accessibility()->string(gtk.entry, platform::AXAttribute::value) == draft; }, 10);
    const std::size_t from = readWhole(log).size();
    Rewrite r;
    r.before = statusMB(pid, "VmRSS");
    if (!resetPeak(pid)) {
        std::fprintf(stderr, "bench_image_road_live: the program's peak could not be reset\n");
        return std::nullopt;
    }
    standIn.scriptRewrite(proxy::Reply::answer({answer}));
    const auto since = [&] { return readWhole(log).substr(std::min(from, readWhole(log).size())); };
    tapUntilFollowed(log, from);
    if (!waitUntil([&] { return since().find("  wrote via ") != std::string::npos; }, 60)) {
        std::fprintf(stderr, "bench_image_road_live: rewrite %d was not written\n", n);
        return std::nullopt;
    }
    if (!waitUntil([&] {
            const auto text = since();
            return text.find("the saved clipboard is put back") != std::string::npos ||
                   text.find("the saved clipboard is not put back") != std::string::npos;
        }, 60) ||
        since().find("the saved clipboard is put back") == std::string::npos) {
        std::fprintf(stderr, "bench_image_road_live: rewrite %d did not put the saved clipboard back\n", n);
        return std::nullopt;
    }
    // The field back to the draft, so the next rewrite starts as this one did: its undo is a
    // clipboard write of its own, which is left to end before the figures are read.
    runTool({"xdotool", "key", "Escape"});
    waitUntil([&] { return accessibility()->string(gtk.entry, platform::AXAttribute::value) == draft; }, 10);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    r.peak = statusMB(pid, "VmHWM");
    r.held = statusMB(pid, "VmRSS");
    if (r.peak < 0 || r.held < 0) {
        std::fprintf(stderr, "bench_image_road_live: the program ended during rewrite %d\n", n);
        return std::nullopt;
    }
    return r;
}

}  // namespace

int main() {
    launchQt("bench_image_road_live");
    // The clipboard road for every write: the program inherits this.
    setenv("GW_FORCE_CLIPBOARD", "1", 1);
    auto s = TrayedSession::start("bench_image_road_live");
    if (!s) return 1;
    proxy::StandIn& standIn = *s->session->standIn;
    const std::string log = s->session->folder + "/program.log";
    auto run = s->armedProgram("bench_image_road_live", "program.log");
    if (!run) return 1;
    const pid_t pid = run->pid();
    auto gtk = FocusedEntry::start("bench_image_road_live");
    if (!gtk) return 1;

    // Another client's clipboard: a line of text first (the reference rewrite, which also warms
    // what any first rewrite costs), then the image.
    x11::X11Clipboard owner;
    owner.replaceItems({{{std::string(platform::PasteboardType::plainText), {'n', 'o', 't', 'e'}}}});
    if (!rewrite(pid, log, standIn, *gtk, 1)) return 1;
    const auto text = rewrite(pid, log, standIn, *gtk, 2);
    if (!text) return 1;
    const double keeperText = keepersMB("VmRSS");

    const platform::Bytes image = noise(kImageBytes, 11);
    owner.replaceItems({{{"image/png", image}}});
    const auto withImage = rewrite(pid, log, standIn, *gtk, 3);
    if (!withImage) return 1;
    const double keeperPeak = keepersMB("VmHWM"), keeperHeld = keepersMB("VmRSS");

    // What the user pastes now is their image, byte for byte, served by the program.
    std::optional<platform::Bytes> back;
    {
        x11::X11Clipboard reader;
        back = reader.data("image/png");
    }
    const bool same = back && *back == image;
    back.reset();
    const double servedPeak = statusMB(pid, "VmHWM");

    // Another client copies: the image is no one's to keep any more.
    owner.replaceItems({{{std::string(platform::PasteboardType::plainText), {'n', 'e', 'w'}}}});
    const double image1 = double(kImageBytes) / MB;
    waitUntil([&] { return statusMB(pid, "VmRSS") < withImage->before + image1 / 4 && keepersMB("VmRSS") < keeperText + image1 / 4; },
              10);
    const double afterChange = statusMB(pid, "VmRSS"), keeperAfter = keepersMB("VmRSS");

    const double textGrowth = text->peak - text->before;
    const double growth = withImage->peak - withImage->before - std::max(0.0, textGrowth);
    const double servedGrowth = servedPeak - withImage->before - std::max(0.0, textGrowth);
    std::printf("image on the clipboard: %.1f MB (image/png), held by another client\n", image1);
    std::printf("%-52s before %.1f MB, peak %.1f MB, held after %.1f MB\n", "the program, a rewrite with text on the clipboard",
                text->before, text->peak, text->held);
    std::printf("%-52s before %.1f MB, peak %.1f MB, held after %.1f MB\n", "the program, a rewrite with the image",
                withImage->before, withImage->peak, withImage->held);
    std::printf("%-52s %.2f images (goal < 1.5)\n", "  the image's share of the peak", growth / image1);
    std::printf("%-52s peak %.1f MB, %.2f images (goal < 1.5)\n", "  while another client pastes the image", servedPeak,
                servedGrowth / image1);
    std::printf("%-52s %.1f MB (goal < %.1f)\n", "  held once another client copied", afterChange, withImage->before + image1 / 4);
    std::printf("%-52s %zu, with text %.1f MB; with the image peak %.1f MB, held %.1f MB; after the copy %.1f MB\n",
                "keepers on this desktop", keepers().size(), keeperText, keeperPeak, keeperHeld, keeperAfter);
    std::printf("%-52s %s\n", "the image back on the clipboard byte for byte", same ? "yes" : "no");
    std::printf("load: %s", readWhole("/proc/loadavg").c_str());

    bool onGoal = true;
    const auto missed = [&](bool failed, const char* what) {
        if (!failed) return;
        std::fprintf(stderr, "bench_image_road_live: %s\n", what);
        onGoal = false;
    };
    missed(!same, "the image that came back is not the user's, byte for byte");
    missed(growth >= 1.5 * image1 || servedGrowth >= 1.5 * image1, "the program held more than one copy of the image at once");
    missed(afterChange >= withImage->before + image1 / 4, "the program kept the image after the clipboard changed");
    missed(keeperPeak - keeperText >= 1.5 * image1, "a keeper held more than one copy of the image at once");
    missed(keeperAfter >= keeperText + image1 / 4, "a keeper kept the image after the clipboard changed");

    quit(*run);
    gtk.reset();
    s->tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    standIn.stop();
    std::filesystem::remove_all(s->session->folder);
    return onGoal ? 0 : 1;
}
