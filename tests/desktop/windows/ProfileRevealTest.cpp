// The one-time profile reveal on the fixture and the virtual clock: shown once, 4.5 s after the
// first claim, never when a rewrite is in flight then; what its content shows for a profile; its
// buttons and Return; the chip row's wrapping; and its renders in both appearances.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include "../KitTestSupport.h"
#include "core/formats/LogCapture.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/ChipRow.h"
#include "desktop/windows/ProfileReveal.h"
#include "platform/fixture/FixtureDesktop.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

using kit::Appearance;
using platform::Seconds;

// Numbered from 1, so tests can tell by name which words were kept: the eighth chip has to read
// "word8". Zero gives an empty list.
std::vector<std::string> words(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back("word" + std::to_string(i));
    return out;
}

// The 24 samples turn up again in the reveal's text as "From 24 of your own drafts". The
// vocabulary size decides the chips and their heading, the observations decide the quote card, and
// either may be empty.
Memory::Profile profile(int vocabulary, std::vector<std::string> observations = {}) {
    Memory::Profile p;
    p.voice = "Short, warm, to the point.";
    p.samplesSeen = 24;
    p.vocabulary = words(vocabulary);
    p.observations = std::move(observations);
    return p;
}

// Holds a reveal with its two hooks wired to plain members: busy is read when the reveal asks, and
// opened counts the visits to the profile. Tests move the virtual clock to reach the delayed
// showing, or call show() to skip the claim and the delay.
class ProfileRevealTest : public kit::testing::KitTest {
protected:
    ProfileRevealTest() : desktop(env.clockPtr()) {
        desktop.install();
        Memory::setFileOverride((memoryFolder.path() / "memory.json").string());
        reveal->onOpenProfile = [this] { ++opened; };
        reveal->isBusy = [this] { return busy; };
    }
    ~ProfileRevealTest() override {
        // The reveal goes first, and the events its teardown leaves are run while the desktop and
        // the memory folder still exist.
        reveal.reset();
        QApplication::processEvents();
        Memory::setFileOverride(std::nullopt);
    }

    // Collects the widgets of one C++ type that haven't been hidden explicitly. It asks isHidden()
    // and not isVisible(), because content that was built but never shown has no visible widgets
    // at all. Without a name, descendants of any name are considered.
    template <class T>
    std::vector<T*> visible(QWidget* in, const char* name = nullptr) const {
        std::vector<T*> out;
        // The chip views carry no meta-object of their own: told apart by their C++ type.
        for (auto* w : in->findChildren<QWidget*>(name ? QString::fromLatin1(name) : QString()))
            if (auto* t = dynamic_cast<T*>(w); t && !w->isHidden()) out.push_back(t);
        return out;
    }
    // An absent label and an empty one both give an empty string, so callers can't tell them
    // apart.
    QString text(QWidget* in, const char* name) const {
        auto* l = in->findChild<kit::WrappingLabel*>(QString::fromLatin1(name));
        return l ? l->fullText() : QString();
    }

    scrivlet::testing::LogCapture log;
    scrivlet::testing::TempDir memoryFolder;
    platform::fixture::FixtureDesktop desktop;
    std::shared_ptr<ProfileReveal> reveal = ProfileReveal::create();
    bool busy = false;
    int opened = 0;
};

TEST_F(ProfileRevealTest, TheFirstClaimShowsTheRevealFourAndAHalfSecondsLaterAndNeverAgain) {
    reveal->offerIfFirstTime();  // nothing learnt yet: nothing to claim
    // Well past the 4.5 seconds, so a window wrongly scheduled would have appeared by now.
    env.advance(Seconds(10));
    EXPECT_EQ(reveal->window(), nullptr);

    Memory::seedForReview(profile(12));
    reveal->offerIfFirstTime();
    // Stops one millisecond short of the moment; the next step of 0.001 reaches it. Together they
    // pin the delay from both sides.
    env.advance(Seconds(4.499));
    EXPECT_EQ(reveal->window(), nullptr);
    env.advance(Seconds(0.001));
    QWidget* window = reveal->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowTitle().isEmpty());
    // Untitled, it still reads to a screen reader as a frame with a name, not a nameless filler.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(window);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Window);
    EXPECT_EQ(read->text(QAccessible::Name), "It has learned how you write");
    // Equal minimum and maximum sizes are what fix a Qt window's size.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    const auto m = log.messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "profile reveal shown"), 1);

    // Twelve kept words show the first eight, none removable; no observations, no quote card.
    const auto chips = visible<Chip>(window);
    // Twelve words were seeded, but the reveal stops at eight.
    ASSERT_EQ(chips.size(), 8u);
    EXPECT_EQ(chips.front()->word(), "word1");
    EXPECT_EQ(chips.back()->word(), "word8");
    for (auto* chip : chips) EXPECT_FALSE(chip->removable());
    EXPECT_TRUE(visible<QWidget>(window, "quoteCard").empty());
    EXPECT_EQ(text(window, "title"), "It has learned how you write");
    EXPECT_EQ(text(window, "lede"), "From 24 of your own drafts. Every rewrite from here on carries this, so the "
                                    "results sound like you rather than like a model.");

    // Later changes of the memory show nothing.
    window->close();
    // Lets the closing finish, after which the reveal no longer holds a window.
    QApplication::processEvents();
    EXPECT_EQ(reveal->window(), nullptr);
    reveal->offerIfFirstTime();
    env.advance(Seconds(10));
    EXPECT_EQ(reveal->window(), nullptr);
}

