#include "core/prompts/DraftMeasures.h"

#include <algorithm>
#include <unordered_set>

#include "core/guard/MessageRepairs.h"
#include "core/guard/OutputGuardReaders.h"
#include "core/prompts/NounHeuristic.h"
#include "core/prompts/TextOps.h"
#include "core/text/Regex.h"
#include "core/text/Unicode.h"

namespace scrivlet::Prompts {
namespace {

using Set = std::unordered_set<std::string>;

const Set& greetingWords() {
    static const Set words{"hi",      "hey",   "hello", "yo",    "hiya",    "morning", "afternoon",
                           "evening", "ola",   "olá",   "oi",    "hola",    "bonjour", "salut",
                           "hallo",   "ciao",  "bom",   "boa",   "dia",     "tarde",   "noite",
                           "buenos",  "buenas", "dias", "there", "all",     "team",    "guys"};
    return words;
}

const Set& openingWords() {
    static const Set words{"hi",    "hey",   "hello", "yo",      "hiya",  "morning", "afternoon",
                           "evening", "ola", "olá",   "oi",      "hola",  "bonjour", "salut",
                           "hallo", "ciao",  "bom",   "boa",     "buenos", "buenas", "dear"};
    return words;
}

const std::vector<std::string>& apologyFragments() {
    static const std::vector<std::string> fragments{" sorry",   "apolog",  " my bad",      " desculpa", " desculpe",
                                                    " perdón",  " perdon", " lo siento",   " pardon",   " désolé",
                                                    " desole",  " entschuldig", " scusa",  " scusate"};
    return fragments;
}

const Set& shorthand() {
    static const Set words{"u", "ur", "im", "pls", "plz", "dont", "cant", "wont", "thx", "idk", "lol"};
    return words;
}

const Set& sentenceEnders() {
    static const Set enders{".", "!", "?", "。", "！", "？", "…"};
    return enders;
}

const text::Regex& pictureReference() {
    static const text::Regex re("\\b(this|the attached|attached|my|the) (image|picture|photo|pic)\\b",
                                text::Regex::caseInsensitive);
    return re;
}

constexpr std::string_view Q = "\"";

std::string trimmedDraft(const RewriteContext& c) { return text::trimmed(c.composer.draft); }

}  // namespace

bool isOnlyGreeting(std::string_view t) {
    std::string low = text::lower(t);
    auto words = textops::splitAtNonAlphanumerics(low);
    if (words.empty() || words.size() > 2) return false;
    return std::all_of(words.begin(), words.end(),
                       [](std::string_view w) { return greetingWords().count(std::string(w)) > 0; });
}

bool opensWithGreeting(std::string_view t) {
    std::string low = text::lower(t);
    auto words = textops::splitAtNonAlphanumerics(low);
    return !words.empty() && openingWords().count(std::string(words.front())) > 0;
}

bool apologises(std::string_view t) {
    std::string padded = " " + text::lower(t) + " ";
    for (const auto& f : apologyFragments())
        if (textops::contains(padded, f)) return true;
    return false;
}

std::optional<std::string> signedName(std::string_view draft) {
    std::string lowered = text::lower(OutputGuard::signOff(draft));
    std::string s(textops::trimCharacters(lowered, " ,.!\n-–—"));
    if (s.empty()) return std::nullopt;
    if (auto closing = OutputGuard::closingWord(s); closing && textops::startsWith(s, *closing))
        s = s.substr(closing->size());
    auto words = textops::splitAtNonLetters(s);
    if (words.size() == 1 || words.size() == 2) return std::string(words.front());
    return std::nullopt;
}

std::vector<std::string> emoji(std::string_view t) {
    std::vector<std::string> out;
    for (std::string_view g : text::graphemes(t)) {
        auto scalars = text::scalars(g);
        bool presentation = std::any_of(scalars.begin(), scalars.end(), text::isEmojiPresentation);
        bool sequence = scalars.size() >= 2 && std::any_of(scalars.begin(), scalars.end(), text::isEmoji);
        if (presentation || sequence) out.emplace_back(g);
    }
    return out;
}

int sentenceCount(std::string_view t) {
    int count = 0;
    bool content = false;
    for (std::string_view g : text::graphemes(t)) {
        if (sentenceEnders().count(std::string(g))) {
            if (content) {
                ++count;
                content = false;
            }
        } else if (!textops::isWhiteSpace(g)) {
            content = true;
        }
    }
    return content ? count + 1 : count;
}

bool isGenerator(const RewriteContext& c) {
    if (c.mode != RewriteMode::aiPrompt) return false;
    return OutputGuard::isFlagStyle(c.profile.target, c.profile.surface, c.composer.draft);
}

std::string description(std::string_view draft) {
    static const text::Regex flags("\\s--[a-z]+(?:\\s+[^\\s-][^\\s]*)?");
    return text::trimmed(flags.replaceAll(draft, ""));
}

std::vector<std::string> nouns(std::string_view t) {
    auto installed = platform::LexicalTagger::current();
    const platform::LexicalTagger& tagger = installed ? *installed : heuristicTagger();
    std::vector<std::string> out;
    for (const auto& word : tagger.tag(t)) {
        if (word.lexicalClass != platform::LexicalClass::noun) continue;
        std::string low = text::lower(word.text);
        if (text::graphemeCount(low) < 2) continue;
        if (std::find(out.begin(), out.end(), low) == out.end()) out.push_back(std::move(low));
    }
    return out;
}

std::vector<std::string> sentences(std::string_view t) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i == t.size() || t[i] == '.' || t[i] == '?' || t[i] == '!') {
            std::string_view piece = text::trim(t.substr(start, i - start));
            if (textops::splitAt(piece, ' ').size() >= 3) out.emplace_back(piece);
            start = i + 1;
        }
    }
    return out;
}

