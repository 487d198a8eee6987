// The suite's sections over prompt wording and the guard's comparisons of a rewrite with its
// draft: the system prompt's sentences, readable tails, closing lines, registers, terminal pieces
// and chips, typed capitals, sign-offs, greetings, the e-mail closings and sentence counts.
#include <algorithm>
#include <string>

#include "core/foundation/Enums.h"
#include "core/guard/Capitals.h"
#include "core/guard/Commentary.h"
#include "core/guard/Greetings.h"
#include "core/language/DraftMeasures.h"
#include "core/prompts/PromptBlocks.h"
#include "core/prompts/UserMessage.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/fields/TextWriter.h"
#include "tools/GuardChecks.h"
#include "tools/GuardFixture.h"
#include "tools/SuiteChecks.h"
#include "tools/SuiteText.h"
#include "tools/cases/ClosingCases.h"
#include "tools/cases/PromptWordingCases.h"
#include "tools/cases/RegisterCases.h"

namespace scrivlet::GuardChecks {
namespace {

bool holdsAll(std::string_view text, const std::vector<std::string>& holds, const std::vector<std::string>& lacks = {}) {
    return std::ranges::all_of(holds, [&](const std::string& part) { return text::contains(text, part); }) &&
           std::ranges::none_of(lacks, [&](const std::string& part) { return text::contains(text, part); });
}

std::string emailTail(const std::optional<std::string>& language) {
    return Prompts::readableTail(RewriteMode::email, ExpansionStyle::engineered, PromptTarget::unknown, std::nullopt,
                                 false, language);
}

// The range of the needle in UTF-16 units, searched forward or from the end.
Range16 rangeOf(std::string_view text, std::string_view needle, bool fromEnd) {
    const auto units = text::toUtf16(text);
    const auto n = text::toUtf16(needle);
    const auto at = fromEnd ? units.rfind(n) : units.find(n);
    return at == std::u16string::npos ? Range16{} : Range16{at, n.size()};
}

void signOffs(const std::vector<cases::SignOffCase>& rows, const tools::Check& check) {
    for (const auto& row : rows) check(row.name, OutputGuard::droppedSignOff(row.draft, row.output) == row.dropped, "");
}

}  // namespace

void promptWording(const tools::Check& check) {
    const std::string prompt = systemPromptBlocks();
    for (const auto& row : cases::kBlockSentences) check(row.name, holdsAll(prompt, row.holds, row.lacks), "");

    for (const auto& row : cases::kAskingCases)
        check(row.name, OutputGuard::looksLikeCommentary(row.reply, row.draft, row.mode) == row.commentary, "");

    for (const auto& row : cases::kTailCases) {
        const std::string tail = Prompts::readableTail(row.mode, ExpansionStyle::engineered, PromptTarget::unknown,
                                                       row.surface, false, std::nullopt);
        check(row.name, holdsAll(tail, row.holds), "");
    }

    for (const auto& row : cases::closingLineCases()) {
        const std::string message = GuardFixture::message(row.mode, row.draft, row.context);
        check(row.name, (!row.endsWith || message.ends_with(*row.endsWith)) && holdsAll(message, row.holds, row.lacks), "");
    }
}

void registersChipsAndSignOffs(const tools::Check& check) {
    constexpr auto tones = allCases<Formality>();
    check("there are three tones", tones.size() == 3, "");
    std::vector<int> stored, keys;
    for (const Formality f : tones) {
        stored.push_back(rawValue(f));
        keys.push_back(panelKey(f));
    }
    check("stored values keep their old meaning", stored == std::vector<int>{1, 3, 5}, "");
    check("the keys are 1 to 3", keys == std::vector<int>{1, 2, 3}, "");
    check("key 2 is Neutral, not the stored 2",
          formalityFromPanelKey(2) == Formality::neutral && !formalityFromRaw(2).has_value(), "");
    check("keys 4 and 5 pick nothing", !formalityFromPanelKey(4) && !formalityFromPanelKey(5), "");
    check("a stored Relaxed reads back as Casual", formalityFromRaw(1) == Formality::casual, "");
    check("a stored Professional reads back as Formal", formalityFromRaw(5) == Formality::formal, "");
    check("a stored Neutral is still Neutral", formalityFromRaw(3) == Formality::neutral, "");

    constexpr std::string_view kNoGreetingLine = "It starts where the draft starts.";
    check("chat without a greeting is told not to add one",
          GuardFixture::message(RewriteMode::chat, "yeah do that").ends_with(kNoGreetingLine), "");

    const std::string longText = cases::longTerminalText();
    const auto pieces = TextWriter::tuiPieces(longText, cases::kTerminalPieceSize);
    check("terminal pieces rebuild the rewrite exactly", text::join(pieces, "") == longText, "");
    check("no terminal piece is long, and none is only a line break", std::ranges::all_of(pieces, [](const std::string& p) {
              const std::string bare = text::replaceAll(p, "\n", "");
              return !bare.empty() && text::graphemeCount(bare) <= cases::kTerminalPieceSize;
          }),
          "");
    const auto& images = cases::kImagePlan;
    const auto plan = TextWriter::tuiImagePlan(images.original, images.rewrite, images.mentions);
    check("the text around images is split at each image",
          plan && plan->old == cases::kImagePlanOld && plan->rewritten == cases::kImagePlanNew, "");
    check("no image, no plan",
          !TextWriter::tuiImagePlan(cases::kNoImage.original, cases::kNoImage.rewrite, cases::kNoImage.mentions), "");
    std::vector<std::string> chips;
    for (const auto& chip : TUIInput::attachments(cases::kChipsLine)) chips.push_back(chip.name);
    check("Claude Code's attachments are found", chips == cases::kChipsFound, "");

    for (const auto& row : cases::capitalCases()) {
        const std::string kept = row.namesOnly ? OutputGuard::keepingNames(row.draft, row.rewrite)
                                               : OutputGuard::keepingCapitals(row.draft, row.rewrite);
        check(row.name, kept == row.result, "");
    }

    check("chat that opens with a greeting is not",
          !text::contains(GuardFixture::message(RewriteMode::chat, "hey, yeah do that"), kNoGreetingLine), "");

    const std::string& draft = cases::kChipDraft;
    const std::vector<std::string> names = {std::string(cases::kChipName), "Shot.png", std::string(cases::kChipName)};
    const std::vector<Range16> ranges = {rangeOf(draft, cases::kChipName, false), rangeOf(draft, "Shot.png", false),
                                         rangeOf(draft, cases::kChipName, true)};
    check("only the chips become tags, not the name typed as words",
          Prompts::tagged(draft, names, ranges) == cases::kChipTagged, "");
    const auto unchanged = TextWriter::editsAround(names, draft, draft, ranges);
    check("an unchanged prompt with a chip named twice needs no edits", unchanged && unchanged->empty(), "");
    const auto around = TextWriter::editsAround(names, draft, cases::kChipRewrite, ranges);
    check("a chip named twice is written around, not over", around && std::ranges::none_of(*around, [&](const auto& e) {
              return std::ranges::any_of(ranges, [&](const Range16& r) { return r.location < e.end && e.start < r.end(); });
          }),
          "");

    signOffs(cases::kSignOffCases, check);
}

void closingsAndSentences(const tools::Check& check) {
    signOffs(cases::kLaterSignOffCases, check);
    for (const auto& row : cases::kGreetingCases)
        check(row.name, OutputGuard::droppedGreeting(row.draft, row.output) == row.dropped, "");

    const std::string german = emailTail("German");
    const std::string english = emailTail("English");
    for (const std::string_view closing : cases::kEnglishClosings) {
        const std::string word(closing.substr(0, closing.size() - 1));
        check("a German email prompt never shows " + word, !text::contains(german, closing), "");
        check("an English email prompt does show " + word, text::contains(english, closing), "");
    }
    check("the one English closing left in a German prompt is the counter-example", occurrences(german, "\"Thanks") == 1,
          "");
    check("an English email prompt does show Thanks", text::contains(english, cases::kThanksQuoted), "");
    check("an unrecognised language falls back to the English closings",
          text::contains(emailTail(std::nullopt), cases::kEnglishClosings.front()), "");
    check("a non-English email prompt still says to close in the draft's language",
          text::contains(german, cases::kNoEnglishClosing), "");
    const auto reused = english.find(cases::kReuseStated);
    const auto kind = english.find(cases::kEnglishClosings.front());
    check("reuse of an existing closing is stated before the closings to add",
          reused != std::string::npos && kind != std::string::npos && reused < kind, "");
    for (const auto& [label, tail] : {std::pair<std::string, const std::string&>{"an English", english},
                                      std::pair<std::string, const std::string&>{"a German", german}})
        for (const auto& row : cases::kClosingPhrases)
            check(label + std::string(row.check), text::contains(tail, row.phrase), "");

    for (const auto& row : cases::kSentenceCases) check(row.name, Prompts::sentenceCount(row.text) == row.count, "");
}

}  // namespace scrivlet::GuardChecks
