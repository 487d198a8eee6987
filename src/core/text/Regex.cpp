#include "core/text/Regex.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/text/Strings.h"
#include "core/text/Utf8Internal.h"

namespace scrivlet::text {

struct Regex::Impl {
    std::string pattern;
    unsigned flags = 0;
    std::unique_ptr<icu::RegexPattern> compiled;  // immutable after construction; shared by threads
    std::size_t groupCount = 0;
};

namespace {

using detail::Utf8Text;

std::string describe(UErrorCode status, const UParseError& pe, std::string_view pattern) {
    std::string msg = "invalid regular expression (";
    msg += u_errorName(status);
    if (pe.offset >= 0) {
        msg += " at offset " + std::to_string(pe.offset);
        if (pe.line > 1) msg += " of line " + std::to_string(pe.line);
    }
    msg += "): ";
    msg.append(pattern);
    return msg;
}

uint32_t icuFlags(unsigned flags) {
    uint32_t f = 0;
    if (flags & Regex::caseInsensitive) f |= UREGEX_CASE_INSENSITIVE;
    if (flags & Regex::multiline) f |= UREGEX_MULTILINE;
    if (flags & Regex::dotAll) f |= UREGEX_DOTALL;
    if (flags & Regex::comments) f |= UREGEX_COMMENTS;
    return f;
}

std::shared_ptr<const Regex::Impl> compile(std::string_view pattern, unsigned flags, std::string* error) {
    auto impl = std::make_shared<Regex::Impl>();
    impl->pattern.assign(pattern);
    impl->flags = flags;
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe{};
    pe.offset = -1;
    if (pattern.size() > 0x7FFFFFF0) {
        status = U_REGEX_PATTERN_TOO_BIG;
    } else {
        Utf8Text ut(pattern);
        if (!ut.ok()) status = U_ILLEGAL_ARGUMENT_ERROR;
        else impl->compiled.reset(icu::RegexPattern::compile(ut.get(), icuFlags(flags), pe, status));
    }
    if (U_FAILURE(status) || !impl->compiled) {
        if (error) *error = describe(U_FAILURE(status) ? status : U_MEMORY_ALLOCATION_ERROR, pe, pattern);
        return nullptr;
    }
    // groupCount() is a const query on the pattern; read it through a throwaway matcher.
    std::unique_ptr<icu::RegexMatcher> m(impl->compiled->matcher(status));
    if (U_FAILURE(status) || !m) {
        if (error) *error = describe(status, pe, pattern);
        return nullptr;
    }
    impl->groupCount = static_cast<std::size_t>(std::max(0, m->groupCount()));
    return impl;
}

// Matchers are per thread: a RegexMatcher holds match state and must not be shared, and making
// one allocates. Each thread keeps its most recently used matchers; a call takes one out (so a
// nested call on the same pattern from a replacement callback gets its own) and puts it back.
class MatcherPool {
public:
    struct Entry {
        std::shared_ptr<const Regex::Impl> impl;  // keeps the pattern alive while its matcher is pooled
        std::unique_ptr<icu::RegexMatcher> matcher;
    };

    static MatcherPool& local() {
        thread_local MatcherPool pool;
        return pool;
    }

