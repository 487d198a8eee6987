// The Team pane on fake account calls: an owner's pane filled from a roster with usage and eight
// rules, a member's read-only pane, a failed roster, renames (only by a known owner), the privacy
// page, answers that arrive after the pane is gone, and the owner's and member's renders in both
// appearances.
#include "desktop/windows/rules/TeamPane.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "core/text/Dates.h"
#include "desktop/KitTestSupport.h"
#include "desktop/kit/BarSpark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/CountUpLabel.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::rules {
namespace {

using kit::Appearance;
using kit::testing::pixelAt;

// Drives a whole TeamPane from plain fields: a test fills a Fake, builds the pane on its calls,
// asks for the view and then turns the main queue, which is when the answers reach the widgets.
// What the user would see is read back through the pane's parts, and what went out is read from
// the lists the Fake keeps. Background work runs at once unless it is held, which lets a test
// decide whether the pane or the answer goes first.
struct Fake {
    // An empty optional, here and for the rules, plays a call that failed.
    std::optional<Account::Roster> roster;
    std::optional<Account::Rules> rules;
    TeamFacts facts;
    bool renameAnswer = true;
    std::vector<std::string> renames;
    std::vector<std::string> opened;
    bool hold = false;                           // keep the background work for later
    std::vector<std::function<void()>> held;
    // Counts roster and rule fetches only; renames are recorded in their own list.
    int calls = 0;