TEST_F(ProfileRevealTest, ARewriteInFlightAtTheMomentSpendsTheClaimWithoutAReveal) {
    Memory::seedForReview(profile(3));
    reveal->offerIfFirstTime();
    env.advance(Seconds(4));
    busy = true;
    // Brings the clock to 4.5 seconds with busy set only at 4. The reveal therefore has to ask at
    // the moment of showing, not at the moment of claiming.
    env.advance(Seconds(0.5));
    EXPECT_EQ(reveal->window(), nullptr);
    busy = false;
    reveal->offerIfFirstTime();
    env.advance(Seconds(10));
    EXPECT_EQ(reveal->window(), nullptr);
    // The claim is recorded in the memory although no window was shown, so the offer made after
    // the rewrite can't bring the reveal back.
    EXPECT_TRUE(Memory::snapshot().hasRevealed);
}

TEST_F(ProfileRevealTest, TheContentFollowsTheProfilesWordsAndObservations) {
    struct Row {
        int vocabulary;
        std::vector<std::string> observations;
        std::size_t chips;
        bool heading;
        QString quote;
    };
    // 8 and 9 words stand on either side of the limit and both give 8 chips. With no words, the
    // heading and the chip row are left out altogether. Two observations are joined by a space
    // into one quote.
    const Row rows[] = {
        {5, {}, 5, true, {}},
        {8, {}, 8, true, {}},
        {9, {}, 8, true, {}},
        {0, {}, 0, false, {}},
        {2, {"You open with the point.", "You sign off with your first name."}, 2, true,
         "You open with the point. You sign off with your first name."},
    };
    for (const auto& row : rows) {
        // The content is built without a window, so the test owns it and has to delete it.
        std::unique_ptr<QWidget> content(reveal->build(profile(row.vocabulary, row.observations)));
        EXPECT_EQ(visible<Chip>(content.get()).size(), row.chips) << row.vocabulary;
        EXPECT_EQ(!text(content.get(), "wordsHeading").isEmpty(), row.heading) << row.vocabulary;
        EXPECT_EQ(visible<ChipRow>(content.get()).size(), row.heading ? 1u : 0u) << row.vocabulary;
        auto* quote = content->findChild<kit::WrappingLabel*>(QStringLiteral("quote"));
        EXPECT_EQ(quote ? quote->fullText() : QString(), row.quote) << row.vocabulary;
        EXPECT_EQ(content->width(), 460);
    }
}

TEST_F(ProfileRevealTest, ReturnSeesTheWholeProfileAndNotNowOnlyCloses) {
    Memory::seedForReview(profile(4));
    // Return, and the keypad's Enter, which arrives with the keypad's modifier.
    const std::pair<int, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                          {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const auto& [key, modifiers] : keys) {
        // show() bypasses the one-time claim, which lets one test open the window several times.
        reveal->show();
        ASSERT_NE(reveal->window(), nullptr);
        QKeyEvent enter(QEvent::KeyPress, key, modifiers);
        // sendEvent() delivers the key straight to the window, without needing keyboard focus.
        QApplication::sendEvent(reveal->window(), &enter);
        QApplication::processEvents();
        EXPECT_EQ(reveal->window(), nullptr) << key;
    }
    // One visit to the profile for each of the two keys.
    EXPECT_EQ(opened, 2);

    reveal->show();
    ASSERT_NE(reveal->window(), nullptr);
    auto* notNow = reveal->window()->findChild<kit::PillButton*>(QStringLiteral("notNow"));
    ASSERT_NE(notNow, nullptr);
    notNow->click();
    QApplication::processEvents();
    EXPECT_EQ(reveal->window(), nullptr);
    // Still 2: "Not now" closes the window without calling the hook.
    EXPECT_EQ(opened, 2);

    // Without a way to the profile, "See the whole profile" only closes the window.
    reveal->onOpenProfile = nullptr;
    reveal->show();
    reveal->window()->findChild<kit::PillButton*>(QStringLiteral("seeProfile"))->click();
    QApplication::processEvents();
    EXPECT_EQ(reveal->window(), nullptr);
}

