// The sidebar's account block: its two forms, the name's weight and colour, the avatar's letter,
// the team line, rebuilding on an account change, signing out, and its renders.
#include <QAbstractButton>
#include <QLabel>

#include "core/account/AccountProfile.h"
#include "desktop/kit/Brand.h"
#include "desktop/windows/account/AccountBlock.h"
#include "desktop/KitTestSupport.h"
#include "platform/Notifications.h"

namespace scrivlet::account {
namespace {

using kit::Appearance;

// Stands in for the account behind the block. Tests set its public fields before a block is built
// or before a change is posted. Its signOut plays the whole effect of a real sign-out that the
// block must react to: it counts the call, swaps in a signed-out profile and announces the change.
class FakeBlockAccount final : public BlockAccount {
public:
    std::optional<Account::Profile> who;
    std::optional<std::string> team;
    bool member = false;
    int signOuts = 0;
    std::optional<Account::Profile> profile() override { return who; }
    std::optional<std::string> teamName() override { return team; }
    bool onTeam() override { return member; }
    void signOut() override {
        ++signOuts;
        // The profile is replaced before the notification goes out, so whoever reads it in
        // response already finds the signed-out state. It is a present profile with its first
        // field false, which is not the same as no profile at all.
        who = Account::Profile{false, std::nullopt, std::nullopt, std::nullopt};
        platform::NotificationCenter::standard().post(Account::kAccountChanged);
    }
};

// Builds a signed-in profile. An absent name and an empty one stay distinct, and the table below
// depends on that difference.
Account::Profile person(std::optional<std::string> email, std::optional<std::string> name) {
    return Account::Profile{true, std::move(email), std::move(name), std::nullopt};
}

class AccountBlockTest : public kit::testing::KitTest {
protected:
    // Shared with the block through options(), so a field changed after construction is what the
    // block reads at its next rebuild.
    std::shared_ptr<FakeBlockAccount> account = std::make_shared<FakeBlockAccount>();
    int logIns = 0;
    // Background work is parked here and runs only when a test calls it, which lets a test look at
    // the state between the click and the work.
    std::vector<std::function<void()>> jobs;

