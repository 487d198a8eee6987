#include "core/text/KeyScrub.h"

#include <memory>

#include "core/text/OutsideText.h"
#include "core/text/Utf8Internal.h"

namespace scrivlet::text {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::size_t utf8Length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Reads `text` from `i` as units: a visible character (a byte, a percent-encoded byte ("%2D"), or
// a character beyond ASCII, which no key holds), lower-cased, with what shows nothing after it;
// what shows nothing before the first is left as it stands. When more of the text may come
// (`more`), stops before what the next piece could still change: an escape sequence or control
// string that reaches the end, a character cut at the end, a percent sign without its two digits.
// Returns where it stopped.
std::size_t readUnits(std::string_view text, std::size_t i, KeyScrub::Units& u, bool more) {
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (const std::size_t hidden = hiddenLength(text, i); hidden > 0) {
            if (more && i + hidden == text.size() && (b == 0x1B || b == 0xC2)) return i;
            i += hidden;
            continue;
        }
        u.starts.push_back(static_cast<std::uint32_t>(i));
        if (b == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            u.chars.push_back(lowerAscii(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]))));
            i += 3;
        } else if (b < 0x80 && !(b == '%' && more && i + 2 >= text.size())) {
            u.chars.push_back(lowerAscii(text[i]));
            ++i;
        } else if (b >= 0x80 && (!more || i + utf8Length(b) <= text.size())) {
            u.chars.push_back(text[i]);
            char32_t c;
            detail::decodeNextChecked(text, i, c);
        } else {
            u.starts.pop_back();
            return i;
        }
    }
    return i;
}

KeyScrub::Units unitsOf(std::string_view text) {
    KeyScrub::Units u;
    u.chars.reserve(text.size());
    u.starts.reserve(text.size() + 1);
    readUnits(text, 0, u, false);
    u.starts.push_back(static_cast<std::uint32_t>(text.size()));
    return u;
}

// A control string that has not ended yet is held whole, however long: past this many bytes its
// middle, which nothing shows, is dropped, so that holding it costs neither memory nor time.
constexpr std::size_t kOpenHeld = 4096;

}  // namespace

KeyScrub::KeyScrub(std::string key) : key_(std::move(key)) {
    for (char& c : key_) c = lowerAscii(c);
    window_ = key_.size() < kRun ? key_.size() : kRun;
    if (key_.empty()) return;
    const std::string_view all(key_);
    for (std::size_t at = 0; at + window_ <= all.size(); ++at) runs_.insert(all.substr(at, window_));
}

std::vector<KeyScrub::Span> KeyScrub::spans(const std::string& chars) const {
    // Every unit inside a window that is a run of the key is covered; the windows of a longer run
    // overlap, so the whole of it is.
    std::vector<Span> out;
    const std::string_view all(chars);
    for (std::size_t at = 0; at + window_ <= all.size(); ++at) {
        if (!runs_.contains(all.substr(at, window_))) continue;
        if (!out.empty() && at <= out.back().end) out.back().end = at + window_;
        else out.push_back({at, at + window_});
    }
    return out;
}

std::string KeyScrub::replaced(std::string_view text, const std::vector<std::uint32_t>& starts,
                               const std::vector<Span>& found) {
    std::string out;
    out.reserve(text.size());
    std::size_t copiedFrom = 0;
    for (const Span& span : found) {
        out.append(text.substr(copiedFrom, starts[span.begin] - copiedFrom));
        out += "[key]";
        copiedFrom = starts[span.end];
    }
    out.append(text.substr(copiedFrom));
    return out;
}

std::string KeyScrub::operator()(std::string_view text) const {
    if (key_.empty() || text.size() < window_) return std::string(text);
    const Units u = unitsOf(text);
    return replaced(text, u.starts, spans(u.chars));
}

std::string KeyScrub::Stream::take(std::string_view piece) {
    held_.append(piece);
    if (scrub_.empty()) return flush();
    scanned_ = readUnits(held_, scanned_, units_, true);
    if (held_.size() - scanned_ > kOpenHeld) {
        // An escape sequence or control string still open: keep its introducer and its last
        // character, where its end may begin.
        std::size_t last = held_.size() - 1;
        while (last > scanned_ + 2 && (static_cast<unsigned char>(held_[last]) & 0xC0) == 0x80) --last;
        held_.erase(scanned_ + 2, last - (scanned_ + 2));
    }
    // What may go on is what no later piece can change: all but the last kRun - 1 visible
    // characters, and not a run of the key that reaches into them (a run that goes on past a few
    // keys' length is cut, both parts scrubbed). The cut is at a visible character's start, so
    // what hid behind the one before goes with it.
    const std::size_t units = units_.chars.size();
    if (units < kRun) return {};
    std::size_t cut = units - (kRun - 1);
    for (const Span& span : scrub_.spans(units_.chars)) {
        if (span.begin < cut && cut < span.end && cut - span.begin <= 4 * scrub_.key_.size()) cut = span.begin;
    }
    const std::size_t bytes = units_.starts[cut];
    const std::string out = scrub_(std::string_view(held_).substr(0, bytes));
    held_.erase(0, bytes);
    units_.chars.erase(0, cut);
    units_.starts.erase(units_.starts.begin(), units_.starts.begin() + static_cast<std::ptrdiff_t>(cut));
    for (auto& start : units_.starts) start -= static_cast<std::uint32_t>(bytes);
    scanned_ -= bytes;
    return out;
}

std::string KeyScrub::Stream::flush() {
    std::string rest = scrub_(held_);
    held_.clear();
    units_ = {};
    scanned_ = 0;
    return rest;
}

namespace {
std::unique_ptr<KeyScrub>& processKey() {
    static std::unique_ptr<KeyScrub> scrub = std::make_unique<KeyScrub>();
    return scrub;
}
}  // namespace

void keepKeyOutOfSight(std::string key) { processKey() = std::make_unique<KeyScrub>(std::move(key)); }

const KeyScrub& keyOutOfSight() { return *processKey(); }

}  // namespace scrivlet::text
