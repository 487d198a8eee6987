#pragma once
// The small closed vocabularies that travel between every subsystem: the kind of writing a field
// holds, the register of a rewrite, how AI prompts are expanded, what a prompt goes to, which kind
// of AI surface it is typed into, which model the service runs, where the typing pill sits and how
// a draft was read.
//
// Raw values reach stored settings, personal rules, request headers and prompts, so they are
// fixed and compared exactly (case-sensitive); an unknown raw value maps to no case.
//
// Naming scheme, the same for every enumeration E here:
//   rawValue(E)                 -> std::string_view (int for Formality); only for types with a raw value
//   fromRaw<E>(raw)             -> std::optional<E>; raw is std::string_view (int for Formality)
//   xxxFromRaw(raw)             -> the same, spelt per type: rewriteModeFromRaw, formalityFromRaw,
//                                  expansionStyleFromRaw, surfaceKindFromRaw, modelChoiceFromRaw,
//                                  pillSpotFromRaw
//   allCases<E>()               -> constexpr std::array<E, N>, in declaration order; only for the
//                                  types that list their cases (RewriteMode, Formality,
//                                  ExpansionStyle, ModelChoice, PillSpot)
// Further per-type values are free functions taking the case first: instruction(Formality),
// pickerTitle(ModelChoice), isAbove(PillSpot), isLeft(PillSpot), next(PillSpot, skipping).
// `name(E)` gives the case's name for logs and test output (for every type, with or without a raw
// value). Equality and std::hash come with enum class.
//
// A case whose name is a C++ keyword takes a trailing underscore: PillSpot::auto_ (raw value
// "auto") and, in Models.h, PanelLayout::register_.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace scrivlet {

// The kind of text being rewritten. The raw value is the mode's name wherever a mode is written out.
enum class RewriteMode { aiPrompt, email, chat, document, generic };

// The register of a rewrite; the raw value is the stored integer (twice the position plus one).
enum class Formality { casual, neutral, formal };

// How a prompt to an AI tool is expanded (setting "expansionStyle").
enum class ExpansionStyle { faithful, engineered };

// What an AI prompt is going to. No raw value.
enum class PromptTarget { flagParameterised, conversational, unknown };

// The kind of AI surface a prompt is typed into; raw value equals the case name. No list of cases.
enum class SurfaceKind { textChat, imageGen, videoGen, search, grounded, codeBuilder, codingAgent, imageOrVideo };

// The model the service runs; the raw value is the model identifier sent to the service.
enum class ModelChoice { opus5, sonnet5, haiku45 };

// Where the typing pill sits beside a field; raw value equals the case name. The declaration order
// is the cycle order of next().
enum class PillSpot { auto_, aboveRight, belowRight, belowLeft, aboveLeft };

// How a composer's draft was read. No raw value.
enum class ReadStrategy { axValue, descendantText };

// --- Tables -----------------------------------------------------------------------------------

