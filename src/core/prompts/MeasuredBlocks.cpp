#include "core/prompts/MeasuredBlocks.h"

#include "core/language/DraftMeasures.h"
#include "core/language/FixedPatterns.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/Regex.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::Prompts {
namespace {

const text::Regex& pictureReference() {
    static const text::Regex re("\\b(this|the attached|attached|my|the) (image|picture|photo|pic)\\b",
                                text::Regex::caseInsensitive);
    return re;
}

constexpr std::string_view Q = "\"";

std::string trimmedDraft(const RewriteContext& c) { return text::trimmed(c.composer.draft); }

}  // namespace

std::optional<std::string> pictureContentBlock(const RewriteContext& c) {
    if (!isGenerator(c)) return std::nullopt;
    if (!c.composer.mentions.empty()) return std::nullopt;
    if (pictureReference().search(c.composer.draft)) return std::nullopt;
    if (c.composer.isSelection()) return std::nullopt;
    std::string d = description(c.composer.draft);
    if (d.empty()) return std::nullopt;

    bool video = c.profile.surface == SurfaceKind::videoGen;
    auto names = nouns(d);
    std::string block = "<picture_content>\nWhat is in the ";
    block += video ? "shot" : "picture";
    block += " is fixed by the draft: ";
    block += Q;
    block += d;
    block += Q;
    block += ".";
    if (!names.empty()) block += " The things it names: " + textops::join(names, ", ") + ".";
    block +=
        " Name nothing else that could be drawn: no other object, person, animal, body part, clothing, furniture, "
        "building, landscape, sea, sky feature, weather, time of day or story; no surface condition (wet, "
        "rain-soaked, reflections, haze, fog, smoke); and no detail of how the named things look or behave (age, "
        "face, expression, gaze, pose, mood, material, colour) beyond what the draft says. Where the draft names a "
        "person, say how they are framed and lit, never what they look like: the words face, eyes, skin, hands, "
        "lines, wrinkles, expression, gaze, pose and clothing do not appear unless the draft typed them. A format "
        "the draft names (a logo, a thumbnail, an icon) gets its format's requirements, not a subject of your "
        "choosing. Everything you add is about how it is shown: framing, camera angle or lens, light quality and "
        "direction, colour palette, one style or medium";
    if (video) block += ", and the camera's movement and pacing; the named subject may do what the draft says it does";
    block +=
        ". Describe light as light (\"soft side light\", \"warm low light\"), never by a source the draft did not "
        "name. Terms of art the draft uses (\"blue hour\", \"golden hour\", \"film grain\", \"tilt-shift\") stay "
        "word for word. The result is the description itself, in the draft's form: no headings, no instructions to "
        "a designer, no questions, and no closing line asking anyone to state assumptions or confirm details.\n"
        "</picture_content>";
    return block;
}