    std::unique_ptr<icu::RegexMatcher> take(const std::shared_ptr<const Regex::Impl>& impl) {
        for (std::size_t k = entries_.size(); k-- > 0;) {
            if (entries_[k].impl == impl) {
                auto m = std::move(entries_[k].matcher);
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(k));
                return m;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(impl->compiled->matcher(status));
        if (U_FAILURE(status)) m.reset();
        return m;
    }

    void give(const std::shared_ptr<const Regex::Impl>& impl, std::unique_ptr<icu::RegexMatcher> m) {
        if (!m) return;
        if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
        entries_.push_back(Entry{impl, std::move(m)});
    }

private:
    static constexpr std::size_t kCapacity = 24;
    std::vector<Entry> entries_;
};

// --- The step limit ------------------------------------------------------------------------------

// ICU counts the limit in its own units of backtracking steps (here about a fifth of a
// millisecond each). A linear pattern needs a few steps per character, so the allowance per byte
// leaves a margin of well over a hundred, and the base covers short texts with heavy
// look-arounds; a run-away pattern still gives up within a fifth of a second on a short text and
// within a few seconds on the largest text the program reads.
constexpr std::int64_t kBaseStepUnits = 1000;
constexpr std::int64_t kBytesPerStepUnit = 64;

int32_t stepLimit(std::size_t textSize) {
    const std::int64_t units = kBaseStepUnits + static_cast<std::int64_t>(textSize) / kBytesPerStepUnit;
    return static_cast<int32_t>(std::min<std::int64_t>(units, 0x7FFFFFFF));
}

std::atomic<void (*)(std::string_view)> logSink{nullptr};

// Each pattern that gives up is reported once; the set is bounded, so a flood of distinct
// run-away patterns cannot grow it without end.
void reportGivenUp(const std::string& pattern, UErrorCode status) {
    static std::mutex mutex;
    static auto* reported = new std::unordered_set<std::string>;
    {
        std::lock_guard lock(mutex);
        if (reported->size() >= 1000 || !reported->insert(pattern).second) return;
    }
    if (auto* sink = logSink.load()) {
        std::string line = "  ✗ pattern gave up (";
        line += u_errorName(status);
        line += "), treated as no match: ";
        line += pattern;
        sink(line);
    }
}

// The searched text as UTF-16, with the byte offset of each unit. ICU matches a text held whole
// in UTF-16 several times faster than one it reads through a UTF-8 view, and the conversion,
// made once per text, costs about as much as one pass of a simple pattern. Ill-formed UTF-8
// becomes U+FFFD per maximal ill-formed subpart, as ICU's own UTF-8 view reads it, so matches
// and their offsets are the same.
struct Utf16Copy {
    // Every fourth unit's byte offset is kept and the others are found by decoding at most three
    // scalars forward: a byte a unit rather than four, at a cost a match's offsets do not feel.
    static constexpr std::size_t stride = 4;

    std::string bytes;  // the text converted, to recognise it on the next call and to walk the map
    std::u16string units;
    std::vector<std::uint32_t> checkpoints;  // byte offset of unit j * stride, and of units.size() last
    bool ascii = true;                       // one unit a byte: unit and byte offsets agree

    explicit Utf16Copy(std::string_view s) : bytes(s), units(s.size(), u'\0') {
        // A text never has more UTF-16 units than bytes.
        checkpoints.reserve(s.size() / stride + 2);
        const auto mark = [&](std::size_t k, std::size_t byte) {
            if (k % stride == 0) checkpoints.push_back(static_cast<std::uint32_t>(byte));
        };
        std::size_t i = 0, k = 0;
        while (i < s.size()) {
            const std::size_t run = detail::asciiPrefix(s.data() + i, s.size() - i);
            for (const std::size_t end = i + run; i < end; ++i, ++k) {
                units[k] = static_cast<char16_t>(static_cast<unsigned char>(s[i]));
                mark(k, i);
            }
            if (i >= s.size()) break;
            ascii = false;
            const std::size_t start = i;
            const char32_t c = detail::decodeNext(s, i);
            mark(k, start);
            if (c < 0x10000) {
                units[k++] = static_cast<char16_t>(c);
            } else {
                units[k++] = static_cast<char16_t>(U16_LEAD(c));
                mark(k, start);  // the trail unit stands where its scalar does
                units[k++] = static_cast<char16_t>(U16_TRAIL(c));
            }
        }
        units.resize(k);
        checkpoints.push_back(static_cast<std::uint32_t>(s.size()));
    }

    // The byte offset of unit k (k <= units.size()); both units of a pair stand at their scalar.
    std::size_t byteOf(std::size_t k) const {
        if (ascii || k >= units.size()) return ascii ? k : bytes.size();
        auto [u, b] = scalarStartAtOrBefore(k / stride);
        while (u < k) {
            const std::size_t from = b;
            const char32_t c = detail::decodeNext(bytes, b);
            const std::size_t width = c < 0x10000 ? 1 : 2;
            if (u + width > k) return from;  // k is the trail unit of this scalar
            u += width;
        }
        return b;
    }

