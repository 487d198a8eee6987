// Another accessibility client beside the program under test: it reads the whole text of every
// text object of the application with the given pid every 50 ms until it is ended, as a screen
// reader following a terminal would.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ApplicationsOf.h"

namespace {

void collect(AtspiAccessible* node, int depth, std::vector<AtspiAccessible*>& texts) {
    if (!node || depth > 12) return;
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        texts.push_back(static_cast<AtspiAccessible*>(g_object_ref(node)));
        g_object_unref(text);
    }
    forEachChild(node, 200, [&](AtspiAccessible* child) { collect(child, depth + 1, texts); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int pid = std::atoi(argv[1]);
    if (atspi_init() < 0) return 1;
    std::vector<AtspiAccessible*> texts;
    for (;;) {
        if (texts.empty()) {
            forEachApplicationOf(pid, [&](AtspiAccessible* app) { collect(app, 0, texts); });
        }
        for (AtspiAccessible* node : texts) {
            AtspiText* text = atspi_accessible_get_text_iface(node);
            if (!text) continue;
            g_free(atspi_text_get_text(text, 0, -1, nullptr));
            g_object_unref(text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
