#pragma once
// The reply contract between the model and the program: the rewrite, a marker line, then at
// most five short note lines on what the model changed or had to assume. These operations split
// an answer into the text to write and its notes, tell the notes that disclose a guess or a
// choice ("flagged") from plain change lines, keep a partly received marker out of a live write,
// and label note lines for the caret panel and the writing memory. All pure; nothing fails.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::RewriteTrailer {

inline constexpr std::string_view marker = "<<<ADDED>>>";
// A note made by the program rather than the model starts with U+0001 and "note:".
inline constexpr std::string_view programNotePrefix = "\x01note:";

struct Split {
    std::string body;                // the text to write
    std::vector<std::string> chips;  // the model's note lines, flagged lines first

    std::vector<std::string> flagged() const;
    std::vector<std::string> changes() const;
    bool operator==(const Split&) const = default;
};

struct Mark {
    std::string glyph;  // "Guessed:" or "Chose:"
    std::string text;
    bool operator==(const Mark&) const = default;
};

Split split(std::string_view reply);
bool isFlagged(std::string_view line);
std::optional<Mark> mark(std::string_view line);
std::string marked(std::string_view line);
std::string plain(std::string_view line);
std::string safeStreamPrefix(std::string_view text);
bool isProgramNote(std::string_view line);

}  // namespace scrivlet::RewriteTrailer
