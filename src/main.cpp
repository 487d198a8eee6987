// The one executable: a command-line mode when a mode's flag is present, else the interactive
// application.
#include <cstdio>
#include <string>
#include <vector>

#include "core/foundation/Log.h"
#include "core/foundation/ProcessArgs.h"
#include "platform/cld2/Cld2Recognizer.h"
#include "tools/Dispatch.h"

int main(int argc, char** argv) {
    scrivlet::setArgs(std::vector<std::string>(argv, argv + argc));
    scrivlet::Log::installAsPlatformSink();
    scrivlet::platform::installCld2Recognizer();
    if (auto status = scrivlet::tools::dispatch(scrivlet::args())) return *status;
    std::puts("Lumeno: the interactive application is not built yet; only the command-line modes run.");
    return 0;
}
