// What a program key becomes on X11, and each terminal family's copy and paste keys: a key whose
// effect in the application in front is unknown is never sent.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None as a macro.
#include <X11/keysym.h>

#include "backends/x11/AppAliases.h"
#include "backends/x11/X11Keys.h"

namespace scrivlet::x11 {
namespace {

namespace KeyFlag = platform::KeyFlag;
namespace KeyCode = platform::KeyCode;
using platform::ClipboardKeys;

TEST(KeyChords, ChordsPerTarget) {
    struct Row {
        std::uint16_t code;
        std::uint64_t flags;
        ChordTarget target;
        std::optional<X11Chord> chord;
    };
    const auto shifted = ChordTarget{.clipboard = ClipboardKeys::shiftedControl};
    const auto selection = ChordTarget{.clipboard = ClipboardKeys::selection};
    const auto unknown = ChordTarget{.clipboard = ClipboardKeys::none};
    const X11Chord shiftInsert{{XK_Shift_L}, XK_Insert, 0, false};
    const Row rows[] = {
        {KeyCode::c, KeyFlag::command, {}, X11Chord{{XK_Control_L}, XK_c, 0, true}},
        {KeyCode::c, KeyFlag::command, shifted, X11Chord{{XK_Control_L, XK_Shift_L}, XK_c, 0, true}},
        {KeyCode::v, KeyFlag::command, shifted, X11Chord{{XK_Control_L, XK_Shift_L}, XK_v, 0, true}},
        // The xterm family: no copy key at all (Ctrl+Shift+C types ^C there), Shift+Insert pastes.
        {KeyCode::c, KeyFlag::command, selection, std::nullopt},
        {KeyCode::v, KeyFlag::command, selection, shiftInsert},
        // A terminal whose keys are unknown: neither.
        {KeyCode::c, KeyFlag::command, unknown, std::nullopt},
        {KeyCode::v, KeyFlag::command, unknown, std::nullopt},
        // Keys other than copy and paste are the same everywhere.
        {KeyCode::a, KeyFlag::command, selection, X11Chord{{XK_Control_L}, XK_a, 0, true}},
        {KeyCode::z, KeyFlag::command | KeyFlag::shift, shifted, X11Chord{{XK_Control_L, XK_Shift_L}, XK_z, 0, true}},
        {KeyCode::up, KeyFlag::command, {}, X11Chord{{XK_Control_L}, XK_Home, 0, false}},
        {KeyCode::down, KeyFlag::shift | KeyFlag::option, {}, X11Chord{{XK_Control_L, XK_Shift_L}, XK_Down, 0, false}},
        {KeyCode::down, KeyFlag::shift | KeyFlag::option, {.qt = true}, X11Chord{{XK_Shift_L}, XK_Down, 0, false}},
        {KeyCode::down, KeyFlag::command, {}, X11Chord{{XK_Control_L}, XK_End, 0, false}},
        {KeyCode::up, KeyFlag::shift | KeyFlag::option, {}, X11Chord{{XK_Control_L, XK_Shift_L}, XK_Up, 0, false}},
        {KeyCode::deleteKey, 0, {}, X11Chord{{}, XK_BackSpace, 0, false}},
        {KeyCode::left, KeyFlag::control, {}, X11Chord{{XK_Control_L}, XK_Left, 0, false}},
        {19, KeyFlag::option, {}, X11Chord{{XK_Alt_L}, 0, 19, false}},
    };
    for (const auto& r : rows) EXPECT_EQ(chordFor(r.code, r.flags, r.target), r.chord) << r.code;
}

// The copy and paste keys each terminal gets, found by the names a window goes by (desktop-file
// id, WM_CLASS) as the workspace finds them.
TEST(KeyChords, EachTerminalFamilyCopiesAndPastesWithItsOwnKeys) {
    const X11Chord ctrlShiftC{{XK_Control_L, XK_Shift_L}, XK_c, 0, true};
    const X11Chord ctrlShiftV{{XK_Control_L, XK_Shift_L}, XK_v, 0, true};
    const X11Chord shiftInsert{{XK_Shift_L}, XK_Insert, 0, false};
    struct Row {
        std::vector<std::string> names;
        std::optional<X11Chord> copy;
        std::optional<X11Chord> paste;
    };
    const Row rows[] = {
        {{"org.gnome.Terminal", "gnome-terminal-server", "Gnome-terminal"}, ctrlShiftC, ctrlShiftV},  // VTE
        {{"xfce4-terminal"}, ctrlShiftC, ctrlShiftV},
        {{"org.kde.konsole", "konsole"}, ctrlShiftC, ctrlShiftV},
        {{"kitty"}, ctrlShiftC, ctrlShiftV},
        {{"Alacritty", "Alacritty"}, ctrlShiftC, ctrlShiftV},
        {{"xterm", "XTerm"}, std::nullopt, shiftInsert},
        {{"uxterm", "UXTerm"}, std::nullopt, shiftInsert},
        {{"urxvt", "URxvt"}, std::nullopt, shiftInsert},
        {{"rxvt"}, std::nullopt, shiftInsert},
        {{"st-256color", "st-256color"}, std::nullopt, shiftInsert},
        // A terminal the table does not know (its desktop-file id says terminal): no key at all.
        {{"org.example.NewTerminal"}, std::nullopt, std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.names.front());
        const std::optional<std::string> id = aliasFor(r.names).value_or(r.names.front());
        const ChordTarget target{.clipboard = clipboardKeysFor(r.names, id)};
        EXPECT_EQ(chordFor(KeyCode::c, KeyFlag::command, target), r.copy);
        EXPECT_EQ(chordFor(KeyCode::v, KeyFlag::command, target), r.paste);
    }
    // An application that is no terminal keeps the desktop's keys.
    EXPECT_EQ(clipboardKeysFor({"firefox-esr"}, std::string("org.mozilla.firefox")), ClipboardKeys::standard);
    EXPECT_EQ(clipboardKeysFor({"org.example.Writer"}, std::string("org.example.Writer")), ClipboardKeys::standard);
}

// The family of terminals the log names for an application: its row's, one for a terminal the
// table does not know, none for an application that is no terminal.
TEST(KeyChords, ATerminalsFamilyIsItsRowsName) {
    const std::pair<std::vector<std::string>, std::optional<std::string>> rows[] = {
        {{"xfce4-terminal"}, "Linux terminals on VTE"},
        {{"org.kde.konsole", "konsole"}, "Konsole"},
        {{"terminator"}, "Terminator"},
        {{"qterminal"}, "QTerminal, foot"},
        {{"xterm", "XTerm"}, "the xterm family"},
        {{"org.example.NewTerminal"}, "an unknown terminal"},
        {{"firefox-esr"}, std::nullopt},
    };
    for (const auto& [names, family] : rows) {
        const std::optional<std::string> id = aliasFor(names).value_or(names.front());
        EXPECT_EQ(terminalFamilyFor(names, id), family) << names.front();
    }
}

}  // namespace
}  // namespace scrivlet::x11