std::optional<std::string> alreadyBriefBlock(const RewriteContext& c) {
    if (c.composer.isSelection() || c.instruction) return std::nullopt;
    std::string t = trimmedDraft(c);
    switch (c.mode) {
        case RewriteMode::document: {
            if (textops::contains(t, "\n")) return std::nullopt;
            std::size_t s = sentences(t).size();
            std::size_t w = textops::splitAtWhitespace(t).size();
            if (s < 2 || s > 6 || w < 15 || w > 120 || !isFinished(t) || c.composer.style) return std::nullopt;
            return "<one_paragraph>\nMeasured on this draft: it is one clear paragraph of " + std::to_string(s) +
                   " sentences. It stays one paragraph, in its own order: no headings, no bullets, no bold and no "
                   "line breaks. Fix only errors, and keep every fact and figure.\n</one_paragraph>";
        }
        case RewriteMode::aiPrompt: {
            if (isGenerator(c)) {
                std::string d = description(t);
                std::size_t p = textops::splitAt(d, ',').size();
                std::size_t v = textops::splitAt(d, ' ').size();
                if (p < 5 || v < 15 || !c.composer.mentions.empty() || pictureReference().search(t))
                    return std::nullopt;
                return "<already_a_brief>\nMeasured on this draft: it already names its subject, framing, light and "
                       "look in " +
                       std::to_string(p) +
                       " comma-separated phrases. It is finished. Return it as it is, each phrase word for word and "
                       "in the same order, every flag kept: fix only a clear error and add nothing. This overrides "
                       "the instructions to enrich a generator prompt.\n</already_a_brief>";
            }
            std::size_t w = textops::splitAtWhitespace(t).size();
            std::size_t s = sentences(t).size();
            if (w < 20 || s < 2 || !isFinished(t)) return std::nullopt;
            return "<already_a_brief>\nMeasured on this draft: it is already a complete prompt, " + std::to_string(w) +
                   " words in " + std::to_string(s) +
                   " capitalised, punctuated sentences that say what is wanted and how. Return it as it is: the same "
                   "sentences in the same order, its own terms and @references exactly as typed, with only spelling "
                   "or grammar errors fixed. No headings, no labelled parts, no lists, no added requirements or "
                   "context, and no more than a few words longer. This overrides the instructions to expand a "
                   "prompt.\n</already_a_brief>";
        }
        case RewriteMode::email:
        case RewriteMode::chat:
        case RewriteMode::generic: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> formalGreetingBlock(const RewriteContext& c) {
    if (c.mode != RewriteMode::email || c.formality != Formality::formal || c.composer.isSelection() ||
        !c.conversation.empty() || c.composer.correspondent || OutputGuard::greeting(c.composer.draft))
        return std::nullopt;
    return "<formal_greeting>\nUnless the draft itself addresses someone by name, this email opens with exactly "
           "\"Hello,\" on its own line: never \"Dear\" without a name, never a role (\"Dear Hiring Manager\", \"Dear "
           "Team\"), never \"Sir or Madam\", never a placeholder (\"[Recipient]\", \"recipient\"). Numbers the draft "
           "typed as digits stay digits: \"50\" stays \"50\", \"30 days\" stays \"30 days\".\n</formal_greeting>";
}

std::optional<std::string> chatShapeBlock(const RewriteContext& c) {
    if (c.mode != RewriteMode::chat || c.composer.isSelection()) return std::nullopt;
    const std::string& draft = c.composer.draft;
    std::vector<std::string> lines;

    // The same two questions in one breath that the guard splits after the rewrite.
    static const text::Regex* joined = OutputGuard::compiled(OutputGuard::mergedQuestions);
    if (joined) {
        for (const auto& m : joined->findAll(draft)) {
            std::string a(m.group(draft, 1)), b(m.group(draft, 2));
            std::string q(Q);
            lines.push_back(q + a + q + " and " + q + b + q + " are two separate questions, written as two: " + q + a +
                            "?" + q + " then " + q + b + "?" + q +
                            ", each with its own question mark and every word kept. Never fold one into the other.");
        }
    }

    static const auto leadIn = text::Regex::tryCompile(
        "^\\s*((?:a )?(?:few|couple(?: of)?|two|three|four|some|quick) (?:things|qs|questions|q|updates|points))"
        "\\s*[-:\\x{2013}\\x{2014}]",
        text::Regex::caseInsensitive);
    if (leadIn) {
        if (auto m = leadIn->find(draft)) {
            std::string l(textops::trimCharacters(m->str(draft), " -:–—"));
            std::string q(Q);
            lines.push_back("The draft opens with the lead-in " + q + l + q + ", which stays as its first words (" + q +
                            text::capitalizedFirst(l) + ":" + q + " at a register that capitalises).");
        }
    }

    if (lines.empty()) return std::nullopt;
    return "<message_shape>\n" + textops::join(lines, "\n") + "\n</message_shape>";
}


}  // namespace scrivlet::Prompts
