// bench_x11_live: run inside live_desktop (`live_desktop -- bench_x11_live`). Prints, for the GTK 3
// and the Qt 6 test application, what one accessibility call, the composer search, a conversation
// read, a value set with read-back, a staged paste, a clipboard snapshot and restore, and a posted
// key cost on a real desktop (medians over repeated runs), and what reads made on a worker cost
// while Qt's loop turns on the main thread, as in the program. Measures; asserts nothing, but a
// step whose effect never came (a paste the field did not show, a key not seen, an empty snapshot,
// no composer found) is timed as a wait, not as the step: it says so, and the bench fails.
#include <QEventLoop>
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "LiveApps.h"
#include "platform/Keys.h"
#include "platform/Pasteboard.h"
#include "backends/x11/X11Clipboard.h"
#if __has_include("desktop/fields/ComposerLocator.h")
#include "core/foundation/AppProfiles.h"
#include "desktop/fields/ComposerLocator.h"
#define HAVE_FIELD_READERS 1
#endif
#if __has_include("desktop/fields/ContextExtractor.h")
#include "desktop/fields/ContextExtractor.h"
#define HAVE_CONVERSATION_READER 1
#endif

#if __has_include("desktop/fields/PillProbe.h")
#include "desktop/fields/PillProbe.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "backends/x11/WindowFacts.h"
#include "backends/x11/X11Desktop.h"
#define HAVE_PILL_PROBE 1
#endif

using namespace scrivlet;
using namespace scrivlet::live;

