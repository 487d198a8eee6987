#pragma once
// The model key kept out of every text the stand-in writes or passes on: its answers to the
// program, its standard error, and what it keeps. A model server (or anyone behind it) may send
// the key back in any shape: whole or in part, in capitals, percent-encoded, or cut over the
// pieces of a stream. Any run of kRun or more characters of the key, compared without regard to
// ASCII case and with each character plain or percent-encoded, becomes "[key]"; a key shorter
// than that goes whole.
//
// Each scrub is one pass over its text (a table of the key's runs of kRun characters).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace scrivlet::proxy {

class KeyScrub {
public:
    static constexpr std::size_t kRun = 16;

    // No key: every text stays as it is.
    explicit KeyScrub(std::string key = {});
    KeyScrub(const KeyScrub& other) : KeyScrub(other.key_) {}
    KeyScrub& operator=(const KeyScrub& other) = delete;

    bool empty() const { return key_.empty(); }
    std::string operator()(std::string_view text) const;

    // The pieces of one text, scrubbed as that text: each piece's last kRun - 1 characters wait
    // for the next piece, so a key cut over pieces is still found, and flush() gives the rest
    // once the text is complete.
    class Stream {
    public:
        explicit Stream(const KeyScrub& scrub) : scrub_(scrub) {}
        // What of the text so far may be passed on now.
        std::string take(std::string_view piece);
        std::string flush();

    private:
        const KeyScrub& scrub_;
        std::string held_;  // as it came
    };

private:
    // Units [begin, end) of a text read as characters (KeyScrub.cpp) that are a run of the key.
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

}  // namespace scrivlet::proxy
