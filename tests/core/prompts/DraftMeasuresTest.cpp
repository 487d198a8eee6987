/*
 * Checks what is measured on a draft and the prompt blocks that rest on those measures. The first
 * tests feed plain strings to the small measures, mostly as tables of a text and its expected
 * result. The later ones build a whole rewrite context, expect a block or a verdict, then change
 * the mode, the profile, the draft or one composer field and expect it to go away. Several blocks
 * are compared by their exact wording and by the numbers filled into it, so rewording a block or
 * counting differently fails here. The lexical tagger is the one service a test replaces.
 */
#include "core/language/DraftMeasures.h"

#include <gtest/gtest.h>

#include "tools/cases/ClosingCases.h"

#include "core/prompts/Fixtures.h"
#include "core/prompts/MeasuredBlocks.h"
#include "core/text/Unicode.h"
#include "platform/fixture/FakeLanguageRecognizer.h"

namespace scrivlet {
namespace {

using testing::contextFor;
using testing::profileNamed;
using OptS = std::optional<std::string>;

// A greeting may address a group ("hi team!!") but not a named person, and a third repeated
// greeting word is no longer a greeting. The table also fixes which phrases are known: "bom dia"
// is one, "good morning" is not. An empty draft is not a greeting.
TEST(DraftMeasures, IsOnlyGreeting) {
    struct Case {
        std::string text;
        bool only;
    } cases[] = {
        {"hey", true},          {"Hi!", true},           {"bom dia", true},       {"hi team!!", true},
        {"hey Sarah", false},   {"hi, quick question?", false}, {"hi hi hi", false}, {"", false},
        {"ship it", false},     {"ok", false},           {"Olá", true},           {"good morning", false},
        {"hello there", true},  {"hey, all", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::isOnlyGreeting(c.text), c.only) << c.text;
}

// Case and the punctuation after the greeting do not matter, but the word must match whole: "Heya"
// does not pass for "hey". A draft without any word opens with nothing.
TEST(DraftMeasures, OpensWithGreeting) {
    struct Case {
        std::string text;
        bool opens;
    } cases[] = {
        {"Dear Ana, the file", true}, {"HEY! quick one", true}, {"thanks for the file", false},
        {"", false},                  {"...", false},           {"hi", true},
        {"Heya folks", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::opensWithGreeting(c.text), c.opens) << c.text;
}

// An apology counts anywhere in the text but only at a word boundary, hence the "notsorry" row.
// Other languages are matched with their accents.
TEST(DraftMeasures, Apologises) {
    struct Case {
        std::string text;
        bool sorry;
    } cases[] = {
        {"sorry for the delay", true},   {"Sorry!", true},          {"my apologies", true},
        {"I apologize", true},           {"notsorry at all", false}, {"my bad, fixing", true},
        {"desculpa a demora", true},     {"lo siento", true},        {"désolé", true},
        {"the file is attached", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::apologises(c.text), c.sorry) << c.text;
}

// The result is the first name in lower case. A signature of two words gives its first one, while
// three words give no name at all. The name may follow a thanks on the same line, or stand alone
// on the last line without a closing before it.
TEST(DraftMeasures, SignedName) {
    struct Case {
        std::string draft;
        OptS name;
    } cases[] = {
        {"can you send it?\n\nCheers,\nBruno Souza", "bruno"},
        {"can you send it?\n\nCheers,\nAna Maria Souza", std::nullopt},
        {"hi sarah, could you confirm it works for marketing too? thanks, bruno", "bruno"},
        {"Thanks,\nBRUNO", "bruno"},
        {"see you tomorrow", std::nullopt},
        {"Sounds good\nMarta", "marta"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::signedName(c.draft), c.name) << c.draft;
}

// Emoji come back in text order with repeats kept, and each is a whole visible character: a
// variation selector, a keycap sequence or a skin tone stays attached to its base.
TEST(DraftMeasures, Emoji) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Prompts::emoji("great 🎉 thanks 👍"), (V{"🎉", "👍"}));
    EXPECT_EQ(Prompts::emoji("love it ❤️"), (V{"❤️"}));
    EXPECT_EQ(Prompts::emoji("press 1️⃣ or #"), (V{"1️⃣"}));
    // Digits, # and * are the bases of keycap emoji, so on their own they must not count.
    EXPECT_EQ(Prompts::emoji("call 911 #1 *"), V{});
    EXPECT_EQ(Prompts::emoji("🙏🙏 ok 🙏"), (V{"🙏", "🙏", "🙏"}));
    EXPECT_EQ(Prompts::emoji("👍🏽 nice"), (V{"👍🏽"}));
}

// A run of end marks closes one sentence, and a last piece without a mark still counts, so "One.
// Two?! three" gives 3. Pieces with nothing but marks or white space give 0. The split does not
// look at numbers: "3.5 kg" is 2.
TEST(DraftMeasures, SentenceCount) {
    struct Case {
        std::string text;
        int count;
    } rows[] = {
        {"One. Two?! three", 3},
        {"?!...", 0},
        {"   \n ", 0},
        {"3.5 kg", 2},
        {"wait… what", 2},
    };
    for (const auto& c : rows) EXPECT_EQ(Prompts::sentenceCount(c.text), c.count) << c.text;
    for (const auto& c : cases::kSentenceCases) EXPECT_EQ(Prompts::sentenceCount(c.text), c.count) << c.name;
}

TEST(DraftMeasures, SentencesAndIsFinished) {
    using V = std::vector<std::string>;
    // Unlike sentenceCount, which counts the single word "One" above, this list leaves out "ok"
    // and "yes".
    EXPECT_EQ(Prompts::sentences("Write a plan. Keep it short! ok. Is it done? yes"),
              (V{"Write a plan", "Keep it short", "Is it done"}));
    // A finished text starts with a capital, after a leading mention if there is one, and ends
    // with a closing mark, where a closing bracket is enough. Shorthand such as "u" or "pls" makes
    // it unfinished, and so does having no letters. White space around it is ignored.
    struct Case {
        std::string text;
        bool finished;
    } cases[] = {
        {"Write a short plan for the launch.", true},
        {"write a short plan for the launch.", false},
        {"Write a short plan for the launch", false},
        {"Write a plan for u.", false},
        {"Write a plan, pls.", false},
        {"@Claude review this file.", true},
        {"@claude review this file.", true},
        {"Check the (new) file)", true},
        {"123 ...", false},
        {"  Does it work?  ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Prompts::isFinished(c.text), c.finished) << c.text;
}

TEST(DraftMeasures, Description) {
    EXPECT_EQ(Prompts::description("a lighthouse at night, film grain --ar 3:2 --v 6"), "a lighthouse at night, film grain");
    // The flag takes "people," with its comma, and the word after that stays in the description.
    EXPECT_EQ(Prompts::description("a fox --no people, text"), "a fox text");  // a flag takes one word
    EXPECT_EQ(Prompts::description("a fox --AR 3:2"), "a fox --AR 3:2");  // case-sensitive
    EXPECT_EQ(Prompts::description("--ar 16:9"), "--ar 16:9");           // needs white space before
}

TEST(DraftMeasures, NounsFromTheInstalledTaggerOrTheHeuristic) {
    using V = std::vector<std::string>;
    // The built-in heuristic (no tagger installed).
    EXPECT_EQ(Prompts::nouns("a tired founder at 2am in a dark office, laptop glow, film grain"),
              (V{"founder", "office", "laptop", "glow", "film", "grain"}));
    EXPECT_EQ(Prompts::nouns("an old fisherman mending nets at dawn"), (V{"fisherman", "nets", "dawn"}));
    EXPECT_EQ(Prompts::nouns("a logo for my bakery, warm and friendly"), (V{"logo", "bakery"}));
    // Repeats are found regardless of case, and "building" is kept although "mending" above is
    // not.
    EXPECT_EQ(Prompts::nouns("the building at golden hour, Building, a"), (V{"building", "hour"}));
    // Thousands of distinct nouns, each then repeated in capitals: each once, in first order.
    std::string many;
    V expected;
    for (int k = 0; k < 3000; ++k) {
        std::string w = "zq";
        // 3001 is prime and does not divide 7919, so the 3000 values of k give 3000 different
        // numbers, written in base 26 with the lowest digit first. For k = 1 the number is 1917,
        // its digits are 19, 21 and 2, and the word becomes "zqtvcx". The words do not come in
        // alphabetical order, so a sorted result would fail.
        for (int v = k * 7919 % 3001; v > 0; v /= 26) w += static_cast<char>('a' + v % 26);
        expected.push_back(w + "x");
        many += expected.back() + " ";
    }
    // The repeats run backwards and in capitals, so a result that took its order or spelling from
    // a later occurrence would not match.
    for (auto e = expected.rbegin(); e != expected.rend(); ++e) many += text::upper(*e) + " ";
    EXPECT_EQ(Prompts::nouns(many), expected);
    // An installed tagger is asked instead.
    auto fake = std::make_shared<platform::fixture::FakeLexicalTagger>();
    fake->byText["X y Zz zz"] = {{"X", platform::LexicalClass::noun},
                                 {"y", platform::LexicalClass::verb},
                                 {"Zz", platform::LexicalClass::noun},
                                 {"zz", platform::LexicalClass::noun}};
    // This comes last because the checks above need the built-in heuristic.
    platform::ScopedService<platform::LexicalTagger> use(fake);
    EXPECT_EQ(Prompts::nouns("X y Zz zz"), (V{"zz"}));  // one letter dropped, duplicates once
}

TEST(DraftMeasures, IsGenerator) {
    auto ctx = contextFor(RewriteMode::aiPrompt, "a cat on a mat");
    EXPECT_FALSE(Prompts::isGenerator(ctx));  // ChatGPT, textChat, conversational
    // The surface alone is enough here, as the target is still conversational. Next the surface is
    // put back and the target alone decides.
    ctx.profile.surface = SurfaceKind::imageGen;
    EXPECT_TRUE(Prompts::isGenerator(ctx));
    ctx.profile.surface = SurfaceKind::textChat;
    ctx.profile.target = PromptTarget::flagParameterised;
    EXPECT_TRUE(Prompts::isGenerator(ctx));
    // The fault: an ordinary option typed to a coding tool is no generator flag.
    auto code = contextFor(RewriteMode::aiPrompt, "git push --force to main after the rebase");
    code.profile = profileNamed("Terminal", RewriteMode::aiPrompt, PromptTarget::conversational, SurfaceKind::codingAgent);
    EXPECT_FALSE(Prompts::isGenerator(code));
    code.composer.draft = "render a logo --ar 16:9";
    EXPECT_FALSE(Prompts::isGenerator(code));  // a coding surface: the target alone decides
    // Where neither target nor surface settles it, the flags in the draft do. The match is on
    // whole flags: "--no-verify" is not taken for "--no".
    auto search = contextFor(RewriteMode::aiPrompt, "lighthouse --ar 3:2");
    search.profile = profileNamed("search", RewriteMode::aiPrompt, PromptTarget::unknown, SurfaceKind::search);
    EXPECT_TRUE(Prompts::isGenerator(search));
    search.composer.draft = "git commit --no-verify";
    EXPECT_FALSE(Prompts::isGenerator(search));
    // Only AI prompts are generator prompts.
    auto chat = contextFor(RewriteMode::chat, "a cat --ar 16:9");
    chat.profile.target = PromptTarget::flagParameterised;
    EXPECT_FALSE(Prompts::isGenerator(chat));
}

// Replaces the chat profile that contextFor gives AI prompts with one whose target takes flags, so
// isGenerator holds on any surface passed in.
RewriteContext imagePrompt(std::string draft, SurfaceKind surface = SurfaceKind::imageGen) {
    auto ctx = contextFor(RewriteMode::aiPrompt, std::move(draft));
    ctx.profile = profileNamed("Midjourney", RewriteMode::aiPrompt, PromptTarget::flagParameterised, surface);
    return ctx;
}

TEST(DraftMeasures, PictureContentBlock) {
    auto ctx = imagePrompt("an old fisherman mending nets at dawn --ar 3:2");
    auto block = Prompts::pictureContentBlock(ctx);
    ASSERT_TRUE(block);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // block begins with the text. The quoted draft has lost its flag.
    EXPECT_EQ(block->rfind("<picture_content>\nWhat is in the picture is fixed by the draft: \"an old fisherman mending "
                           "nets at dawn\".",
                           0),
              0u);
    EXPECT_NE(block->find(" The things it names: fisherman, nets, dawn. Name nothing else"), std::string::npos);
    EXPECT_EQ(block->find("camera's movement"), std::string::npos);

    auto video = imagePrompt("a fox running through snow", SurfaceKind::videoGen);
    auto videoBlock = Prompts::pictureContentBlock(video);
    ASSERT_TRUE(videoBlock);
    EXPECT_NE(videoBlock->find("What is in the shot"), std::string::npos);
    EXPECT_NE(videoBlock->find(", and the camera's movement and pacing; the named subject may do what the draft says it does."),
              std::string::npos);

    // A draft that speaks of an attachment, or a composer with a mention, gets no block: the
    // draft's words alone do not fix what is in the picture.
    auto attached = imagePrompt("make the attached image brighter");
    EXPECT_FALSE(Prompts::pictureContentBlock(attached));
    auto withChip = imagePrompt("a fox in snow");
    withChip.composer.mentions = {"photo.png"};
    EXPECT_FALSE(Prompts::pictureContentBlock(withChip));
    auto selection = imagePrompt("a fox in snow");
    selection.composer.become(FieldKind::valueSelection);
    EXPECT_FALSE(Prompts::pictureContentBlock(selection));
    // The leading space matters, because a flag is cut only after white space. Without it the flag
    // itself would remain as the description.
    EXPECT_FALSE(Prompts::pictureContentBlock(imagePrompt(" --ar 16:9")));  // nothing but a flag
    EXPECT_FALSE(Prompts::pictureContentBlock(contextFor(RewriteMode::aiPrompt, "a fox in snow")));
}

TEST(DraftMeasures, AlreadyBriefBlockForDocuments) {
    std::string paragraph =
        "The launch moved to the second week of May because the payment provider needs more time. Marketing keeps "
        "its budget and the press list stays the same. We will confirm the exact date once the provider signs off.";
    // The paragraph has three end marks, which gives the "3 sentences" in the block. The cases
    // after it each break one condition: a line break, a style, an instruction, a shorter
    // uncapitalised draft, another mode.
    auto doc = contextFor(RewriteMode::document, paragraph);
    auto block = Prompts::alreadyBriefBlock(doc);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block,
              "<one_paragraph>\nMeasured on this draft: it is one clear paragraph of 3 sentences. It stays one "
              "paragraph, in its own order: no headings, no bullets, no bold and no line breaks. Fix only errors, and "
              "keep every fact and figure.\n</one_paragraph>");
    auto withBreak = contextFor(RewriteMode::document, "The launch moved.\n" + paragraph);
    EXPECT_FALSE(Prompts::alreadyBriefBlock(withBreak));
    auto styled = doc;
    styled.composer.style = Formatting::Style{};
    EXPECT_FALSE(Prompts::alreadyBriefBlock(styled));
    auto followUp = doc;
    followUp.instruction = "shorter";
    EXPECT_FALSE(Prompts::alreadyBriefBlock(followUp));
    EXPECT_FALSE(Prompts::alreadyBriefBlock(contextFor(RewriteMode::document, "the launch moved, budget same.")));
    EXPECT_FALSE(Prompts::alreadyBriefBlock(contextFor(RewriteMode::email, paragraph)));
}

TEST(DraftMeasures, AlreadyBriefBlockForPrompts) {
    // Five commas make the six phrases, and the flag at the end adds none.
    auto image = imagePrompt(
        "a lighthouse on a rocky point at night, beam cutting through fog, seen from the shore, deep blue palette, "
        "cold moonlight on the tower, long exposure --ar 3:2");
    auto block = Prompts::alreadyBriefBlock(image);
    ASSERT_TRUE(block);
    EXPECT_NE(block->find("look in 6 comma-separated phrases. It is finished."), std::string::npos);
    auto withChip = image;
    withChip.composer.mentions = {"ref.png"};
    EXPECT_FALSE(Prompts::alreadyBriefBlock(withChip));
    // This draft has six phrases as well, so it is the attached photo that rules the block out,
    // not the count.
    auto naming = imagePrompt("the attached photo, but at night, seen from the shore, deep blue palette, cold light, long exposure");
    EXPECT_FALSE(Prompts::alreadyBriefBlock(naming));

    // The first sentence has 10 words and the second 13, with "150" counted as a word, which gives
    // the 23 in the block.
    auto prose = contextFor(RewriteMode::aiPrompt,
                            "Write a short product announcement for our new export feature. Keep it under 150 words "
                            "and end with a link to the docs.");
    auto proseBlock = Prompts::alreadyBriefBlock(prose);
    ASSERT_TRUE(proseBlock);
    EXPECT_NE(proseBlock->find("it is already a complete prompt, 23 words in 2 capitalised, punctuated sentences"),
              std::string::npos);
    EXPECT_FALSE(Prompts::alreadyBriefBlock(contextFor(RewriteMode::aiPrompt, "write a product announcement")));
}

TEST(DraftMeasures, FormalGreetingBlock) {
    auto mail = contextFor(RewriteMode::email, "i am writing about the licence for 50 seats", Formality::formal);
    EXPECT_TRUE(Prompts::formalGreetingBlock(mail));
    auto greeted = contextFor(RewriteMode::email, "hi, about the licence", Formality::formal);
    EXPECT_FALSE(Prompts::formalGreetingBlock(greeted));
    auto neutral = contextFor(RewriteMode::email, "about the licence", Formality::neutral);
    EXPECT_FALSE(Prompts::formalGreetingBlock(neutral));
    // A conversation or a known correspondent is enough to drop the block, even though the draft
    // is still formal and has no greeting.
    auto reply = mail;
    reply.conversation = {"On Mon, Ana wrote:", "Any news?"};
    EXPECT_FALSE(Prompts::formalGreetingBlock(reply));
    auto answering = mail;
    answering.composer.correspondent = "Ana";
    EXPECT_FALSE(Prompts::formalGreetingBlock(answering));
}

TEST(DraftMeasures, ChatShapeBlock) {
    // The lead-in is what stands before the colon. The block quotes it as typed and again with a
    // capital, so that the register decides which one is used.
    auto leadIn = contextFor(RewriteMode::chat, "a few things: the build is red, and qa is blocked");
    auto block = Prompts::chatShapeBlock(leadIn);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block,
              "<message_shape>\nThe draft opens with the lead-in \"a few things\", which stays as its first words "
              "(\"A few things:\" at a register that capitalises).\n</message_shape>");

    // The "and" between the two questions is dropped, and each half gets its own question mark.
    // The other words stay as typed.
    auto joined = contextFor(RewriteMode::chat, "when is the demo and should i bring the laptop");
    auto joinedBlock = Prompts::chatShapeBlock(joined);
    ASSERT_TRUE(joinedBlock);
    EXPECT_EQ(*joinedBlock,
              "<message_shape>\n\"when is the demo\" and \"should i bring the laptop\" are two separate questions, "
              "written as two: \"when is the demo?\" then \"should i bring the laptop?\", each with its own question "
              "mark and every word kept. Never fold one into the other.\n</message_shape>");

    EXPECT_FALSE(Prompts::chatShapeBlock(contextFor(RewriteMode::chat, "the build is red")));
    auto selection = leadIn;
    selection.composer.become(FieldKind::valueSelection);
    EXPECT_FALSE(Prompts::chatShapeBlock(selection));
    EXPECT_FALSE(Prompts::chatShapeBlock(contextFor(RewriteMode::email, "a few things: x")));
}

}  // namespace
}  // namespace scrivlet