namespace enums_detail {
template <class E, class Raw, std::size_t N>
using Table = std::array<std::pair<E, Raw>, N>;

template <class E, class Raw, std::size_t N>
constexpr std::optional<E> lookup(const Table<E, Raw, N>& table, Raw raw) {
    for (const auto& [c, r] : table)
        if (r == raw) return c;
    return std::nullopt;
}
template <class E, class Raw, std::size_t N>
constexpr Raw rawOf(const Table<E, Raw, N>& table, E e) {
    for (const auto& [c, r] : table)
        if (c == e) return r;
    return table[0].second;  // unreachable for a valid case
}
template <class E, class Raw, std::size_t N>
constexpr std::array<E, N> casesOf(const Table<E, Raw, N>& table) {
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = table[i].first;
    return out;
}

using SV = std::string_view;
inline constexpr Table<RewriteMode, SV, 5> rewriteModes{{
    {RewriteMode::aiPrompt, "AI prompt"},
    {RewriteMode::email, "Email"},
    {RewriteMode::chat, "Chat"},
    {RewriteMode::document, "Document"},
    {RewriteMode::generic, "Text"},
}};
inline constexpr Table<Formality, int, 3> formalities{{
    {Formality::casual, 1},
    {Formality::neutral, 3},
    {Formality::formal, 5},
}};
inline constexpr Table<ExpansionStyle, SV, 2> expansionStyles{{
    {ExpansionStyle::faithful, "Faithful"},
    {ExpansionStyle::engineered, "Engineered"},
}};
inline constexpr Table<SurfaceKind, SV, 8> surfaceKinds{{
    {SurfaceKind::textChat, "textChat"},
    {SurfaceKind::imageGen, "imageGen"},
    {SurfaceKind::videoGen, "videoGen"},
    {SurfaceKind::search, "search"},
    {SurfaceKind::grounded, "grounded"},
    {SurfaceKind::codeBuilder, "codeBuilder"},
    {SurfaceKind::codingAgent, "codingAgent"},
    {SurfaceKind::imageOrVideo, "imageOrVideo"},
}};
inline constexpr Table<ModelChoice, SV, 3> modelChoices{{
    {ModelChoice::opus5, "claude-opus-5"},
    {ModelChoice::sonnet5, "claude-sonnet-5"},
    {ModelChoice::haiku45, "claude-haiku-4-5"},
}};
inline constexpr Table<PillSpot, SV, 5> pillSpots{{
    {PillSpot::auto_, "auto"},
    {PillSpot::aboveRight, "aboveRight"},
    {PillSpot::belowRight, "belowRight"},
    {PillSpot::belowLeft, "belowLeft"},
    {PillSpot::aboveLeft, "aboveLeft"},
}};
// Case names of the types without a raw value (for name()).
inline constexpr Table<PromptTarget, SV, 3> promptTargetNames{{
    {PromptTarget::flagParameterised, "flagParameterised"},
    {PromptTarget::conversational, "conversational"},
    {PromptTarget::unknown, "unknown"},
}};
inline constexpr Table<ReadStrategy, SV, 2> readStrategyNames{{
    {ReadStrategy::axValue, "axValue"},
    {ReadStrategy::descendantText, "descendantText"},
}};
inline constexpr Table<RewriteMode, SV, 5> rewriteModeNames{{
    {RewriteMode::aiPrompt, "aiPrompt"},
    {RewriteMode::email, "email"},
    {RewriteMode::chat, "chat"},
    {RewriteMode::document, "document"},
    {RewriteMode::generic, "generic"},
}};
inline constexpr Table<Formality, SV, 3> formalityNames{{
    {Formality::casual, "casual"},
    {Formality::neutral, "neutral"},
    {Formality::formal, "formal"},
}};
inline constexpr Table<ExpansionStyle, SV, 2> expansionStyleNames{{
    {ExpansionStyle::faithful, "faithful"},
    {ExpansionStyle::engineered, "engineered"},
}};
inline constexpr Table<ModelChoice, SV, 3> modelChoiceNames{{
    {ModelChoice::opus5, "opus5"},
    {ModelChoice::sonnet5, "sonnet5"},
    {ModelChoice::haiku45, "haiku45"},
}};
}  // namespace enums_detail

// --- Raw values -------------------------------------------------------------------------------

constexpr std::string_view rawValue(RewriteMode e) { return enums_detail::rawOf(enums_detail::rewriteModes, e); }
constexpr int rawValue(Formality e) { return enums_detail::rawOf(enums_detail::formalities, e); }
constexpr std::string_view rawValue(ExpansionStyle e) { return enums_detail::rawOf(enums_detail::expansionStyles, e); }
constexpr std::string_view rawValue(SurfaceKind e) { return enums_detail::rawOf(enums_detail::surfaceKinds, e); }
constexpr std::string_view rawValue(ModelChoice e) { return enums_detail::rawOf(enums_detail::modelChoices, e); }
constexpr std::string_view rawValue(PillSpot e) { return enums_detail::rawOf(enums_detail::pillSpots, e); }

constexpr std::optional<RewriteMode> rewriteModeFromRaw(std::string_view raw) {
    return enums_detail::lookup(enums_detail::rewriteModes, raw);
}
// Accepts exactly 1, 3 and 5. (The settings accessor reads the stored integer more loosely.)
constexpr std::optional<Formality> formalityFromRaw(int raw) { return enums_detail::lookup(enums_detail::formalities, raw); }
constexpr std::optional<ExpansionStyle> expansionStyleFromRaw(std::string_view raw) {
    return enums_detail::lookup(enums_detail::expansionStyles, raw);
}
constexpr std::optional<SurfaceKind> surfaceKindFromRaw(std::string_view raw) {
    return enums_detail::lookup(enums_detail::surfaceKinds, raw);
}
constexpr std::optional<ModelChoice> modelChoiceFromRaw(std::string_view raw) {
    return enums_detail::lookup(enums_detail::modelChoices, raw);
}
constexpr std::optional<PillSpot> pillSpotFromRaw(std::string_view raw) {
    return enums_detail::lookup(enums_detail::pillSpots, raw);
}

// Generic spelling, for templates and loops: fromRaw<RewriteMode>("Text"), fromRaw<Formality>(3).
template <class E> struct RawValueOf;  // only the six types with a raw value specialise it
template <> struct RawValueOf<RewriteMode> { using type = std::string_view; };
template <> struct RawValueOf<Formality> { using type = int; };
template <> struct RawValueOf<ExpansionStyle> { using type = std::string_view; };
template <> struct RawValueOf<SurfaceKind> { using type = std::string_view; };
template <> struct RawValueOf<ModelChoice> { using type = std::string_view; };
template <> struct RawValueOf<PillSpot> { using type = std::string_view; };

