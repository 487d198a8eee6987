#pragma once
// The tests' accessibility clients: the application under test found on the desktop by its pid,
// and its tree walked.
#include <atspi/atspi.h>

// Calls `visit` with each application object on the accessibility bus that the process owns.
template <class Visit>
void forEachApplicationOf(int pid, Visit visit) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && static_cast<int>(atspi_accessible_get_process_id(app, nullptr)) == pid) visit(app);
        if (app) g_object_unref(app);
    }
    g_object_unref(desktop);
}

// Calls `visit` with each of the node's first `most` children (a broken tree may list millions).
template <class Visit>
void forEachChild(AtspiAccessible* node, int most, Visit visit) {
    const gint n = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < n && i < most; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        visit(child);
        if (child) g_object_unref(child);
    }
}
