/*
 * Takes a reply apart line by line into the user's words, the quoted thread and the signature, and
 * works out the other person's name. split and signatureStart cut the text in two at one line,
 * while ownPart gives every line a kind and returns a byte range, so it also copes with words
 * below a quote. The name finders each narrow their input to a short candidate and leave the
 * verdict to firstName. Most of the work is done on views into the caller's text, which must stay
 * alive and unchanged during a call.
 */
#include "core/prompts/QuotedReply.h"

#include <algorithm>

#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::QuotedReply {
namespace {

std::string_view trimSpacesTabs(std::string_view s) { return text::trim(s, text::TrimSet::spacesAndTabs); }
bool isBlankLine(std::string_view s) { return trimSpacesTabs(s).empty(); }

// Joins the half-open range from..to; an empty range gives an empty string. No "\n" is added after
// the last line.
std::string joinLines(const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from) out += '\n';
        out += lines[k];
    }
    return out;
}

bool matchesAttribution(std::string_view line) { return attribution().search(line); }

}  // namespace

const std::unordered_set<std::string>& closings() {
    static const std::unordered_set<std::string> words{
        "thanks",   "thank",      "thx",          "best",        "regards",    "cheers",    "sincerely",
        "yours",    "warmly",     "respectfully", "br",          "sent",       "from",      "iphone",
        "ipad",     "obrigado",   "obrigada",     "cumprimentos", "atenciosamente", "abraço", "abraços",
        "beijinhos", "gracias",   "saludos",      "saludo",      "atentamente", "merci",    "cordialement",
        "amicalement", "danke",   "grüße",        "gruss",       "viele",      "liebe",     "mit",
        "freundliche", "freundlichen", "groeten", "vriendelijke", "met",       "hartelijk"};
    return words;
}

const text::Regex& attribution() {
    // Each alternative is anchored at both ends or runs to the end of its line, so "On Monday, Ana
    // wrote: hello" is no attribution, as text follows the colon. The header form is broad: a line
    // that starts with "From:" and has anything after it matches.
    static const text::Regex re(
        "^On\\s.{0,200}?\\bwrote:\\s*$"
        "|^(Em|Le|El|Am|Op)\\s.{0,200}?\\b(escreveu|a écrit|escribió|schrieb|schreef):\\s*$"
        "|^-{2,}\\s*(Original Message|Forwarded message|Mensagem original)\\s*-{2,}\\s*$"
        "|^(From|De|Von|Da):\\s*.+$"
        "|^Begin forwarded message:\\s*$",
        text::Regex::caseInsensitive | text::Regex::multiline);
    return re;
}

std::optional<std::string> firstName(std::string_view input, std::size_t maxWords) {
    std::string_view t = text::trim(input, text::TrimSet::spacesTabsAndLineBreaks);
    auto words = textops::splitAt(t, ' ');
    if (words.empty() || words.size() > maxWords) return std::nullopt;
    // Checked by grapheme rather than by byte, so an accented letter counts as one letter. A
    // digit, a full stop or a comma rules the whole text out: "J. Smith" gives none.
    for (auto w : words)
        for (std::string_view g : text::graphemes(w))
            if (!(textops::isLetter(g) || g == "-" || g == "'")) return std::nullopt;
    // One closing word is enough to reject everything: "Ana Silva" gives "Ana", but "Best regards"
    // and "Thanks Ana" give none.
    for (auto w : words)
        if (closings().count(text::lower(w))) return std::nullopt;
    // A lone initial is no name to greet someone by, so "J Smith" gives none.
    if (text::graphemeCount(words.front()) < 2) return std::nullopt;
    return std::string(words.front());
}

