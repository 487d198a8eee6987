#pragma once
// The writing habits counted from the user's own drafts: plain counters and term tallies that need
// no service, kept in the memory file and in the account copy. `claims` decides which counts are
// strong enough to state, and states each once for the model and once for the user.
//
// Lengths are user-perceived characters (grapheme clusters); the words of a draft are the pieces
// between spaces, line feeds and tabs; its lines are the pieces between line feeds (empty pieces
// dropped in both).
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace scrivlet {

struct Habits {
    using Count = std::int64_t;
    using Tally = std::map<std::string, Count>;

    Count drafts = 0;
    Count opensLowercase = 0;
    Count usesEmoji = 0;
    Count usesExclamation = 0;
    Count usesContractions = 0;
    Count noContractionRoom = 0;
    Count british = 0;
    Count american = 0;
    Tally greetings;  // opening greeting word as written → drafts
    Tally signoffs;   // closing line as written (trimmed) → drafts
    Count sentenceCount = 0;
    Count wordCount = 0;
    Count shortDrafts = 0;
    Count longDrafts = 0;
    Count usesBullets = 0;
    Count multiParagraph = 0;
    Count couldHaveBrokenUp = 0;
    Tally terms;       // distinctive term (case kept) → drafts
    Tally plainTerms;  // uncommon lower-case word → drafts

    bool operator==(const Habits&) const = default;

    // One habit stated about the writer for the model, and as a phrase for the user.
    struct Claim {
        std::string model;
        std::string user;
        bool shownToUser = true;
        bool operator==(const Claim&) const = default;
    };

    // Counts one draft.
    void observe(std::string_view draft);

    // At most 16 terms, most frequent first (equal counts in code-point order).
    std::vector<std::string> recurringTerms() const;

    // The floor the program asks `claims` and `render` with.
    static constexpr int kFloor = 4;

    // Nothing below `floor` drafts or when no habit qualifies; else the qualifying claims in their
    // fixed order. The program asks with kFloor.
    std::optional<std::vector<Claim>> claims(int floor) const;
    // "Observed over N of their own drafts, they:" and one "- " line per claim (all of them,
    // the model-only ones included); nothing when `claims` gives nothing.
    std::optional<std::string> render(int floor) const;
    // The spelling and emoji facts that a distilled voice must not lose; nothing below 4 drafts
    // or when neither holds.
    std::optional<std::string> mechanicalClaims() const;

    // The JSON object with all 19 keys. Reading requires every key with its type; anything else
    // gives none.
    nlohmann::json toJson() const;
    static std::optional<Habits> fromJson(const nlohmann::json& object);

    static const std::unordered_set<std::string>& stopWords();
    static const std::unordered_set<std::string>& commonWords();

    // The pieces observe() is made of; pure.
    static std::optional<std::string> greeting(std::string_view line);  // the greeting word as written
    static std::optional<std::string> signoff(std::string_view line);   // the whole trimmed line
    static std::set<std::string> candidateTerms(std::string_view draft);
    static std::set<std::string> plainCandidates(std::string_view draft);
    static bool isEmoji(std::string_view character);  // one grapheme cluster
};

}  // namespace scrivlet
