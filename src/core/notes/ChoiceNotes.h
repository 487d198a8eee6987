#pragma once
// What a rewrite of an AI prompt decided for the writer. Turning "make me a logo" into a full
// prompt means choosing a style, a size, a format, a light or a mood the writer never named; the
// writer must see those choices before sending. `flaggingAdditions` finds what the rewrite added
// that the draft did not have, merges it with the model's own "chose:" notes and returns at most
// three "chose: " lines grouped by kind, followed by the model's other notes. All pure.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scrivlet::RewriteTrailer {

// Words too general to name a choice or a guess ("with", "style", "approach", …), lower case.
const std::unordered_set<std::string>& stopWords();
// Numbers from two to ten, as words and in digits, with their values.
const std::unordered_map<std::string, int>& numberWords();

// Two lower-case words share a stem when they are equal, or when both have at least four
// characters and agree on their first min(5, shorter length) characters ("scalable" and
// "scalability", "tree" and "trees"; not "sky" and "skyline").
bool sameStem(std::string_view a, std::string_view b);

// A list of lower-case words that answers whether any of them shares a stem with a word (as
// sameStem says). The first few questions read the list; after them its words are kept whole and
// by their first four and five characters, so each further question takes constant time however
// long the list.
class Stems {
public:
    explicit Stems(std::vector<std::string> words) : words_(std::move(words)), read_(true) {}
    // The words of a text, cut on the first question, since many passes never ask one; the text
    // must outlive the list.
    static Stems ofText(std::string_view text) { return Stems(text); }
    bool anySameStem(std::string_view word) const;

private:
    explicit Stems(std::string_view text) : text_(text) {}

    static constexpr int kQuestionsByReading = 8;
    std::string_view text_;
    mutable std::vector<std::string> words_;
    mutable bool read_ = false;
    mutable int asked_ = 0;
    mutable std::unordered_set<std::string> whole_, fourLong_, firstFour_, firstFive_;
};

// Whether the text is laid out as a brief: more than one line is a short capitalised label
// ending in ":" ("Goal:", "Output format:").
bool isLabelledBrief(std::string_view text);

// The notes to show for an AI-prompt rewrite: the choices it added and the model's own choice
// notes as at most three "chose: " lines, then the model's other notes in order.
std::vector<std::string> flaggingAdditions(const std::vector<std::string>& notes, std::string_view draft,
                                           std::string_view rewrite);

}  // namespace scrivlet::RewriteTrailer
