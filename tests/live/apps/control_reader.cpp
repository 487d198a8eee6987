// Reads an application's controls over AT-SPI as a screen reader does, from a process of its own:
// one line for each control on screen (buttons, check boxes, radio buttons, combo boxes, page
// tabs, list items, text fields, links), and with "focus" one line for whatever holds the keyboard
// focus, control or not, with "labels" one line for each label or heading on screen (what a
// page says), with "alerts" one line for each alert on screen (what is said unasked), and with
// "windows" one line for each window on screen. "do ROLE NAME ACTION" does the named action of
// the first control on screen with that role and name, as a reader's command does, and prints it.
//   control_reader PID [focus|labels|alerts|windows]
//   control_reader PID do ROLE NAME ACTION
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
enum class Mode { controls, focus, labels, alerts, windows, act };

// What "do" looks for and does.
struct Wanted {
    std::string role, name, action;
    bool done = false;
};
Wanted wanted;

// Does the action of that name on the node, once; true when it was there.
bool act(AtspiAccessible* node) {
    AtspiAction* action = atspi_accessible_get_action_iface(node);
    if (!action) return false;
    bool found = false;
    const gint n = atspi_action_get_n_actions(action, nullptr);
    for (gint i = 0; i < n && !found; ++i) {
        gchar* name = atspi_action_get_action_name(action, i, nullptr);
        if (name && g_ascii_strcasecmp(wanted.action.c_str(), name) == 0) found = atspi_action_do_action(action, i, nullptr);
        g_free(name);
    }
    g_object_unref(action);
    return found;
}

bool isLabel(AtspiRole role) { return role == ATSPI_ROLE_LABEL || role == ATSPI_ROLE_HEADING || role == ATSPI_ROLE_STATIC; }

void visit(AtspiAccessible* node, int depth, Mode mode) {
    if (!node || depth > 40 || wanted.done) return;
    const AtspiRole role = atspi_accessible_get_role(node, nullptr);
    const Read read = statesOf(node);
    if (mode == Mode::act && read.showing && isControl(role)) {
        gchar* roleName = atspi_accessible_get_role_name(node, nullptr);
        gchar* name = atspi_accessible_get_name(node, nullptr);
        if (oneLine(roleName) == wanted.role && oneLine(name) == wanted.name && act(node)) {
            wanted.done = true;
            print(node, read);
        }
        g_free(roleName);
        g_free(name);
    }
    const bool listed = mode == Mode::focus     ? read.focused
                        : mode == Mode::labels  ? isLabel(role)
                        : mode == Mode::alerts  ? role == ATSPI_ROLE_ALERT || role == ATSPI_ROLE_NOTIFICATION
                        : mode == Mode::windows ? depth == 1
                        : mode == Mode::act     ? false
                                                : isControl(role);
    if (read.showing && listed) print(node, read);
    if (mode == Mode::windows && depth >= 1) return;
    // What is not showing (the other tabs' panes, a closed pop-up) is nothing a reader is shown.
    if (!read.showing && depth > 1) return;
    forEachChild(node, 500, [&](AtspiAccessible* child) { visit(child, depth + 1, mode); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: control_reader PID [focus|labels|alerts|windows]\n");
        return 2;
    }
    const int pid = std::atoi(argv[1]);
    const Mode mode = argc < 3                             ? Mode::controls
                      : std::strcmp(argv[2], "focus") == 0   ? Mode::focus
                      : std::strcmp(argv[2], "labels") == 0  ? Mode::labels
                      : std::strcmp(argv[2], "alerts") == 0  ? Mode::alerts
                      : std::strcmp(argv[2], "windows") == 0 ? Mode::windows
                      : std::strcmp(argv[2], "do") == 0      ? Mode::act
                                                              : Mode::controls;
    if (mode == Mode::act) {
        if (argc < 6) {
            std::fprintf(stderr, "usage: control_reader PID do ROLE NAME ACTION\n");
            return 2;
        }
        wanted = {argv[3], argv[4], argv[5]};
    }
    if (atspi_init() < 0) return 1;
    forEachApplicationOf(pid, [&](AtspiAccessible* app) {
        // Every state read afresh: a cached state set can be one the application has since changed.
        atspi_accessible_set_cache_mask(app, ATSPI_CACHE_NONE);
        visit(app, 0, mode);
    });
    return mode == Mode::act && !wanted.done ? 1 : 0;
}
