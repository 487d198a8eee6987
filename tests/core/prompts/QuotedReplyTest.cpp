#include "core/prompts/QuotedReply.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "tools/cases/ContextCases.h"
#include "tools/cases/ReplyCases.h"
#include "tools/cases/SurfaceCases.h"

namespace scrivlet {
namespace {

using OptS = std::optional<std::string>;
using QuotedReply::Split;

TEST(QuotedReply, ClosingsTable) { EXPECT_EQ(QuotedReply::closings().size(), 41u); }

TEST(QuotedReply, SplitMailCases) {
    struct Case {
        std::string text;
        std::optional<Split> split;
    } cases[] = {
        // The attribution names the correspondent, not the name under the message.
        {"Sounds good to me.\n\nOn Mon, 3 Mar 2026 at 10:04, Marcus Reed <marcus@example.com> wrote:\n\nCan we move it?\nJonas",
         Split{"Sounds good to me.\n", "On Mon, 3 Mar 2026 at 10:04, Marcus Reed <marcus@example.com> wrote:\n\nCan we move it?\nJonas",
               "Marcus"}},
        // An attribution with only an address: the name on the last line of the quoted message.
        {"Sounds good to me.\n\nOn Mon, 3 Mar 2026 at 10:04, <marcus@example.com> wrote:\n\nCan we move it?\nJonas",
         Split{"Sounds good to me.\n", "On Mon, 3 Mar 2026 at 10:04, <marcus@example.com> wrote:\n\nCan we move it?\nJonas",
               "Jonas"}},
        // Starts with blank lines, then the attribution: nothing of the user's.
        {"\n\nOn Mon, Ana wrote:\nhello", std::nullopt},
        // A Portuguese attribution: no name from it, and "Pode?" is no name.
        {"Pode ser amanhã.\nEm seg., 3 de mar. de 2026 às 10:04, Ana Lima escreveu:\nPode?",
         Split{"Pode ser amanhã.", "Em seg., 3 de mar. de 2026 às 10:04, Ana Lima escreveu:\nPode?", std::nullopt}},
        // A dashed banner followed by a From: line; the split is at the banner.
        {"Will do.\n-----Original Message-----\nFrom: Ana Lima\nSent: Monday\n\nPlease send it.\nAna",
         Split{"Will do.", "-----Original Message-----\nFrom: Ana Lima\nSent: Monday\n\nPlease send it.\nAna", std::nullopt}},
        // ">" lines.
        {"yes, friday works\n\n> can you do friday?\n> Priya",
         Split{"yes, friday works\n", "> can you do friday?\n> Priya", "Priya"}},
        {"just text, no thread", std::nullopt},
        {"> only a quote line", std::nullopt},
        {"", std::nullopt},
        // A ">" line quoting an attribution is a quote line.
        {"ok\n> On Mon, Ana wrote:\n> can you call?", Split{"ok", "> On Mon, Ana wrote:\n> can you call?", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedReply::split(c.text), c.split) << c.text;
}

// The user's words wherever they stand: above or below the thread, between a quote and a
// signature; never the thread, the signature or an embedded object; two stretches are told apart.
TEST(QuotedReply, OwnPartWhereverTheUserWrote) {
    const std::string quote = "On Mon, 14 Dec 2026 at 09:12, Sam Ortiz <sam@example.org> wrote:\n> can you make the review?\n> Sam";
    const std::string obj = "\uFFFC";
    struct Case {
        const char* name;
        std::string text;
        std::vector<QuotedReply::Span> spans;
        std::optional<std::string> own;  // none: not shaped as a reply
        bool several = false;
        OptS correspondent = std::nullopt;
        std::vector<QuotedReply::Span> signature = {};  // blocks the field marks as the signature
    } cases[] = {
        {"above the quote", "sounds good\n\n" + quote, {}, "sounds good", false, "Sam"},
        {"below the quote", quote + "\n\nsounds good, i will join\n", {}, "sounds good, i will join", false, "Sam"},
        {"three paragraphs below, then a signature", quote + "\n\nhi sam,\n\nsounds good\n\nthanks\n-- \nAna Ruiz\nAcme",
         {}, "hi sam,\n\nsounds good\n\nthanks", false, "Sam"},
        {"above a signature above the quote", "sounds good\n\n-- \nAna Ruiz\n\n" + quote, {}, "sounds good", false, "Sam"},
        {"the quote and signature as objects", "Sounds good, I will join on Thursday\n" + obj + "\n" + obj, {},
         "Sounds good, I will join on Thursday"},
        {"below the objects", obj + obj + "\nsounds good", {}, "sounds good"},
        {"right after an object on its line", obj + "sounds good" + obj, {}, "sounds good"},
        {"between two quoted parts", "> first?\nyes\n> second?\nno", {}, "yes", true},
        {"a quote the field marks, without an attribution", "see below\ncan you make it?\nthe room is booked\nyes i can",
         {{10, 46}}, "see below", true},
        {"a quote the field marks, below the words", "hi\nOn Mon, Sam wrote:\ncan you make it?\n", {{23, 40}}, "hi", false, "Sam"},
        {"a forward: everything below the banner", "fyi\n---------- Forwarded message ---------\nFrom: Sam\n\nthe plan", {}, "fyi"},
        {"only the thread", quote, {}, "", false, "Sam"},
        {"plain text", "just words\nno thread", {}, std::nullopt},
        // A signature block of web mail has no "--" line: the field marks it.
        {"a signature the field marks, above the quote", "hi sam,\nsounds good\n\nAna Ruiz\nAcme\n" + quote, {},
         "hi sam,\nsounds good", false, "Sam", {{21, 34}}},
        {"a signature the field marks, nothing else", "sounds good\nAna Ruiz\nAcme", {}, "sounds good", false,
         std::nullopt, {{12, 25}}},
        {"words below a signature the field marks", "Ana Ruiz\nsounds good", {}, "sounds good", false, std::nullopt,
         {{0, 8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto own = QuotedReply::ownPart(c.text, c.spans, c.signature);
        ASSERT_EQ(own.has_value(), c.own.has_value());
        if (!own) continue;
        EXPECT_EQ(own->several, c.several);
        if (!c.several) EXPECT_EQ(c.text.substr(own->from, own->to - own->from), *c.own);
        EXPECT_EQ(own->correspondent, c.correspondent);
    }
}

TEST(QuotedReply, Correspondent) {
    struct Case {
        std::string line;
        OptS name;
    } cases[] = {
        {"On Tue, Sep 18, 2026, Marcus Reed wrote:", "Marcus"},
        {"On Tue, Sep 18, 2026 at 12:03 PM Anne-Marie O'Neil <am@example.com> wrote:", std::nullopt},  // "at 12:03 PM …"
        {"On Tue 18 Sep, at 12:03, Anne-Marie O'Neil <am@example.com> wrote:", "Anne-Marie"},
        {"On Tue, Sep 18, 2026, <marcus@example.com> wrote:", std::nullopt},
        {"On Tue, Sep 18, 2026, Acme Widgets Holdings Ltd. wrote:", std::nullopt},
        {"On Tue, Sep 18, 2026, Acme Widgets Holdings Group wrote:", std::nullopt},  // four words
        {"Em seg., Ana escreveu:", std::nullopt},
        {"On Mon, J Smith wrote:", std::nullopt},  // a one-letter first word
        {"On Mon, marcus WROTE:", "marcus"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedReply::correspondent(c.line), c.name) << c.line;
    for (const auto& row : cases::kAttributionNameRows)
        EXPECT_EQ(QuotedReply::correspondent(row.text), row.found) << row.name;
}

TEST(QuotedReply, SignOff) {
    struct Case {
        std::string thread;
        OptS name;
    } cases[] = {
        {"On Mon, X wrote:\nCan you send it?\n\nBest,\nPriya", "Priya"},
        {"On Mon, X wrote:\nCan you send it?\nThanks", std::nullopt},
        {"On Mon, X wrote:\nCan you send it today?", std::nullopt},
        {"> On Mon, X wrote:\n> Can you send it?\n>\n> Best,\n> Priya", "Priya"},
        {">> deep quote\n>>Tomás", "Tomás"},
        // The older message after its own attribution is not read.
        {"On Tue, Ana wrote:\nSee you then.\n\nOn Mon, Bruno wrote:\nok\nBruno", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedReply::signOff(c.thread), c.name) << c.thread;
    for (const auto& row : cases::kSignatureNameRows) EXPECT_EQ(QuotedReply::signOff(row.text), row.found) << row.name;
}

// Replies split at their thread: the user's part, the thread, and who is being answered.
TEST(QuotedReply, SplitRepliesAsTheSuiteDoes) {
    for (const auto& row : cases::kSplitMineRows) {
        const auto split = QuotedReply::split(row.text);
        if (row.mine) {
            ASSERT_TRUE(split) << row.name;
            EXPECT_EQ(text::trimmed(split->mine), *row.mine) << row.name;
        } else if (!row.quotedHolds.empty()) {
            ASSERT_TRUE(split) << row.name;
            EXPECT_NE(split->quoted.find(row.quotedHolds), std::string::npos) << row.name;
        } else {
            EXPECT_FALSE(split) << row.name;
        }
    }
    for (const auto& row : cases::kSplitCorrespondentRows) {
        const auto split = QuotedReply::split(row.text);
        ASSERT_TRUE(split) << row.name;
        EXPECT_EQ(split->correspondent, row.found) << row.name;
    }
    const std::string field = cases::kReplyDraft + "\n" + cases::kReplyThread;
    ASSERT_TRUE(QuotedReply::split(field));
    EXPECT_EQ(QuotedReply::split(field)->mine, cases::kReplyDraft);
}

TEST(QuotedReply, FirstName) {
    EXPECT_EQ(QuotedReply::firstName("J Smith", 3), std::nullopt);
    EXPECT_EQ(QuotedReply::firstName("Anne-Marie Dubois", 3), OptS("Anne-Marie"));
    EXPECT_EQ(QuotedReply::firstName("O'Neil", 1), OptS("O'Neil"));
    EXPECT_EQ(QuotedReply::firstName("marcus", 1), OptS("marcus"));
    EXPECT_EQ(QuotedReply::firstName("Ana Lima Souza", 2), std::nullopt);
    EXPECT_EQ(QuotedReply::firstName("Best regards", 2), std::nullopt);
    EXPECT_EQ(QuotedReply::firstName("Ana 2", 2), std::nullopt);
    EXPECT_EQ(QuotedReply::firstName("  \tZoë \n", 1), OptS("Zoë"));
    EXPECT_EQ(QuotedReply::firstName("", 1), std::nullopt);
}

TEST(QuotedReply, SignatureStart) {
    using Sig = QuotedReply::Signature;
    struct Case {
        std::string draft;
        std::optional<Sig> signature;
    } rows[] = {
        {"Hi Ana,\nThe file is attached.\n--\nBruno", Sig{"Hi Ana,\nThe file is attached.", "--\nBruno"}},
        {"Hi Ana,\nThe file is attached.\n-- \nBruno", Sig{"Hi Ana,\nThe file is attached.", "-- \nBruno"}},
        {"--\nBruno", std::nullopt},
        {"Hi Ana,\nDone.\n\nBruno Lima\nCEO \xEF\xBF\xBC", Sig{"Hi Ana,\nDone.\n", "Bruno Lima\nCEO \xEF\xBF\xBC"}},
        {"Hi Ana,\nDone.\nBruno \xEF\xBF\xBC", std::nullopt},
        {"\n\n--\nBruno", std::nullopt},
        {"Hi Ana,\nno signature here", std::nullopt},
        {"Hi Ana,\n\u2014\nBruno", Sig{"Hi Ana,", "\u2014\nBruno"}},
    };
    for (const auto& c : rows) EXPECT_EQ(QuotedReply::signatureStart(c.draft), c.signature) << c.draft;
    for (const auto& c : cases::signatureCases()) {
        const auto split = QuotedReply::signatureStart(c.draft);
        ASSERT_EQ(split.has_value(), c.split) << c.name;
        if (c.mine) { EXPECT_EQ(split->mine, *c.mine) << c.name; }
        if (c.restFrom) { EXPECT_TRUE(split->rest.starts_with(*c.restFrom)) << c.name; }
    }
}

TEST(QuotedReply, ChatSpeaker) {
    using V = std::vector<std::string>;
    struct Case {
        V lines;
        OptS excluding;
        OptS name;
    } rows[] = {
        {{"Henrique: hi", "Bruno: on it"}, "bruno", "Henrique"},
        {{"Henrique: hi\nBruno: on it"}, "BRUNO", "Henrique"},
        {{"https://example.com: look"}, std::nullopt, std::nullopt},
        {{"no colon here"}, std::nullopt, std::nullopt},
        {{}, std::nullopt, std::nullopt},
        {{"Ana Lima Souza Reis: hello"}, std::nullopt, std::nullopt},  // four words
        {{"Dr. Who: hello"}, std::nullopt, std::nullopt},
        {{"Ana (PM): hi"}, std::nullopt, std::nullopt},
        {{"Thanks: bye"}, std::nullopt, std::nullopt},  // a closing word is no name
        {{"Marta: see you", "Re: the plan"}, std::nullopt, "Re"},
    };
    for (const auto& c : rows) {
        std::string joined;
        for (const auto& l : c.lines) joined += "[" + l + "]";
        EXPECT_EQ(QuotedReply::chatSpeaker(c.lines, c.excluding), c.name) << joined;
    }
    for (const auto& c : cases::kSpeakerCases)
        EXPECT_EQ(QuotedReply::chatSpeaker(c.transcript, c.excluding), c.speaker) << c.transcript.front();
}

}  // namespace
}  // namespace scrivlet
