#include "core/prompts/Rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <regex>
#include <thread>

#include "core/prompts/AccountHooks.h"
#include "platform/Defaults.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet {
namespace {

using nlohmann::json;
using platform::Defaults;
using Strings = std::vector<std::string>;

std::string bytesOf(const json& value) {
    const auto& b = value.get_binary();
    return std::string(b.begin(), b.end());
}

// Every test runs on an in-memory defaults store with the fixture's main queue, and counts the
// rules-changed notifications.
class RulesStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        PersonalRules::resetForTesting();
        AccountData::setDefaultsOverride(std::nullopt);
        AccountData::setRulesSyncScheduler({});
        observer = platform::NotificationCenter::standard().observe(
            PersonalRules::kChanged, platform::Delivery::postingThread, [this](const auto&) { ++changes; });
    }
    void TearDown() override {
        PersonalRules::resetForTesting();
        AccountData::setDefaultsOverride(std::nullopt);
        AccountData::setRulesSyncScheduler({});
    }
    // Notifications delivered so far (they arrive through the main queue).
    int delivered() {
        env.runPending();
        return changes;
    }
    std::optional<json> storedValue() { return Defaults::standard().object(PersonalRules::kStoreKey); }
    void storeBytes(const std::string& bytes) { Defaults::standard().setData(PersonalRules::kStoreKey, bytes); }
    json storedJSON() { return json::parse(bytesOf(*storedValue())); }

    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureEnvironment env;
    platform::Observer observer;
    int changes = 0;
};

TEST_F(RulesStoreTest, NewIDsAreUpperCaseUUIDs) {
    std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::string a = Rule::newID(), b = Rule::newID();
    EXPECT_TRUE(std::regex_match(a, uuid)) << a;
    EXPECT_NE(a, b);
}

TEST_F(RulesStoreTest, AddTrimsCutsAndRefusesDuplicates) {
    EXPECT_FALSE(PersonalRules::add("  \n\t \n", ""));
    EXPECT_FALSE(storedValue());
    EXPECT_EQ(delivered(), 0);

    auto rule = PersonalRules::add("  Never use emoji\n", "Slack");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->text, "Never use emoji");
    EXPECT_EQ(rule->app, "Slack");
    EXPECT_EQ(rule->id.size(), 36u);
    EXPECT_EQ(PersonalRules::stored(), std::vector<Rule>{*rule});
    EXPECT_EQ(delivered(), 1);

    EXPECT_FALSE(PersonalRules::add("NEVER USE EMOJI", "Slack"));  // same app, other case
    EXPECT_TRUE(PersonalRules::add("never use emoji", "slack"));    // the app is compared exactly
    EXPECT_EQ(PersonalRules::stored().size(), 2u);

    std::string long300(300, 'x');
    auto cut = PersonalRules::add(long300, "");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text, std::string(280, 'x'));
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "é";
    auto cutAccents = PersonalRules::add(accents, "Mail");
    ASSERT_TRUE(cutAccents);
    EXPECT_EQ(cutAccents->text.size(), 280u * 2);  // characters, not bytes
}

TEST_F(RulesStoreTest, StoredFormIsAJSONArrayOfRuleObjectsAsData) {
    auto rule = PersonalRules::add("Use British spelling", "");
    ASSERT_TRUE(storedValue());
    ASSERT_TRUE(storedValue()->is_binary());
    EXPECT_EQ(bytesOf(*storedValue()), R"([{"id":")" + rule->id + R"(","text":"Use British spelling","app":""}])");
}

TEST_F(RulesStoreTest, AddForSeveralApps) {
    EXPECT_EQ(PersonalRules::add("Lead with the ask", Strings{"Slack", "Slack"}), 1);
    EXPECT_EQ(PersonalRules::add("lead with the ask", Strings{"Slack", "Teams"}), 1);
    EXPECT_EQ(delivered(), 2);
    EXPECT_EQ(PersonalRules::add("Lead with the ask", Strings{"Slack", "Teams"}), 0);
    EXPECT_EQ(PersonalRules::add(" ", Strings{"Slack"}), 0);
    EXPECT_EQ(delivered(), 2);  // nothing written
    auto rules = PersonalRules::stored();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NE(rules[0].id, rules[1].id);
}