bool isFinished(std::string_view input) {
    std::string_view t = text::trim(input);
    auto gs = text::graphemes(t);
    auto first = std::find_if(gs.begin(), gs.end(), [](std::string_view g) { return textops::isLetter(g) || g == "@"; });
    if (first == gs.end()) return false;
    if (!(*first == "@" || (textops::isLetter(*first) && textops::isUppercase(*first)))) return false;
    std::string_view last = gs.back();
    if (last != "." && last != "?" && last != "!" && last != ")") return false;
    std::string low = text::lower(t);
    for (auto w : textops::splitAtNonLetters(low))
        if (shorthand().count(std::string(w))) return false;
    return true;
}

std::optional<std::string> pictureContentBlock(const RewriteContext& c) {
    if (!isGenerator(c)) return std::nullopt;
    if (!c.composer.mentions.empty()) return std::nullopt;
    if (pictureReference().search(c.composer.draft)) return std::nullopt;
    if (c.composer.isSelection) return std::nullopt;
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
    if (c.composer.isSelection || c.instruction) return std::nullopt;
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
    if (c.mode != RewriteMode::email || c.formality != Formality::formal || c.composer.isSelection ||
        !c.conversation.empty() || c.composer.correspondent || OutputGuard::greeting(c.composer.draft))
        return std::nullopt;
    return "<formal_greeting>\nUnless the draft itself addresses someone by name, this email opens with exactly "
           "\"Hello,\" on its own line: never \"Dear\" without a name, never a role (\"Dear Hiring Manager\", \"Dear "
           "Team\"), never \"Sir or Madam\", never a placeholder (\"[Recipient]\", \"recipient\"). Numbers the draft "
           "typed as digits stay digits: \"50\" stays \"50\", \"30 days\" stays \"30 days\".\n</formal_greeting>";
}

std::optional<std::string> chatShapeBlock(const RewriteContext& c) {
    if (c.mode != RewriteMode::chat || c.composer.isSelection) return std::nullopt;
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
