#pragma once
// A model key kept out of every text that could show it: what the service stand-in writes or
// passes on (its answers to the program, its standard error, what it keeps), and, for the key the
// program itself hands to its service, what the program writes into a field, logs, remembers or
// shows. A model server (or anyone behind it) may send the key back in any shape: whole or in
// part, in capitals, percent-encoded, cut over the pieces of a stream, or with characters between
// its own that show nothing (control characters, escape sequences, zero-width and format
// characters, soft hyphens) and that a clean-up or a field takes away or hides. The text is read
// as what it shows: each visible character, plain or percent-encoded, with whatever shows nothing
// after it (hiddenLength, OutsideText.h). Any run of kRun or more characters of the key, compared
// without regard to ASCII case, becomes "[key]", with what it hid; a key shorter than that goes
// whole.
//
// Each scrub is one pass over its text (a table of the key's runs of kRun characters).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace scrivlet::text {

class KeyScrub {
public:
    static constexpr std::size_t kRun = 16;

    // No key: every text stays as it is.
    explicit KeyScrub(std::string key = {});
    KeyScrub(const KeyScrub& other) : KeyScrub(other.key_) {}
    KeyScrub& operator=(const KeyScrub& other) = delete;

    bool empty() const { return key_.empty(); }
    std::string operator()(std::string_view text) const;

    // The text read as visible characters (KeyScrub.cpp).
    struct Units {
        std::string chars;                  // each lower-cased
        std::vector<std::uint32_t> starts;  // where each begins
    };

    // The pieces of one text, scrubbed as that text: the last kRun - 1 visible characters of what
    // came so far (with what shows nothing after them, and an escape sequence not yet ended) wait
    // for the next piece, so a key cut over pieces is still found, and flush() gives the rest
    // once the text is complete. Each piece is read once.
    class Stream {
    public:
        explicit Stream(const KeyScrub& scrub) : scrub_(scrub) {}
        // What of the text so far may be passed on now.
        std::string take(std::string_view piece);
        std::string flush();

    private:
        const KeyScrub& scrub_;
        std::string held_;      // as it came
        Units units_;           // of held_ up to scanned_
        std::size_t scanned_ = 0;
    };

private:
    // Units [begin, end) of a text that are a run of the key.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Span> spans(const std::string& chars) const;
    static std::string replaced(std::string_view text, const std::vector<std::uint32_t>& starts,
                                const std::vector<Span>& found);

    std::string key_;    // lower-cased
    std::size_t window_;  // kRun, or the whole key when it is shorter
    std::unordered_set<std::string_view> runs_;  // the key's runs of `window_` characters
};

// The key this process hands to its service, kept out of what the program writes, logs, keeps and
// shows of outside text (OutsideText.h scrubs with it). Set once at start, before any thread.
void keepKeyOutOfSight(std::string key);
// The scrub for that key (one without a key when none was set).
const KeyScrub& keyOutOfSight();

}  // namespace scrivlet::text
