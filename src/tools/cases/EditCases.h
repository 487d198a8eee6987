#pragma once
// Minimal word edits around mentions and channels: the cases the guard suite prints and the
// formats tests walk, with the suite's helpers over edits. Plain data and inline helpers, so a
// module test includes this without linking the tools.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/WordEdits.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"

namespace scrivlet::cases {

// Whether the first occurrence of the needle lies outside every edit. An insertion touches the
// needle only when it falls strictly inside it; a needle that does not occur is not untouched.
inline bool untouched(std::string_view needle, const std::vector<TextWriter::Edit>& edits, std::string_view text) {
    const auto units = text::toUtf16(text);
    const auto n = text::toUtf16(needle);
    const auto at = units.find(n);
    if (at == std::u16string::npos) return false;
    return std::ranges::none_of(edits,
                                [&](const TextWriter::Edit& e) { return at < e.end && e.start < at + n.size(); });
}

// The text with the edits applied from the last to the first, as the writer applies them.
inline std::string apply(const std::vector<TextWriter::Edit>& edits, std::string_view text) {
    std::u16string units = text::toUtf16(text);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        units.replace(it->start, it->end - it->start, text::toUtf16(it->replacement));
    return text::fromUtf16(units);
}

// Whether a field's value after a write still holds the draft beside the rewrite: with every
// occurrence of the rewrite taken out, the draft is still there (case and edge white space aside).
inline bool holdsBoth(std::string_view draft, std::string_view rewritten, std::string_view after) {
    const std::string r = text::lower(text::trim(rewritten));
    const std::string value = text::lower(text::trim(after));
    if (r.empty() || value.find(r) == std::string::npos) return false;
    return text::replaceAll(value, r, "").find(text::lower(text::trim(draft))) != std::string::npos;
}

// A draft, its rewrite and a needle that the rewrite's edits must (or must not) leave alone.
struct ProtectedNeedle {
    std::string_view name;
    std::string_view draft, rewrite, needle;
    bool untouched;
};

inline constexpr std::string_view kRafael =
    "@Rafael Montano what's up man! Upload the video to #yellow-prototype please!";
inline constexpr std::string_view kRafaelRewrite =
    "@Rafael Montano, could you upload the video to #yellow-prototype please?";
inline constexpr std::string_view kBruno = "@bruno can you post this in #launch before friday";
inline constexpr std::string_view kBrunoRewrite = "@bruno, could you post this in #launch before Friday?";
inline constexpr std::string_view kTrailing = "upload the video please @Rafael Montano";
inline constexpr std::string_view kTrailingRewrite = "Could you upload the video, @Rafael Montano?";
inline constexpr std::string_view kMovedRewrite = "@Rafael Montano, could you upload the video?";

// The first two are checked before the rebuild pairs, the others after them.
inline const std::vector<ProtectedNeedle> kProtectedFirst = {
    {"the mention is inside no edit", kRafael, kRafaelRewrite, "@Rafael Montano", true},
    {"and neither is the channel", kRafael, kRafaelRewrite, "#yellow-prototype", true},
};
inline const std::vector<ProtectedNeedle> kProtectedAfter = {
    {"the handle is inside no edit", kBruno, kBrunoRewrite, "@bruno", true},
    {"and neither is that channel", kBruno, kBrunoRewrite, "#launch", true},
    {"a trailing mention is inside no edit", kTrailing, kTrailingRewrite, "@Rafael Montano", true},
    // A mention the model moved is covered by an edit, so it is not claimed as protected.
    {"a mention the model moved is not claimed as protected", kTrailing, kMovedRewrite, "@Rafael Montano", false},
};

struct RewritePair {
    std::string_view draft, rewrite;
};

// Pairs whose edits must rebuild the rewrite, each checked under a name made from its draft.
inline const std::vector<RewritePair> kRebuildPairs = {
    {"can you take a look at the pr", "Can you take a look at the PR?"},
    {"standup\nauth is done", "Standup\nAuth is done"},
    {kBruno, kBrunoRewrite},
    {"ok", "OK."},
    {"hello", "hello"},
};

// "edits rebuild" and the first 24 characters of the draft in straight double quotes.
inline std::string rebuildName(std::string_view draft) {
    return "edits rebuild \"" + std::string(text::graphemePrefix(draft, 24)) + "\"";
}

}  // namespace scrivlet::cases
