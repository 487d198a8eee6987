#include "KeyScrub.h"

#include <cstdint>
#include <vector>

namespace scrivlet::proxy {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text read as characters: a byte, or a percent-encoded byte ("%2D"), each lower-cased,
// with the offset where each starts (and the text's end after the last).
struct Units {
    std::string chars;
    std::vector<std::uint32_t> starts;
};

Units unitsOf(std::string_view text) {
    Units u;
    u.chars.reserve(text.size());
    u.starts.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        u.starts.push_back(static_cast<std::uint32_t>(i));
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            u.chars.push_back(lowerAscii(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]))));
            i += 3;
        } else {
            u.chars.push_back(lowerAscii(text[i]));
            ++i;
        }
    }
    u.starts.push_back(static_cast<std::uint32_t>(text.size()));
    return u;
}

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
    // What may go on is what no later piece can change: all but the last kRun - 1 characters, and
    // not a run of the key that reaches into them (a run that goes on past a few keys' length is
    // cut, both parts scrubbed). The cut stays on a character of UTF-8.
    const Units u = unitsOf(held_);
    const std::size_t units = u.chars.size();
    if (units < kRun) return {};
    std::size_t cut = units - (kRun - 1);
    const std::vector<Span> found = scrub_.spans(u.chars);
    for (const Span& span : found) {
        if (span.begin < cut && cut < span.end && cut - span.begin <= 4 * scrub_.key_.size()) cut = span.begin;
    }
    std::size_t bytes = u.starts[cut];
    while (bytes > 0 && (static_cast<unsigned char>(held_[bytes]) & 0xC0) == 0x80) --bytes;
    const std::string out = scrub_(std::string_view(held_).substr(0, bytes));
    held_.erase(0, bytes);
    return out;
}

std::string KeyScrub::Stream::flush() {
    std::string rest = scrub_(held_);
    held_.clear();
    return rest;
}

}  // namespace scrivlet::proxy
