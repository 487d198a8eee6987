#pragma once
// The pure text side of writing a rewrite into another application's field: the smallest word
// edits that turn the field's text into the rewrite (so links, mentions, chips and soft breaks
// the user left alone stay untouched), edits that write around fixed anchors, and the comparison
// forms with which every write path verifies what the field holds afterwards.
//
// Offsets are UTF-16 code units, the unit of the accessibility layer's text ranges. Character
// counts (the needle, the append test) are grapheme clusters.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"

namespace scrivlet::TextWriter {

// One replacement in a field's text: [start, end) in UTF-16 units of the text before any edit.
// Lists of edits are in increasing order of start, never overlap, and are applied from the last
// to the first so that earlier offsets stay valid.
struct Edit {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string replacement;

    bool operator==(const Edit&) const = default;
};

// A run of white space or of other characters, with its UTF-16 range.
struct Token {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const Token&) const = default;
};

// The word edits walk a table of (field tokens + 1) × (rewrite tokens + 1) cells in memory that
// grows with the sum of the two, not the product. Up to kExactEditCells the whole texts go into
// the table; above it their common opening and ending stay out, so a reply above a long quoted
// thread costs the table of the reply, however long the thread. The time grows with the product
// of the two parts that differ, so above kMaxEditCells (some 31,000 words on each side that
// differ throughout, about a third of a second of work) the edits fall back to one edit over what
// differs (narrowed), which the writer verifies as usual.
inline constexpr std::size_t kExactEditCells = 4'000'000;
inline constexpr std::size_t kMaxEditCells = 4'000'000'000;

// Alternating runs of white space and of other characters covering the whole text.
std::vector<Token> tokens(std::string_view text);

// The word-level edits that turn the field's text into the rewrite, narrowed to the characters
// that differ. Empty for an empty field text or equal texts.
std::vector<Edit> edits(std::string_view from, std::string_view to);

// The edit reduced to the stretch that really differs from the text it applies to. An edit whose
// range does not lie within the text comes back unchanged.
Edit narrowed(const Edit& edit, std::string_view text);

// Edits covering only the stretches between the anchors (chips, mentions), which stay in place,
// once and in order; none when an anchor cannot be found in the field or in the rewrite.
// `anchors` are the anchors' ranges in the field when known (empty otherwise); ranges that do not
// hold their anchors' texts, or are out of order, are ignored and the field is searched instead.
std::optional<std::vector<Edit>> editsAround(const std::vector<std::string>& names, std::string_view from,
                                             std::string_view to, const std::vector<Range16>& anchors);

// The comparison form of a text: Markdown marks and list numbering removed, curly quotes made
// straight, white space runs made one space, lower-cased.
std::string normalised(std::string_view text);
// The comparison form without any white space: still matches when a link node came back with
// spaces around it.
std::string squeezed(std::string_view text);

// The short piece of a just-written text that is searched for in the field afterwards.
std::string verificationNeedle(std::string_view text);

// Whether a paste landed beside the draft instead of over it: the field holds the draft (of at
// least 24 characters) and most of the rewrite.
bool appended(std::string_view draft, std::string_view rewrite, std::string_view now);

// The full text with the draft replaced by the rewrite: at the given range when the draft stands
// exactly there, otherwise at its first occurrence; none when the draft is empty or absent.
std::optional<std::string> splice(std::string_view rewrite, std::string_view draft, std::string_view full,
                                  const std::optional<Range16>& range);

}  // namespace scrivlet::TextWriter
