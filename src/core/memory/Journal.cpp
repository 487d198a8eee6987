// Journalling finished rewrites and what the user did with them afterwards.
#include <algorithm>
#include <set>

#include "core/foundation/Saturating.h"
#include "core/foundation/Settings.h"
#include "core/language/RewriteTrailer.h"
#include "core/memory/MemoryState.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/Clock.h"

namespace scrivlet::Memory {
namespace {

constexpr std::size_t kMinDraft = 12;  // characters
constexpr std::size_t kTallyLimit = 300;
constexpr std::size_t kMinNote = 4, kMaxNote = 48;
constexpr std::size_t kMinJudgedTokens = 6;
constexpr std::size_t kSummaryTokens = 8;

void appendNote(std::optional<std::string>& field, std::string_view addition) {
    if (field) *field += "; " + std::string(addition);
    else field = std::string(addition);
}

// Applies `change` to the entry (the newest one without an id) and asks for its save; false when there was no
// such entry.
template <typename Change>
bool annotate(std::optional<EntryId> id, Change change) {
    std::lock_guard guard(lock());
    auto& journal = detail::store().journal;
    Signal* target = id ? detail::entry(*id) : (journal.empty() ? nullptr : &journal.back());
    if (!target) return false;
    change(*target);
    detail::saveSoon();
    return true;
}

// The words of a text with the punctuation at their ends trimmed off.
std::vector<std::string> tokens(std::string_view s) {
    std::vector<std::string> out;
    for (auto piece : textops::splitAtWhitespace(s)) {
        while (!piece.empty()) {
            std::size_t after = 0;
            if (!text::isPunctuation(text::nextScalar(piece, after))) break;
            piece.remove_prefix(after);
        }
        while (!piece.empty()) {
            std::size_t before = piece.size();
            if (!text::isPunctuation(text::previousScalar(piece, before))) break;
            piece = piece.substr(0, before);
        }
        if (!piece.empty()) out.emplace_back(piece);
    }
    return out;
}

std::set<std::string> loweredSet(const std::vector<std::string>& tokens) {
    std::set<std::string> out;
    for (const auto& t : tokens) out.insert(text::lower(t));
    return out;
}

// How much of the first text survives in the second: the share of its distinct words (ignoring
// case) that the second has too.
double overlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const auto setA = loweredSet(a), setB = loweredSet(b);
    if (setA.empty()) return 0;
    const auto shared = std::count_if(setA.begin(), setA.end(), [&](const auto& t) { return setB.count(t) > 0; });
    return static_cast<double>(shared) / static_cast<double>(setA.size());
}

std::vector<std::string> missingFrom(const std::vector<std::string>& from, const std::set<std::string>& other) {
    std::vector<std::string> out;
    for (const auto& t : from)
        if (!other.count(text::lower(t))) out.push_back(t);
    return out;
}

std::string firstJoined(const std::vector<std::string>& words, std::size_t n) {
    return textops::join(std::vector<std::string>(words.begin(), words.begin() + std::min(n, words.size())), " ");
}

void noteCorrectionIn(std::optional<EntryId> id, std::string_view ours, std::string_view theirs) {
    if (!Settings::learns()) return;
    const auto summary = correctionSummary(ours, theirs);
    if (!summary) return;
    annotate(id, [&](Signal& s) { appendNote(s.corrected, *summary); });
    detail::log("memory: hand edit noted \u2014 " + *summary);
    detail::post(didChange);
}

void noteInstructionIn(std::optional<EntryId> id, const std::optional<std::string>& instruction) {
    if (!Settings::learns() || !instruction || instruction->empty()) return;
    annotate(id, [&](Signal& s) { appendNote(s.instruction, *instruction); });
    detail::post(didChange);
}

void noteUndoneIn(std::optional<EntryId> id) {
    if (!Settings::learns()) return;
    annotate(id, [](Signal& s) { s.kept = false; });
    detail::post(didChange);
}

}  // namespace

std::optional<EntryId> record(std::string_view draft, std::string_view app, std::string_view mode,
                              std::optional<std::string> surface, std::optional<std::string> instruction,
                              int formality, const std::vector<std::string>& added) {
    if (!Settings::learns()) return std::nullopt;
    std::optional<EntryId> recorded;
    {
        std::lock_guard guard(lock());
        auto& store = detail::store();
        const auto trimmed = text::trim(draft);
        if (text::graphemeCount(trimmed) >= kMinDraft) {
            store.habits.observe(trimmed);

            Signal signal;
            signal.at = wholeSeconds(platform::Clock::current().now());
            signal.app = std::string(app);
            signal.mode = std::string(mode);
            signal.surface = std::move(surface);
            signal.draft = std::string(text::graphemePrefix(trimmed, kDraftLimit));
            signal.instruction = std::move(instruction);
            signal.formality = formality;
            signal.entry = detail::newEntryId();
            recorded = signal.entry;
            store.journal.push_back(std::move(signal));
            if (store.journal.size() > kJournalLimit)
                store.journal.erase(store.journal.begin(),
                                    store.journal.end() - static_cast<std::ptrdiff_t>(kJournalLimit));

            for (const auto& item : added) {
                if (RewriteTrailer::isProgramNote(item)) continue;
                const std::string note = text::lower(text::trim(item));
                const auto length = text::graphemeCount(note);
                if (length >= kMinNote && length <= kMaxNote) addSaturating(store.changeTally[note], 1);
            }
            if (store.changeTally.size() > kTallyLimit)
                std::erase_if(store.changeTally, [](const auto& entry) { return entry.second <= 1; });

            addSaturating(store.sinceDistil, 1);
            detail::saveSoon();
        }
    }
    detail::post(didChange);
    return recorded;
}

void noteInstruction(EntryId entry, const std::optional<std::string>& instruction) {
    noteInstructionIn(entry, instruction);
}
void noteInstruction(const std::optional<std::string>& instruction) { noteInstructionIn(std::nullopt, instruction); }

void noteUndone(EntryId entry) { noteUndoneIn(entry); }
void noteUndone() { noteUndoneIn(std::nullopt); }

void noteCorrection(EntryId entry, std::string_view ours, std::string_view theirs) {
    noteCorrectionIn(entry, ours, theirs);
}
void noteCorrection(std::string_view ours, std::string_view theirs) { noteCorrectionIn(std::nullopt, ours, theirs); }

std::optional<std::string> correctionSummary(std::string_view ours, std::string_view theirs) {
    const auto ourTokens = tokens(ours), theirTokens = tokens(theirs);
    if (ourTokens.size() < kMinJudgedTokens) return std::nullopt;
    if (overlap(ourTokens, theirTokens) < 0.5) return std::nullopt;
    const auto cut = missingFrom(ourTokens, loweredSet(theirTokens));
    const auto wrote = missingFrom(theirTokens, loweredSet(ourTokens));
    if (cut.empty() && wrote.empty()) return std::nullopt;
    std::vector<std::string> parts;
    if (!cut.empty()) parts.push_back("cut " + firstJoined(cut, kSummaryTokens));
    if (!wrote.empty()) parts.push_back("wrote " + firstJoined(wrote, kSummaryTokens));
    return textops::join(parts, "; ");
}

}  // namespace scrivlet::Memory
