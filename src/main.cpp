// The one executable: a command-line mode when a mode's flag is present, else the interactive
// application.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/account/Companion.h"
#include "core/account/ServiceOrigin.h"
#include "core/foundation/Log.h"
#include "core/foundation/ProcessArgs.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/shell/Install.h"
#include "platform/cld2/Cld2Recognizer.h"
#include "tools/Dispatch.h"
#ifdef SCRIVLET_X11
#include "desktop/app/Run.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/kit/Workspace.h"
#include "modes/Modes.h"
#include "backends/x11/Install.h"
#include "backends/x11/PrivateOpen.h"
#include "backends/x11/QtMainQueue.h"
#include "backends/x11/SecretServiceStore.h"
#endif

int main(int argc, char** argv) {
    // The local stand-in's secret leaves the environment before any thread runs or any process
    // (the browser, the clipboard keeper, a session bus) is started with a copy of it.
    scrivlet::Account::takeSecretFromEnvironment();
    // The model's key goes to the program's own rewrite service only, never to what else it starts.
    scrivlet::Account::takeModelKeyFromEnvironment();
#ifdef SCRIVLET_X11
    // Before Qt or any D-Bus library runs: none of them may start a session bus of its own.
    scrivlet::x11::guardSessionBus();
    if (argc == 2 && argv[1] == scrivlet::x11::kKeepClipboardFlag) return scrivlet::x11::keepClipboard();
#endif
    scrivlet::setArgs(std::vector<std::string>(argv, argv + argc));
    scrivlet::Log::installAsPlatformSink();
    scrivlet::platform::installCld2Recognizer();
    std::optional<std::string> unusable;
#ifdef SCRIVLET_X11
    unusable = scrivlet::x11::installDesktop();
    if (!unusable) {
        scrivlet::kit::Workspace::install(scrivlet::x11::iconLookups());
        scrivlet::kit::DesktopWindows::install(&scrivlet::x11::showOnEveryDesktop);
        scrivlet::kit::DesktopWindows::installBringForward(&scrivlet::x11::bringForward);
        scrivlet::x11::keepClipboardAfterExit(scrivlet::Install::bundleURL());
        scrivlet::x11::stopDesktopOnSignals([] { scrivlet::ClipboardScope::end(); });
    }
#endif
    // The desktop stops here, before static destruction: its hand-over logs, and the log's state
    // must still be there.
    auto end = [](int status) {
#ifdef SCRIVLET_X11
        scrivlet::x11::stopDesktop();
#endif
        return status;
    };
#ifdef SCRIVLET_X11
    scrivlet::modes::install({[] { return std::make_shared<scrivlet::x11::QtMainQueue>(); },
                              [] { scrivlet::x11::connectToQt(false); }});
#endif
    if (auto status = scrivlet::tools::dispatch(scrivlet::args())) return end(*status);
#ifdef SCRIVLET_X11
    // The interactive program does use the desktop: a display that does not open stops it here.
    if (!unusable) unusable = scrivlet::x11::desktopSupport();
#endif
    if (unusable) {
        std::fprintf(stderr, "Lumeno: %s\n", unusable->c_str());
        return end(1);
    }
#ifdef SCRIVLET_X11
    // The sign-in pages a killed run left behind go now rather than at the next sign-in, away from
    // the start's own work (the folders another running program holds stay).
    std::thread([] {
        if (const auto removed = scrivlet::x11::removeSpentPages())
            scrivlet::Log::line("removed " + std::to_string(removed) + " sign-in page folder(s) that earlier runs left behind");
    }).detach();
    scrivlet::app::Backend backend;
    backend.makeMainQueue = [] { return std::make_shared<scrivlet::x11::QtMainQueue>(); };
    backend.connectToQt = [](bool watchSleep) { scrivlet::x11::connectToQt(watchSleep); };
    backend.makeSecretStore = [] { return scrivlet::x11::makeSecretStore(); };
    // What a rewrite holds of the user's clipboard goes back before the desktop hands over its own.
    backend.stopDesktop = [] {
        scrivlet::ClipboardScope::end();
        scrivlet::x11::stopDesktop();
    };
    // The program stops the desktop itself as it quits. Its end skips static destruction: a
    // detached account call may still be running (a refresh waiting on the service), and it must
    // not find the secret store or the log destroyed under it.
    const int status = scrivlet::app::run(argc, argv, std::move(backend));
    std::fflush(nullptr);
    std::_Exit(status);
#else
    std::puts("Lumeno: the interactive application needs the X11 desktop; only the command-line modes run.");
    return end(0);
#endif
}
