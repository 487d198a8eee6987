// The Team pane's rows and lines: an owner's roster with usage, a computer without name or
// e-mail, a member's roster, a failed roster, eight rules, renames and the privacy page.
#include "desktop/windows/rules/TeamPaneModel.h"

#include <gtest/gtest.h>

#include "core/text/Dates.h"

namespace scrivlet::rules::TeamPaneModel {
namespace {

// Builds rosters, rules and usage by hand and compares the strings and numbers that the model's
// free functions return for them, without a widget or a main queue. Numbers are turned into text
// by a function the caller passes in: this one writes bare digits, and the bar-label test passes
// one that groups thousands.
std::string plain(long long n) { return std::to_string(n); }

TEST(TeamPaneModel, PeopleFromTheRoster) {
    const auto seen = text::parseIso8601("2026-12-03T12:00:00Z");
    Account::Roster owner;
    owner.owner = true;
    // A device reads: id, last use, whether it is this computer, name, e-mail.
    owner.devices = {{"aaaaaaaa1", seen, true, std::nullopt, "me@example.org"},
                     {"bbbbbbbb2", std::nullopt, false, "  Mia\t", "mia@example.org"},
                     {"cccccccc3", seen, false, std::nullopt, std::nullopt},
                     {"dddddddd4", std::nullopt, false, "", "jo@example.org"}};
    // Usage is keyed by device id, as rewrites and then days. The last two computers have no
    // entry, and because the team's figures exist they read 0 and 0, not unknown.
    owner.usage = Account::TeamUsage{{{"2026-12-02", 3}}, {{"aaaaaaaa1", {1234, 1}}, {"bbbbbbbb2", {4, 3}}}};
    const auto rows = people(owner);
    // The expected lines take the date from shortDate itself, so they pin down its place in the
    // line and not its format.
    const std::string date = shortDate(*seen);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (Person{"You", "This computer · last used " + date, 1234, 1, true}));
    // The name arrives as two spaces, Mia and a tab, and is trimmed before it becomes the title.
    EXPECT_EQ(rows[1], (Person{"Mia", "mia@example.org · Not used yet", 4, 3, false}));
    // With neither name nor e-mail the title falls back to the place in the roster, and the first
    // six characters of the id tell such computers apart.
    EXPECT_EQ(rows[2], (Person{"Computer 3", "Last used " + date + " · cccccc", 0, 0, false}));
    // An empty name counts as none, so the e-mail moves up to the title and is not repeated below
    // it.
    EXPECT_EQ(rows[3], (Person{"jo@example.org", "Not used yet", 0, 0, false}));
    EXPECT_EQ(usageLine(rows[0], plain), "1234 rewrites · 1 day");
    EXPECT_EQ(usageLine(rows[1], plain), "4 rewrites · 3 days");
    EXPECT_TRUE(nameRowShown(owner));

    Account::Roster member = owner;
    member.owner = false;
    member.usage.reset();
    const auto seenByMember = people(member);
    // Without the team's figures the count is unknown rather than 0, and the usage line stays
    // empty.
    EXPECT_EQ(seenByMember[0].rewrites, std::nullopt);
    EXPECT_EQ(usageLine(seenByMember[0], plain), "");
    EXPECT_FALSE(nameRowShown(member));
    EXPECT_FALSE(nameRowShown(std::nullopt));  // a failed roster leaves the name read-only
}

TEST(TeamPaneModel, RulesRenamesAndThePrivacyPage) {
    std::vector<Rule> eight;
    // Only rule 0 has no app, which the card shows as "Every app".
    for (int i = 0; i < 8; ++i) eight.push_back(Rule{"r" + std::to_string(i), "Rule " + std::to_string(i), i == 0 ? "" : "Slack"});
    const auto card = rulesCard(eight, false);
    ASSERT_EQ(card.lines.size(), 5u);
    EXPECT_EQ(card.lines[0].app, "Every app");
    EXPECT_EQ(card.lines[4].text, "Rule 4");
    // The card stops at five lines, so 8 - 5 = 3 are left over; exactly five rules leave this text
    // empty.
    EXPECT_EQ(card.more, "and 3 more");
    // The flag chooses the wording for an empty list: true speaks to someone who cannot add rules,
    // false to the owner.
    EXPECT_EQ(rulesCard({}, true).empty, "No team rules yet. Whoever runs your team adds them, and your rewrites follow them.");
    EXPECT_EQ(rulesCard({}, false).empty, "No team rules yet. Add your house style once, for everyone.");
    EXPECT_EQ(rulesCard(std::vector<Rule>(eight.begin(), eight.begin() + 5), false).more, "");

    EXPECT_EQ(renamed("", true), "Team name cleared.");
    EXPECT_EQ(renamed("Editors", true), "Saved. Your team is called Editors.");
    EXPECT_EQ(renamed("Editors", false), kNameNotSaved);
    EXPECT_TRUE(mayRename(true));
    EXPECT_FALSE(mayRename(false));
    EXPECT_FALSE(mayRename(std::nullopt));
    EXPECT_TRUE(privacyPage().ends_with("/privacy"));
    EXPECT_EQ(privacyPage().find("127.0.0.1"), std::string::npos);
}

TEST(TeamPaneModel, TheFiguresTotalAndTheirBarLabels) {
    // The total comes from the daily counts alone: 3 + 0 + 1200 = 1203 with no device listed.
    EXPECT_EQ(teamTotal(Account::TeamUsage{{{"2026-12-01", 3}, {"2026-12-02", 0}, {"2026-12-03", 1200}}, {}}), 1203);
    EXPECT_EQ(teamTotal(Account::TeamUsage{}), 0);
    const auto grouped = [](long long n) { return n >= 1000 ? std::to_string(n / 1000) + "," + std::to_string(n % 1000) : plain(n); };
    // A key becomes a date only when it is a real day with a two-digit month, so the leap day
    // passes while 30 February and "2026-1-01" are shown as they came. A count of 1 is singular
    // and 0 is plural.
    struct Case {
        const char* key;
        long long count;
        const char* label;
    } cases[] = {
        {"2026-12-01", 1, "Tue 1 Dec · 1 rewrite"},
        {"2026-12-13", 0, "Sun 13 Dec · 0 rewrites"},
        {"2024-02-29", 1500, "Thu 29 Feb · 1,500 rewrites"},
        {"2026-02-30", 2, "2026-02-30 · 2 rewrites"},   // no such day: the key itself
        {"12/01/2026", 2, "12/01/2026 · 2 rewrites"},
        {"2026-1-01", 2, "2026-1-01 · 2 rewrites"},
        {"", 2, " · 2 rewrites"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayLabel(c.key, c.count, grouped), c.label) << c.key;
}

}  // namespace
}  // namespace scrivlet::rules::TeamPaneModel
