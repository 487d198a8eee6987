#pragma once
// The structure of a reply written in a mail or chat field: where the user's new text
// ends and the quoted thread begins, where a signature block begins, and whose name to use when
// the rewrite greets the other person. All operations are pure functions of their arguments and
// may run on any thread; the closings set and the attribution expression are built once.
//
// Conventions: "lines" are the pieces of a text split at each "\n", empty pieces kept; "trimmed"
// means with spaces and tabs removed at both ends; "blank" means empty after trimming.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/text/Regex.h"

namespace scrivlet::QuotedReply {

struct Split {
    std::string mine;    // every line above the first quote line, joined with "\n", untrimmed
    std::string quoted;  // the first quote line and every line below it
    std::optional<std::string> correspondent;  // the first name of the person being answered

    bool operator==(const Split&) const = default;
};

struct Signature {
    std::string mine;  // the lines above the signature
    std::string rest;  // the signature's first line and every line below it

    bool operator==(const Signature&) const = default;
};

// The 41 lower-case words that close a message or come from a device footer.
const std::unordered_set<std::string>& closings();
// The attribution expression (five patterns, case-insensitive, ^ and $ at line boundaries).
const text::Regex& attribution();

// The user's part above a quoted thread, the thread, and the correspondent; none when the text has
// no attribution or ">" line, or nothing of the user's above it.
std::optional<Split> split(std::string_view text);
// Where a signature block begins in a draft ("--" or "—" line, or the paragraph of an inline
// image); none when there is none or nothing above it.
std::optional<Signature> signatureStart(std::string_view draft);
// The first name in an English attribution line ("On …, Name <address> wrote:"), or none.
std::optional<std::string> correspondent(std::string_view attributionLine);
// The name under the last paragraph of the newest quoted message, or none.
std::optional<std::string> signOff(std::string_view quotedThread);
// The name of the last other person who spoke in a chat transcript of "Name: text" lines; lines of
// `excluding` (compared ignoring case) are the user's own and are skipped.
std::optional<std::string> chatSpeaker(const std::vector<std::string>& conversation,
                                       const std::optional<std::string>& excluding);
// Where the user's own words stand in a reply, wherever that is: above the quoted thread, below
// it, or between a quote and a signature. A line is the thread's when it is an attribution line
// and every line the quote holds below it (">" lines, lines the caller knows are quoted, blank
// lines; an attribution with no such line below it, or a forward's banner, takes every line to
// the end), a ">" line, or a line inside `quotedSpans` (byte ranges of the text, such as a block
// quote's lines). A signature is a "--" or "—" line and every line below it down to the thread,
// or a line inside `signatureSpans` (a block the field marks as the signature).
// A line holding an embedded object (U+FFFC: a quote, a signature or an image the field shows
// as an object) is never the user's. Every other line that is not blank is the user's.
struct Own {
    std::size_t from = 0;  // byte range of the user's lines (whole lines, blank lines around them left out)
    std::size_t to = 0;    // from == to: the reply holds no words of the user's
    bool several = false;  // the user's words stand in more than one stretch, with the thread or an object between
    std::string quoted;    // the thread's lines, joined with "\n"
    std::optional<std::string> correspondent;

    bool operator==(const Own&) const = default;
};
struct Span {
    std::size_t from = 0;
    std::size_t to = 0;
};
// None when the text holds neither a thread, a signature nor an object: it is not shaped as a
// reply. One pass over the lines.
std::optional<Own> ownPart(std::string_view text, const std::vector<Span>& quotedSpans = {},
                           const std::vector<Span>& signatureSpans = {});

// The first word of a short text when the text reads as a person's name of at most maxWords words.
std::optional<std::string> firstName(std::string_view text, std::size_t maxWords);

}  // namespace scrivlet::QuotedReply