    // The unit index of a byte offset at a scalar boundary.
    std::size_t unitAt(std::size_t byte) const {
        if (ascii) return std::min(byte, units.size());
        if (byte >= bytes.size()) return units.size();
        // The last checkpoint at or before the byte, then forward scalar by scalar.
        const auto after = std::upper_bound(checkpoints.begin(), checkpoints.end() - 1, static_cast<std::uint32_t>(byte));
        auto [u, b] = scalarStartAtOrBefore(static_cast<std::size_t>(after - checkpoints.begin()) - 1);
        while (b < byte) {
            const char32_t c = detail::decodeNext(bytes, b);
            u += c < 0x10000 ? 1 : 2;
        }
        return u;
    }

private:
    // Checkpoint j as a unit that starts a scalar and its byte offset: a checkpoint that fell on
    // the trail unit of a pair steps back to the pair's lead, which stands at the same byte.
    std::pair<std::size_t, std::size_t> scalarStartAtOrBefore(std::size_t j) const {
        std::size_t u = j * stride;
        if (u > 0 && u < units.size() && U16_IS_TRAIL(units[u])) --u;
        return {u, checkpoints[j]};
    }
};

// The texts last converted on this thread: a pass runs many patterns over one text, or over two
// in turn (a draft and a rewrite), in a row. A session holds its copy, so a nested call on another
// text cannot take it away. At most a few are kept, and only one above a few megabytes.
std::shared_ptr<const Utf16Copy> utf16Of(std::string_view text) {
    constexpr std::size_t kKept = 4;
    constexpr std::size_t kKeptBytes = std::size_t{8} << 20;
    thread_local std::vector<std::shared_ptr<const Utf16Copy>> recent;  // most recent last
    for (std::size_t k = recent.size(); k-- > 0;) {
        if (recent[k]->bytes.size() == text.size() && recent[k]->bytes == text) {
            auto hit = recent[k];
            recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(k));
            recent.push_back(hit);
            return hit;
        }
    }
    auto made = std::make_shared<const Utf16Copy>(text);
    recent.push_back(made);
    std::size_t bytes = 0;
    for (const auto& r : recent) bytes += r->bytes.size();
    while (recent.size() > 1 && (recent.size() > kKept || bytes > kKeptBytes)) {
        bytes -= recent.front()->bytes.size();
        recent.erase(recent.begin());
    }
    return made;
}

// How a session hands its text to ICU.
enum class Reading {
    // A search from a given offset, or an anchored match: through ICU's UTF-8 view, which costs
    // nothing to set up, so that a caller that walks a long text match by match, or asks many
    // short questions of it, pays for what each search reads and not for the whole text each time.
    inPlace,
    // A pass over the whole text (all matches, replacing, counting, splitting) or a search from
    // its start: as UTF-16, whose conversion costs less than the faster matching saves. Short and
    // huge texts stay in place (the copy's offsets are 32-bit).
    whole,
};

constexpr std::size_t kMinUtf16Copy = 256;
constexpr std::size_t kMaxUtf16Copy = 0xFFFFFFF0u;

bool copies(std::string_view text, Reading reading) {
    return reading == Reading::whole && text.size() >= kMinUtf16Copy && text.size() <= kMaxUtf16Copy;
}

// A matcher set to a text for the duration of one call.
class Session {
public:
    Session(const std::shared_ptr<const Regex::Impl>& impl, std::string_view text, Reading reading)
        : impl_(impl), text_(text), ut_(copies(text, reading) ? std::string_view{} : text) {
        matcher_ = MatcherPool::local().take(impl);
        if (!matcher_) throw RegexError("cannot create a matcher for: " + impl->pattern);
        if (!copies(text, reading)) {
            matcher_->reset(ut_.get());
        } else {
            copy_ = utf16Of(text);
            UErrorCode status = U_ZERO_ERROR;
            utext_openUChars(&units_, reinterpret_cast<const UChar*>(copy_->units.data()),
                             static_cast<int64_t>(copy_->units.size()), &status);
            matcher_->reset(&units_);
        }
        UErrorCode status = U_ZERO_ERROR;
        matcher_->setTimeLimit(stepLimit(text.size()), status);
    }
    // True once a search ran out of steps or stack: the whole call then counts as finding nothing.
    bool gaveUp() const { return gaveUp_; }
    // The pooled matcher keeps a shallow clone of the UText, which points at the text; it is
    // never read again before the next reset() sets a new text.
    ~Session() {
        MatcherPool::local().give(impl_, std::move(matcher_));
        utext_close(&units_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    icu::RegexMatcher& m() { return *matcher_; }

    // `from` is a byte offset at a scalar boundary.
    bool findFrom(std::size_t from) {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(static_cast<int64_t>(copy_ ? copy_->unitAt(from) : from), status);
        return checked(status) && found;
    }
    bool findNext() {
        if (gaveUp_) return false;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(status);
        return checked(status) && found;
    }
    bool matchesAll() {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->matches(status);
        return checked(status) && found;
    }

    Span whole() {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t b = matcher_->start64(status);
        const int64_t e = matcher_->end64(status);
        return clampSpan(b, e);
    }

    Match current() {
        Match match;
        current(match);
        return match;
    }
    // The current match written into `match`, whose group list is reused.
    void current(Match& match) {
        match.whole = whole();
        match.groups.assign(impl_->groupCount, std::nullopt);
        for (std::size_t g = 1; g <= impl_->groupCount; ++g) {
            UErrorCode status = U_ZERO_ERROR;
            const int64_t b = matcher_->start64(static_cast<int32_t>(g), status);
            const int64_t e = matcher_->end64(static_cast<int32_t>(g), status);
            if (U_SUCCESS(status) && b >= 0 && e >= b) match.groups[g - 1] = clampSpan(b, e);
        }
    }

private:
    bool checked(UErrorCode status) {
        if (U_SUCCESS(status)) return true;
        if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
            gaveUp_ = true;
            reportGivenUp(impl_->pattern, status);
        }
        return false;
    }

    // ICU's offsets (UTF-16 units of the copy, or bytes) as byte offsets into the text.
    std::size_t byteOf(int64_t index) const {
        if (!copy_) return static_cast<std::size_t>(index);
        const std::size_t k = std::min(static_cast<std::size_t>(std::max<int64_t>(index, 0)), copy_->units.size());
        return copy_->byteOf(k);
    }

    Span clampSpan(int64_t b, int64_t e) const {
        const std::size_t n = text_.size();
        const std::size_t begin = std::min(byteOf(b), n);
        const std::size_t end = std::clamp(byteOf(e), begin, n);
        return Span{begin, end};
    }

    std::shared_ptr<const Regex::Impl> impl_;
    std::string_view text_;
    Utf8Text ut_;
    std::shared_ptr<const Utf16Copy> copy_;
    UText units_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    bool gaveUp_ = false;
};

// The byte offset of the scalar boundary at or after `from` (an offset inside a sequence moves
// to its end).
std::size_t boundaryAtOrAfter(std::string_view s, std::size_t from) {
    if (from >= s.size()) return s.size();
    const std::size_t start = from >= 3 ? from - 3 : 0;
    std::size_t i = start;
    while (i < from) {
        std::size_t next = i;
        detail::decodeNext(s, next);
        if (next > from) return next;
        i = next;
    }
    return from;
}

// --- Replacement templates (ICU's syntax: $n, ${name}, \x escapes the character x) -------------

struct TemplatePart {
    std::string literal;  // used when group < 0
    int group = -1;
};

void appendCodePoint(std::string& out, UChar32 c) { detail::appendUtf8(out, static_cast<char32_t>(c)); }

std::vector<TemplatePart> parseTemplate(const Regex::Impl& impl, std::string_view t) {
    std::vector<TemplatePart> parts;
    std::string literal;
    const auto flush = [&] {
        if (!literal.empty()) {
            parts.push_back(TemplatePart{std::move(literal), -1});
            literal.clear();
        }
    };
    const auto fail = [&](const std::string& why) {
        throw RegexError("invalid replacement template (" + why + "): " + std::string(t));
    };
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
            if (i >= n) break;  // a trailing backslash stands for nothing
            if ((t[i] == 'u' || t[i] == 'U')) {
                const std::size_t digits = t[i] == 'u' ? 4 : 8;
                if (i + digits < n) {
                    UChar32 v = 0;
                    bool ok = true;
                    for (std::size_t k = 1; k <= digits; ++k) {
                        const int d = u_digit(static_cast<unsigned char>(t[i + k]), 16);
                        if (d < 0) {
                            ok = false;
                            break;
                        }
                        v = v * 16 + d;
                    }
                    if (ok && v <= 0x10FFFF) {
                        appendCodePoint(literal, v);
                        i += 1 + digits;
                        continue;
                    }
                }
            }
            // Any other escaped character (a whole UTF-8 sequence) stands for itself.
            const std::size_t start = i;
            detail::decodeNext(t, i);
            literal.append(t.substr(start, i - start));
            continue;
        }
        if (c != '$') {
            const std::size_t start = i;
            ++i;
            while (i < n && t[i] != '$' && t[i] != '\\') ++i;
            literal.append(t.substr(start, i - start));
            continue;
        }
        ++i;  // past '$'
        if (i < n && t[i] == '{') {
            const std::size_t nameStart = ++i;
            while (i < n && isAsciiLetterOrDigit(t[i])) ++i;
            if (i >= n || t[i] != '}' || i == nameStart) fail("bad ${name}");
            const std::string_view name = t.substr(nameStart, i - nameStart);
            ++i;
            UErrorCode status = U_ZERO_ERROR;
            const int32_t g =
                impl.compiled->groupNumberFromName(name.data(), static_cast<int32_t>(name.size()), status);
            if (U_FAILURE(status)) fail("no group named " + std::string(name));
            flush();
            parts.push_back(TemplatePart{{}, g});
            continue;
        }
        if (i < n && t[i] >= '0' && t[i] <= '9') {
            // As many digits as still name an existing group.
            std::size_t g = static_cast<std::size_t>(t[i] - '0');
            if (g > impl.groupCount) fail("no group " + std::to_string(g));
            ++i;
            while (i < n && t[i] >= '0' && t[i] <= '9') {
                const std::size_t more = g * 10 + static_cast<std::size_t>(t[i] - '0');
                if (more > impl.groupCount) break;
                g = more;
                ++i;
            }
            flush();
            parts.push_back(TemplatePart{{}, static_cast<int>(g)});
            continue;
        }
        fail("'$' not followed by a group number or ${name}");
    }
    flush();
    return parts;
}

void expand(std::string& out, const std::vector<TemplatePart>& parts, const Match& m, std::string_view text) {
    for (const auto& p : parts) {
        if (p.group < 0) out += p.literal;
        else out += m.group(text, static_cast<std::size_t>(p.group));
    }
}

// --- The cache of compiled patterns -----------------------------------------------------------

struct CacheKey {
    std::string pattern;
    unsigned flags;
};
struct CacheKeyView {
    std::string_view pattern;
    unsigned flags;
};
struct CacheHash {
    using is_transparent = void;
    std::size_t operator()(const CacheKeyView& k) const noexcept {
        return std::hash<std::string_view>{}(k.pattern) ^ (static_cast<std::size_t>(k.flags) * 0x9E3779B97F4A7C15ull);
    }
    std::size_t operator()(const CacheKey& k) const noexcept { return (*this)(CacheKeyView{k.pattern, k.flags}); }
};
struct CacheEq {
    using is_transparent = void;
    static CacheKeyView view(const CacheKey& k) { return {k.pattern, k.flags}; }
    static CacheKeyView view(const CacheKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
        const CacheKeyView x = view(a), y = view(b);
        return x.flags == y.flags && x.pattern == y.pattern;
    }
};

// Least recently used out: each entry carries the tick of its last use, and a miss that finds the
// cache full drops the entry with the oldest tick. The scan costs far less than the compile
// that comes with every miss, and a hit needs only the shared lock.
struct CacheEntry {
    explicit CacheEntry(Regex r, std::uint64_t tick) : regex(std::move(r)), lastUse(tick) {}
    const Regex regex;
    std::atomic<std::uint64_t> lastUse;
};

struct PatternCache {
    std::shared_mutex mutex;
    std::unordered_map<CacheKey, std::unique_ptr<CacheEntry>, CacheHash, CacheEq> map;
    std::atomic<std::uint64_t> clock{0};
};

PatternCache& patternCache() {
    // Never destroyed: threads may still use cached patterns while the process exits.
    static PatternCache* cache = new PatternCache;
    return *cache;
}

}  // namespace