namespace {

double medianMs(int runs, const std::function<void()>& body) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

platform::Bytes bytes(std::string_view s) { return platform::Bytes(s.begin(), s.end()); }

// Whether every step measured came to its end: any that did not was named on stderr.
bool everyStepCame = true;
void missed(const char* app, const std::string& what) {
    std::fprintf(stderr, "bench_x11_live: %s: %s\n", app, what.c_str());
    everyStepCame = false;
}

// Waits (spinning briefly) until the condition holds; false after 5 s.
bool spinUntil(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The clipboard and key figures of the X11 backend, with the application in front.
void clipboardAndKeys(LiveApp& app, const platform::AXElement& field) {
    namespace Type = platform::PasteboardType;
    auto ax = accessibility();
    auto pasteboard = platform::Pasteboard::current();
    auto poster = platform::KeyPoster::current();
    app.activate();
    int n = 0, unpasted = 0;
    double paste = medianMs(20, [&] {
        std::string text = "staged paste " + std::to_string(n++);
        pasteboard->clear();
        pasteboard->writeItems({{{std::string(Type::html), bytes("<b>" + text + "</b>")},
                                 {std::string(Type::plainText), bytes(text)}}});
        poster->press(platform::KeyCode::a, platform::KeyFlag::command);
        poster->press(platform::KeyCode::v, platform::KeyFlag::command);
        if (!spinUntil([&] { return ax->string(field, platform::AXAttribute::value) == text; })) ++unpasted;
    });
    if (unpasted > 0) missed(app.name(), std::to_string(unpasted) + " of 20 staged pastes never showed in the field");
    std::printf("%s: staged paste (stage, Ctrl+A, Ctrl+V, until the field reads it) %.3f ms\n", app.name(), paste);

    for (std::size_t size : {std::size_t(1000), std::size_t(1) << 20}) {
        std::string html(size, 'h');
        x11::X11Clipboard other;  // another application's clipboard: text, HTML and custom data
        other.writeItems({{{std::string(Type::plainText), bytes(std::string(size, 't'))},
                           {std::string(Type::html), bytes(html)},
                           {std::string(Type::webCustomData), bytes(std::string(size, 'c'))}}});
        std::vector<platform::PasteboardItem> snapshot;
        double take = medianMs(10, [&] { snapshot = pasteboard->items(); });
        if (snapshot.empty()) missed(app.name(), "the clipboard snapshot of " + std::to_string(size) + " bytes a type was empty");
        double restore = medianMs(10, [&] {
            pasteboard->clear();
            pasteboard->writeItems(snapshot);
        });
        std::printf("%s: clipboard snapshot of text, HTML and custom data (%zu bytes each) %.3f ms; restore %.3f ms\n",
                    app.name(), size, take, restore);
    }

    std::atomic<int> seen{0};
    auto source = platform::KeySource::current();
    source->start([&](const platform::KeyEvent& e) {
        if (e.isOwn && e.kind == platform::KeyEvent::Kind::keyDown) ++seen;
        return false;
    });
    int unseen = 0;
    double key = medianMs(50, [&] {
        int before = seen;
        poster->press(platform::KeyCode::right, 0);
        if (!spinUntil([&] { return seen > before; })) ++unseen;
    });
    source->stop();
    if (unseen > 0) missed(app.name(), std::to_string(unseen) + " of 50 posted keys never reached the key source");
    std::printf("%s: key posted until the key source sees it %.3f ms\n", app.name(), key);
}

}  // namespace

// Reads of the field's value on a worker while Qt's loop (with its GLib dispatcher) turns on the
// main thread: the 50th and 95th percentiles and the longest, in milliseconds.
void readsUnderQtLoop(const LiveApp& app, const platform::AXElement& field) {
    static int argc = 1;
    static char name[] = "bench_x11_live";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        new QGuiApplication(argc, argv);
    }
    std::vector<double> ms;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            auto start = std::chrono::steady_clock::now();
            accessibility()->string(field, platform::AXAttribute::value);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    std::sort(ms.begin(), ms.end());
    std::printf("%s: value read on a worker under Qt's loop: p50 %.3f ms, p95 %.3f ms, max %.3f ms\n", app.name(),
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
}

#ifdef HAVE_PILL_PROBE
// The typing pill's probe on the focused entry, cold (a fresh probe: the element judged and its
// focus line logged) and warm (the last answer's element handed back), and the owner watch's
// one-window query.
void pillFigures(const LiveApp& app) {
    pill::LookRequest request;
    request.pid = app.pid();
    request.size = {40, 80, 90};
    request.wantCaret = true;
    const auto timed = [](const std::function<void()>& body) {
        const auto start = std::chrono::steady_clock::now();
        body();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> cold, warm;
    for (int i = 0; i < 200; ++i) cold.push_back(timed([&] { pill::Probe().look(request); }));
    pill::Probe probe;
    if (auto first = probe.look(request)) request.known = first->known;
    else missed(app.name(), "the pill probe found nothing by the focused entry");
    for (int i = 0; i < 200; ++i) warm.push_back(timed([&] { probe.look(request); }));
    std::sort(cold.begin(), cold.end());
    std::sort(warm.begin(), warm.end());
    std::printf("%s: pill probe cold p50 %.3f ms, p95 %.3f ms; warm p50 %.3f ms, p95 %.3f ms\n", app.name(),
                cold[100], cold[190], warm[100], warm[190]);
    auto screens = platform::Screens::current();
    std::optional<std::uint32_t> window;
    for (const auto& w : screens->windows())
        if (w.ownerPid == app.pid() && w.layer == 0 && w.number) {
            window = w.number;
            break;
        }
    if (!window) {
        missed(app.name(), "one-window query: no window of the application listed");
        return;
    }
    std::printf("%s: one-window query (owner watch) %.3f ms\n", app.name(),
                medianMs(500, [&] { screens->window(*window); }));
    // Without the remembered entry: every fact of the window read afresh, in one trip.
    std::printf("%s: one-window read afresh %.3f ms\n", app.name(),
                medianMs(500, [&] { x11::windowFacts({*window}); }));
    auto workspace = platform::Workspace::current();
    if (auto x = std::dynamic_pointer_cast<x11::X11Workspace>(workspace)) x->watch();  // as the program runs it
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("%s: front application (pill tick) %.3f ms\n", app.name(),
                medianMs(500, [&] { workspace->frontmost(); }));
}
#endif

int main() {
    auto ax = accessibility();
    if (!ax->requestTrust()) {
        std::fprintf(stderr, "bench_x11_live: accessibility is not available here (run it inside live_desktop)\n");
        return 1;
    }
    for (AppKind kind : {AppKind::gtk, AppKind::qt}) {
        auto app = LiveApp::start(kind);
        if (!app) {
            std::fprintf(stderr, "bench_x11_live: the %s test application did not start\n", kind == AppKind::gtk ? "GTK 3" : "Qt 6");
            return 1;
        }
        auto focused = app->focused();
        if (!focused) {
            std::fprintf(stderr, "bench_x11_live: %s: no focused element\n", app->name());
            return 1;
        }
        double call = medianMs(200, [&] { ax->string(*focused, platform::AXAttribute::value); });
        double application = medianMs(50, [&] { ax->application(app->pid()); });
        double focus = medianMs(50, [&] { ax->focusedElement(ax->application(app->pid())); });
        int n = 0;
        double setRead = medianMs(50, [&] {
            std::string v = "value " + std::to_string(n++) + " \xF0\x9F\x98\x80";
            ax->setValue(*focused, v);
            ax->string(*focused, platform::AXAttribute::value);
        });
        std::printf("%s: one accessibility call (AXValue) %.3f ms; application element %.3f ms; "
                    "focused element %.3f ms; value set with read-back %.3f ms\n",
                    app->name(), call, application, focus, setRead);
        clipboardAndKeys(*app, *focused);
        readsUnderQtLoop(*app, *focused);
#ifdef HAVE_PILL_PROBE
        pillFigures(*app);
#endif
#ifdef HAVE_FIELD_READERS
        ax->setValue(*focused, "Hello there");
        std::optional<Composer> composer;
        double locate = medianMs(20, [&] {
            ComposerLocator locator(false);  // a fresh cache each time: the whole search
            composer = locator.locate(app->pid(), AppProfiles::profile(std::nullopt));
        });
        std::printf("%s: ComposerLocator::locate %.3f ms\n", app->name(), locate);
        if (!composer) missed(app->name(), "ComposerLocator::locate found no composer");
#ifdef HAVE_CONVERSATION_READER
        double conversation = composer ? medianMs(20, [&] {
            ContextExtractor::conversation(*composer, 4000, ContextExtractor::ThreadOrder::fromEnd);
        }) : -1;
        std::printf("%s: conversation read %.3f ms\n", app->name(), conversation);
#else
        std::printf("%s: conversation read: the conversation reader is not in this tree\n", app->name());
#endif
#else
        std::printf("%s: ComposerLocator::locate and the conversation read: the field readers are not in this tree\n",
                    app->name());
#endif
    }
    return everyStepCame ? 0 : 1;
}
