#pragma once
// The shape a writer gave a message: a one-paragraph message stays one paragraph, three short
// lines stay three lines, paragraphs stay apart. These operations count blocks and lines, repair
// the two cases that can be repaired mechanically (invented blank lines taken out, lost ones put
// back), write the retry instruction for the case that cannot be, keep a selection's edge white
// space, and tell whether a reply to a bare greeting promises something.
#include <array>
#include <string>
#include <string_view>

namespace scrivlet::OutputGuard {

// Phrases of a reply that agrees to do something. The trailing spaces are part of the phrases.
inline constexpr std::array<std::string_view, 28> commitments{
    "will do",     "on it",         "i'll ",       "i will ",     "ill ",          "let me ",
    "sure thing",  "consider it",   "no problem",  "happy to",    "i can ",        "i've got",
    "sorted",      "taking a look", "take a look", "looking into", "look into",    "have a look",
    "get on",      "get to it",     "by monday",   "by tuesday",  "by wednesday",  "by thursday",
    "by friday",   "by tomorrow",   "by tonight",  "later today"};

// Runs of non-blank lines, counted after line ends are unified and the notes marker removed.
int blockCount(std::string_view text);
// Lines that hold something other than white space.
int lineCount(std::string_view text);
// The guard's shape test: a draft of two or more blocks came back with fewer, or else a draft of
// two or more lines came back with fewer.
bool shapeLost(std::string_view draft, std::string_view output);
// A one-block draft answered in several blocks: the blank lines come out.
std::string collapsingInventedBlocks(std::string_view draft, std::string_view output);
// A draft of one-line paragraphs answered as one block of as many lines: the blank lines go back.
std::string restoringBlocks(std::string_view draft, std::string_view output);

struct ReshapeInstruction {
    int want = 0;
    std::string text;
};
ReshapeInstruction reshapeInstruction(std::string_view draft);

// The text with the draft's leading and trailing white space, where the text has none of its own.
std::string restoringEdges(std::string_view draft, std::string_view text);
// Whether a reply agrees to do something, through one of the commitments as a whole phrase.
bool promisedSomething(std::string_view text);

}  // namespace scrivlet::OutputGuard