// --- Match ------------------------------------------------------------------------------------

std::string_view Match::group(std::string_view text, std::size_t i) const {
    if (i == 0) return str(text);
    if (i > groups.size() || !groups[i - 1]) return text.substr(0, 0);
    const Span& s = *groups[i - 1];
    if (s.begin > text.size()) return text.substr(0, 0);
    return text.substr(s.begin, s.size());
}

// --- Regex ------------------------------------------------------------------------------------

Regex::Regex(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

Regex::Regex(std::string_view pattern, unsigned flags) {
    std::string error;
    impl_ = compile(pattern, flags, &error);
    if (!impl_) throw RegexError(error);
}

std::optional<Regex> Regex::tryCompile(std::string_view pattern, unsigned flags, std::string* error) {
    auto impl = compile(pattern, flags, error);
    if (!impl) return std::nullopt;
    return Regex(std::move(impl));
}

Regex Regex::cached(std::string_view pattern, unsigned flags) {
    PatternCache& cache = patternCache();
    const CacheKeyView key{pattern, flags};
    {
        std::shared_lock lock(cache.mutex);
        auto it = cache.map.find(key);
        if (it != cache.map.end()) {
            it->second->lastUse.store(++cache.clock, std::memory_order_relaxed);
            return it->second->regex;
        }
    }
    // Compile outside the lock; if another thread won the race, its object is the one kept.
    Regex fresh(pattern, flags);
    std::unique_lock lock(cache.mutex);
    auto it = cache.map.find(key);
    if (it != cache.map.end()) return it->second->regex;
    if (cache.map.size() >= cacheCapacity) {
        auto oldest = cache.map.begin();
        for (auto e = cache.map.begin(); e != cache.map.end(); ++e)
            if (e->second->lastUse.load(std::memory_order_relaxed) < oldest->second->lastUse.load(std::memory_order_relaxed))
                oldest = e;
        cache.map.erase(oldest);
    }
    cache.map.emplace(CacheKey{std::string(pattern), flags}, std::make_unique<CacheEntry>(fresh, ++cache.clock));
    return fresh;
}

void Regex::setLogSink(void (*sink)(std::string_view line)) { logSink.store(sink); }

std::string Regex::escape(std::string_view literal) {
    std::string out;
    out.reserve(literal.size() * 2);
    std::size_t i = 0;
    while (i < literal.size()) {
        const unsigned char b = static_cast<unsigned char>(literal[i]);
        if (b < 0x80) {
            if (!isAsciiLetterOrDigit(static_cast<char>(b))) out.push_back('\\');
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = detail::decodeNext(literal, i);
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_PATTERN_WHITE_SPACE)) {
            // Spelled out, so that free-spacing mode cannot drop it.
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
            out += buf;
        } else {
            out.append(literal.substr(start, i - start));
        }
    }
    return out;
}

