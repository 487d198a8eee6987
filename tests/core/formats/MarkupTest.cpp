// The markup of light Markdown kept out of reach of the steps that edit words, and the tags a
// write would show as text.
#include <gtest/gtest.h>

#include "core/formats/Markup.h"
#include "core/text/Regex.h"

namespace scrivlet::Formatting {
namespace {

TEST(MarkupShelf, WordPatternsNeverReachInsideTagsOrAddressesAndTheMarkupComesBack) {
    const std::string draft = "u see the <u>plan page</u> at [plan](https://x.example/u/i.html) <b class=\"u\">u</b>";
    const std::string rewrite = "u saw the <u>plan page</u> at [plan](https://x.example/u/i.html) <i>u</i>";
    MarkupShelf shelf;
    const std::string shelvedDraft = shelf.shelve(draft);
    const std::string shelved = shelf.shelve(rewrite);
    // The same markup is the same mark in both texts.
    EXPECT_EQ(shelvedDraft.substr(shelvedDraft.find("the ") + 4, 4), shelved.substr(shelved.find("the ") + 4, 4));
    // A pattern that turns a lone "u" into "you" sees only the words.
    static const text::Regex loneU("(?<![\\p{L}\\p{N}_@#/.\\-'’`])u(?![\\p{L}\\p{N}_@/.\\-'’])");
    EXPECT_EQ(shelf.restore(loneU.replaceAll(shelved, "you")),
              "you saw the <u>plan page</u> at [plan](https://x.example/u/i.html) <i>you</i>");
    // Text that only looks like markup, and a mark the shelf never gave, stay as they are.
    const std::string plain = "a < b, i <3 u, x<y>z] (not a link) \U000F0042 \U000F0000";
    MarkupShelf other;
    EXPECT_EQ(other.restore(other.shelve(plain)), plain);
    EXPECT_EQ(MarkupShelf{}.restore("\U000F0007 stays"), "\U000F0007 stays");
}

TEST(MarkupShelf, OnceThePlaneIsUsedUpNewPiecesStayAsTextAndKnownOnesStillShelve) {
    // The plane has 65,534 characters for marks; one more distinct tag finds none left.
    constexpr int kMarks = 0xFFFE;
    std::string text;
    for (int k = 0; k <= kMarks; ++k) text += "<t" + std::to_string(k) + ">";
    text += "<t0>";
    MarkupShelf shelf;
    const std::string shelved = shelf.shelve(text);
    const std::string last = "<t" + std::to_string(kMarks) + ">";
    EXPECT_EQ(shelved.find('<'), shelved.size() - last.size() - 4);
    EXPECT_EQ(shelved.substr(shelved.size() - last.size() - 4), last + "\U000F0000");
    EXPECT_EQ(shelf.restore(shelved), text);
    // A later text gets the same marks, and the piece left out stays out.
    EXPECT_EQ(shelf.shelve(last + "<t65533>"), last + "\U000FFFFD");
}

TEST(UnknownTag, ATagIsWrittenOnlyAsTheWritersMarkupOrAsTextTheDraftHeld) {
    struct Case {
        const char* draft;
        const char* rewrite;
        bool rich;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {"see the <u>plan</u>", "See the <u>plan</u>.", true, std::nullopt},
        {"see the <u>plan</u>", "See the <you>plan</u>.", true, "<you>"},
        {"see the plan", "See the <b>plan</b>.", true, "<b>"},
        {"the <div> tag wraps it", "The <div> tag wraps it.", false, std::nullopt},
        {"see the plan", "See the <u>plan</u>.", false, "<u>"},
        {"if a < b and c > d", "If a < b and c > d.", false, std::nullopt},
        {"hi", "Hi <span style=\"x\">there</span>", true, "<span style=\"x\">"},
        // The first tag the draft lacks, after tags it holds, some many times over.
        {"<a><b><a><c><b>", "<c><a><b><c><d><e>", false, "<d>"},
    };
    for (const auto& c : cases) EXPECT_EQ(unknownTag(c.draft, c.rewrite, c.rich), c.refused) << c.rewrite;
}

}  // namespace
}  // namespace scrivlet::Formatting
