#pragma once
// Screens of a terminal running a full-screen program with an input box at the bottom, and what is
// read out of them. Plain data shared by the guard suite and the reading tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/Unicode.h"
#include "tools/cases/CaseText.h"

namespace scrivlet::cases {

// A box `width` characters wide, borders included, around the lines, each padded to the border.
inline std::string boxed(const std::vector<std::string>& lines, std::size_t width) {
    std::string out = "\u256D" + repeated("\u2500", width - 2) + "\u256E\n";
    for (const auto& line : lines) {
        const std::size_t length = text::graphemeCount(line);
        out += "\u2502" + line + std::string(width - 2 > length ? width - 2 - length : 0, ' ') + "\u2502\n";
    }
    return out + "\u2570" + repeated("\u2500", width - 2) + "\u256F";
}

inline const std::string kAutoModeLine = "  \u23F5\u23F5 auto mode on";
// A box of the wrapping fixtures: 43 or 58 characters wide, then the status line.
inline std::string wrapScreen(const std::vector<std::string>& lines, std::size_t width) {
    return boxed(lines, width) + "\n" + kAutoModeLine;
}

// The program at work: a file read, a line of its answer, the box with one typed line, its status.
inline const std::string kBusyScreen = "\u25CF Read src/core/memory/Journal.cpp (412 lines)\n\nI'll add the tally to the store.\n\n" +
                                       boxed({" > can you make the profile show what it fixes most"}, 64) +
                                       "\n  \u23F5\u23F5 auto mode on \u00B7 1 shell \u00B7 esc to interrupt \u00B7 \u2190 for agents";
inline const std::string kBusyTyped = "can you make the profile show what it fixes most";
// The same program with nothing typed.
inline const std::string kEmptyBoxScreen =
    "I'll add the tally to the store.\n\n" + boxed({" >"}, 64) + "\n  ? for shortcuts";
// A shell's scrollback, and a command's output holding one rule.
inline const std::string kShellScreen =
    "sam@studio scrivlet % git status\nOn branch main\nnothing to commit, working tree clean\n"
    "sam@studio scrivlet % git commit -m \"fixd teh mail bug\"";
inline const std::string kCommandRuleScreen = repeated("\u2500", 40) +
                                              "\nbuild finished in 4.2s\nsam@studio scrivlet % git commit -m \"fixd teh mail bug\"";

// A screen and the text typed in its box, or nothing.
struct ExtractCase {
    std::string name;
    std::string screen;
    std::optional<std::string> typed;
};

// The wrapped boxes, in the suite's order after the recognition checks.
inline const std::vector<ExtractCase>& wrapCases() {
    static const std::vector<ExtractCase> rows = {
        {"joins a wrapped input", wrapScreen({" > first line of the prompt", "   second line of the prompt"}, 43),
         "first line of the prompt\nsecond line of the prompt"},
        {"refuses the placeholder in an empty box", wrapScreen({" > Try \"fix the lint errors\""}, 43), std::nullopt},
        // The wrap falls inside the file's extension.
        {"rejoins a path split by the wrap",
         wrapScreen({" > can you check @src/desktop/fields/SelectionCopyTest.c",
                     "   pp and tell me why the counts are wrong"}, 58),
         "can you check @src/desktop/fields/SelectionCopyTest.cpp and tell me why the counts are wrong"},
        {"rejoins a word wrap with a space, not a newline",
         wrapScreen({" > the rewrite HUD feels slow and the transition into it", "   never finishes cleanly"}, 58),
         "the rewrite HUD feels slow and the transition into it never finishes cleanly"},
        {"keeps a sentence break a break",
         wrapScreen({" > the transition into the HUD never finishes cleanly.  ", "   also check @release.sh"}, 58),
         "the transition into the HUD never finishes cleanly.\nalso check @release.sh"},
        {"does not glue a word onto the path below it",
         wrapScreen({" > check the counts and then go and fix the failing test", "   @src/core/memory/Habits.cpp"}, 58),
         "check the counts and then go and fix the failing test @src/core/memory/Habits.cpp"},
    };
    return rows;
}

// Screens that hold no usable input.
inline const std::vector<ExtractCase>& refusedCases() {
    static const std::vector<ExtractCase> rows = {
        {"refuses a plain shell scrollback with no box", "$ cmake --build build\nCompiling\n$ ", std::nullopt},
        {"refuses when the box has no bottom rule", "\u256D" + repeated("\u2500", 16) + "\u256E\n\u2502 > half a box    \u2502",
         std::nullopt},
        {"refuses when the rule is far above the end",
         boxed({" > text"}, 14) + "\n" + repeated("output line\n", 8) + "output line", std::nullopt},
        {"refuses an empty box", boxed({""}, 18) + "\n status", std::nullopt},
        {"refuses a box padded with non-breaking space",
         "\u256D" + repeated("\u2500", 16) + "\u256E\n\u2502\u00A0\u00A0\u00A0\u00A0\u2502\n\u2570" + repeated("\u2500", 16) +
             "\u256F\n status",
         std::nullopt},
        {"refuses a box holding only a prompt glyph", boxed({" >"}, 18) + "\n status", std::nullopt},
    };
    return rows;
}

}  // namespace scrivlet::cases
