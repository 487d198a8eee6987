#include "core/guard/CourtesyDetectors.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/guard/Extractors.h"
#include "core/language/DraftMeasures.h"
#include "core/language/GuardText.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

// Patterns built from words of the draft or the rewrite are compiled for the call only
// (Regex::tryCompile), so that the shared pattern cache does not grow with every answer; their
// letter classes stay outside the case-insensitive groups, where they would take milliseconds to
// build.

namespace scrivlet::OutputGuard {

std::vector<std::string> droppedCourtesy(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    std::string cleaned = text::lower(draft);
    for (std::string_view phrase : runUpApologies) cleaned = textops::replaceAll(cleaned, phrase, "");
    if (Prompts::apologises(cleaned) && !Prompts::apologises(output)) {
        std::string word = "sorry";
        for (const std::string& w : words(cleaned))
            if (std::find(apologyWords.begin(), apologyWords.end(), w) != apologyWords.end()) {
                word = w;
                break;
            }
        out.push_back(word);
    }
    for (std::string_view thanks : thanksWords)
        if (has(thanks, draft)) {
            if (!hasAny(thanksWords, output)) out.emplace_back(thanks);
            break;
        }
    return out;
}

std::vector<std::string> softenedFirmness(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    const bool draftSaysPlease = hasAny(pleaseWords, draft);
    const std::vector<bool> hedged = hasEach(hedges, output);
    for (std::size_t k = 0; k < hedges.size(); ++k) {
        if (hedges[k] == "kindly" && draftSaysPlease) continue;
        if (hedged[k] && !has(hedges[k], draft)) out.emplace_back(hedges[k]);
    }

    // Copied only when there is a "’" to straighten: a long text is read as it is.
    std::string draftStorage, outputStorage;
    const std::string_view d = guardtext::straightApostrophes(draft, draftStorage);
    const std::string_view o = guardtext::straightApostrophes(output, outputStorage);

    static const text::Regex* asked = compiled(askedInDraft);
    static const text::Regex* request = compiled(askedYou);
    const bool draftAsks = !guardtext::certainlyNoWordStarting(askingModals, d) && asked && asked->search(d);
    if (asked && request && !draftAsks && !guardtext::certainlyNoWordStarting(askingModals, o)) {
        // Whether the draft gives each verb as an instruction, read once per verb: an answer that
        // repeats a request thousands of times would otherwise search the draft for each.
        std::map<std::string, bool> instructed;
        for (const text::Match& m : request->findAll(o)) {
            const std::string verb = text::lower(m.group(o, 2));
            if (text::graphemeCount(verb) < 3) continue;
            auto [it, fresh] = instructed.try_emplace(verb, false);
            if (fresh) {
                auto instruction = text::Regex::tryCompile(
                    "(?:^|[.!?;:,\\n]\\s*|(?<![\\p{L}])(?i:and|then|so|pls|please|plz|just)\\s+)(?i:" +
                    text::Regex::escape(verb) + ")(?![\\p{L}])");
                it->second = instruction && instruction->search(d);
            }
            if (it->second) out.push_back(text::lower(m.str(o)));
        }
    }

    static const text::Regex* modal = compiled(modalPronoun);
    if (modal && !guardtext::certainlyNoWordStarting(modalPronouns, o)) {
        std::map<std::string, bool> firmer;  // by pronoun, modal and verb, read once each
        for (const text::Match& m : modal->findAll(o)) {
            const std::string pronoun = text::Regex::escape(text::lower(m.group(o, 1)));
            const std::string modalWord = text::Regex::escape(text::lower(m.group(o, 2)));
            const std::string verb = text::Regex::escape(text::lower(m.group(o, 3)));
            auto [it, fresh] = firmer.try_emplace(pronoun + "\n" + modalWord + "\n" + verb, false);
            if (!fresh) {
                if (it->second) out.push_back(text::lower(m.str(o)));
                continue;
            }
            auto committed = text::Regex::tryCompile("(?<![\\p{L}])(?i:" + pronoun +
                                    "(?:\\s+will|'ll|\\s+are\\s+going\\s+to|\\s+am\\s+going\\s+to)?\\s+" + verb +
                                    ")(?![\\p{L}])");
            // Pronoun and modal come from two short lists, so this one may be shared.
            const auto same =
                guardtext::builtPattern("(?<![\\p{L}])(?i:" + pronoun + "\\s+" + modalWord + ")(?![\\p{L}])", 0);
            it->second = committed && same && committed->search(d) && !same->search(d);
            if (it->second) out.push_back(text::lower(m.str(o)));
        }
    }
    return out;
}

int askCount(std::string_view text) {
    int count = 0;
    for (const std::string& sentence : sentences(text))
        if (textops::endsWith(sentence, "?") || hasAny(askMarkers, sentence)) ++count;
    return count;
}

std::vector<std::string> lostShorthand(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    for (std::string_view word : shorthand)
        if (has(word, draft) && !has(word, output)) out.emplace_back(word);
    return out;
}

std::vector<std::string> softenedDemand(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    const std::string d = guardtext::straightApostrophes(draft);
    const std::string o = guardtext::straightApostrophes(output);

    static const text::Regex* nowDeadline = compiled(deadlineNow);
    const std::size_t nows = nowDeadline ? nowDeadline->count(d) : 0;
    for (std::string_view word : deadlineWords) {
        const bool used = word == "now" ? nows > 0 : has(word, d);
        if (!used) continue;
        if (!hasAny(deadlineWords, o)) out.emplace_back(word);
        break;
    }

    static const text::Regex* demand = compiled(demandPattern);
    if (demand) {
        if (auto m = demand->find(d)) {
            const std::string verb = text::lower(m->group(d, 1));
            if (!hasWord(verb, o) && o.find('?') != std::string::npos) out.emplace_back(m->str(d));
        }
    }

    static const text::Regex* consequence = compiled(consequencePattern);
    if (consequence) {
        const std::string lowered = text::lower(o);
        for (const text::Match& m : consequence->findAll(d)) {
            const std::string verb = text::lower(m.group(d, 1));
            const std::size_t length = text::graphemeCount(verb);
            const std::size_t keep = std::max<std::size_t>(length >= 2 ? length - 2 : 0, 4);
            const std::string_view stem = text::graphemePrefix(verb, keep);
            if (lowered.find(stem) == std::string::npos) out.emplace_back(m.str(d));
        }
    }
    return out;
}

std::vector<std::string> addedEvents(std::string_view draft, std::string_view output) {
    std::vector<std::string> out;
    for (std::string_view word : eventWords)
        if (hasWord(word, output) && !hasWord(word, draft)) out.emplace_back(word);
    static const text::Regex* claim = compiled(receivedClaim);
    static const text::Regex* received = compiled(draftReceived);
    if (claim && received) {
        const std::string o = guardtext::straightApostrophes(output);
        if (auto m = claim->find(o); m && !received->search(guardtext::straightApostrophes(draft)))
            out.push_back(text::lower(m->str(o)));
    }
    return out;
}

std::vector<std::string> changedMeaningNotes(std::string_view draft, std::string_view output, RewriteMode mode) {
    std::vector<std::string> notes;
    if (mode == RewriteMode::aiPrompt) return notes;
    if (auto items = softenedDemand(draft, output); !items.empty())
        notes.push_back("this softens your demand: " + quotedList(items) +
                        " is not in it any more. Check it before you send this.");
    if (auto items = addedEvents(draft, output); !items.empty())
        notes.push_back("this says " + quotedList(items) + ", which your draft does not. Check it before you send this.");
    return notes;
}

}  // namespace scrivlet::OutputGuard
