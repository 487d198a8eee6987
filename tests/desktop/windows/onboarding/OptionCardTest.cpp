// The option card: the chosen style wins over hovering, the action goes out on the press, the
// compact and check box forms, and its three looks drawn in both appearances.
#include "desktop/windows/onboarding/OptionCard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::pixelAt;

// Cards are built directly and driven by synthesized Qt events, which are handled before the
// sending helper returns, so a result can be read on the next line. Colours are read from the
// card's style(); after setChosen() the tests call restyle() before reading it again. The last
// test draws three cards in a column and samples pixels instead. The application's theme is shared
// by the whole process: that test changes it, and the destructor sets it back to light for
// whatever runs next.
class OptionCardTest : public kit::testing::KitTest {
protected:
    ~OptionCardTest() override { kit::Theme::setApplication(Appearance::light); }
    static void enter(QWidget& w) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&w, &e);
    }
    static void leave(QWidget& w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
    // Only the press is sent, so a card that waited for the release would not fire here. The
    // button is passed twice: as the one that caused the event and as the set held down.
    static void press(QWidget& w, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(20, 10), w.mapToGlobal(QPointF(20, 10)), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    // The width of 516 is also what the later checks measure the check box's square from.
    static OptionCard::Options look(bool compact, bool checkbox) {
        OptionCard::Options o;
        o.width = 516;
        o.compact = compact;
        o.checkbox = checkbox;
        return o;
    }
};

TEST_F(OptionCardTest, ChosenWinsOverHoverAndThePressActsAtOnce) {
    int fired = 0;
    OptionCard card(3, "Never", "None, anywhere.", "nosign", true,
                    [&](OptionCard& c) {
                        ++fired;
                        EXPECT_EQ(c.index(), 3);
                    },
                    look(true, false));
    // A copy taken before any hovering, so the comparisons below are with the chosen look alone.
    const auto chosen = card.style();
    EXPECT_EQ(chosen.border, kit::Brand::marigold());
    enter(card);
    EXPECT_TRUE(card.hovered());
    EXPECT_EQ(card.style().border, chosen.border);
    EXPECT_EQ(card.style().background, chosen.background);
    EXPECT_EQ(card.style().icon, chosen.icon);

    // Hovering an unchosen card lightens it; leaving puts the plain look back.
    card.setChosen(false);
    // No leave event has been sent since enter(), so the card is still hovered and this restyle
    // gives the hover look.
    card.restyle();
    const auto hovered = card.style();
    leave(card);
    const auto plain = card.style();
    EXPECT_NE(hovered.background, plain.background);
    EXPECT_NE(hovered.border, plain.border);
    EXPECT_EQ(plain.border, kit::Brand::hudRaisedEdge().resolve(Appearance::light));

    // The right button goes first, while the count is still 0, so a card that reacted to it would
    // show at once.
    press(card, Qt::RightButton);
    EXPECT_EQ(fired, 0);
    press(card);  // no release: the press alone acts
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(card.pressScale(), 1) << "the box gives only while the press is drawn";
}

TEST_F(OptionCardTest, CompactAndCheckBoxForms) {
    OptionCard full(0, "Bullet points", "Two points or more, one per line.", "list.bullet", false, {}, look(false, false));
    OptionCard compact(0, "Bullet points", "Two points or more, one per line.", "list.bullet", false, {}, look(true, false));
    // Texts, symbol and width are the same in both, so only the padding differs: 2 x 13 - 2 x 9 =
    // 8.
    EXPECT_EQ(full.height() - compact.height(), 8) << "13 points above and below, or 9";
    EXPECT_EQ(full.width(), 516);
    EXPECT_FALSE(full.hasCheckbox());
    EXPECT_FALSE(full.style().tickBorder.isValid()) << "no square without a check box";

    OptionCard box(1, "Lead with the ask", "The question first.", "arrow.up.to.line", false, {}, look(true, true));
    // Transparent is a valid colour, unlike the default QColor of a card without a check box. An
    // empty square and no square therefore stay distinguishable.
    EXPECT_EQ(box.style().tickFill, QColor(Qt::transparent));
    EXPECT_FALSE(box.style().tickMark);
    box.setChosen(true);
    box.restyle();
    EXPECT_EQ(box.style().tickFill, kit::Brand::marigold());
    EXPECT_TRUE(box.style().tickMark);
    // A long label wraps before it reaches the square.
    OptionCard longer(2, QString("Keep it short ").repeated(8), "", "scissors", false, {}, look(true, true));
    const QPoint labelEnd = longer.label().mapTo(&longer, QPoint(longer.label().width(), 0));
    // The square is 20 wide and ends 16 before the right edge, so it starts at 516 - 16 - 20 =
    // 480.
    EXPECT_LT(labelEnd.x(), 516 - 16 - 20);
    EXPECT_GT(longer.label().lineCount(), 1);
}

// The three looks side by side, light and dark: the chosen box is warm, the check drawn white on
// marigold, the label's ink present, and the dark cards stay dark.
TEST_F(OptionCardTest, RendersItsLooksInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        // Set before the cards are built, and the same appearance is passed to render().
        kit::Theme::setApplication(a);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        auto* chosen = new OptionCard(0, "In casual messages", "Chats yes, emails no.", "bubble.left.and.bubble.right",
                                      true, {}, look(true, true));
        auto* hovered = new OptionCard(1, "Use them freely", "Wherever they fit.", "sparkles", false, {}, look(true, true));
        auto* plain = new OptionCard(2, "Never", "None, anywhere.", "nosign", false, {}, look(false, false));
        // addWidget() makes column the parent, so the cards are deleted with it at the end of each
        // round.
        for (QWidget* w : {chosen, hovered, plain}) layout->addWidget(w);
        enter(*hovered);
        const QImage img = render(column, a, a == Appearance::dark ? "cards-dark" : "cards-light");
        const QColor window = kit::SystemColor::windowBackground().resolve(a);

        const QPoint c = chosen->mapTo(&column, QPoint(0, 0));
        // Four points below the top edge is still inside the padding of 9 (13 on the full card),
        // so the sample meets fill and not text.
        const QColor chosenFill = pixelAt(img, c.x() + 300, c.y() + 4);
        // In a neutral grey red and blue are equal, so the surplus of red shows the tint.
        EXPECT_GT(chosenFill.red(), chosenFill.blue() + 4) << "the chosen box is tinted marigold";
        EXPECT_TRUE(kit::testing::near(pixelAt(img, c.x() + 0.75, c.y() + chosen->height() / 2.0), kit::Brand::marigold(), 40))
            << "its border";
        // The same place as in the wrapping check: 36 from the right edge is the 16 margin plus
        // the 20 square, centred in the height.
        const QRectF tick(c.x() + 516 - 36, c.y() + (chosen->height() - 20) / 2.0, 20, 20);
        EXPECT_GT(kit::testing::countPixels(img, tick, Qt::white, 30), 8) << "the white check mark";
        EXPECT_GT(kit::testing::countPixels(img, tick, kit::Brand::marigold(), 30), 40) << "on a marigold square";

        const QPoint h = hovered->mapTo(&column, QPoint(0, 0));
        const QPoint p = plain->mapTo(&column, QPoint(0, 0));
        const QColor hoveredFill = pixelAt(img, h.x() + 300, h.y() + 4);
        const QColor plainFill = pixelAt(img, p.x() + 300, p.y() + 4);
        EXPECT_FALSE(kit::testing::near(hoveredFill, plainFill, 1)) << "the hovered box is lighter";
        // value() runs from 0 to 255, so each appearance must stay well on its own side.
        if (a == Appearance::dark) EXPECT_LT(plainFill.value(), 90);
        else EXPECT_GT(plainFill.value(), 200);

        // The label's ink is drawn.
        const QPoint l = plain->label().mapTo(&column, QPoint(0, 0));
        // The wide tolerance of 70 also counts the softened edges of the letters.
        EXPECT_GT(kit::testing::countPixels(img, QRectF(l, plain->label().size()), kit::SystemColor::label().resolve(a), 70), 10);
    }
}

}  // namespace
}  // namespace scrivlet::onboarding
