// clipboard_holder DELAY [KEEPER]
//
// Holds the clipboard as the program does while a paste's restore is due: the desktop installed
// and stopped on SIGTERM and SIGINT as the program's entry point does it, the user's clipboard
// stashed, a draft staged, the restore due after DELAY seconds; then it turns its main queue until
// a signal ends it. KEEPER: the executable that keeps the clipboard after it ends.
#include <cstdio>
#include <cstdlib>

#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/PasteStaging.h"
#include "platform/MainQueue.h"
#include "backends/x11/Install.h"

int main(int argc, char** argv) {
    using namespace scrivlet;
    if (argc < 2 || x11::installDesktop()) return 2;
    if (argc > 2) x11::keepClipboardAfterExit(argv[2]);
    x11::stopDesktopOnSignals([] { ClipboardScope::end(); });
    ClipboardScope scope;
    scope.stash();
    TextWriter::stage("the draft", false, false, {});
    scope.restore(platform::Seconds(std::atof(argv[1])));
    // The restore was posted to the command-line modes' own queue.
    if (auto* queue = dynamic_cast<platform::RunLoopQueue*>(&platform::MainQueue::current())) queue->run();
    return 0;
}
