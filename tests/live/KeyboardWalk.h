#pragma once
// A keyboard user and a screen reader in front of the running program's windows: keys typed with
// xdotool, the focus and the controls read over AT-SPI by `control_reader`, another process as a
// screen reader is, and the focus ring seen on the screen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LiveApps.h"

namespace scrivlet::live {

// One control as the reader lists it.
struct ReadControl {
    std::string role, name, states;
    int actions = 0;
    int x = 0, y = 0, width = 0, height = 0;

    bool is(const std::string& state) const { return ("," + states + ",").find("," + state + ",") != std::string::npos; }
    // What a keyboard user meets: the role and the name.
    std::string key() const { return role + " \"" + name + "\""; }
    std::string text() const {
        return key() + " [" + states + "] at " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) +
               "x" + std::to_string(height);
    }
    bool sameAs(const ReadControl& o) const {
        return role == o.role && name == o.name && x == o.x && y == o.y && width == o.width && height == o.height;
    }
    // A stop that Tab visits: focusable, enabled and on screen. The sidebar's rows are one stop,
    // the list, whose rows the arrow keys move between.
    bool tabStop() const { return is("focusable") && is("enabled") && role != "list item"; }
};

// What the reader lists: the controls, the focus, or the labels ("controls", "focus", "labels").
inline std::vector<ReadControl> readControls(int pid, const std::string& what = "controls") {
    std::vector<std::string> args{CONTROL_READER, std::to_string(pid), what};
    std::vector<ReadControl> out;
    std::istringstream in(toolOutput(args).value_or(""));
    for (std::string line; std::getline(in, line);) {
        ReadControl c;
        std::istringstream fields(line);
        std::string actions, box;
        std::getline(fields, c.role, '\t');
        std::getline(fields, c.name, '\t');
        std::getline(fields, c.states, '\t');
        std::getline(fields, actions, '\t');
        std::getline(fields, box, '\t');
        c.actions = std::atoi(actions.c_str());
        std::sscanf(box.c_str(), "%d,%d,%d,%d", &c.x, &c.y, &c.width, &c.height);
        out.push_back(c);
    }
    return out;
}

inline std::string listed(const std::vector<ReadControl>& controls) {
    std::string out;
    for (const ReadControl& c : controls) out += "\n  " + c.text();
    return out;
}

// What the reader hears of the controls: each one named, and every button, box and choice that
// is enabled with an action. Answers the faults.
inline std::vector<std::string> readerFaults(const std::vector<ReadControl>& controls) {
    std::vector<std::string> faults;
    for (const ReadControl& c : controls) {
        if (c.name.empty()) faults.push_back(c.text() + ": no name");
        const bool acts = c.role == "push button" || c.role == "check box" || c.role == "radio button" ||
                          c.role == "toggle button" || c.role == "combo box" || c.role == "link";
        if (acts && c.is("enabled") && c.actions == 0) faults.push_back(c.text() + ": no action");
    }
    return faults;
}

class KeyboardWalk {
public:
    explicit KeyboardWalk(int pid) : pid_(pid) {}

    // Whatever holds the keyboard focus (a control, or the window when none does).
    std::optional<ReadControl> focused(double seconds = 10) const {
        std::optional<ReadControl> now;
        waitUntil(
            [&] {
                const auto list = readControls(pid_, "focus");
                if (list.empty()) return false;
                // The deepest focused node is the control; its window is focused too. The toolkit
                // reports a list's current row focused whether or not the list has the focus: a
                // row is the focus only when no other control is.
                const auto rank = [](const ReadControl& c) {
                    if (c.role == "list item") return 1;
                    if (c.role == "list" || c.role == "filler" || c.role == "frame" || c.role == "window" ||
                        c.role == "dialog" || c.role == "panel" || c.role == "scroll pane" || c.role == "viewport")
                        return 0;
                    return 2;
                };
                now = list.back();
                for (const ReadControl& c : list)
                    if (rank(c) >= rank(*now)) now = c;
                return true;
            },
            seconds);
        return now;
    }

    // Types the key and waits for the focus to move off `from`.
    std::optional<ReadControl> press(const std::string& key, const std::optional<ReadControl>& from) const {
        if (runTool({"xdotool", "key", key}) != 0) return std::nullopt;
        std::optional<ReadControl> now;
        waitUntil(
            [&] {
                now = focused(5);
                return now && (!from || !now->sameAs(*from));
            },
            20);
        return now;
    }

    // Tab until the control with this role and name has the focus.
    bool tabTo(const std::string& role, const std::string& name, int most = 80) const {
        std::optional<ReadControl> now = focused();
        for (int i = 0; i < most; ++i) {
            if (now && now->role == role && now->name == name) return true;
            now = press("Tab", now);
        }
        return false;
    }

    // The stops `key` (Tab or shift+Tab) visits from the focused control until it is back there,
    // and the ones that showed no focus ring: the screen at a control differs between when it has
    // the focus and after the focus moved on.
    struct Round {
        std::vector<ReadControl> stops;
        std::vector<std::string> withoutRing;
        // Where it started and where the first key left the focus, for a round that went nowhere.
        std::string from = "no focus", firstKey = "not pressed";
    };
    Round round(const std::string& key, int most = 80) const {
        Round out;
        const std::optional<ReadControl> start = focused();
        if (!start) return out;
        out.from = start->text();
        std::optional<ReadControl> now = start;
        QImage focusedShot = settledShot(*now);
        for (int i = 0; i < most; ++i) {
            const ReadControl left = *now;
            now = press(key, now);
            if (i == 0) out.firstKey = now ? now->text() : "no focus";
            if (!now) break;
            if (!showsRing(focusedShot, settledShot(left))) out.withoutRing.push_back(left.text());
            if (now->sameAs(*start)) break;
            out.stops.push_back(*now);
            focusedShot = settledShot(*now);
        }
        return out;
    }