    // The callbacks capture the fixture, so a block built from these options must not outlive the
    // test. Each test keeps its blocks in local scope.
    AccountBlock::Options options() {
        AccountBlock::Options o;
        o.account = account;
        o.logIn = [this] { ++logIns; };
        o.background = [this](std::function<void()> body) { jobs.push_back(std::move(body)); };
        return o;
    }
    // Returns the first child with this type and object name that would be visible if the root
    // were shown, or null. isVisibleTo is needed because these tests do not show the block
    // themselves, and plain isVisible is false under a hidden parent.
    template <class T>
    static T* shown(QWidget& root, const char* name) {
        // Goes through all matches, because a hidden widget of the same name may come before the
        // visible one.
        for (auto* w : root.findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(&root)) return w;
        return nullptr;
    }
};

TEST_F(AccountBlockTest, FormsNamesAndTeamLine) {
    // The light variants are the expected values, so the palette check below holds only while the
    // block is drawn in the light appearance.
    const QColor label = kit::SystemColor::label().light;
    const QColor secondary = kit::SystemColor::secondaryLabel().light;
    struct Case {
        const char* name;
        std::optional<Account::Profile> who;
        std::optional<std::string> team;
        bool member;
        bool logIn;
        QString text;           // the name label's text
        QString initial;        // the avatar's letter
        // Also selects the expected colour: label when true, secondaryLabel when false.
        bool medium;            // the name label's weight
        bool teamLine;
    };
    // An empty name and a missing one both show the address, but only the missing one loses the
    // medium weight. The avatar takes the first whole character in upper case: "e" plus a
    // combining accent keeps its accent, and a sharp s becomes the two letters "SS".
    const std::vector<Case> cases = {
        {"nobody", std::nullopt, std::nullopt, false, true, {}, {}, false, false},
        {"signed in without an address", person(std::nullopt, "Ana"), std::nullopt, false, true, {}, {}, false, false},
        {"signed out", Account::Profile{false, "a@b.c", "Ana", std::nullopt}, std::nullopt, false, true, {}, {}, false, false},
        {"named", person("ana@example.com", "ana Lind"), std::nullopt, false, false, "ana Lind", "A", true, false},
        {"empty name", person("zed@example.com", ""), std::nullopt, false, false, "zed@example.com", "Z", true, false},
        {"no name", person("zed@example.com", std::nullopt), std::nullopt, false, false, "zed@example.com", "Z", false, false},
        {"decomposed accent", person("e@example.com", "e\u0301lodie"), std::nullopt, false, false,
         QString::fromUtf8("e\u0301lodie"), QString::fromUtf8("E\u0301"), true, false},
        {"sharp s", person("s@example.com", "\u00DFtraße"), std::nullopt, false, false, QString::fromUtf8("\u00DFtraße"),
         QStringLiteral("SS"), true, false},
        {"team name, not on the team", person("t@example.com", "Tom"), "Harbor", false, false, "Tom", "T", true, false},
        {"on the team", person("t@example.com", "Tom"), "Harbor", true, false, "Tom", "T", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        account->who = c.who;
        account->team = c.team;
        account->member = c.member;
        // The account fields must be set before this line, as the checks below run straight after
        // construction without pumping the queue.
        AccountBlock block(options());
        EXPECT_EQ(shown<QAbstractButton>(block, "logIn") != nullptr, c.logIn);
        // A team name alone is not enough; the line also needs membership, as the two "Tom" cases
        // show.
        EXPECT_EQ(shown<QWidget>(block, "teamLine") != nullptr, c.teamLine);
        if (c.teamLine) { EXPECT_EQ(shown<QLabel>(block, "teamLabel")->text(), QStringLiteral("Harbor")); }
        if (c.logIn) {
            EXPECT_EQ(shown<QWidget>(block, "avatar"), nullptr);
            // Stops here because the checks below dereference the profile and its address, which
            // some log-in cases lack.
            continue;
        }
        auto* name = shown<QLabel>(block, "name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), c.text);
        // The tooltip carries the address even when the label shows a name.
        EXPECT_EQ(name->toolTip().toStdString(), *c.who->email);
        EXPECT_EQ(name->font().weight() == QFont::Medium, c.medium);
        EXPECT_EQ(name->palette().color(QPalette::WindowText), c.medium ? label : secondary);
        auto* avatar = shown<QWidget>(block, "avatar");
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->accessibleName(), c.initial);
        EXPECT_NE(shown<QAbstractButton>(block, "logOut"), nullptr);
    }
}

TEST_F(AccountBlockTest, AnAccountChangeRebuildsAndLogOutSignsOut) {
    AccountBlock block(options());
    ASSERT_NE(shown<QAbstractButton>(block, "logIn"), nullptr);
    shown<QAbstractButton>(block, "logIn")->click();
    EXPECT_EQ(logIns, 1);

    account->who = person("ana@example.com", "Ana");
    platform::NotificationCenter::standard().post(Account::kAccountChanged);
    EXPECT_NE(shown<QAbstractButton>(block, "logIn"), nullptr);  // delivered on the main queue
    env.runPending();
    ASSERT_NE(shown<QAbstractButton>(block, "logOut"), nullptr);
    // One build at construction and one for the change; a single post must not cause more.
    EXPECT_EQ(block.builds(), 2);

    shown<QAbstractButton>(block, "logOut")->click();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(account->signOuts, 0);  // never on the main thread
    // Running the parked job signs out and posts the change; the rebuild itself still waits for
    // runPending.
    jobs.front()();
    env.runPending();
    EXPECT_EQ(account->signOuts, 1);
    EXPECT_NE(shown<QAbstractButton>(block, "logIn"), nullptr);
    EXPECT_EQ(shown<QWidget>(block, "avatar"), nullptr);
}

TEST_F(AccountBlockTest, RendersSignedInAndOut) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(appearance);
        account->who = person("ana.lindqvist@example.com", "Ana Lindqvist");
        account->team = "Harbor Press";
        account->member = true;
        {
            AccountBlock block(options());
            const QImage image = render(block, appearance, "signed-in", QSize(200, 64));
            auto* avatar = shown<QWidget>(block, "avatar");
            ASSERT_NE(avatar, nullptr);
            const QPoint at = avatar->mapTo(&block, QPoint(0, 0));
            // The circle's fill beside its letter, and the name drawn to its right.
            EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, at.x() + 4, at.y() + 12),
                                                kit::Brand::emberDeep(), 12));
            EXPECT_GT(kit::testing::countPixels(image, QRectF(at.x(), at.y(), 24, 24), kit::Brand::onEmber(), 40), 4);
            // The team line's people, in the brand's text colour.
            auto* icon = shown<QWidget>(block, "teamIcon");
            ASSERT_NE(icon, nullptr);
            EXPECT_GT(kit::testing::countPixels(image, QRectF(icon->mapTo(&block, QPoint(0, 0)), QSizeF(icon->size())),
                                                kit::Brand::marigoldText().resolve(appearance), 40),
                      10);
            // Starts 32 right of the avatar's left edge, past its width of 24, so the letter
            // cannot be counted as part of the name.
            EXPECT_GT(kit::testing::countPixels(image, QRectF(at.x() + 32, at.y(), 150, 14),
                                                kit::SystemColor::label().resolve(appearance), 60),
                      20);
        }
        // The signed-in block has already been destroyed with its scope. The team name stays set,
        // and the block must show the log-in form all the same.
        account->who = std::nullopt;
        account->member = false;
        {
            AccountBlock block(options());
            const QImage image = render(block, appearance, "signed-out", QSize(200, 40));
            auto* button = shown<QWidget>(block, "logIn");
            ASSERT_NE(button, nullptr);
            const QRectF r(button->mapTo(&block, QPoint(0, 0)), QSizeF(button->size()));
            EXPECT_GT(kit::testing::countPixels(image, r, kit::SystemColor::label().resolve(appearance), 60), 20);
        }
    }
}

}  // namespace
}  // namespace scrivlet::account