const std::string& Regex::pattern() const { return impl_->pattern; }
unsigned Regex::flags() const { return impl_->flags; }

std::optional<Match> Regex::find(std::string_view text, std::size_t from) const {
    if (from > text.size()) return std::nullopt;
    from = boundaryAtOrAfter(text, from);
    Session s(impl_, text, from == 0 ? Reading::whole : Reading::inPlace);
    if (!s.findFrom(from)) return std::nullopt;
    return s.current();
}

std::vector<Match> Regex::findAll(std::string_view text) const {
    std::vector<Match> out;
    if (!forEachMatch(text, [&](const Match& m) { out.push_back(m); })) out.clear();
    return out;
}

bool Regex::forEachMatch(std::string_view text, const std::function<void(const Match&)>& f) const {
    Session s(impl_, text, Reading::whole);
    Match m;
    while (s.findNext()) {
        s.current(m);
        f(m);
    }
    return !s.gaveUp();
}

bool Regex::fullMatch(std::string_view text) const {
    Session s(impl_, text, Reading::inPlace);
    return s.matchesAll();
}

std::size_t Regex::count(std::string_view text) const {
    Session s(impl_, text, Reading::whole);
    std::size_t n = 0;
    while (s.findNext()) ++n;
    return s.gaveUp() ? 0 : n;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    const auto parts = parseTemplate(*impl_, replacement);
    std::string out;
    out.reserve(text.size());
    std::size_t last = 0;
    Session s(impl_, text, Reading::whole);
    while (s.findNext()) {
        const Match m = s.current();
        out.append(text.substr(last, m.whole.begin - last));
        expand(out, parts, m, text);
        last = m.whole.end;
    }
    if (s.gaveUp()) return std::string(text);
    out.append(text.substr(last));
    return out;
}

