#pragma once
// The word diff of a draft and its rewrite. Both texts are cut into word tokens and aligned
// along a longest common subsequence of their comparison keys; what the alignment leaves over
// are edits (runs of removed and added words), words whose only change is their capitalisation,
// words whose apostrophes, hyphens, slashes or ampersands changed, and two overlap counts. A
// second layer says what a replacing edit did (shorthand written out, a contraction expanded or
// made, a spelling variant, a typo fix or a plain swap). All pure; nothing fails.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivlet::RewriteDiff {

struct Word {
    std::string raw;      // the token as written, with "’" read as "'"
    std::string key;      // `letters` lower-cased: what the alignment compares
    std::string letters;  // the letters and digits of `raw`, case kept
    bool operator==(const Word&) const = default;
};

struct Edit {
    std::vector<Word> removed;           // draft words of the stretch, in order
    std::vector<Word> added;             // rewrite words of the stretch, in order
    std::optional<std::string> nextKey;  // the key of the aligned word after it; none at the end

    std::string addedText() const;
    std::string removedText() const;
    bool operator==(const Edit&) const = default;
};

enum class Kind { wroteOut, expanded, contracted, spelling, typo, swap };

struct Summary {
    std::vector<std::string> capitalised;
    std::vector<std::string> lowercased;
    std::vector<std::pair<std::string, std::string>> repunctuated;
    std::vector<Edit> edits;
    int aligned = 0;
    int shared = 0;
    int draftWords = 0;

    std::vector<Edit> swaps() const;      // removed and added
    std::vector<Edit> cuts() const;       // removed only
    std::vector<Edit> additions() const;  // added only
    bool operator==(const Summary&) const = default;
};

struct ShorthandEntry {
    std::string_view shorthand;
    std::vector<std::string_view> full;
};
const std::vector<ShorthandEntry>& shorthand();
const std::vector<std::string_view>& functionWords();
// Whether the lower-case word is one of the function words.
bool isFunctionWord(std::string_view word);

// One word as `words` reads it; the views hold for the call only.
struct WordParts {
    std::string_view raw;
    std::string_view key;
    std::string_view letters;
};
// Calls f with each word of the text in order, without keeping them.
void forEachWord(std::string_view text, const std::function<void(const WordParts&)>& f);
std::vector<Word> words(std::string_view text);
Summary summary(std::string_view draft, std::string_view rewrite);
Kind kind(const Edit& edit);
std::vector<std::string> expansions(std::string_view word);
std::string americanised(std::string_view word);
bool spellingVariant(std::string_view a, std::string_view b);
bool isTypoFix(std::string_view a, std::string_view b);
std::vector<std::string> punctuationAdded(std::string_view draft, std::string_view rewrite);
bool punctuationRemoved(std::string_view draft, std::string_view rewrite);

// The alignment of two key lists as the walk over the table of longest common subsequences
// makes it: for each step, whether it aligned a pair, took a rewrite word or took a draft word.
// Exposed so that its memory-bounded table can be checked against the plain one.
enum class Step : unsigned char { aligned, tookRewrite, tookDraft };
std::vector<Step> alignment(const std::vector<int>& draftKeys, const std::vector<int>& rewriteKeys);

}  // namespace scrivlet::RewriteDiff
