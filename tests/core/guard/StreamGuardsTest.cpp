#include <gtest/gtest.h>

#include "core/guard/Commentary.h"
#include "core/guard/DashFilter.h"
#include "core/guard/NarrationWatch.h"
#include "core/text/Unicode.h"
#include "tools/cases/ContextCases.h"
#include "tools/cases/SurfaceCases.h"

namespace scrivlet::OutputGuard {
namespace {

std::string filteredWhole(std::string_view input) {
    DashFilter f;
    std::string out = f.filter(input);
    return out + f.flush();
}

using cases::DashCase;

// Answers as the model writes them, and what reaches the field.
const std::vector<DashCase>& dashCases() { return cases::kDashCases; }

TEST(DashFilter, WholeAnswers) {
    for (const DashCase& c : dashCases()) EXPECT_EQ(filteredWhole(c.input), c.expected) << c.input;
}

TEST(DashFilter, EveryCutOfTheStreamGivesTheSameText) {
    for (const DashCase& c : dashCases()) {
        // Cut at every byte, so a piece may even end inside a multi-byte character.
        for (std::size_t k = 1; k < c.input.size(); ++k) {
            DashFilter f;
            std::string out = f.filter(c.input.substr(0, k));
            out += f.filter(c.input.substr(k));
            out += f.flush();
            EXPECT_EQ(out, c.expected) << c.input << " cut at " << k;
        }
        // And one character at a time.
        DashFilter f;
        std::string out;
        for (std::string_view g : text::graphemes(c.input)) out += f.filter(g);
        EXPECT_EQ(out + f.flush(), c.expected) << c.input << " character by character";
    }
}

TEST(DashFilter, HoldsBackWhatItCannotDecideYet) {
    DashFilter f;
    EXPECT_EQ(f.filter("word \u2014"), "word,");
    EXPECT_EQ(f.filter(" next"), " next");
    DashFilter g;
    EXPECT_EQ(g.filter("between 9 "), "between 9");
    EXPECT_EQ(g.filter("\u2013"), "");  // a figure before it: the dash waits for what follows
    EXPECT_EQ(g.filter(" 5"), "-5");
    DashFilter h;
    EXPECT_EQ(h.filter("9 \u2014"), "9");
    EXPECT_EQ(h.flush(), ", ");  // a dash still held at the end comes out with flush()
    EXPECT_EQ(h.flush(), "");
    DashFilter e;
    EXPECT_EQ(e.filter(""), "");
    EXPECT_EQ(e.pendingSpaces, 0);
    EXPECT_FALSE(e.lastEmitted.has_value());
}

TEST(DashFilter, SharedRuleAgreesWithTheStream) {
    // The whole-text rule changes only ranges and bullets; on texts made of those the stream
    // filter gives the same text.
    const std::vector<DashCase> cases{
        {"open 9 – 5 daily", "open 9-5 daily"},
        {"— item\n  —  sub", "- item\n  - sub"},
        {"10—20 and 3 – 4", "10-20 and 3-4"},
    };
    for (const DashCase& c : cases) {
        EXPECT_EQ(applyingDashRule(c.input), c.expected) << c.input;
        EXPECT_EQ(filteredWhole(c.input), c.expected) << c.input;
    }
    EXPECT_EQ(applyingDashRule("keep — this"), "keep — this");
}

TEST(Shipped, TheTextThatWouldBeWritten) {
    const std::string reply = "The budget—can you confirm it?\n<<<ADDED>>>\nnamed the ask";
    EXPECT_EQ(shipped(reply), "The budget, can you confirm it?");
    EXPECT_EQ(shipped("Deploy is done. Staging looks clean."), "Deploy is done. Staging looks clean.");
    EXPECT_EQ(shipped("ends on a dash —"), "ends on a dash, ");
}

TEST(NarrationWatch, StopsTheStreamAtCommentary) {
    struct Case {
        std::string partial;
        std::string draft;
        std::optional<RewriteMode> mode;
        bool stops;
    };
    std::string repeated;
    for (int k = 0; k < 9; ++k) repeated += "fix the thing and fix it again ";
    const std::vector<Case> rows{
        {repeated, "fix this", RewriteMode::chat, true},
        {"I can only rewrite what you gave me", "fix this", RewriteMode::chat, true},
        {"Fix this, ple", "fix this", RewriteMode::chat, false},
        {repeated, "fix this", RewriteMode::aiPrompt, false},
        {repeated, "fix this", RewriteMode::email, false},
        {std::string(cases::kClarifyStreamed), std::string(cases::kClarifyDraft), RewriteMode::chat, false},
    };
    for (const Case& c : rows) {
        NarrationWatch watch;
        EXPECT_EQ(!watch.take(c.partial, c.draft, c.mode), c.stops) << c.partial;
        EXPECT_EQ(watch.tripped, c.stops);
    }
}

TEST(NarrationWatch, APhraseAcrossPiecesTripsAndLaterPiecesAreDropped) {
    NarrationWatch watch;
    EXPECT_TRUE(watch.take("Sure. Could you cla", "send the deck", RewriteMode::email));
    EXPECT_FALSE(watch.take("rify what you mean?", "send the deck", RewriteMode::email));
    EXPECT_TRUE(watch.tripped);
    EXPECT_FALSE(watch.take("Send the deck.", "send the deck", RewriteMode::email));
    EXPECT_EQ(watch.seen, "Sure. Could you clarify what you mean?");
}

TEST(NarrationWatch, LengthTripsOnlyOnceTheStreamIsLongEnough) {
    NarrationWatch watch;
    std::size_t fed = 0;
    for (int k = 0; k < 60 && !watch.tripped; ++k) {
        if (watch.take("word ", "hey there you", RewriteMode::chat)) ++fed;
    }
    EXPECT_TRUE(watch.tripped);
    EXPECT_EQ(fed, 39u);  // the 40th word trips it
}

// The watch reads the stream piece by piece; it must trip on exactly the piece where the whole
// stream so far first reads as commentary or too long, wherever the pieces cut the text: inside
// a phrase, inside a multi-byte character, around characters whose lower case is ASCII (the
// Kelvin sign, a dotted capital I), a final sigma, invalid bytes.
TEST(NarrationWatch, TripsWhereTheWholeStreamWould) {
    const std::vector<std::string> answers{
        "Sure. Could you clarify what you mean? \xCE\xA3\xCE\x91\xCE\xA3 done",
        "\xE2\x84\xAA" "EEPING IT TIGHT is the aim \xF0\x9F\x98\x80 here",
        "\xC4\xB0 NEED MORE TO WORK WITH",
        "bad \xE2\x28\xA1 bytes \xF0\x9F\x98 then I can only rewrite \x80\x80 this",
        std::string(45, 'w') + " " + "one two three four five six seven eight nine ten eleven twelve thirteen "
            "fourteen fifteen sixteen seventeen eighteen nineteen twenty twentyone twentytwo twentythree "
            "twentyfour twentyfive twentysix twentyseven twentyeight twentynine thirty thirtyone thirtytwo "
            "thirtythree thirtyfour thirtyfive thirtysix thirtyseven thirtyeight thirtynine forty",
        "plain rewrite with the system prompt quoted from the draft",
    };
    const std::vector<std::string> drafts{"hey there", "quoting the system prompt here", ""};
    for (const std::string& answer : answers) {
        for (const std::string& draft : drafts) {
            for (std::size_t size : {1u, 2u, 3u, 5u, 11u}) {
                NarrationWatch watch;
                std::string sofar;
                for (std::size_t at = 0; at < answer.size(); at += size) {
                    const std::string piece = answer.substr(at, size);
                    sofar += piece;
                    const bool whole = looksLikeCommentary(sofar, draft) || tooLongForDraft(sofar, draft, RewriteMode::chat);
                    EXPECT_EQ(watch.take(piece, draft, RewriteMode::chat), !whole)
                        << answer << " | " << draft << " | piece " << size << " at " << at;
                    if (whole) break;
                }
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::OutputGuard