TEST_F(RulesStoreTest, RemoveAlwaysWrites) {
    auto a = PersonalRules::add("A", "");
    auto b = PersonalRules::add("B", "");
    EXPECT_EQ(delivered(), 2);
    PersonalRules::remove({"no-such-id"});
    EXPECT_EQ(PersonalRules::stored().size(), 2u);
    EXPECT_EQ(delivered(), 3);
    PersonalRules::remove({a->id});
    EXPECT_EQ(PersonalRules::stored(), std::vector<Rule>{*b});
}

TEST_F(RulesStoreTest, PreviewTakesEveryChangeAndPosedWinsReads) {
    auto stored = PersonalRules::add("Stored rule", "");
    EXPECT_EQ(delivered(), 1);
    auto before = storedValue();
    PersonalRules::setPreview(std::vector<Rule>{});
    auto added = PersonalRules::add("Preview rule", "");
    ASSERT_TRUE(added);
    EXPECT_EQ(PersonalRules::preview(), std::vector<Rule>{*added});
    PersonalRules::remove({added->id});
    EXPECT_EQ(PersonalRules::preview(), std::vector<Rule>{});
    EXPECT_EQ(storedValue(), before);
    EXPECT_EQ(delivered(), 1);
    EXPECT_EQ(PersonalRules::current(), std::vector<Rule>{});

    Rule posed{"P", "Posed", ""};
    PersonalRules::setPosed(std::vector<Rule>{posed});
    EXPECT_EQ(PersonalRules::current(), std::vector<Rule>{posed});
    EXPECT_EQ(PersonalRules::stored(), std::vector<Rule>{*stored});
}

TEST_F(RulesStoreTest, WritesTellTheAccountData) {
    int scheduled = 0;
    AccountData::setRulesSyncScheduler([&] { ++scheduled; });
    PersonalRules::add("A", "");
    EXPECT_TRUE(Defaults::standard().boolValue(AccountData::kRulesDirtyKey));
    EXPECT_EQ(scheduled, 0);  // no account owner recorded
    Defaults::standard().setString(AccountData::kOwnerKey, "owner@example.com");
    PersonalRules::add("B", "");
    EXPECT_EQ(scheduled, 1);
    PersonalRules::setPreview(std::vector<Rule>{});
    PersonalRules::add("C", "");
    EXPECT_EQ(scheduled, 1);  // preview changes are not synchronised
}

TEST_F(RulesStoreTest, DefaultsOverrideHoldsTheRules) {
    auto suite = Defaults::suite("scrivlet-selftest");
    ASSERT_TRUE(suite);
    AccountData::setDefaultsOverride(*suite);
    auto rule = PersonalRules::add("Only in the override", "");
    EXPECT_FALSE(storedValue());
    EXPECT_TRUE(suite->object(PersonalRules::kStoreKey));
    EXPECT_TRUE(suite->boolValue(AccountData::kRulesDirtyKey));
    EXPECT_EQ(PersonalRules::stored(), std::vector<Rule>{*rule});
    AccountData::setDefaultsOverride(std::nullopt);
    EXPECT_TRUE(PersonalRules::stored().empty());
}

