#pragma once
// Regular expressions in ICU syntax over UTF-8 text (bounded look-behind, \p{…}, (?i:…)).
// Offsets in matches are UTF-8 byte offsets into the searched text.
//
// Fixed patterns are compiled once: keep them in function-local statics or use Regex::cached().
// Patterns built at run time go through Regex::cached(), a thread-safe cache of compiled
// patterns, so that a hot path never compiles the same pattern twice. The cache holds a bounded
// number of patterns (the least recently used go first); a Regex is a shared handle, so one the
// cache has let go stays valid for whoever still holds it. A Regex object is immutable and may be
// used from many threads at once.
//
// ICU is handed each text in UTF-16, which it matches several times faster than UTF-8; each thread
// keeps the copies of the last few texts it searched (a few megabytes at most beyond the latest),
// since a pass runs many patterns over the same one or two texts.
//
// Every match runs under a step limit that grows with the text, far above what any ordinary text
// needs. A pattern that backtracks without end on some input hits it; that call then behaves as
// for a pattern that never compiled: no match, nothing replaced, the text in one piece. The
// pattern is reported once to the sink set with setLogSink().
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace scrivlet::text {

class RegexError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    bool operator==(const Span&) const = default;
};

struct Match {
    Span whole;
    // Capture groups 1…n; an empty optional for a group that did not take part.
    std::vector<std::optional<Span>> groups;

    std::string_view str(std::string_view text) const { return text.substr(whole.begin, whole.size()); }
    // Group i (0 is the whole match); empty for a group that did not take part.
    std::string_view group(std::string_view text, std::size_t i) const;
    bool matched(std::size_t i) const { return i == 0 || (i <= groups.size() && groups[i - 1].has_value()); }
};

class Regex {
public:
    enum Flag : unsigned {
        none = 0,
        caseInsensitive = 1u << 0,
        multiline = 1u << 1,  // ^ and $ at line ends
        dotAll = 1u << 2,     // . matches line breaks
        comments = 1u << 3,   // white space and #-comments in the pattern are ignored
    };

    // Compiles the pattern; throws RegexError with ICU's message and the pattern when it is not
    // valid, so a broken fixed pattern fails loudly instead of matching nothing.
    explicit Regex(std::string_view pattern, unsigned flags = none);
    // Compiles without throwing: none for an invalid pattern (its message in *error when given).
    static std::optional<Regex> tryCompile(std::string_view pattern, unsigned flags = none,
                                           std::string* error = nullptr);
    // The shared compiled pattern for (pattern, flags), compiled at first use. Thread-safe.
    // Throws RegexError like the constructor.
    static Regex cached(std::string_view pattern, unsigned flags = none);
    // How many patterns the cache keeps at most.
    static constexpr std::size_t cacheCapacity = 512;
    // Where a pattern that ran out of steps is reported (once per pattern); none drops the line.
    static void setLogSink(void (*sink)(std::string_view line));
    // The pattern that matches the literal text, for building patterns at run time.
    static std::string escape(std::string_view literal);

    const std::string& pattern() const;
    unsigned flags() const;

    // The first match starting at or after byte offset `from`.
    std::optional<Match> find(std::string_view text, std::size_t from = 0) const;
    std::vector<Match> findAll(std::string_view text) const;
    // Calls f with each match in turn, as findAll finds them, without keeping them (the match
    // handed to f holds until the next call). False when the search gave up: what f was given
    // then counts as nothing found.
    bool forEachMatch(std::string_view text, const std::function<void(const Match&)>& f) const;
    bool search(std::string_view text) const { return find(text).has_value(); }  // matches anywhere
    bool fullMatch(std::string_view text) const;                                  // matches all of it
    std::size_t count(std::string_view text) const;

    // Replaces every match by the template, in which $0…$9 and ${name} stand for groups and \$
    // for a dollar sign (ICU's replacement syntax).
    std::string replaceAll(std::string_view text, std::string_view replacement) const;
    std::string replaceFirst(std::string_view text, std::string_view replacement) const;
    // Replaces every match by what the function returns for it.
    std::string replaceAll(std::string_view text,
                           const std::function<std::string(const Match&, std::string_view text)>& f) const;
    // The pieces between matches (leading and trailing empty pieces kept).
    std::vector<std::string> split(std::string_view text) const;

    struct Impl;

private:
    explicit Regex(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
};

}  // namespace scrivlet::text
