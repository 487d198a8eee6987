// bench_x11_live: run inside live_desktop (`live_desktop -- bench_x11_live`). Prints, for the GTK 3
// and the Qt 6 test application, what one accessibility call, the composer search, a conversation
// read and a value set with read-back cost on a real desktop (medians over repeated runs).
// Measures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "LiveApps.h"
#if __has_include("desktop/fields/ComposerLocator.h")
#include "core/foundation/AppProfiles.h"
#include "desktop/fields/ComposerLocator.h"
#define HAVE_FIELD_READERS 1
#endif
#if __has_include("desktop/fields/ContextExtractor.h")
#include "desktop/fields/ContextExtractor.h"
#define HAVE_CONVERSATION_READER 1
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

}  // namespace

int main() {
    auto ax = accessibility();
    if (!ax->requestTrust()) {
        std::fprintf(stderr, "bench_x11_live: accessibility is not available here (run it inside live_desktop)\n");
        return 1;
    }
    for (AppKind kind : {AppKind::gtk, AppKind::qt}) {
        auto app = LiveApp::start(kind);
        if (!app) return 1;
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
#ifdef HAVE_FIELD_READERS
        ax->setValue(*focused, "Hello there");
        std::optional<Composer> composer;
        double locate = medianMs(20, [&] {
            ComposerLocator locator(false);  // a fresh cache each time: the whole search
            composer = locator.locate(app->pid(), AppProfiles::profile(std::nullopt));
        });
        std::printf("%s: ComposerLocator::locate %.3f ms\n", app->name(), locate);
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
    return 0;
}