// Fault 1 of the issue: an element that does not decode is kept, not lost.
TEST_F(RulesStoreTest, UndecodableElementsAreKeptAndWrittenBack) {
    storeBytes(R"([{"id":"A","text":"First","app":""},)"
               R"({"id":"B","text":"No app, from a newer build"},)"
               R"({"id":"C","text":"Third","app":"Slack"},)"
               R"(42])");
    EXPECT_EQ(PersonalRules::stored(), (std::vector<Rule>{{"A", "First", ""}, {"C", "Third", "Slack"}}));

    auto added = PersonalRules::add("Fourth", "Mail");
    ASSERT_TRUE(added);
    json after = storedJSON();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[0]["id"], "A");
    EXPECT_EQ(after[1], json::parse(R"({"id":"B","text":"No app, from a newer build"})"));  // unchanged, in place
    EXPECT_EQ(after[2]["id"], "C");
    EXPECT_EQ(after[3], 42);
    EXPECT_EQ(after[4]["id"], added->id);

    // The rule an element followed is removed: the element stays, at the front.
    PersonalRules::remove({"A"});
    json later = storedJSON();
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(later[0]["id"], "B");
    EXPECT_EQ(later[1]["id"], "C");
    EXPECT_EQ(later[2], 42);
    // Member order in a kept element is preserved as stored.
    EXPECT_NE(bytesOf(*storedValue()).find(R"({"id":"B","text":"No app, from a newer build"})"), std::string::npos);
}

// Fault 1 of the issue: a stored value that is not an array is kept aside before any write.
TEST_F(RulesStoreTest, AStoredValueThatIsNotAnArrayIsKeptAsideBeforeTheFirstWrite) {
    storeBytes(R"({"rules": [{"id":"A","text":"Lost?","app":""}]})");
    EXPECT_TRUE(PersonalRules::stored().empty());
    EXPECT_EQ(delivered(), 0);
    Strings keysBefore = Defaults::standard().keys();

    auto added = PersonalRules::add("New rule", "");
    ASSERT_TRUE(added);
    EXPECT_EQ(PersonalRules::stored(), std::vector<Rule>{*added});
    std::string backupKey;
    for (const auto& k : Defaults::standard().keys())
        if (k.rfind(PersonalRules::kBackupKeyPrefix, 0) == 0) backupKey = k;
    ASSERT_FALSE(backupKey.empty());
    EXPECT_EQ(bytesOf(*Defaults::standard().object(backupKey)), R"({"rules": [{"id":"A","text":"Lost?","app":""}]})");

    // A value of another type (not data) is kept aside the same way, under a key of its own.
    Defaults::standard().set(PersonalRules::kStoreKey, 17);
    PersonalRules::write({});
    int backups = 0;
    for (const auto& k : Defaults::standard().keys())
        if (k.rfind(PersonalRules::kBackupKeyPrefix, 0) == 0) ++backups;
    EXPECT_EQ(backups, 2);
    EXPECT_EQ(bytesOf(*storedValue()), "[]");
}

TEST_F(RulesStoreTest, GarbageBytesAreKeptAsideToo) {
    // Nesting that would run the parser's stack out reads like any other garbage.
    const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
    for (const std::string& garbage : {std::string("not json at all"), deep}) {
        storeBytes(garbage);
        EXPECT_TRUE(PersonalRules::stored().empty());
        PersonalRules::remove({});
        bool found = false;
        for (const auto& k : Defaults::standard().keys())
            if (k.rfind(PersonalRules::kBackupKeyPrefix, 0) == 0 && bytesOf(*Defaults::standard().object(k)) == garbage)
                found = true;
        EXPECT_TRUE(found);
        EXPECT_EQ(bytesOf(*storedValue()), "[]");
    }
}

