// Another accessibility client beside the program under test: it reads the whole text of every
// text object of the application with the given pid every 50 ms until it is ended, as a screen
// reader following a terminal would.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void collect(AtspiAccessible* node, int depth, std::vector<AtspiAccessible*>& texts) {
    if (!node || depth > 12) return;
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        texts.push_back(static_cast<AtspiAccessible*>(g_object_ref(node)));
        g_object_unref(text);
    }
    const gint n = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < n && i < 200; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        collect(child, depth + 1, texts);
        if (child) g_object_unref(child);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int pid = std::atoi(argv[1]);
    if (atspi_init() < 0) return 1;
    std::vector<AtspiAccessible*> texts;
    for (;;) {
        if (texts.empty()) {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            const gint n = atspi_accessible_get_child_count(desktop, nullptr);
            for (gint i = 0; i < n; ++i) {
                AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
                if (app && static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) == pid) collect(app, 0, texts);
                if (app) g_object_unref(app);
            }
            g_object_unref(desktop);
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