TEST_F(ProfileRevealTest, AChipRowNarrowerThanTwoChipsStacksThemSixPointsApart) {
    ChipRow row({"sincerely", "cheers"});
    // Qt holds back resize events for a hidden widget until it is shown, so the row is shown
    // before it is resized.
    row.show();
    const auto chips = row.chips();
    ASSERT_EQ(chips.size(), 2u);
    // The two widths without the gap between them, which is just too little for one line. If the
    // chips were 60 and 50 wide, 110 would stack them and 116 would hold them side by side.
    const int narrow = chips[0]->sizeHint().width() + chips[1]->sizeHint().width();
    row.resize(narrow, 24);
    // Both chips' heights plus the gap of 6 between the lines.
    const double twoLines = chips[0]->sizeHint().height() + chips[1]->sizeHint().height() + 6;
    EXPECT_DOUBLE_EQ(row.measured(), twoLines);
    EXPECT_EQ(chips[1]->x(), 0);
    EXPECT_EQ(chips[1]->y(), chips[0]->height() + 6);

    row.resize(narrow + 6, 24);  // room for both and the gap: one line
    EXPECT_DOUBLE_EQ(row.measured(), chips[0]->sizeHint().height());
    EXPECT_EQ(chips[1]->x(), chips[0]->width() + 6);

    // A row without words takes no height, not even that of an empty line.
    row.setWords({});
    EXPECT_DOUBLE_EQ(row.measured(), 0);
}

TEST_F(ProfileRevealTest, RemovableChipsNameTheirWordAndHandItToTheRow) {
    ChipRow row;
    std::vector<std::string> removed;
    // With a handler on the row, its chips get a remove button. The bare row built further down
    // serves as the plain chip to measure against.
    row.onRemove = [&](const std::string& word) { removed.push_back(word); };
    row.setWords({"Acme", "TL;DR"});
    const auto chips = row.chips();
    ASSERT_EQ(chips.size(), 2u);
    ASSERT_NE(chips[1]->removeButton(), nullptr);
    EXPECT_EQ(chips[1]->removeButton()->accessibleName(), "Remove TL;DR");
    EXPECT_EQ(chips[1]->removeButton()->toolTip(), "Stop keeping “TL;DR” as written");
    // The same word in a row without a handler differs only in the space after it, 22 - 8 = 14.
    // The temporary row lives to the end of the expression, long enough for its chip to be
    // measured.
    EXPECT_EQ(chips[1]->sizeHint().width() - ChipRow(std::vector<std::string>{"TL;DR"}).chips()[0]->sizeHint().width(),
              14) << "22 points trailing instead of 8";
    // The row receives the word itself, not its position, so the handler doesn't depend on the
    // order of the chips.
    chips[1]->pressRemove();
    EXPECT_EQ(removed, std::vector<std::string>{"TL;DR"});
}

TEST_F(ProfileRevealTest, RendersInLightAndDark) {
    // The observations are needed here: without them there is no quote card, and the accent bar
    // check below has nothing to read.
    Memory::seedForReview(profile(12, {"You keep emails short and skip the pleasantries.",
                                       "You sign off with your first name only."}));
    for (auto a : {Appearance::light, Appearance::dark}) {
        // Takes the profile from the memory seeded above, and the caller owns the widget it
        // returns.
        std::unique_ptr<QWidget> content(reveal->renderForReview());
        const QImage image = render(*content, a, "reveal");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 460 * 2);
        // The wash is marigold along the top edge and gone by its foot.
        const QColor top = kit::testing::pixelAt(image, 230, 1);
        // Read in the middle of the top edge, one point down. A neutral colour has red and blue
        // about equal, so a lead of more than 10 for red shows a warm tint.
        EXPECT_GT(top.red(), top.blue() + 10) << (a == Appearance::dark ? "dark" : "light");
        // The quote card's accent bar.
        auto* card = content->findChild<QWidget*>(QStringLiteral("quoteCard"));
        ASSERT_NE(card, nullptr);
        // A point 13 in from the card's left edge at half its height, where the bar runs, mapped
        // into the content's coordinates to be looked up in the picture.
        const QPoint at = card->mapTo(content.get(), QPoint(13, card->height() / 2));
        EXPECT_TRUE(kit::testing::colorNear(kit::testing::pixelAt(image, at.x() + 0.5, at.y()), kit::Brand::marigold(), 40));
    }
}

}  // namespace
}  // namespace scrivlet::windows
