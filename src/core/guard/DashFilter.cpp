#include "core/guard/DashFilter.h"

#include "core/text/Unicode.h"

namespace scrivlet::OutputGuard {

namespace {

constexpr char32_t emDash = U'\u2014';
constexpr char32_t enDash = U'\u2013';

// Bytes at the end of s that start a UTF-8 sequence the piece does not finish.
std::size_t incompleteTail(std::string_view s) {
    const std::size_t n = s.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char b = static_cast<unsigned char>(s[n - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        std::size_t need = 0;
        if ((b & 0xE0) == 0xC0) need = 2;
        else if ((b & 0xF0) == 0xE0) need = 3;
        else if ((b & 0xF8) == 0xF0) need = 4;
        return (need > back) ? back : 0;
    }
    return 0;
}

}  // namespace

bool isPunctuationDash(char32_t c) { return c == emDash || c == enDash; }

bool isFigure(char32_t c) { return text::isNumber(c); }

DashRole dashRole(bool opensLine, bool figureBefore, bool figureAfter) {
    if (opensLine) return DashRole::bullet;
    if (figureBefore && figureAfter) return DashRole::range;
    return DashRole::other;
}

std::string applyingDashRule(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(text, i);
        if (!isPunctuationDash(c)) {
            out.append(text, start, i - start);
            continue;
        }
        // Look back over indentation for the start of the line, and over spaces for a figure.
        std::size_t k = start;
        while (k > 0 && (text[k - 1] == ' ' || text[k - 1] == '\t')) --k;
        std::size_t b = k;
        const bool opensLine = k == 0 || text::isNewline(text::previousScalar(text, b));
        std::size_t s = start;
        while (s > 0 && text[s - 1] == ' ') --s;
        std::size_t p = s;
        const bool figureBefore = s > 0 && isFigure(text::previousScalar(text, p));
        std::size_t a = i;
        while (a < text.size() && text[a] == ' ') ++a;
        std::size_t q = a;
        const bool figureAfter = a < text.size() && isFigure(text::nextScalar(text, q));
        switch (dashRole(opensLine, figureBefore, figureAfter)) {
        case DashRole::range:
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '-';
            i = a;
            break;
        case DashRole::bullet:
            out += '-';
            if (a > i) out += ' ';
            i = a;
            break;
        case DashRole::other:
            out.append(text, start, i - start);
            break;
        }
    }
    return out;
}

void DashFilter::emit(std::string& out, char32_t c) {
    out += text::fromScalar(c);
    lastEmitted = c;
    if (text::isNewline(c)) atLineStart_ = true;
    else if (c != U' ' && c != U'\t') atLineStart_ = false;
}

void DashFilter::emitPendingSpaces(std::string& out) {
    for (; pendingSpaces > 0; --pendingSpaces) emit(out, U' ');
    pendingSpaces = 0;
}

void DashFilter::resolveHeld(std::string& out, bool figureFollows) {
    if (figureFollows) {
        emit(out, U'-');
        justDashed = false;
        pendingSpaces = 0;
    } else if (held_ == Held::hyphenUnlessFigure) {
        // An en dash touching a figure stays a hyphen; the spaces after it are kept.
        emit(out, U'-');
        justDashed = false;
        pendingSpaces = heldSpaces_;
    } else {
        emit(out, U',');
        justDashed = true;
        pendingSpaces = 1;
    }
    held_ = Held::none;
    heldSpaces_ = 0;
}

void DashFilter::take(std::string& out, char32_t c) {
    if (held_ != Held::none) {
        if (c == U' ') {
            ++heldSpaces_;
            return;
        }
        resolveHeld(out, isFigure(c));
    }
    if (isPunctuationDash(c)) {
        if (atLineStart_) {
            emitPendingSpaces(out);  // the indentation stays
            emit(out, U'-');
            justDashed = false;
            collapseSpaces_ = true;
            return;
        }
        if (lastEmitted && isFigure(*lastEmitted)) {
            held_ = (c == enDash && pendingSpaces == 0) ? Held::hyphenUnlessFigure : Held::commaUnlessFigure;
            pendingSpaces = 0;
            heldSpaces_ = 0;
            return;
        }
        pendingSpaces = 1;  // spaces held before the dash are dropped
        emit(out, U',');
        justDashed = true;
        collapseSpaces_ = false;
        return;
    }
    if (c == U' ') {
        if (justDashed) return;
        if (collapseSpaces_) pendingSpaces = 1;
        else ++pendingSpaces;
        return;
    }
    emitPendingSpaces(out);
    justDashed = false;
    collapseSpaces_ = false;
    emit(out, c);
}

std::string DashFilter::filter(std::string_view piece) {
    std::string out;
    if (piece.empty()) return out;
    std::string joinedPiece;
    if (!partial_.empty()) {
        joinedPiece = partial_ + std::string(piece);
        partial_.clear();
        piece = joinedPiece;
    }
    const std::size_t tail = incompleteTail(piece);
    const std::string_view whole = piece.substr(0, piece.size() - tail);
    partial_.assign(piece.substr(whole.size()));
    out.reserve(whole.size());
    std::size_t i = 0;
    while (i < whole.size()) take(out, text::nextScalar(whole, i));
    return out;
}

std::string DashFilter::flush() {
    std::string out;
    if (held_ != Held::none) resolveHeld(out, false);
    out.append(static_cast<std::size_t>(pendingSpaces > 0 ? pendingSpaces : 0), ' ');
    pendingSpaces = 0;
    justDashed = false;
    collapseSpaces_ = false;
    out += partial_;  // a sequence the stream never finished is passed on as it came
    partial_.clear();
    return out;
}

}  // namespace scrivlet::OutputGuard
