#include "core/guard/ParameterRepairs.h"

#include <optional>
#include <set>

#include "core/language/GuardText.h"
#include "core/language/OutputGuardReaders.h"
#include "core/text/Regex.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

bool isFlag(const std::string& entry) { return textops::startsWith(entry, "--"); }

std::vector<std::string> draftFlags(std::string_view draft) {
    std::vector<std::string> flags;
    for (std::string& entry : generatorParameters(draft))
        if (isFlag(entry)) flags.push_back(std::move(entry));
    return flags;
}

// Every match of a pattern built from the draft's own flags removed; such patterns are compiled
// for the call only, so the shared cache does not grow with every prompt.
std::string removingAll(const std::string& text, const std::string& pattern) {
    auto re = text::Regex::tryCompile(pattern);
    if (!re) return text;
    return re->replaceAll(text, "");
}

std::string withoutTrailingSeparators(std::string_view s) {
    return std::string(textops::trimCharactersEnd(s, ",;"));
}

}  // namespace

std::string squashed(std::string_view text) {
    // The pieces between white space joined by one space as they are found, without a list of
    // them: a terminal's screen squashed this way can be a megabyte of short words.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0, i = 0;
    const auto piece = [&](std::size_t end) {
        if (end <= start) return;
        if (!out.empty()) out += ' ';
        out.append(text, start, end - start);
    };
    while (i < text.size()) {
        const std::size_t at = i;
        if (text::isWhiteSpace(text::nextScalar(text, i))) {
            piece(at);
            start = i;
        }
    }
    piece(text.size());
    return out;
}

namespace {

// The flags of the list that the output does not hold as typed removed where they stand and
// appended at the end; the output unchanged when it holds them all.
std::string restoringFlags(std::vector<std::string> flags, std::string_view output) {
    const std::string squashedOutput = squashed(output);
    std::vector<std::string> lost;
    for (std::string& flag : flags)
        if (!textops::contains(squashedOutput, squashed(flag))) lost.push_back(std::move(flag));
    if (lost.empty()) return std::string(output);

    std::string text(output);
    for (const std::string& flag : lost) {
        const std::size_t space = flag.find(' ');
        const std::string token = flag.substr(0, space);
        const std::optional<std::string> value =
            space == std::string::npos ? std::nullopt : std::optional<std::string>(flag.substr(space + 1));
        // The token must end where its name ends: "--s" is not the start of "--stylize".
        const std::string tail = text::lower(token) == "--no"
                                     ? R"((?:\s+[^-\n][^\n]*?)?(?=\s--|\s*$))"
                                     : R"((?:\s+(?!--)\S+)?)";
        text = removingAll(text, std::string(guardtext::spacesFromRunStart) + "(?i:" + text::Regex::escape(token) +
                                     ")(?![\\p{L}])" + tail);
        if ((token == "--ar" || token == "--aspect") && value) {
            const std::string v = text::Regex::escape(*value);
            const std::string opening(guardtext::commaAndSpacesFromRunStart);
            text = removingAll(text, opening + "(?i:(?:in\\s+(?:an?\\s+)?)?" + v + "\\s+(?:aspect\\s+ratio|ratio|format|aspect))");
            text = removingAll(text, opening + "(?i:(?:aspect\\s+ratio|ratio)\\s*(?:of\\s+)?:?\\s*" + v + ")");
        }
    }
    text = withoutTrailingSeparators(text::trim(text));
    return text + " " + textops::join(lost, " ");
}

}  // namespace

std::string restoringParameters(std::string_view draft, std::string_view output) {
    return restoringFlags(draftFlags(draft), output);
}

std::string restoringDroppedFlags(std::string_view draft, std::string_view output) {
    // Only a flag that stands as a word of its own: the "--no" read out of "--no-verify" is not one.
    std::vector<std::string_view> words;
    for (const auto word : textops::splitAtWhitespace(draft)) words.push_back(textops::trimCharacters(word, ",.;"));
    std::vector<std::string> flags;
    for (std::string& flag : draftFlags(draft)) {
        const std::string token = flag.substr(0, flag.find(' '));
        const bool bare = token.size() == flag.size() || text::lower(token) == "--no";
        if (bare && std::ranges::find(words, std::string_view(token)) != words.end()) flags.push_back(std::move(flag));
    }
    return restoringFlags(std::move(flags), output);
}

std::string parametersLast(std::string_view draft, std::string_view output) {
    const std::vector<std::string> flags = draftFlags(draft);
    if (flags.empty()) return std::string(output);
    std::string text(output);
    // A flag the draft repeats is removed again only when the text changed since its pattern last
    // found nothing in it: a prompt that repeats a few flags thousands of times then costs a few
    // passes over the text, not one per repeat, with the same result.
    std::set<std::string> foundNothing;
    const auto remove = [&](const std::string& pattern) {
        if (foundNothing.count(pattern)) return;
        std::string removed = removingAll(text, pattern);
        if (removed == text) {
            foundNothing.insert(pattern);
        } else {
            foundNothing.clear();
            text = std::move(removed);
        }
    };
    for (const std::string& flag : flags) {
        std::vector<std::string> pieces;
        for (std::string_view piece : textops::splitAt(flag, ' ')) pieces.push_back(text::Regex::escape(piece));
        // Not where the flag is only the start of a longer token ("--ar 16:9.5", "--v 6.1").
        remove(std::string(guardtext::spacesFromRunStart) + "(?i:" + textops::join(pieces, "\\s+") + ")(?![\\w:.])");
    }
    for (const std::string& flag : flags) {
        if (!textops::startsWith(flag, "--no ")) continue;
        for (std::string_view item : textops::splitAt(std::string_view(flag).substr(5), ',')) {
            item = text::trim(item, text::TrimSet::spacesAndTabs);
            if (item.empty()) continue;
            remove(std::string(guardtext::commaAndSpacesFromRunStart) +
                   "(?i:\\b(?:with\\s+)?(?:no|without)\\s+(?:visible\\s+|any\\s+)?" + text::Regex::escape(item) +
                   "\\b(?:\\s+(?:visible|present|in\\s+sight|in\\s+(?:the\\s+)?frame))?)");
        }
    }
    text = withoutTrailingSeparators(text::trim(text));
    std::string_view rest = text::trim(text, text::TrimSet::spacesAndTabs);
    if (textops::startsWith(rest, ",")) rest = text::trim(rest.substr(1), text::TrimSet::spacesAndTabs);
    return std::string(rest) + " " + textops::join(flags, " ");
}

std::vector<std::string> lostWeights(std::string_view draft, std::string_view output) {
    std::vector<std::string> lost;
    for (std::string& entry : generatorParameters(draft))
        if (!isFlag(entry) && !textops::contains(output, entry)) lost.push_back(std::move(entry));
    return lost;
}

}  // namespace scrivlet::OutputGuard
