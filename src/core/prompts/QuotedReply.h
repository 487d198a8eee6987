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
// The first word of a short text when the text reads as a person's name of at most maxWords words.
std::optional<std::string> firstName(std::string_view text, std::size_t maxWords);

}  // namespace scrivlet::QuotedReply
