#include "core/guard/RetryInstruction.h"

#include <algorithm>
#include <vector>

#include "core/guard/CourtesyDetectors.h"
#include "core/guard/DetailDetectors.h"
#include "core/guard/Extractors.h"
#include "core/guard/InventedNames.h"
#include "core/guard/ParameterRepairs.h"
#include "core/guard/PromptContentRepairs.h"
#include "core/guard/RegisterDetectors.h"
#include "core/guard/VoiceDetectors.h"
#include "core/text/TextOps.h"

namespace scrivlet::OutputGuard {

bool isTextSurface(SurfaceKind surface) {
    switch (surface) {
        case SurfaceKind::textChat:
        case SurfaceKind::search:
        case SurfaceKind::grounded:
        case SurfaceKind::codingAgent:
        case SurfaceKind::codeBuilder: return true;
        case SurfaceKind::imageGen:
        case SurfaceKind::videoGen:
        case SurfaceKind::imageOrVideo: return false;
    }
    return false;
}

namespace {

std::string itOrThem(std::size_t count) { return count == 1 ? "it" : "them"; }

}  // namespace

std::optional<std::string> fidelityInstruction(std::string_view draft, std::string_view output, std::string_view known,
                                               RewriteMode mode, std::optional<SurfaceKind> surface,
                                               const std::optional<std::string>& language, Formality formality) {
    std::vector<std::string> paragraphs;
    const bool prompt = mode == RewriteMode::aiPrompt;
    const bool textSurface = !surface || isTextSurface(*surface);

    if (!prompt || textSurface) {
        const auto names = inventedNames(draft, output, known, prompt, language);
        if (!names.empty())
            paragraphs.push_back("The last attempt added " + quotedList(names) +
                                 ", which the draft does not mention. Do not add any name, company, product, place, "
                                 "number or date the draft does not contain; where the draft says \"our\" or \"the\", "
                                 "keep saying that.");
    }
    if (const auto lost = lostDetails(draft, output); !lost.empty())
        paragraphs.push_back("The last attempt dropped " + quotedList(lost) +
                             ". Keep every day, date, time, number and link the draft gives, in the draft's words or "
                             "their plain expansion (\"thurs\" may become \"Thursday\", never disappear).");

    if (prompt) {
        if (const auto weights = lostWeights(draft, output); !weights.empty())
            paragraphs.push_back("Keep " + quotedList(weights) + " exactly as typed, where the draft put it.");
        if (textSurface) {
            if (const auto asks = addedAsksToPrompt(draft, output); !asks.empty())
                paragraphs.push_back("The last attempt added " + quotedList(asks) +
                                     ", which the user did not ask for. Do not add a deliverable, a quantity, a time "
                                     "limit or a method the draft does not ask for. Where the answer depends on "
                                     "something the draft leaves open, ask the AI to state the assumption it makes "
                                     "rather than deciding it.");
        }
        if (paragraphs.empty()) return std::nullopt;
        return textops::join(paragraphs, " ");
    }

    {
        std::vector<std::string> added = addedFigures(draft, output);
        const std::string written = textops::join(paragraphs, "");
        for (std::string& date : addedDates(draft, output))
            if (!textops::contains(written, "\"" + date + "\"")) added.push_back(std::move(date));
        if (!added.empty())
            paragraphs.push_back("The last attempt added " + quotedList(added) +
                                 ", which the draft does not say. Never add a currency, a unit, a figure or a date; "
                                 "every number stays exactly as the draft gives it.");
    }
    if (const auto courtesy = droppedCourtesy(draft, output); !courtesy.empty())
        paragraphs.push_back("Keep " + quotedList(courtesy) +
                             ": the writer apologised or thanked, and the rewrite says so too, reworded for the "
                             "register if it must be.");
    if (const auto softened = softenedFirmness(draft, output); !softened.empty())
        paragraphs.push_back("The last attempt softened the draft (" + quotedList(softened) +
                             "). Keep its force: a statement stays a statement, an instruction stays an instruction, a "
                             "commitment stays a commitment (\"we sign\" and \"we will\" never become \"we can\" or "
                             "\"we'll need to\"), and a firm line is not made polite.");
    if (const auto demand = softenedDemand(draft, output); !demand.empty())
        paragraphs.push_back("The draft makes a demand and the last attempt weakened it (" + quotedList(demand) +
                             " is gone). Keep it a demand: the writer's \"I want\" or order stays a statement or an "
                             "instruction, never a question about next steps; its deadline (\"now\", \"today\") "
                             "stays; and a consequence (\"or we cancel\") stays that consequence in plain words, never "
                             "a condition such as \"we cannot continue if\".");
    if (const auto events = addedEvents(draft, output); !events.empty())
        paragraphs.push_back("The last attempt added " + quotedList(events) +
                             ", which the draft does not say. Do not invent an event, a step or a threat: no complaint "
                             "lodged, no notice received, nothing escalated, unless the draft says so.");
    if (mode == RewriteMode::email || mode == RewriteMode::chat) {
        const int asks = askCount(draft);
        if (asks >= 1 && askCount(output) > asks)
            paragraphs.push_back("The draft asks " + (asks == 1 ? std::string("once") : std::to_string(asks) + " times") +
                                 "; the last attempt added another question or request. Ask only what the draft asks.");
    }
    if (formality == Formality::casual)
        if (const auto lost = lostShorthand(draft, output); !lost.empty())
            paragraphs.push_back("Keep the writer's shorthand exactly as typed: " + quotedList(lost) + ".");
    if (const auto person = changedSpeaker(draft, output)) {
        if (*person == "I")
            paragraphs.push_back("The draft is written as \"I\". Keep \"I\" wherever the draft says it; do not change "
                                 "it to \"we\".");
        else
            paragraphs.push_back("The draft is written as \"we\". Keep \"we\" wherever the draft says it; do not "
                                 "change it to \"I\".");
    }
    {
        std::vector<std::string> softeners = droppedSofteners(draft, output);
        if (formality == Formality::formal)
            std::erase_if(softeners, [](const std::string& s) {
                return std::find(candourSofteners.begin(), candourSofteners.end(), s) != candourSofteners.end();
            });
        if (!softeners.empty())
            paragraphs.push_back("Keep " + quotedList(softeners) +
                                 ": the writer chose to soften the message, and the rewrite keeps that, reworded for "
                                 "the register if it must be.");
    }
    {
        const std::vector<std::string> translated = translatedEnglish(draft, output, language);
        if (!translated.empty() || lostEnglishPart(draft, output, language)) {
            std::string paragraph = "The draft mixes " + (language ? *language : std::string("its language")) +
                                    " with English. Keep every part the writer typed in English in English, word for "
                                    "word, where they put it; do not translate it or cut it, at any register.";
            if (!translated.empty())
                paragraph += " The last attempt translated " + quotedList(translated) + ": put " +
                             itOrThem(translated.size()) + " back exactly as typed.";
            paragraphs.push_back(std::move(paragraph));
        }
    }
    if (formality != Formality::formal)
        if (const auto swearing = censoredSwearing(draft, output); !swearing.empty())
            paragraphs.push_back("Keep " + quotedList(swearing) + " exactly as the writer typed " +
                                 itOrThem(swearing.size()) + ": do not censor, soften or replace the writer's swearing.");
    if (const auto ask = droppedClosingAsk(draft, output); !ask.empty())
        paragraphs.push_back("The draft ends by asking the reader to " + quotedList(ask) +
                             "; the last attempt dropped it. Keep that ask, reworded for the register if it must be.");
    if (formality == Formality::casual)
        if (auto undone = casualUndoneInstruction(draft, output)) paragraphs.push_back(std::move(*undone));
    if (const auto urgency = addedUrgency(draft, output); !urgency.empty())
        paragraphs.push_back("Do not add " + quotedList(urgency) +
                             ": the draft did not say it, and the rewrite must not sound more urgent than the draft.");

    if (paragraphs.empty()) return std::nullopt;
    return textops::join(paragraphs, " ");
}

}  // namespace scrivlet::OutputGuard