std::optional<Split> split(std::string_view t) {
    auto lines = textops::lines(t);
    if (lines.empty()) return std::nullopt;
    std::optional<std::size_t> stop;
    bool atAttribution = false;
    // Stops at the first quote line of either sort. For "Sure.", "", "On Monday, Ana Silva
    // wrote:", "> Hi" the stop is 2, mine is "Sure.\n" and quoted holds the last two lines.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view trimmed = trimSpacesTabs(lines[k]);
        if (trimmed.empty()) continue;
        if (matchesAttribution(trimmed)) {
            stop = k;
            atAttribution = true;
            break;
        }
        if (textops::startsWith(trimmed, ">")) {
            stop = k;
            break;
        }
    }
    if (!stop) return std::nullopt;
    Split result;
    result.mine = joinLines(lines, 0, *stop);
    result.quoted = joinLines(lines, *stop, lines.size());
    // Also covers a quote on the very first line, where mine is empty.
    if (text::isBlank(result.mine)) return std::nullopt;
    if (atAttribution) result.correspondent = correspondent(trimSpacesTabs(lines[*stop]));
    // The fallback serves threads that open with ">" and attributions in other languages, since
    // correspondent knows only "wrote:".
    if (!result.correspondent) result.correspondent = signOff(result.quoted);
    return result;
}

std::optional<Own> ownPart(std::string_view t, const std::vector<Span>& quotedSpans, const std::vector<Span>& signatureSpans) {
    enum class Kind { blank, own, thread, signature, object };
    // Lines, with each embedded object a line of its own: words beside an object (typed right
    // below a quote shown as one) are not the object's.
    std::vector<std::string_view> lines;
    for (std::string_view line : textops::lines(t)) {
        // U+FFFC is three bytes long. "ab", object, "cd" on one line becomes three pieces; each
        // stays a view into t, which offsetOf needs to turn it back into a byte position.
        for (std::size_t at; (at = line.find("\xEF\xBF\xBC")) != std::string_view::npos; line.remove_prefix(at + 3)) {
            if (at > 0) lines.push_back(line.substr(0, at));
            lines.push_back(line.substr(at, 3));
        }
        lines.push_back(line);
    }
    std::vector<Kind> kinds(lines.size(), Kind::blank);
    const auto offsetOf = [&](std::size_t k) { return static_cast<std::size_t>(lines[k].data() - t.data()); };
    // Which lines begin inside the spans (in order, as the lines are): one walk of each.
    const auto inside = [&](const std::vector<Span>& spans) {
        // Only a line's first byte decides. With a span 10..25, lines starting at 10 and 18 are
        // inside and one starting at 25 is not. The spans must be in ascending order, because the
        // walk never goes back.
        std::vector<bool> out(lines.size());
        std::size_t span = 0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::size_t at = offsetOf(k);
            while (span < spans.size() && spans[span].to <= at) ++span;
            out[k] = span < spans.size() && spans[span].from <= at && at < spans[span].to;
        }
        return out;
    };
    const std::vector<bool> inSpan = inside(quotedSpans);
    const std::vector<bool> inSignature = inside(signatureSpans);
    const auto quoteLine = [&](std::size_t k) {
        return inSpan[k] || textops::startsWith(trimSpacesTabs(lines[k]), ">");
    };
    bool structured = false;
    std::optional<std::size_t> firstAttribution;
    // The order of the branches is the order of precedence: object, marked signature, quote,
    // attribution, signature marker, and only then the user's own words.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string_view trimmed = trimSpacesTabs(lines[k]);
        if (textops::contains(lines[k], "\xEF\xBF\xBC")) {
            kinds[k] = Kind::object;
            structured = true;
        } else if (inSignature[k]) {
            kinds[k] = isBlankLine(lines[k]) ? Kind::blank : Kind::signature;
            structured = true;
        } else if (quoteLine(k)) {
            kinds[k] = Kind::thread;
            structured = true;
        } else if (!trimmed.empty() && matchesAttribution(trimmed)) {
            structured = true;
            if (!firstAttribution) firstAttribution = k;
            kinds[k] = Kind::thread;
            // The quote it introduces: its marked lines and the blank ones among them. Without
            // any (a forward, a quote shown as plain lines) the thread runs to the end.
            std::size_t end = k + 1;
            bool anyQuoted = false;
            while (end < lines.size() && (isBlankLine(lines[end]) || quoteLine(end))) anyQuoted |= !isBlankLine(lines[end++]);
            // With the attribution at 2, "> Hi" at 3, a blank at 4 and "Thanks" at 5, end is 5 and
            // "Thanks" can still become the user's. Had no quoted line followed, "Thanks" would
            // belong to the thread.
            if (!anyQuoted) end = lines.size();
            for (std::size_t j = k + 1; j < end; ++j) kinds[j] = isBlankLine(lines[j]) ? Kind::blank : Kind::thread;
            // The lines up to end are settled; the loop's own ++k moves on to end.
            k = end - 1;
        } else if (trimmed == "--" || trimmed == "—") {
            structured = true;
            // The marker line itself always passes the loop's conditions, so end moves at least
            // one past k and the step back below cannot repeat a line.
            std::size_t end = k;
            while (end < lines.size() && !quoteLine(end) &&
                   !(end > k && matchesAttribution(trimSpacesTabs(lines[end])) && !isBlankLine(lines[end])) &&
                   !textops::contains(lines[end], "\xEF\xBF\xBC"))
                kinds[end++] = Kind::signature;
            k = end - 1;
        } else if (!trimmed.empty()) {
            kinds[k] = Kind::own;
        }
    }
    if (!structured) return std::nullopt;
    Own out;
    std::optional<std::size_t> first, last;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (kinds[k] == Kind::own) {
            if (!first) first = k;
            last = k;
        }
    // Something that is not the user's between their first and last words makes two stretches.
    if (first)
        for (std::size_t k = *first; k < *last; ++k)
            if (kinds[k] != Kind::own && kinds[k] != Kind::blank) out.several = true;
    // A blank line is kept only directly after a thread line, so a run of unmarked blanks shrinks
    // to one: "> a", "", "", "> b" gives "> a", "", "> b".
    std::vector<std::string_view> thread;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (kinds[k] == Kind::thread || (kinds[k] == Kind::blank && !thread.empty() && k > 0 && kinds[k - 1] == Kind::thread))
            thread.push_back(lines[k]);
    out.quoted = joinLines(thread, 0, thread.size());
    if (first) {
        // Byte offsets, without the line break after the last line. In "> Hi\n\nYes\nok" the
        // user's lines are "Yes" at 6 and "ok" at 10, so the range is 6..12. When several is set,
        // the range also covers what stands between the stretches.
        out.from = offsetOf(*first);
        out.to = offsetOf(*last) + lines[*last].size();
    }
    if (firstAttribution) out.correspondent = correspondent(trimSpacesTabs(lines[*firstAttribution]));
    if (!out.correspondent && !out.quoted.empty()) out.correspondent = signOff(out.quoted);
    return out;
}

