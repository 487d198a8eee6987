// The one executable: a command-line mode when a mode's flag is present, else the interactive
// application.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/Log.h"
#include "core/foundation/ProcessArgs.h"
#include "platform/cld2/Cld2Recognizer.h"
#include "tools/Dispatch.h"
#ifdef SCRIVLET_X11
#include "desktop/kit/Workspace.h"
#include "platform/x11/Install.h"
#endif

int main(int argc, char** argv) {
#ifdef SCRIVLET_X11
    // Before Qt or any D-Bus library runs: none of them may start a session bus of its own.
    scrivlet::x11::guardSessionBus();
#endif
    scrivlet::setArgs(std::vector<std::string>(argv, argv + argc));
    scrivlet::Log::installAsPlatformSink();
    scrivlet::platform::installCld2Recognizer();
    std::optional<std::string> unusable;
#ifdef SCRIVLET_X11
    unusable = scrivlet::x11::installDesktop();
    if (!unusable) scrivlet::kit::Workspace::install(scrivlet::x11::iconLookups());
#endif
    if (auto status = scrivlet::tools::dispatch(scrivlet::args())) return *status;
#ifdef SCRIVLET_X11
    // The interactive program does use the desktop: a display that does not open stops it here.
    if (!unusable) unusable = scrivlet::x11::desktopSupport();
#endif
    if (unusable) {
        std::fprintf(stderr, "Lumeno: %s\n", unusable->c_str());
        return 1;
    }
    std::puts("Lumeno: the interactive application is not built yet; only the command-line modes run.");
    return 0;
}