std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    const auto parts = parseTemplate(*impl_, replacement);
    Session s(impl_, text, Reading::whole);
    if (!s.findNext()) return std::string(text);
    const Match m = s.current();
    std::string out;
    out.reserve(text.size());
    out.append(text.substr(0, m.whole.begin));
    expand(out, parts, m, text);
    out.append(text.substr(m.whole.end));
    return out;
}

std::string Regex::replaceAll(std::string_view text,
                              const std::function<std::string(const Match&, std::string_view text)>& f) const {
    // Collect first: the callback may use this very pattern (or any other) on any text.
    const std::vector<Match> matches = findAll(text);
    if (matches.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t last = 0;
    for (const Match& m : matches) {
        out.append(text.substr(last, m.whole.begin - last));
        out += f(m, text);
        last = m.whole.end;
    }
    out.append(text.substr(last));
    return out;
}

std::vector<std::string> Regex::split(std::string_view text) const {
    std::vector<std::string> out;
    std::size_t last = 0;
    Session s(impl_, text, Reading::whole);
    while (s.findNext()) {
        const Span w = s.whole();
        out.emplace_back(text.substr(last, w.begin - last));
        last = w.end;
    }
    if (s.gaveUp()) return {std::string(text)};
    out.emplace_back(text.substr(last));
    return out;
}

}  // namespace scrivlet::text