std::optional<std::string> correspondent(std::string_view line) {
    std::string_view t = trimSpacesTabs(line);
    static const text::Regex wrote("wrote:", text::Regex::caseInsensitive);
    auto hits = wrote.findAll(t);
    if (hits.empty()) return std::nullopt;
    // Cuts at the last "wrote:", so an earlier one in the line stays part of the text before it.
    std::string_view before = t.substr(0, hits.back().whole.begin);
    // The address goes first, so that a comma inside it cannot be taken for the one before the
    // name.
    if (auto lt = before.find('<'); lt != std::string_view::npos) before = before.substr(0, lt);
    // Drops the date: "On Monday, Ana Silva " leaves " Ana Silva ", and firstName makes "Ana" of
    // it.
    if (auto comma = before.rfind(','); comma != std::string_view::npos) before = before.substr(comma + 1);
    return firstName(before, 3);
}

std::optional<std::string> signOff(std::string_view thread) {
    std::vector<std::string> lines;
    for (auto raw : textops::lines(thread)) {
        // Strips every level of quoting, with or without spaces between the marks: ">> Ana" and ">
        // > Ana" both become "Ana".
        std::string_view l = trimSpacesTabs(raw);
        while (textops::startsWith(l, ">")) l = trimSpacesTabs(l.substr(1));
        lines.emplace_back(l);
    }
    std::size_t start = 0;
    // An attribution on the first line introduces the newest message; left in, it would be taken
    // for the end of that message and nothing would remain to search.
    if (!lines.empty() && !isBlankLine(lines[0]) && matchesAttribution(lines[0])) start = 1;
    std::size_t end = lines.size();
    // The next attribution opens an older message, whose sign-off may be someone else's.
    for (std::size_t k = start; k < lines.size(); ++k) {
        if (!isBlankLine(lines[k]) && matchesAttribution(lines[k])) {
            end = k;
            break;
        }
    }
    for (std::size_t k = end; k > start; --k) {
        // Only the last line with words is tried. If it does not read as a name of one or two
        // words the answer is none, without looking further up.
        if (!isBlankLine(lines[k - 1])) return firstName(lines[k - 1], 2);
    }
    return std::nullopt;
}