    // The screen around a control once two looks a tenth of a second apart agree (a ring that
    // fades in has finished; a caret that blinks never agrees, and the last look is taken).
    static QImage settledShot(const ReadControl& c) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || c.width <= 0 || c.height <= 0) return {};
        const int m = 4;
        auto look = [&] { return screen->grabWindow(0, c.x - m, c.y - m, c.width + 2 * m, c.height + 2 * m).toImage(); };
        QImage last = look();
        for (int i = 0; i < 15; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QImage next = look();
            if (next == last) return next;
            last = std::move(next);
        }
        return last;
    }

    // A ring shows: enough pixels around the control change when the focus leaves it (a ring of
    // one pixel round a 60 × 20 button is 160 pixels; a fourth of that is asked).
    static bool showsRing(const QImage& focusedShot, const QImage& leftShot) {
        if (focusedShot.isNull() || leftShot.isNull() || focusedShot.size() != leftShot.size()) return true;
        const int perimeter = 2 * (focusedShot.width() + focusedShot.height());
        int changed = 0;
        for (int y = 0; y < focusedShot.height(); ++y)
            for (int x = 0; x < focusedShot.width(); ++x) {
                const QColor a = focusedShot.pixelColor(x, y), b = leftShot.pixelColor(x, y);
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue())});
                if (d > 40) ++changed;
            }
        return changed * 16 >= perimeter;
    }

private:
    int pid_;
};

// Buttons the reader offers that no key reaches: in a window without the caret panel, a demo's
// drawing of controls that do nothing when pressed.
inline std::vector<std::string> unreachableButtons(const std::vector<ReadControl>& controls) {
    std::vector<std::string> out;
    for (const ReadControl& c : controls)
        if ((c.role == "push button" || c.role == "toggle button" || c.role == "check box" || c.role == "radio button") &&
            c.actions > 0 && !c.is("focusable"))
            out.push_back(c.text());
    return out;
}

// At most one control of the program reads as focused (its windows, panes and lists that hold it
// may say so too, as the toolkit's do).
inline void checkOneFocus(int pid) {
    std::vector<ReadControl> controls;
    for (const ReadControl& c : readControls(pid, "focus"))
        if (c.role != "frame" && c.role != "window" && c.role != "dialog" && c.role != "filler" && c.role != "panel" &&
            c.role != "scroll pane" && c.role != "viewport" && c.role != "list")
            controls.push_back(c);
    EXPECT_LE(controls.size(), 1u) << "more than one focused control:" << listed(controls);
}

// Walks the window the focus is in, both ways, against the reader's list of its controls: every
// tab stop visited once, Shift+Tab the same round backwards, a ring at each, every control named
// with its state and action.
inline void checkKeyboardRound(int pid, const std::string& what) {
    SCOPED_TRACE(what);
    const KeyboardWalk walk(pid);
    const std::vector<ReadControl> controls = readControls(pid);
    ASSERT_FALSE(controls.empty()) << "the reader found no control";
    for (const std::string& fault : readerFaults(controls)) ADD_FAILURE() << fault;

    std::multiset<std::string> expected;
    bool list = false;
    for (const ReadControl& c : controls) {
        if (c.tabStop()) expected.insert(c.key());
        list = list || c.role == "list item";
    }
    // A page with one control: Tab stays on it.
    if (expected.size() == 1 && !list) {
        const auto only = walk.focused();
        EXPECT_TRUE(only && only->key() == *expected.begin()) << "the one control has no focus:" << listed(controls);
        return;
    }
    const KeyboardWalk::Round forward = walk.round("Tab");
    const KeyboardWalk::Round backward = walk.round("shift+Tab");
    if (forward.stops.empty()) {
        std::string windows;
        for (const WindowBox& w : visibleWindows(pid))
            windows += " " + w.id + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + " at " +
                       std::to_string(w.x) + "," + std::to_string(w.y) + ";";
        FAIL() << "Tab moved the focus nowhere: from " << forward.from << ", the first Tab left it on " << forward.firstKey
               << "; the active window " << toolOutput({"xdotool", "getactivewindow"}).value_or("?")
               << "; the program's windows:" << windows << "\nthe focus now:" << listed(readControls(pid, "focus"))
               << "\nthe reader's list:" << listed(controls);
    }
    std::multiset<std::string> visited;
    for (const ReadControl& c : forward.stops) visited.insert(c.key());
    // The round's start, the stop it came back to, is a stop too.
    if (const auto start = walk.focused(); start && start->role != "list item") visited.insert(start->key());
    for (const std::string& c : expected)
        EXPECT_EQ(visited.count(c), expected.count(c)) << c << " visited " << visited.count(c) << " times; the round:"
                                                       << listed(forward.stops) << "\nthe reader's list:" << listed(controls);
    for (const std::string& c : forward.withoutRing) ADD_FAILURE() << c << ": no focus ring to see";
    for (const std::string& c : backward.withoutRing) ADD_FAILURE() << c << ": no focus ring to see (Shift+Tab)";

    // Shift+Tab goes the same round the other way.
    std::vector<std::string> ahead, back;
    for (const ReadControl& c : forward.stops) ahead.push_back(c.key());
    for (auto it = backward.stops.rbegin(); it != backward.stops.rend(); ++it) back.push_back(it->key());
    EXPECT_EQ(back, ahead) << "Tab:" << listed(forward.stops) << "\nShift+Tab:" << listed(backward.stops);
}

}  // namespace scrivlet::live