// Fault 2 of the issue: concurrent read-modify-writes (the editor and the account sync) lose
// nothing.
TEST_F(RulesStoreTest, ConcurrentChangesAreSerialised) {
    constexpr int kThreads = 6, kEach = 30;
    std::vector<std::thread> threads;
    std::atomic<int> synced{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &synced] {
            for (int i = 0; i < kEach; ++i) {
                std::string text = "rule " + std::to_string(t) + "." + std::to_string(i);
                if (t % 2 == 0) {
                    PersonalRules::add(text, "");  // the editor
                } else {
                    PersonalRules::update([&](std::vector<Rule> list) -> std::optional<std::vector<Rule>> {
                        list.push_back(Rule::make(text, "Slack"));  // the sync merging a rule
                        return list;
                    });
                    ++synced;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(PersonalRules::stored().size(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(synced.load(), kThreads / 2 * kEach);
}

// --- Rules: selection and prompt text ----------------------------------------------------------

TEST(Rules, Applying) {
    std::vector<Rule> list{{"1", "mail rule", "Mail"},
                           {"2", "image rule", "surface:imageGen"},
                           {"3", "app rule", "MIDJOURNEY"},
                           {"4", "every app", ""},
                           {"5", "video rule", "surface:videoGen"},
                           {"6", "surface in caps", "surface:ImageGen"}};
    auto ids = [](const std::vector<Rule>& rules) {
        Strings out;
        for (const auto& r : rules) out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids(Rules::applying(list, "Midjourney", "imageGen")), (Strings{"4", "2", "3"}));
    EXPECT_EQ(ids(Rules::applying(list, "Midjourney", std::nullopt)), (Strings{"4", "3"}));
    EXPECT_EQ(ids(Rules::applying(list, "mail", std::nullopt)), (Strings{"4", "1"}));
    EXPECT_EQ(ids(Rules::applying({}, "Mail", std::nullopt)), Strings{});
}

TEST(Rules, PersonalBlock) {
    EXPECT_FALSE(Rules::personalBlock(Strings{}, "Mail"));
    auto block = Rules::personalBlock(Strings{"Never use emoji", "Sign off with “Best,”"}, "Mail");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->rfind("The person has written these standing rules for rewrites in Mail. Follow them", 0), 0u);
    EXPECT_NE(block->find("the team's rule wins"), std::string::npos);
    EXPECT_NE(block->find("these rules win"), std::string::npos);
    EXPECT_NE(block->find("drafts.\n\n- Never use emoji\n- Sign off with “Best,”"), std::string::npos);
    EXPECT_TRUE(block->ends_with("- Sign off with “Best,”"));
}

TEST(Rules, PersonalBlockOfTheCurrentList) {
    PersonalRules::resetForTesting();
    PersonalRules::setPreview(std::vector<Rule>{{"1", "Open with Hello", "Mail"}, {"2", "Lead with the ask", "Slack"}});
    auto block = Rules::personalBlock("Mail", std::nullopt);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->ends_with("\n\n- Open with Hello"));
    EXPECT_FALSE(Rules::personalBlock("Notion", std::nullopt));
    PersonalRules::resetForTesting();
}

TEST(Rules, RuleFacts) {
    const std::string shortN = "Because of the rule about short prompts, this rewrite is one or two sentences and at most ";
    struct Case {
        Strings rules;
        RewriteMode mode;
        bool generator;
        int words;
        Strings starts;  // the start of each fact, in order
    } cases[] = {
        {{"Keep it short"}, RewriteMode::aiPrompt, false, 3, {shortN + "12 words (the draft is 3), in one paragraph"}},
        {{"Keep it short"}, RewriteMode::aiPrompt, false, 30, {shortN + "50 words (the draft is 30), in one"}},
        {{"Keep it short"}, RewriteMode::aiPrompt, false, 10, {shortN + "24 words (the draft is 10)"}},
        {{"Keep it short"}, RewriteMode::aiPrompt, false, 0, {shortN + "12 words, in one paragraph"}},
        {{"Keep it short"}, RewriteMode::chat, false, 3, {}},
        {{"Be CONCISE"}, RewriteMode::aiPrompt, false, 4, {shortN + "12 words (the draft is 4)"}},
        {{"No style words"}, RewriteMode::chat, true, 5, {"Because of the rule about style words"}},
        {{"No style words"}, RewriteMode::aiPrompt, false, 5, {}},
        {{"Keep it under three lines"}, RewriteMode::email, false, 5, {"Because of the rule about length"}},
        {{"keep it under 3 lines"}, RewriteMode::chat, false, 5, {"Because of the rule about length"}},
        {{"at most one line"}, RewriteMode::document, true, 5, {"Because of the rule about length"}},
        {{"under three paragraphs"}, RewriteMode::email, false, 5, {}},
        {{"brief, no style words", "max 2 lines"}, RewriteMode::aiPrompt, true, 8,
         {shortN + "20 words (the draft is 8)", "Because of the rule about style words", "Because of the rule about length"}},
    };
    for (const auto& c : cases) {
        auto facts = Rules::ruleFacts(c.rules, c.mode, c.generator, c.words);
        ASSERT_EQ(facts.size(), c.starts.size()) << c.rules[0];
        for (std::size_t k = 0; k < facts.size(); ++k)
            EXPECT_EQ(facts[k].rfind(c.starts[k], 0), 0u) << facts[k];
    }
    auto style = Rules::ruleFacts({"no style words"}, RewriteMode::aiPrompt, true, 3);
    ASSERT_EQ(style.size(), 1u);
    EXPECT_EQ(style[0],
              "Because of the rule about style words: no style, medium, film, lens or quality term anywhere (no "
              "\"photorealistic\", \"cinematic\", \"35mm\", \"film grain\", \"highly detailed\", \"painterly\"). "
              "Describe framing, light and composition only.");
    auto length = Rules::ruleFacts({"within 4 lines"}, RewriteMode::email, false, 3);
    ASSERT_EQ(length.size(), 1u);
    EXPECT_EQ(length[0],
              "Because of the rule about length, the body between the greeting and the sign-off keeps to that number "
              "of lines, and nothing is added to it: no closing sentence of your own such as \"Let me know if…\". "
              "Join sentences into fewer lines if needed.");
}

TEST(Rules, Reminder) {
    EXPECT_FALSE(Rules::reminder({}, RewriteMode::chat, false, 3));
    auto one = Rules::reminder({"Never use emoji"}, RewriteMode::chat, false, 3);
    ASSERT_TRUE(one);
    const std::string header =
        "<your_rules>\nThe person's standing rules, from above, repeated beside the draft because they decide it. "
        "Where one speaks, it overrides the defaults for this kind of text: the casing, the greeting and sign-off, "
        "the order, the punctuation, the length and the shape. A rule never adds a name or a fact the draft does not "
        "have. Where a team rule after this block speaks to the same point, the team's rule is followed and this one "
        "is set aside.\n";
    EXPECT_EQ(header.size(), 440u);
    EXPECT_EQ(*one, header + "- Never use emoji\n</your_rules>");
    auto withFacts = Rules::reminder({"Keep it SHORT", "Use British spelling"}, RewriteMode::aiPrompt, false, 5);
    ASSERT_TRUE(withFacts);
    EXPECT_EQ(withFacts->rfind(header + "- Keep it SHORT\n- Use British spelling\nBecause of the rule about short", 0), 0u);
    EXPECT_TRUE(withFacts->ends_with("This overrides the instructions to expand.\n</your_rules>"));
}

TEST(Rules, Suggestions) {
    EXPECT_EQ(Rules::suggestions(""), (Strings{"Use British spelling", "Never use emoji", "No exclamation marks",
                                               "Keep it about the length I wrote"}));
    EXPECT_EQ(Rules::suggestions("Gmail")[0], "Sign off with “Best,” and my first name");
    EXPECT_EQ(Rules::suggestions("Microsoft Teams")[2], "Keep it under three lines");
    EXPECT_EQ(Rules::suggestions("Telegram")[1], "Lowercase is fine");
    EXPECT_EQ(Rules::suggestions("Perplexity")[0], "Ask for sources");
    EXPECT_EQ(Rules::suggestions("Word")[1], "Keep my structure exactly");
    EXPECT_EQ(Rules::suggestions("LinkedIn"), (Strings{"Short paragraphs, one idea each", "No hashtags", "No emoji"}));
    EXPECT_EQ(Rules::suggestions("Midjourney")[0], "Always add --ar 16:9");
    EXPECT_EQ(Rules::suggestions("slack"), (Strings{"Keep it short", "Friendly but professional", "Never use emoji"}));
}

}  // namespace
}  // namespace scrivlet
