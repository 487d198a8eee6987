#pragma once
// Links put back on their anchor words in the HTML of a rewrite, the links of a selection, words
// that never become vocabulary, the check that a field took the rewrite, handles whose case the
// model changed, and soft line breaks. Plain data shared by the guard suite and the format,
// reading, memory and guard tests.
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"

namespace scrivlet::cases {

inline const std::string kDocsAddress = "https://example.com/docs";
inline const std::string kLinkAddress = "https://example.com/link";

// One rewrite turned into HTML with one link; the HTML must (or must not) hold the needle.
struct AnchorCase {
    std::string_view name;
    std::string text;
    TextLink link;
    std::string needle;
    bool holds;
};

// "Please read the docs before Friday." with its link, used again by the later anchor checks.
inline const std::string kDocsText = "Please read the docs before Friday.";
inline const TextLink kDocsLink{"the docs", kDocsAddress};

inline const std::vector<AnchorCase>& anchorsFirst() {
    static const std::vector<AnchorCase> rows = {
        {"a one-word anchor does not get tagged inside a longer word", "I linked the doc yesterday",
         {"link", kLinkAddress}, ">link</a>ed", false},
        {"but it still links the word when it stands alone", "here is the link man", {"link", kLinkAddress},
         "<a href=\"" + kLinkAddress + "\">link</a>", true},
        {"a multi-word anchor still matches", "Please read the docs page before Friday.",
         {"the docs page", kDocsAddress}, ">the docs page</a>", true},
    };
    return rows;
}

inline const std::vector<AnchorCase>& anchorsLater() {
    static const std::vector<AnchorCase> rows = {
        {"a surviving anchor keeps its link", kDocsText, kDocsLink, "<a href=\"" + kDocsAddress + "\">", true},
        {"and the anchor text is still readable", kDocsText, kDocsLink, ">the docs</a>", true},
    };
    return rows;
}
inline constexpr std::string_view kAnchorTwice = "the docs, and again the docs";
inline constexpr std::string_view kAnchorReworded = "Please read the documentation.";
inline constexpr std::string_view kEscapedText = "a < b and \"quotes\"";

// A selection's links: only those whose text the draft holds are kept.
inline const std::vector<TextLink> kSelectionLinks = {{"here", "https://chat.example.com/thread/42"},
                                                      {"the plan", "https://docs.example.com/plan"}};
inline constexpr std::string_view kSelectionDraft = "have a look at the plan before we lock it";

// Vocabulary candidates and what is left of them; the last row prints no detail.
struct VocabularyCase {
    std::string_view name;
    std::vector<std::string> terms, kept;
    bool showsResult;
};
inline const std::vector<VocabularyCase> kVocabularyCases = {
    {"a handle never becomes vocabulary", {"@Bruno Lessard", "tern", "@ana"}, {"tern"}, true},
    {"nor does a channel or a path", {"#launch", "src/Habits.cpp", "Scrivlet"}, {"Scrivlet"}, true},
    {"ordinary vocabulary is untouched", {"v2", "tern-harborkit", "SDK"}, {"v2", "tern-harborkit", "SDK"}, false},
};

// A field whose link node was read back with a space on each side of the linked word, and one that
// did not take the rewrite.
inline constexpr std::string_view kVerifiedRewrite = "Here is the link, man!";
inline constexpr std::string_view kLinkNodeValue = "Here is the  link , man!";
inline constexpr std::string_view kNotTakenValue = "Here is the link man";

// Handles whose case the model changed, against one draft.
inline constexpr std::string_view kHandleDraft = "@bruno can you post this in #launch before friday";
inline constexpr std::string_view kHandleCapitalised = "@Bruno, could you post this in #launch before Friday?";
inline constexpr std::string_view kHandleChanged = "@henrique, could you post this?";
inline constexpr std::string_view kHandleUntouched = "@bruno, could you post this in #launch before Friday?";

// Soft line breaks in the HTML of a chat field.
inline constexpr std::string_view kSoftBreakLines = "standup\nauth is done\npayments still blocked";
inline constexpr std::string_view kSoftBreakEscapes = "a < b\nx & y";
inline constexpr std::string_view kSoftBreakOneLine = "just one";

}  // namespace scrivlet::cases
