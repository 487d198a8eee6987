#pragma once
// The platform's natural-language services that the prompt assembly asks for (the language
// guess and the nouns of a generator prompt):
//
//   LanguageRecognizer  the dominant language of a text with the probability of that guess (the
//                       single best hypothesis). The real one uses CLD2 and lives in its own
//                       module (src/platform/cld2) so that neither the core nor this no-desktop
//                       platform library links CLD2; tests install the fake of
//                       platform/fixture/FakeLanguageRecognizer.h.
//   LexicalTagger       the words of a text with their lexical class (punctuation and white space
//                       omitted). No tagging library is available here; the prompt assembly
//                       falls back to its own small heuristic (core/language/NounHeuristic.h) while
//                       nothing is installed.
//
// Both are installed process-wide, like the main queue: install() at start-up (or in a test),
// current() wherever they are used. current() answers nullptr while nothing is installed, and the
// callers treat that as "no answer" (the language guess then relies on its word lists alone).
// Implementations must be callable from any thread at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::platform {

// One guess of the recogniser. `code` is a BCP 47 language tag ("pt", "en", "zh-Hant"); its
// primary subtag names the language. `probability` lies between 0 and 1.
struct LanguageHypothesis {
    std::string code;
    double probability = 0;

    bool operator==(const LanguageHypothesis&) const = default;
};

class LanguageRecognizer {
public:
    virtual ~LanguageRecognizer() = default;
    // The dominant language of the text and its probability; none when the recogniser has no
    // guess at all (empty text, text in no language it knows).
    virtual std::optional<LanguageHypothesis> dominantLanguage(std::string_view text) const = 0;

    // The installed recogniser, or nullptr.
    static std::shared_ptr<const LanguageRecognizer> current();
    // Installs a recogniser for the whole process (nullptr removes it). Thread-safe.
    static void install(std::shared_ptr<const LanguageRecognizer> recognizer);
};

enum class LexicalClass { noun, verb, adjective, adverb, pronoun, determiner, preposition, conjunction, number, other };

struct TaggedWord {
    std::string text;  // the word as it stands in the text
    LexicalClass lexicalClass = LexicalClass::other;

    bool operator==(const TaggedWord&) const = default;
};

class LexicalTagger {
public:
    virtual ~LexicalTagger() = default;
    // The words of the text in order, each with its class; punctuation and white space omitted.
    virtual std::vector<TaggedWord> tag(std::string_view text) const = 0;

    // The installed tagger, or nullptr.
    static std::shared_ptr<const LexicalTagger> current();
    // Installs a tagger for the whole process (nullptr removes it). Thread-safe.
    static void install(std::shared_ptr<const LexicalTagger> tagger);
};

// Installs a recogniser or tagger for the life of the object, then puts back the previous one.
template <class Service>
class ScopedService {
public:
    explicit ScopedService(std::shared_ptr<const Service> service) : previous_(Service::current()) {
        Service::install(std::move(service));
    }
    ~ScopedService() { Service::install(previous_); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    std::shared_ptr<const Service> previous_;
};

}  // namespace scrivlet::platform
