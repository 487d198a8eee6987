#pragma once
// An e-mail reply's greeting and sign-off in the prompt, drafts that are nothing but a greeting,
// and the marks and bullets of the change notes the caret panel shows. Plain data for the guard
// suite.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::cases {

// The user message of a reply to `correspondent` signed by `signer`, and a phrase it must or must
// not hold.
struct ReplyPromptRow {
    std::string_view name;
    std::string correspondent, signer;
    std::string_view phrase;
    bool holds;
};

inline const std::vector<ReplyPromptRow> kReplyPromptRows = {
    {"a named correspondent puts the greeting in the prompt", "Marcus", "Bruno", "Open with a short greeting to Marcus",
     true},
    {"and a sign-off with it", "Marcus", "Bruno", "End with a sign-off line", true},
    {"a greeting the draft already has is kept, not replaced", "Marcus", "Bruno", "keep that one exactly as written", true},
    {"the signer is not greeted as the correspondent", "Bruno", "Bruno", "Open with a short greeting", false},
    {"nor named as the person being replied to", "Bruno", "Bruno", "Replying to: Bruno", false},
    {"the check is on the name, not on the case it was written in", "bruno", "Bruno", "Replying to: Bruno", false},
};

// Drafts that all are, or all are not, a greeting alone.
struct GreetingOnlyRow {
    std::string_view name;
    std::vector<std::string_view> drafts;
    bool greetingOnly;
};

inline const std::vector<GreetingOnlyRow> kGreetingOnlyRows = {
    {"a bare hello is a greeting", {"hey"}, true},
    {"so is one with the name of a time of day", {"bom dia"}, true},
    {"and one with punctuation on it", {"hi!"}, true},
    {"a greeting with anything after it is not", {"hey, can you send the deck"}, false},
    {"nor is an ordinary short draft", {"ship it", "ok"}, false},
};

// What a change-note row checks of its lines.
enum class NoteCheck {
    markedIs,          // the first line as shown is `expected`
    markedStartsWith,  // the first line as shown starts with `expected`
    glyphsDiffer,      // the marks of the two lines have different glyphs
    glyphIsWords,      // every character of the first line's glyph is a letter or ":"
    bulletedIs,        // the lines as the panel's bulleted text are `expected`
    bulletedLines,     // the bulleted text has `count` lines
};

struct NoteMarkRow {
    std::string_view name;
    NoteCheck check;
    std::vector<std::string> lines;
    std::string_view expected;
    std::size_t count = 0;
};

inline std::vector<std::string> numberedLines(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

inline const std::vector<NoteMarkRow> kNoteMarkRows = {
    {"a guess says it guessed", NoteCheck::markedIs, {"assumed: four weeks, a gym"}, "Guessed: four weeks, a gym"},
    {"a decision says it chose", NoteCheck::markedIs, {"chose: portrait, window light"}, "Chose: portrait, window light"},
    {"the other guess words mark the same way", NoteCheck::markedStartsWith, {"guessed the budget"}, "Guessed:"},
    {"the two marks stay distinguishable", NoteCheck::glyphsDiffer, {"assumed: x", "chose: x"}, ""},
    {"neither is a bare symbol any more", NoteCheck::glyphIsWords, {"assumed: x"}, ""},
    {"each disclosure gets its own bulleted line", NoteCheck::bulletedIs, {"Guessed: a gym", "Chose: a table"},
     "\u2022  Guessed: a gym\n\u2022  Chose: a table"},
    {"and the list stops where the panel stops", NoteCheck::bulletedLines, numberedLines(9), "", 5},
    {"an ordinary change line says it changed something", NoteCheck::markedIs, {"moved the ask up front"},
     "Changed: moved the ask up front"},
    {"and a change line that merely contains the word is not a flag", NoteCheck::markedIs, {"chose the table format"},
     "Changed: chose the table format"},
    {"the no-change line keeps its own words", NoteCheck::markedIs, {"left it alone"}, "left it alone"},
};

}  // namespace scrivlet::cases