std::optional<Signature> signatureStart(std::string_view draft) {
    auto lines = textops::lines(draft);
    std::optional<std::size_t> start;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string_view trimmed = trimSpacesTabs(lines[k]);
        // Trimming lets the customary "-- " with its trailing space match as well.
        if (trimmed == "--" || trimmed == "—") {
            if (k == 0) return std::nullopt;
            start = k;
            break;
        }
        if (textops::contains(lines[k], "\xEF\xBF\xBC")) {  // U+FFFC, an inline image
            std::optional<std::size_t> blank;
            // Walks up to the blank line above the image, so the name and details beside it go
            // with the signature. For "Hi", "", "Ana", image, the blank is 1 and the start is 2.
            for (std::size_t j = k; j > 0; --j) {
                if (isBlankLine(lines[j - 1])) {
                    blank = j - 1;
                    break;
                }
            }
            // With no blank line above, the image's paragraph is the start of the draft and
            // nothing would be left as the user's.
            if (!blank) return std::nullopt;
            start = *blank + 1;
            break;
        }
    }
    if (!start) return std::nullopt;
    Signature result{joinLines(lines, 0, *start), joinLines(lines, *start, lines.size())};
    if (text::isBlank(result.mine)) return std::nullopt;
    return result;
}

std::optional<std::string> chatSpeaker(const std::vector<std::string>& conversation,
                                       const std::optional<std::string>& excluding) {
    // Holds views into the strings of conversation, so the loop below must take each element by
    // reference, not by copy.
    std::vector<std::string_view> all;
    for (const auto& element : conversation)
        for (auto l : textops::lines(element)) all.push_back(l);
    // Runs from the newest line back; k is one more than the index, which lets an unsigned counter
    // stop at 0.
    for (std::size_t k = all.size(); k > 0; --k) {
        std::string_view line = trimSpacesTabs(all[k - 1]);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view speaker = trimSpacesTabs(line.substr(0, colon));
        if (speaker.empty() || text::graphemeCount(speaker) > 30) continue;
        auto gs = text::graphemes(speaker);
        // Turns away times: in "10:30 works" the part before the first colon is "10".
        if (std::any_of(gs.begin(), gs.end(), [](std::string_view g) { return textops::isDigit(g); })) continue;
        bool bad = false;
        for (std::string_view ch : {"@", "/", ".", "(", "\""})
            if (textops::contains(speaker, ch)) bad = true;
        if (bad) continue;
        auto words = textops::splitAt(speaker, ' ');
        if (words.empty() || words.size() >= 4) continue;
        if (std::none_of(gs.begin(), gs.end(), [](std::string_view g) { return textops::isLetter(g); })) continue;
        // Ordinary text before a colon, such as "note: call back" or the "https" of a link, fails
        // here for its small first letter.
        if (!textops::isUppercase(gs.front())) continue;
        auto name = firstName(speaker, 3);
        if (!name) continue;
        // The comparison is with the extracted first name, so excluding "ana" skips a line "Ana
        // Silva: hi" and the search goes on upwards.
        if (excluding && text::equalsIgnoringCase(*excluding, *name)) continue;
        return name;
    }
    return std::nullopt;
}

}  // namespace scrivlet::QuotedReply