    // The closures keep a pointer to this Fake, so it must stay where it is and outlive the pane
    // and any held work. They read the fields when they are called, so a test may change the
    // roster between two views.
    TeamPane::Calls calls_() {
        TeamPane::Calls c;
        c.devices = [this] {
            ++calls;
            return roster;
        };
        c.loadRules = [this] {
            ++calls;
            return rules;
        };
        c.setTeamName = [this](const std::string& name) {
            renames.push_back(name);
            return renameAnswer;
        };
        c.facts = [this] { return facts; };
        c.background = [this](std::function<void()> work) {
            if (hold) held.push_back(std::move(work));
            else work();
        };
        c.openURL = [this](const std::string& address) { opened.push_back(address); };
        return c;
    }
};

// The third computer has no date, name, e-mail or counts, so one roster covers the fallbacks too.
// Tests turn it into a member's by clearing the owner flag and the usage together.
Account::Roster ownerRoster() {
    Account::Roster roster;
    roster.owner = true;
    const auto seen = text::parseIso8601("2026-12-03T12:00:00Z");
    roster.devices = {{"aaaaaaaa1", seen, true, "Sam", "sam@example.org"},
                      {"bbbbbbbb2", seen, false, "Mia", "mia@example.org"},
                      {"cccccccc3", std::nullopt, false, std::nullopt, std::nullopt}};
    Account::TeamUsage usage;
    // Days 1 to 28 are four rounds of 0 to 6, 4 × 21 = 84; days 29 and 30 add 1 and 2, which makes
    // 87 in all.
    for (int day = 1; day <= 30; ++day) {
        char key[16];
        // The day is padded to two digits to keep the key in year-month-day form.
        std::snprintf(key, sizeof key, "2026-11-%02d", day);
        usage.daily.push_back({key, day % 7});
    }
    usage.perDevice = {{"aaaaaaaa1", {40, 9}}, {"bbbbbbbb2", {20, 1}}};
    roster.usage = usage;
    return roster;
}

Account::Rules eightRules() {
    Account::Rules rules;
    // The empty app and the surface entry both stand among the first five, the ones the card
    // shows.
    const char* apps[] = {"", "Slack", "Mail", "surface:imageGen", "Notion", "Slack", "Mail", ""};
    for (int i = 0; i < 8; ++i)
        rules.items.push_back(Rule{"r" + std::to_string(i), "House rule number " + std::to_string(i), apps[i]});
    return rules;
}

// Collects the text of the labels below a box, or nothing when that part was not built. isHidden()
// is asked rather than isVisible(), since the latter is false for every label while the view
// itself is not shown. A label inside a hidden parent is still listed, because only its own flag
// is looked at.
std::vector<QString> texts(QWidget* box) {
    std::vector<QString> out;
    if (!box) return out;
    for (auto* l : box->findChildren<QLabel*>()) {
        auto* w = dynamic_cast<kit::WrappingLabel*>(l);
        const QString t = w ? w->fullText() : l->text();
        if (!t.isEmpty() && !l->isHidden()) out.push_back(t);
    }
    return out;
}

// Compares whole labels, so part of a line does not count as found.
bool holds(const std::vector<QString>& all, const QString& text) {
    return std::find(all.begin(), all.end(), text) != all.end();
}

class TeamPaneTest : public kit::testing::KitTest {
protected:
    // The theme belongs to the whole process, so a render in dark must not leak into the next
    // test.
    ~TeamPaneTest() override { kit::Theme::setApplication(Appearance::light); }
    Fake fake;
};

TEST_F(TeamPaneTest, AnOwnersPaneFillsFromTheRosterAndTheRules) {
    fake.facts = {true, true, "Editors"};
    fake.roster = ownerRoster();
    fake.rules = eightRules();
    TeamPane pane(fake.calls_());
    // The test owns the tree. It is declared after the pane and is therefore destroyed before it.
    std::unique_ptr<QWidget> view(pane.view());
    const auto& parts = pane.parts();
    // The title is there before any answer has arrived, since the name comes from the facts.
    EXPECT_EQ(parts.title->fullText(), "Editors");
    EXPECT_TRUE(holds(texts(parts.people), "Loading your team…")) << "until the main queue brings the answer";
    env.runPending();

    const auto people = texts(parts.people);
    EXPECT_TRUE(holds(people, "You"));
    EXPECT_TRUE(holds(people, "40 rewrites · 9 days"));
    EXPECT_TRUE(holds(people, "20 rewrites · 1 day"));
    EXPECT_TRUE(holds(people, "0 rewrites · 0 days")) << "a computer without counts";
    EXPECT_TRUE(holds(people, "Not used yet · cccccc"));
    EXPECT_FALSE(holds(people, "Loading your team…"));
    long long sum = 0;
    for (int day = 1; day <= 30; ++day) sum += day % 7;
    // The value is the full sum without the clock being advanced; the drawn text is checked in the
    // render test once the count has played.
    EXPECT_EQ(parts.teamCount->value(), sum);
    EXPECT_EQ(parts.teamBars->heights().size(), 30u);

    const auto rules = texts(parts.rulesBox);
    EXPECT_TRUE(holds(rules, "Every app"));
    EXPECT_TRUE(holds(rules, "surface:imageGen")) << "the app as stored";
    EXPECT_TRUE(holds(rules, "and 3 more"));
    // Rule number 5 is the sixth, the first one past the card's limit.
    EXPECT_FALSE(holds(rules, "House rule number 5"));
    EXPECT_FALSE(parts.nameRow->isHidden());
    EXPECT_TRUE(parts.nameReadOnly->isHidden());
    ASSERT_TRUE(parts.editRules);

    int edits = 0, houseStyles = 0;
    windows::PaneCallbacks callbacks;
    callbacks.onEditRules = [&] { ++edits; };
    callbacks.onHouseStyle = [&] { ++houseStyles; };
    // The callbacks are set after the view was built and filled, and the buttons must still reach
    // them.
    pane.setCallbacks(callbacks);
    parts.editRules->click();
    ASSERT_FALSE(parts.hero->pills().empty());
    parts.hero->pills().front()->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(houseStyles, 1);

    ASSERT_TRUE(parts.privacy);
    // The cast is not checked at run time, so this part has to stay a QAbstractButton.
    static_cast<QAbstractButton*>(parts.privacy.data())->click();
    ASSERT_EQ(fake.opened.size(), 1u);
    EXPECT_TRUE(fake.opened[0].ends_with("/privacy"));
}

TEST_F(TeamPaneTest, AMembersPaneIsReadOnlyAndAFailedRosterSaysSo) {
    fake.facts = {true, false, std::nullopt};
    Account::Roster member = ownerRoster();
    member.owner = false;
    // A member's roster carries no usage, which is what removes the figures and the usage lines.
    member.usage.reset();
    fake.roster = member;
    TeamPane pane(fake.calls_());
    std::unique_ptr<QWidget> view(pane.view());
    env.runPending();
    const auto& parts = pane.parts();
    EXPECT_EQ(parts.title->fullText(), "Your team");
    // The figures and the edit button are not built for a member, so their parts are null; the
    // name row is built and only hidden.
    EXPECT_FALSE(parts.teamCount) << "no figures for a member";
    EXPECT_FALSE(parts.editRules);
    EXPECT_TRUE(parts.hero->pills().empty());
    EXPECT_TRUE(parts.nameRow->isHidden());
    EXPECT_FALSE(parts.nameReadOnly->isHidden());
    EXPECT_FALSE(holds(texts(parts.people), "40 rewrites · 9 days")) << "no usage without the team's figures";
    EXPECT_TRUE(holds(texts(parts.rulesBox),
                      "No team rules yet. Whoever runs your team adds them, and your rewrites follow them."))
        << "rules that cannot be fetched read as none";

    // A failed roster: the line after a gap, and the name row left as built.
    fake.roster.reset();
    // A second tree from the same pane asks for the roster again. The first tree is still alive,
    // and parts() now describes the newer one.
    std::unique_ptr<QWidget> again(pane.view());
    env.runPending();
    EXPECT_TRUE(holds(texts(pane.parts().people), TeamPaneModel::kPeopleFailed));
    EXPECT_FALSE(pane.parts().nameRow->isHidden());
}

TEST_F(TeamPaneTest, RenamesGoOutOnlyForAKnownOwner) {
    // The roster says owner in every case, so it is the ownership in the facts that decides
    // whether a rename goes out. Typed names are trimmed: two spaces become an empty name, which
    // is sent, clears the name and brings back "Your team". When the save fails or ownership is
    // false or unknown, the old title stays.
    struct Case {
        std::optional<bool> isOwner;
        std::string typed;
        bool answer;
        std::vector<std::string> sent;
        std::string status;
        QString title;
    } cases[] = {
        {true, "  ", true, {""}, "Team name cleared.", "Your team"},
        {true, " Writers\n", true, {"Writers"}, "Saved. Your team is called Writers.", "Writers"},
        {true, "Writers", false, {"Writers"}, TeamPaneModel::kNameNotSaved, "Editors"},
        {std::nullopt, "Writers", true, {}, TeamPaneModel::kNameNotSaved, "Editors"},
        {false, "Writers", true, {}, TeamPaneModel::kNameNotSaved, "Editors"},
    };
    for (const auto& c : cases) {
        // A new Fake for each case, so the list of renames starts empty.
        Fake f;
        f.facts = {true, c.isOwner, "Editors"};
        f.renameAnswer = c.answer;
        f.roster = ownerRoster();
        TeamPane pane(f.calls_());
        std::unique_ptr<QWidget> view(pane.view());
        env.runPending();
        pane.parts().nameField->setText(QString::fromStdString(c.typed));
        // Emitting the signal stands for the Enter key and needs neither a shown window nor
        // keyboard focus.
        emit pane.parts().nameField->returnPressed();
        env.runPending();
        EXPECT_EQ(f.renames, c.sent) << c.typed;
        EXPECT_EQ(pane.parts().status->fullText().toStdString(), c.status) << c.typed;
        EXPECT_EQ(pane.parts().title->fullText(), c.title) << c.typed;
    }
}

TEST_F(TeamPaneTest, AnswersAfterThePaneIsGoneChangeNothing) {
    fake.facts = {true, true, "Editors"};
    fake.roster = ownerRoster();
    fake.rules = eightRules();
    fake.hold = true;
    {
        TeamPane pane(fake.calls_());
        std::unique_ptr<QWidget> view(pane.view());
        // One piece of work for the roster and one for the rules.
        ASSERT_EQ(fake.held.size(), 2u) << "nothing ran on the main thread";
        EXPECT_EQ(fake.calls, 0);
    }
    // The pane and its view are gone by now. The work still makes both calls, and the answers
    // delivered by the next turn of the queue must find nothing to fill.
    for (auto& work : fake.held) work();
    env.runPending();
    EXPECT_EQ(fake.calls, 2);

    // A tree replaced by a newer one: the late answer fills the newer tree's views.
    TeamPane pane(fake.calls_());
    // Holding is still on, and the two pieces that already ran must not run again.
    fake.held.clear();
    std::unique_ptr<QWidget> first(pane.view());
    std::unique_ptr<QWidget> second(pane.view());
    // The older tree goes before its answer comes, so that answer must not touch the deleted
    // widgets.
    first.reset();
    for (auto& work : fake.held) work();
    env.runPending();
    EXPECT_TRUE(holds(texts(pane.parts().people), "You"));
}

TEST_F(TeamPaneTest, OwnerAndMemberRenderInBothAppearances) {
    for (bool owner : {true, false}) {
        for (Appearance a : {Appearance::light, Appearance::dark}) {
            kit::Theme::setApplication(a);  // cards take their colours from it when they are made
            Fake f;
            f.facts = {true, owner, "Editors"};
            f.roster = ownerRoster();
            // The roster and the facts have to agree on ownership, as the pane reads both.
            f.roster->owner = owner;
            if (!owner) f.roster->usage.reset();
            f.rules = eightRules();
            TeamPane pane(f.calls_());
            std::unique_ptr<QWidget> view(pane.view());
            env.runPending();
            step(2.5);  // the count and the bars played to their end
            const std::string name = std::string(owner ? "owner" : "member") + (a == Appearance::dark ? "-dark" : "-light");
            const QImage img = render(*view, a, name);
            // The title is drawn in the label colour.
            QWidget* title = pane.parts().title;
            const QPoint t = title->mapTo(view.get(), QPoint(0, 0));
            // Asking for more than 20 matching pixels shows that text was drawn without depending
            // on the exact shapes of the letters.
            EXPECT_GT(kit::testing::countPixels(img, QRectF(t, title->size()), kit::SystemColor::label().resolve(a), 60), 20)
                << name;
            // The first person's avatar: a marigold wash, not the card behind it.
            QWidget* avatar = nullptr;
            // The avatar has no part of its own and is found by its size. A 34 by 34 widget added
            // ahead of it in the people box would be picked instead.
            for (auto* w : pane.parts().people->findChildren<QWidget*>())
                if (w->size() == QSize(34, 34)) {
                    avatar = w;
                    break;
                }
            ASSERT_NE(avatar, nullptr) << name;
            const QPoint at = avatar->mapTo(view.get(), QPoint(0, 0));
            // Sampled 6 pixels in from the left at mid-height, 34 / 2 = 17. A grey has equal red
            // and blue, so red leading by more than 8 means a warm colour in either appearance.
            const QColor wash = pixelAt(img, at.x() + 6, at.y() + 17);
            EXPECT_GT(wash.red(), wash.blue() + 8) << name << " marigold, warm";
            if (owner) {
                // The last bar of the figures is the highlighted one: drawn, not background.
                auto* bars = pane.parts().teamBars.data();
                const QPoint b = bars->mapTo(view.get(), QPoint(0, 0));
                // Index 29 is the last of the 30 days. Its count is 30 % 7 = 2 against a highest
                // of 6, so the bar is short and the pixel is taken just above the bottom edge.
                const QRectF last = bars->barRect(29);
                const QColor bar = pixelAt(img, b.x() + last.center().x(), b.y() + bars->height() - 2);
                EXPECT_FALSE(kit::testing::near(bar, kit::SystemColor::windowBackground().resolve(a), 6)) << name;
                EXPECT_EQ(pane.parts().teamCount->text(), "87") << name;
            }
        }
    }
}

}  // namespace
}  // namespace scrivlet::rules