template <class E>
constexpr std::optional<E> fromRaw(typename RawValueOf<E>::type raw) {
    if constexpr (std::is_same_v<E, RewriteMode>) return rewriteModeFromRaw(raw);
    else if constexpr (std::is_same_v<E, Formality>) return formalityFromRaw(raw);
    else if constexpr (std::is_same_v<E, ExpansionStyle>) return expansionStyleFromRaw(raw);
    else if constexpr (std::is_same_v<E, SurfaceKind>) return surfaceKindFromRaw(raw);
    else if constexpr (std::is_same_v<E, ModelChoice>) return modelChoiceFromRaw(raw);
    else return pillSpotFromRaw(raw);
}

// --- All cases (declaration order; pickers and loops rely on it) ----------------------------------

template <class E> struct AllCasesOf;  // only the types that list their cases specialise it
template <> struct AllCasesOf<RewriteMode> { static constexpr auto value = enums_detail::casesOf(enums_detail::rewriteModes); };
template <> struct AllCasesOf<Formality> { static constexpr auto value = enums_detail::casesOf(enums_detail::formalities); };
template <> struct AllCasesOf<ExpansionStyle> {
    static constexpr auto value = enums_detail::casesOf(enums_detail::expansionStyles);
};
template <> struct AllCasesOf<ModelChoice> { static constexpr auto value = enums_detail::casesOf(enums_detail::modelChoices); };
template <> struct AllCasesOf<PillSpot> { static constexpr auto value = enums_detail::casesOf(enums_detail::pillSpots); };

template <class E>
constexpr auto allCases() -> decltype(AllCasesOf<E>::value) {
    return AllCasesOf<E>::value;
}

// --- Case names (logs, diagnostics, test output) -----------------------------------------------

constexpr std::string_view name(RewriteMode e) { return enums_detail::rawOf(enums_detail::rewriteModeNames, e); }
constexpr std::string_view name(Formality e) { return enums_detail::rawOf(enums_detail::formalityNames, e); }
constexpr std::string_view name(ExpansionStyle e) { return enums_detail::rawOf(enums_detail::expansionStyleNames, e); }
constexpr std::string_view name(PromptTarget e) { return enums_detail::rawOf(enums_detail::promptTargetNames, e); }
constexpr std::string_view name(SurfaceKind e) { return rawValue(e); }
constexpr std::string_view name(ModelChoice e) { return enums_detail::rawOf(enums_detail::modelChoiceNames, e); }
constexpr std::string_view name(PillSpot e) { return rawValue(e); }
constexpr std::string_view name(ReadStrategy e) { return enums_detail::rawOf(enums_detail::readStrategyNames, e); }

// --- Per-type values ------------------------------------------------------------------------

// The register paragraph the tagged user message puts into the prompt; present for every case.
// Paragraphs are separated by exactly one "\n".
std::optional<std::string_view> instruction(Formality f);

// The key of the caret panel that picks a register: 1, 2 and 3 in the cases' order, a mapping of its
// own beside the stored values 1, 3 and 5 (key 2 is neutral; a stored 2 is no register).
constexpr int panelKey(Formality f) {
    switch (f) {
        case Formality::casual: return 1;
        case Formality::neutral: return 2;
        case Formality::formal: return 3;
    }
    return 2;
}
constexpr std::optional<Formality> formalityFromPanelKey(int key) {
    for (const Formality f : allCases<Formality>())
        if (panelKey(f) == key) return f;
    return std::nullopt;
}

// The models the settings' model picker offers, in its order.
inline constexpr std::array<ModelChoice, 2> offeredModels{ModelChoice::haiku45, ModelChoice::sonnet5};

// The title of the model in the settings pop-up and on the overview pane.
constexpr std::string_view pickerTitle(ModelChoice m) {
    switch (m) {
        case ModelChoice::opus5: return "Slowest";
        case ModelChoice::sonnet5: return "Deep";
        case ModelChoice::haiku45: return "Quick";
    }
    return "";
}

// Whether the pill sits above the field rather than below it.
constexpr bool isAbove(PillSpot s) { return s == PillSpot::aboveRight || s == PillSpot::aboveLeft; }
// Whether the pill aligns with the field's left edge rather than its right.
constexpr bool isLeft(PillSpot s) { return s == PillSpot::belowLeft || s == PillSpot::aboveLeft; }

// The next placement when the user asks the pill to move: the case after `s` in the cycle
// auto, aboveRight, belowRight, belowLeft, aboveLeft (then auto again); when that case is
// `skipping`, the one after it.
constexpr PillSpot next(PillSpot s, std::optional<PillSpot> skipping = std::nullopt) {
    constexpr auto cycle = allCases<PillSpot>();
    auto after = [&](PillSpot p) {
        for (std::size_t i = 0; i < cycle.size(); ++i)
            if (cycle[i] == p) return cycle[(i + 1) % cycle.size()];
        return cycle[0];
    };
    PillSpot candidate = after(s);
    if (skipping && candidate == *skipping) return after(candidate);
    return candidate;
}

}  // namespace scrivlet
