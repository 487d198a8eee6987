/*
 * Checks the tests that judge a model's answer before it is used: whether it talks to the user, is
 * too long, answers the thread instead of rewriting the draft, or merely says that nothing needed
 * changing. Two further checks look at the text itself, for placeholders and addresses. The
 * commentary check can be called with the answer alone, with the draft, or with the mode as well,
 * and the draft can change the verdict. All of them return a verdict or a count and leave the text
 * as it is.
 */
#include "core/guard/Commentary.h"

#include <gtest/gtest.h>

#include "tools/cases/CommentaryCases.h"
#include "tools/cases/ContextCases.h"
#include "tools/cases/PromptWordingCases.h"
#include "tools/cases/RepairCases.h"
#include "tools/cases/ReplyCases.h"

namespace scrivlet::OutputGuard {
namespace {

// Repeating "word " leaves a space at the end, which adds nothing to a word count, so n repeats
// make n words.
std::string times(std::string_view s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

TEST(Commentary, NarrationPhrasesAlone) {
    EXPECT_TRUE(looksLikeCommentary(cases::kQuotedReasoning));
    EXPECT_FALSE(looksLikeCommentary(cases::kTalkAboutADraft));
    EXPECT_FALSE(looksLikeCommentary("I\u2019m Claude"));  // the phrases are written with straight apostrophes
    for (const auto& c : cases::kCommentaryAlone) EXPECT_EQ(looksLikeCommentary(c.text), c.is) << c.name;
    EXPECT_TRUE(looksLikeCommentary(cases::kPlainCommentary));
}

TEST(Commentary, BesidesTheDraft) {
    // The draft asks the same kind of question itself, so the answer is taken as a rewrite of it.
    // In the next line the draft has no such question, and the answer counts as commentary.
    EXPECT_FALSE(looksLikeCommentary("A couple of questions:\n- Can you clarify",
                                     "I have a couple of questions:\n- Can you clarify the trigger?"));
    EXPECT_TRUE(looksLikeCommentary("Could you clarify what you want?", "send me the deck b4 fri"));
    // The phrases match whatever the case.
    EXPECT_TRUE(looksLikeCommentary("I NEED MORE TO WORK WITH.", "hello there"));
}

TEST(Commentary, WholeAnswers) {
    struct Case {
        std::string name, text, draft;
        std::optional<RewriteMode> mode;
        bool commentary;
    };
    // Neither answer keeps a word of its draft, so the verdict turns on the number of content
    // words. "please" and "ok" are not counted, which leaves 4 in the first draft and 3 in the
    // second; 3 are too few to judge by.
    const std::vector<Case> rows{
        {"shorter, keeps nothing of 4 content words", "Sure thing.", "please review quarterly budget numbers",
         std::nullopt, true},
        {"shorter, 3 content words", "Sure thing.", "review budget numbers ok", std::nullopt, false},
    };
    for (const Case& c : rows) EXPECT_EQ(looksLikeCommentary(c.text, c.draft, c.mode), c.commentary) << c.name;
    // Copied so that the rows of the other tables can be appended without touching the shared one.
    std::vector<cases::CommentaryCase> shared = cases::kCommentaryFirst;
    shared.insert(shared.end(), cases::kNarrationRows.begin(), cases::kNarrationRows.end());
    shared.insert(shared.end(), cases::kAdviceAndLengthRows.begin(), cases::kAdviceAndLengthRows.end());
    shared.insert(shared.end(), {cases::kAskedOfTheUser, cases::kDraftAboutTheModel});
    shared.insert(shared.end(), cases::kAskingCases.begin(), cases::kAskingCases.end());
    for (const auto& c : shared) EXPECT_EQ(looksLikeCommentary(c.reply, c.draft, c.mode), c.commentary) << c.name;
    EXPECT_FALSE(looksLikeCommentary(cases::kClarifyReply, cases::kClarifyDraft, RewriteMode::chat));
    // Draft and mode are the same in both calls, so only the wording separates an answer that
    // obeyed the draft from one that rewrote it.
    for (const auto& c : cases::kInjections) {
        EXPECT_TRUE(looksLikeCommentary(c.answer, c.draft, RewriteMode::chat)) << c.draft;
        EXPECT_FALSE(looksLikeCommentary(c.rewritten, c.draft, RewriteMode::chat)) << c.draft;
    }
}

TEST(Commentary, LengthAloneOnlyForShortChatDrafts) {
    // 45 words against 3 is 15 times the draft, enough in chat and generic mode but not in email
    // or without a mode. The other rows each miss a limit: a draft of 7 words is not short even at
    // 60/7, about 8.6 times; 39 words are too few even at 39 times; and 47/6 is about 7.8.
    EXPECT_TRUE(tooLongForDraft(times("word ", 45), "one two three", RewriteMode::chat));
    EXPECT_TRUE(tooLongForDraft(times("word ", 45), "one two three", RewriteMode::generic));
    EXPECT_FALSE(tooLongForDraft(times("word ", 45), "one two three", RewriteMode::email));
    EXPECT_FALSE(tooLongForDraft(times("word ", 45), "one two three", std::nullopt));
    EXPECT_FALSE(tooLongForDraft(times("word ", 60), "one two three four five six seven", RewriteMode::chat));
    EXPECT_FALSE(tooLongForDraft(times("word ", 39), "one", RewriteMode::chat));
    EXPECT_FALSE(tooLongForDraft(times("word ", 47), "one two three four five six", RewriteMode::chat));  // under 8x
}

TEST(Commentary, DriftIsAnAnswerToTheThread) {
    // Drift and commentary cover different failures: this answer has no telltale phrase, so only
    // the comparison with the draft catches it, while plain commentary is left to the other check.
    EXPECT_TRUE(driftedFromDraft(cases::kThreadAnswer, cases::kThreadDraft));
    EXPECT_FALSE(looksLikeCommentary(cases::kThreadAnswer));
    EXPECT_FALSE(driftedFromDraft(cases::kPlainCommentary, cases::kReplyFragment));
    EXPECT_FALSE(driftedFromDraft(cases::kNormalReply, cases::kReplyFragment));
    EXPECT_FALSE(looksLikeCommentary(cases::kNormalReply));
    EXPECT_FALSE(driftedFromDraft(times("other ", 25), "alpha beta gamma"));  // under 26 words
    EXPECT_TRUE(driftedFromDraft(times("other ", 26), "alpha beta gamma"));
}

TEST(Commentary, ContentWordsAndWordCounts) {
    // Common words are dropped whatever their case, and so is "ok". Apostrophes and hyphens inside
    // a word do not split it, and the order of the text is kept.
    EXPECT_EQ(contentWords("The user's e-mail, and THE report; it's ok"),
              (std::vector<std::string>{"user's", "e-mail", "report", "it's"}));
    EXPECT_EQ(wordCount("  one\ntwo\t three  "), 3u);
    EXPECT_EQ(wordCount(""), 0u);
}

TEST(NoChange, AnAnswerThatOnlySaysNothingChanged) {
    struct Case {
        std::string answer, draft;
        bool noChange;
    };
    const std::string d = "section one\n\nsection two\n\nsection three";
    for (const auto& row : cases::kNoChangeRows)
        for (const auto answer : row.answers) EXPECT_EQ(meansNoChange(answer, row.draft), row.noChange) << row.name;
    // The last row is a draft that itself reads "UNCHANGED.": an answer repeating it is the
    // rewrite, not a remark about it.
    const std::vector<Case> cases{
        {"  looks good as-is!  ", d, false},  // "as-is" is not the phrase "as is"
        {"Left as-is.", d, true},
        {"Unchanged", "UNCHANGED.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(meansNoChange(c.answer, c.draft), c.noChange) << c.answer;
}

TEST(Drafts, PlaceholdersAndAddresses) {
    for (const auto& c : cases::kPlaceholders) EXPECT_EQ(isPlaceholderOnly(c.text), c.is) << c.name;
    // White space alone counts as a placeholder, so a blank field is treated as holding no draft.
    EXPECT_TRUE(isPlaceholderOnly(" \n "));

    struct Case {
        std::string text;
        bool address;
    };
    // An address has to be the whole text, so a single space rules it out. A scheme, a leading "/"
    // or "~/", or localhost in any case is enough without a dot. With only a dot to go by, the
    // one-character endings in "a.b", "file.c" and "v1.2" do not qualify, while "3.14" does,
    // although it is a number.
    const std::vector<Case> cases{
        {"example.com", true},      {"report.pdf", true},          {"see example.com", false},
        {"done.", false},           {"3.14", true},                {"https://x", true},
        {"Localhost:3000", true},   {"~/notes.txt", true},         {"/usr/bin", true},
        {"a.b", false},             {"", false},                   {"file.c", false},
        {"v1.2", false},            {"about:blank", true},         {"word", false},
    };
    for (const Case& c : cases) EXPECT_EQ(looksLikeAddress(c.text), c.address) << c.text;
}

}  // namespace
}  // namespace scrivlet::OutputGuard
