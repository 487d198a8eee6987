// Reads an application's controls over AT-SPI as a screen reader does, from a process of its own:
// one line for each control on screen (buttons, check boxes, radio buttons, combo boxes, page
// tabs, list items, text fields, links), and with "focus" one line for whatever holds the keyboard
// focus, control or not, with "labels" one line for each label or heading on screen (what a
// page says), and with "alerts" one line for each alert on screen (what is said unasked).
//   control_reader PID [focus|labels|alerts]
// A line: role <TAB> name <TAB> states, comma-separated <TAB> actions' count <TAB> x,y,w,h on screen
#include <atspi/atspi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ApplicationsOf.h"

namespace {

bool isControl(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_COMBO_BOX:
        case ATSPI_ROLE_PAGE_TAB:
        case ATSPI_ROLE_LIST_ITEM:
        case ATSPI_ROLE_TEXT:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_LINK: return true;
        default: return false;
    }
}

// Names and tab stops are never multi-line: a tab or line break would break the line format.
std::string oneLine(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

struct Read {
    std::string states;
    bool focused = false, showing = false;
};

Read statesOf(AtspiAccessible* node) {
    Read out;
    AtspiStateSet* set = atspi_accessible_get_state_set(node);
    if (!set) return out;
    static const struct {
        AtspiStateType state;
        const char* name;
    } named[] = {{ATSPI_STATE_FOCUSED, "focused"},     {ATSPI_STATE_FOCUSABLE, "focusable"},
                 {ATSPI_STATE_CHECKED, "checked"},     {ATSPI_STATE_CHECKABLE, "checkable"},
                 {ATSPI_STATE_SELECTED, "selected"},   {ATSPI_STATE_SELECTABLE, "selectable"},
                 {ATSPI_STATE_SHOWING, "showing"},     {ATSPI_STATE_ENABLED, "enabled"},
                 {ATSPI_STATE_SENSITIVE, "sensitive"}, {ATSPI_STATE_EXPANDABLE, "expandable"}};
    for (const auto& s : named) {
        if (!atspi_state_set_contains(set, s.state)) continue;
        if (!out.states.empty()) out.states += ",";
        out.states += s.name;
    }
    out.focused = atspi_state_set_contains(set, ATSPI_STATE_FOCUSED);
    out.showing = atspi_state_set_contains(set, ATSPI_STATE_SHOWING);
    g_object_unref(set);
    return out;
}

void print(AtspiAccessible* node, const Read& read) {
    gchar* role = atspi_accessible_get_role_name(node, nullptr);
    gchar* name = atspi_accessible_get_name(node, nullptr);
    int actions = 0;
    if (AtspiAction* action = atspi_accessible_get_action_iface(node)) {
        actions = atspi_action_get_n_actions(action, nullptr);
        g_object_unref(action);
    }
    AtspiRect* box = nullptr;
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
        g_object_unref(component);
    }
    std::printf("%s\t%s\t%s\t%d\t%d,%d,%d,%d\n", oneLine(role).c_str(), oneLine(name).c_str(), read.states.c_str(),
                actions, box ? box->x : 0, box ? box->y : 0, box ? box->width : 0, box ? box->height : 0);
    g_free(box);
    g_free(role);
    g_free(name);
}

// Depth and breadth are bounded: a broken tree (a cycle, a list of millions) ends the read.
enum class Mode { controls, focus, labels, alerts };

bool isLabel(AtspiRole role) { return role == ATSPI_ROLE_LABEL || role == ATSPI_ROLE_HEADING || role == ATSPI_ROLE_STATIC; }

void visit(AtspiAccessible* node, int depth, Mode mode) {
    if (!node || depth > 40) return;
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    const Read read = statesOf(node);
    const bool wanted = mode == Mode::focus    ? read.focused
                        : mode == Mode::labels ? isLabel(role)
                        : mode == Mode::alerts ? role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_NOTIFICATION
                                               : isControl(role);
    if (read.showing && wanted) print(node, read);
    // What is not showing (the other tabs' panes, a closed pop-up) is nothing a reader is shown.
    if (!read.showing && depth > 1) return;
    forEachChild(node, 500, [&](AtspiAccessible* child) { visit(child, depth + 1, mode); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: control_reader PID [focus|labels|alerts]\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    const Mode mode = argc < 3                          ? Mode::controls
                      : std::strcmp(argv[2], "focus") == 0 ? Mode::focus
                      : std::strcmp(argv[2], "labels") == 0 ? Mode::labels
                      : std::strcmp(argv[2], "alerts") == 0 ? Mode::alerts
                                                           : Mode::controls;
    if (atspi_init() < 0) return 1;
    forEachApplicationOf(pid, [&](AtspiAccessible* app) {
        // Every state read afresh: a cached state set can be one the application has since changed.
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        visit(app, 0, mode);
    });
    return 0;
}
