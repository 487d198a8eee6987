#pragma once
// The lexical tagger the prompt assembly falls back to while no platform tagger is installed
// (`nouns(in:)` asks a lexical-class tagger; this platform has no tagging library). It is a small, honest heuristic, not a part-of-speech model:
//
//   - words are the Unicode word segments holding a letter or a number (text::words);
//   - a word with a digit is a number;
//   - closed-class words (determiners, pronouns, prepositions, conjunctions, auxiliaries and
//     modals) come from short English lists, with the commonest articles and prepositions of
//     Portuguese, Spanish, French, German and Italian;
//   - a short list of common verbs, and words ending in "ing" that do not follow a determiner or
//     an adjective ("the building" is a noun, "mending nets" a verb), are verbs; "ed" words are
//     adjectives (participles used before a noun);
//   - words ending in "ly" are adverbs; a list of common adjectives (colours, sizes, light, mood,
//     age, texture) and the suffixes "ous", "ful", "less", "ive", "able", "ible", "ish", "esque"
//     mark adjectives;
//   - everything else is a noun.
//
// It over-counts nouns in languages other than English and misses nouns that double as verbs or
// adjectives ("light" is kept a noun, "cool" an adjective). Golden prompts pin its output, so a
// change to these lists shows up as a golden difference.
#include "platform/LanguageRecognizer.h"

namespace scrivlet::Prompts {

class HeuristicLexicalTagger final : public platform::LexicalTagger {
public:
    std::vector<platform::TaggedWord> tag(std::string_view text) const override;
};

// The shared instance used while no platform tagger is installed.
const HeuristicLexicalTagger& heuristicTagger();

}  // namespace scrivlet::Prompts
