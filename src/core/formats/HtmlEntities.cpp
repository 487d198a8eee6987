#include "core/formats/HtmlEntities.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "core/formats/FormatsText.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"

namespace scrivlet::Formatting {

using namespace formats::detail;

namespace {

// The names copied HTML actually uses, applied one after another in this order. "&amp;" must stay
// last: decoding it earlier would turn an escaped "&amp;lt;" into "<".
constexpr std::array<std::pair<std::string_view, std::string_view>, 52> kNamed = {{
    {"&nbsp;", " "},        {"&lt;", "<"},          {"&gt;", ">"},          {"&quot;", "\""},
    {"&#39;", "'"},         {"&apos;", "'"},        {"&ldquo;", "\u201C"},  {"&rdquo;", "\u201D"},
    {"&lsquo;", "\u2018"},  {"&rsquo;", "\u2019"},  {"&bdquo;", "\u201E"},  {"&sbquo;", "\u201A"},
    {"&laquo;", "\u00AB"},  {"&raquo;", "\u00BB"},  {"&hellip;", "\u2026"}, {"&ndash;", "\u2013"},
    {"&mdash;", "\u2014"},  {"&bull;", "\u2022"},   {"&middot;", "\u00B7"}, {"&euro;", "\u20AC"},
    {"&pound;", "\u00A3"},  {"&copy;", "\u00A9"},   {"&reg;", "\u00AE"},    {"&trade;", "\u2122"},
    {"&deg;", "\u00B0"},    {"&times;", "\u00D7"},  {"&aacute;", "\u00E1"}, {"&agrave;", "\u00E0"},
    {"&acirc;", "\u00E2"},  {"&atilde;", "\u00E3"}, {"&auml;", "\u00E4"},   {"&eacute;", "\u00E9"},
    {"&egrave;", "\u00E8"}, {"&ecirc;", "\u00EA"},  {"&iacute;", "\u00ED"}, {"&oacute;", "\u00F3"},
    {"&ocirc;", "\u00F4"},  {"&otilde;", "\u00F5"}, {"&ouml;", "\u00F6"},   {"&uacute;", "\u00FA"},
    {"&uuml;", "\u00FC"},   {"&ccedil;", "\u00E7"}, {"&ntilde;", "\u00F1"}, {"&Aacute;", "\u00C1"},
    {"&Eacute;", "\u00C9"}, {"&Oacute;", "\u00D3"}, {"&Ccedil;", "\u00C7"}, {"&Atilde;", "\u00C3"},
    {"&iexcl;", "\u00A1"},  {"&iquest;", "\u00BF"}, {"&szlig;", "\u00DF"},  {"&amp;", "&"},
}};

// The length of a numeric reference "&#x?[0-9a-fA-F]+;" starting at i, or 0.
std::size_t numericReferenceAt(std::string_view s, std::size_t i) {
    if (s.compare(i, 2, "&#") != 0) return 0;
    std::size_t j = i + 2;
    if (j < s.size() && s[j] == 'x') ++j;
    const std::size_t digits = j;
    while (j < s.size() && isHexDigit(s[j])) ++j;
    if (j == digits || j >= s.size() || s[j] != ';') return 0;
    return j + 1 - i;
}

// The digits of a reference read as an unsigned 32-bit number: hexadecimal after "x", otherwise
// decimal (so hexadecimal letters without the "x" do not read).
std::optional<std::uint32_t> referenceValue(std::string_view digits) {
    unsigned base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d;
        if (base == 16) {
            d = hexDigitValue(c);
            if (d < 0) return std::nullopt;
        } else {
            if (c < '0' || c > '9') return std::nullopt;
            d = c - '0';
        }
        value = value * base + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Where the search for the next numeric reference resumes after a replacement at `at`. A
// replacement (or a removal that joins its neighbours) can complete a new reference only with the
// "&#x?hex" that stands right before it, so the scan backs up to that "&". Real references are a
// few characters long; the look-back is bounded so that a long run of hexadecimal text in front
// of many references cannot make decoding quadratic.
std::size_t resumeAfterReplacement(const std::string& s, std::size_t at) {
    constexpr std::size_t kLookBack = 32;
    const std::size_t floor = at > kLookBack ? at - kLookBack : 0;
    std::size_t i = std::min(at, s.size());
    if (i < s.size() && s[i] == '&') return i;
    while (i > floor) {
        const char c = s[i - 1];
        if (c == '&') return i - 1;
        if (!isHexDigit(c) && c != 'x' && c != '#') break;
        --i;
    }
    return at;
}

std::string decodeNumeric(std::string s) {
    // Each search conceptually starts again from the beginning, so that a replacement which
    // completes a new reference with the text around it is decoded too; nothing before the
    // resume point can have changed.
    std::size_t from = 0;
    for (;;) {
        std::size_t at = s.find('&', from);
        std::size_t length = 0;
        while (at != std::string::npos && (length = numericReferenceAt(s, at)) == 0)
            at = s.find('&', at + 1);
        if (at == std::string::npos) return s;
        const auto value = referenceValue(std::string_view(s).substr(at + 2, length - 3));
        std::string replacement;
        if (value && *value <= 0x10FFFF && (*value < 0xD800 || *value > 0xDFFF))
            replacement = text::fromScalar(static_cast<char32_t>(*value));
        s.replace(at, length, replacement);
        from = resumeAfterReplacement(s, at);
    }
}

std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || !isHexDigit(s[i + 1]) || !isHexDigit(s[i + 2])) return std::nullopt;
        out += static_cast<char>(hexDigitValue(s[i + 1]) * 16 + hexDigitValue(s[i + 2]));
        i += 2;
    }
    if (!text::isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

std::string decode(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string s(text);
    for (const auto& [name, value] : kNamed) {
        if (s.find(name) != std::string::npos) s = replaceAll(s, name, value);
    }
    return decodeNumeric(std::move(s));
}

std::optional<std::string> attribute(std::string_view name, std::string_view attributeText) {
    for (char quote : {'"', '\''}) {
        const std::string opener = std::string(name) + "=" + quote;
        const auto at = findIgnoringAsciiCase(attributeText, opener);
        if (at == std::string_view::npos) continue;
        const auto valueStart = at + opener.size();
        const auto close = attributeText.find(quote, valueStart);
        if (close == std::string_view::npos) continue;
        return decode(attributeText.substr(valueStart, close - valueStart));
    }
    const std::string opener = std::string(name) + "=";
    const auto at = findIgnoringAsciiCase(attributeText, opener);
    if (at == std::string_view::npos) return std::nullopt;
    const auto valueStart = at + opener.size();
    std::size_t end = valueStart;
    while (end < attributeText.size()) {
        std::size_t next = end;
        const char32_t c = text::nextScalar(attributeText, next);
        if (c == U'>' || text::isWhiteSpace(c)) break;
        end = next;
    }
    if (end == valueStart) return std::nullopt;
    return decode(attributeText.substr(valueStart, end - valueStart));
}

std::map<std::string, std::string> style(std::string_view attributeText) {
    std::map<std::string, std::string> css;
    const auto value = attribute("style", attributeText);
    if (!value) return css;
    for (std::string_view piece : split(*value, ';')) {
        if (piece.empty()) continue;
        const auto colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        const auto property = piece.substr(0, colon);
        const auto declared = piece.substr(colon + 1);
        // Both parts must be non-empty before trimming: "color:" alone or ":red" declare nothing.
        if (property.empty() || declared.empty()) continue;
        const auto key = text::trim(property, text::TrimSet::spacesAndTabs);
        if (key.empty()) continue;
        css[text::lower(key)] = std::string(text::trim(declared, text::TrimSet::spacesAndTabs));
    }
    return css;
}

bool isEmoji(std::string_view text) {
    return std::ranges::any_of(text::scalars(text), [](char32_t c) {
        return text::isEmojiPresentation(c) || (text::isEmoji(c) && c > 0xFF);
    });
}

std::optional<std::string> emojiText(std::string_view attributeText) {
    auto candidate = attribute("data-stringify-emoji", attributeText);
    if (!candidate) candidate = attribute("alt", attributeText);
    if (!candidate) return std::nullopt;
    const std::string trimmed = text::trimmed(*candidate, text::TrimSet::spacesAndTabs);
    if (trimmed.empty()) return std::nullopt;
    if (isShortcode(trimmed)) return trimmed;
    const auto count = text::graphemeCount(trimmed);
    if (count == 1 && isEmoji(trimmed)) return trimmed;
    if (contains(asciiLower(attributeText), "emoji") && count <= 32) return trimmed;
    return std::nullopt;
}

std::optional<std::string> usableLink(std::string_view address) {
    const std::string written = text::trimmed(address, text::TrimSet::spacesAndTabs);
    std::string target = written;
    static constexpr std::string_view kRedirect = "/url?q=";
    if (const auto at = written.find(kRedirect);
        at != std::string::npos && contains(text::lower(written), "google.")) {
        const auto rest = std::string_view(written).substr(at + kRedirect.size());
        const auto part = rest.substr(0, rest.find('&'));
        target = percentDecoded(part).value_or(std::string(part));
    }
    const std::string lowered = text::lower(target);
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://") &&
        !lowered.starts_with("mailto:")) {
        Log::line("  a link was not kept: its address starts " +
                  debugQuoted(text::graphemePrefix(target, 12)));
        return std::nullopt;
    }
    const std::size_t shown = written.starts_with("http") ? 8 : 7;
    Log::line("  link read: " + debugQuoted(text::graphemePrefix(written, shown)) + "\u2026" +
              (target != written ? " (redirect)" : ""));
    if (contains(written, " ") || contains(written, ")")) return target;
    return written;
}

}  // namespace scrivlet::Formatting
