// The window-building helpers: text roles, titled cards, separators, bullets, buttons and wash.
#include <gtest/gtest.h>

#include <QLabel>

#include "KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

// Adds nothing to KitTest; the name groups these tests. Cards, headers, bullets and washes come
// back as raw pointers with no parent, so each test puts them in a unique_ptr or gives them a
// parent that deletes them.
class WindowKitTest : public KitTest {};

TEST_F(WindowKitTest, RolesHaveTheirSizesAndWeights) {
    struct Row {
        WindowKit::Role role;
        double size;
        QFont::Weight weight;
    };
    // The half-point sizes matter: a font that rounded 12.5 to 12 or 13 on its way through
    // Fonts::size would miss the tolerance of 1e-6.
    const Row table[] = {
        {WindowKit::Role::display, 27, QFont::DemiBold}, {WindowKit::Role::headline, 26, QFont::Bold},
        {WindowKit::Role::title, 17, QFont::DemiBold},   {WindowKit::Role::heading, 14, QFont::DemiBold},
        {WindowKit::Role::body, 12.5, QFont::Normal},    {WindowKit::Role::footnote, 11.5, QFont::Normal},
        {WindowKit::Role::label, 11.5, QFont::Medium},
    };
    for (const Row& r : table) {
        const QFont f = WindowKit::font(r.role);
        EXPECT_NEAR(Fonts::size(f), r.size, 1e-6);
        EXPECT_EQ(f.weight(), r.weight);
    }
}

TEST_F(WindowKitTest, EverySectionSymbolIsDrawn) {
    // The loop below only visits entries that are there, so the count is what catches a section
    // dropped from the table. Adding a section means raising it.
    EXPECT_EQ(WindowKit::sectionSymbols().size(), 16u);
    for (const auto& [title, symbol] : WindowKit::sectionSymbols()) EXPECT_TRUE(Symbols::has(symbol)) << title;
}

TEST_F(WindowKitTest, ACardTitledByATableTextGetsItsHeader) {
    struct Row {
        const char* title;
        bool header;
    };
    // The title is looked up by its exact text: another case or a doubled space already misses,
    // and the label then stays in the card as it was given.
    for (const Row& r : {Row{"Last 14 days", true}, Row{"last 14 days", false}, Row{"Last 14  days", false}, Row{"Anything", false}}) {
        auto* label = new QLabel(r.title);
        std::unique_ptr<WindowKit::Card> card(WindowKit::card({label}, 300, false, false));
        ASSERT_EQ(card->items().size(), 1u);
        // Without a header the label itself is the first item; with one, the first item is a new
        // widget that has taken the label in.
        EXPECT_EQ(card->items()[0] != label, r.header) << r.title;
        if (r.header) {
            EXPECT_EQ(label->parentWidget()->parentWidget(), card.get()) << "the label sits in the header";
            std::vector<LayerView*> badges;  // (the kit's views have no meta-object of their own)
            // A search for LayerView would go by the meta-object it inherits and could not tell a
            // badge from a plain widget, so each child is cast instead.
            for (QWidget* w : card->items()[0]->findChildren<QWidget*>())
                if (auto* v = dynamic_cast<LayerView*>(w)) badges.push_back(v);
            ASSERT_EQ(badges.size(), 1u);
            EXPECT_EQ(badges[0]->symbol(), "calendar");
            EXPECT_EQ(badges[0]->size(), QSize(24, 24));
        }
    }
}

// The label's text is one that gets a header when it comes first, as the test above shows. In
// second place it is left alone.
TEST_F(WindowKitTest, OnlyTheFirstViewCanBeATitle) {
    auto* spacer = new QWidget;
    auto* label = new QLabel("Last 14 days");
    std::unique_ptr<WindowKit::Card> card(WindowKit::card({spacer, label}, 300, false, false));
    EXPECT_EQ(card->items()[0], spacer);
    EXPECT_EQ(card->items()[1], label);
}

// A separator goes between neighbours, so n views give 2n - 1 items: one view stays one, three
// become five with the lines at indexes 1 and 3. A card with no views gets no line and still has
// its width.
TEST_F(WindowKitTest, SeparatorsStandBetweenViews) {
    std::unique_ptr<WindowKit::Card> one(WindowKit::card({new QLabel("a")}, 300, true, false));
    EXPECT_EQ(one->items().size(), 1u);
    std::unique_ptr<WindowKit::Card> three(WindowKit::card({new QLabel("a"), new QLabel("b"), new QLabel("c")}, 300, true, false));
    ASSERT_EQ(three->items().size(), 5u);
    for (std::size_t i : {1u, 3u}) EXPECT_EQ(three->items()[i]->size(), QSize(272, 1)) << "28 points narrower than the card";
    std::unique_ptr<WindowKit::Card> empty(WindowKit::card({}, 250, true, true));
    EXPECT_TRUE(empty->items().empty());
    EXPECT_EQ(empty->width(), 250);
}

TEST_F(WindowKitTest, CardFillsDependOnAppearanceAndAccent) {
    struct Row {
        Appearance appearance;
        bool accent;
        double alpha;  // hudRaised's own alpha (dark 0.16, light 0.97) times the card's
    };
    // Each alpha is a product: dark 0.16 × 0.6 = 0.096 and light 0.97 × 0.7 = 0.679 with the
    // accent, dark 0.16 × 0.34 = 0.0544 and light 0.97 × 0.62 = 0.6014 without it. A change of
    // hudRaised's own alpha therefore moves two of the rows.
    for (const Row& r : {Row{Appearance::dark, true, 0.096}, Row{Appearance::light, true, 0.679},
                         Row{Appearance::dark, false, 0.0544}, Row{Appearance::light, false, 0.6014}}) {
        Theme::setApplication(r.appearance);
        std::unique_ptr<WindowKit::Card> card(WindowKit::card({}, 200, false, r.accent));
        EXPECT_NEAR(card->fillColor().alphaF(), r.alpha, 0.003);
        EXPECT_EQ(card->borderWidth(), r.accent ? 1.5 : 1);
    }
    // A card built in one appearance takes the other's fill when that one comes.
    Theme::setApplication(Appearance::light);
    std::unique_ptr<WindowKit::Card> card(WindowKit::card({}, 200, false, false));
    // The appearance is set on the card alone, while the application stays light. A fill worked
    // out once at building would still read 0.6014 here.
    Theme::set(card.get(), Appearance::dark);
    EXPECT_NEAR(card->fillColor().alphaF(), 0.0544, 0.003);
    EXPECT_EQ(card->borderColor(), Brand::hudRaisedEdge().dark);
}

TEST_F(WindowKitTest, AnUnknownSymbolGivesAnEmptyBadge) {
    auto* title = new QLabel("Title");
    std::unique_ptr<QWidget> header(WindowKit::sectionHeader(title, "no.such.symbol"));
    const QImage img = render(*header, Appearance::light, "header");
    // The rendered image is opaque, so the badge's translucent colour has to be blended with the
    // window behind it before the two can be compared. The badge is 24 points wide at the left
    // edge, which puts its middle at x = 12.
    const QColor badge = testing::over(withAlpha(Brand::marigold(), 0.16), SystemColor::windowBackground().light);
    EXPECT_TRUE(colorNear(pixelAt(img, 12, header->height() / 2.0), badge, 3)) << "the badge's middle is plain";
}

TEST_F(WindowKitTest, BulletLinesHangUnderTheFirstLetter) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        std::unique_ptr<WindowKit::BulletLabel> bullet(WindowKit::bullet("A bullet long enough to wrap onto a second and third line.", 160));
        const QImage img = render(*bullet, a, "bullet");
        EXPECT_LE(bullet->width(), 160);
        EXPECT_GT(bullet->height(), 30) << "it wraps";
        const QColor window = SystemColor::windowBackground().resolve(a);
        // The bullet's column holds ink only on the first line; the text column on every line.
        auto inkIn = [&](QRectF r) { return (r.width() * r.height() * 4) - testing::countPixels(img, r, window, 12); };
        // Takes the text to wrap to exactly three lines at this width; a longer text or another
        // width needs another divisor.
        const double line = bullet->height() / 3.0;
        EXPECT_GT(inkIn(QRectF(0, 0, 12, line)), 0);
        EXPECT_EQ(inkIn(QRectF(0, line, 12, bullet->height() - line)), 0);
        EXPECT_GT(inkIn(QRectF(13, line, 40, line)), 0);
    }
}

TEST_F(WindowKitTest, WashFadesFromTheTop) {
    std::unique_ptr<WindowKit::Wash> none(WindowKit::wash(30, 0));
    none->resize(60, 30);
    const QImage clear = render(*none, Appearance::light, "clear");
    EXPECT_TRUE(colorNear(pixelAt(clear, 30, 1), SystemColor::windowBackground().light, 1)) << "strength 0 is transparent";
    std::unique_ptr<WindowKit::Wash> wash(WindowKit::wash(30, 0.5));
    wash->resize(60, 30);
    // At two pixels to a point, y = 29.6 falls in the last row of the 30-point wash, where the
    // colour must be gone. The row at y = 0 must have the full strength.
    const QImage img = render(*wash, Appearance::dark, "wash", QSize(60, 30));
    EXPECT_TRUE(colorNear(pixelAt(img, 30, 0), testing::over(withAlpha(Brand::marigold(), 0.5), SystemColor::windowBackground().dark), 4));
    EXPECT_TRUE(colorNear(pixelAt(img, 30, 29.6), SystemColor::windowBackground().dark, 3));
}

TEST_F(WindowKitTest, ButtonsRunTheirActions) {
    int runs = 0;
    std::unique_ptr<PillButton> filled(WindowKit::filledButton("Save", [&] { ++runs; }));
    std::unique_ptr<PillButton> quiet(WindowKit::quietButton("Cancel"));
    EXPECT_EQ(filled->style(), PillButton::Style::primary);
    EXPECT_EQ(quiet->style(), PillButton::Style::secondary);
    filled->click();
    quiet->click();
    // Both buttons were clicked, but the quiet one was made without an action, so its click must
    // neither fail nor count.
    EXPECT_EQ(runs, 1);
}

TEST_F(WindowKitTest, RendersATitledCardInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        Theme::setApplication(a);
        auto* title = new QLabel("Where you use it");
        title->setFont(WindowKit::font(WindowKit::Role::heading));
        QWidget root;
        auto* card = WindowKit::card({title, WindowKit::bullet("Mostly in mail.", 200)}, 260, true, true);
        // From here the root owns the card and deletes it at the end of the round, so no
        // unique_ptr holds it.
        card->setParent(&root);
        card->move(10, 10);
        root.resize(280, card->sizeHint().height() + 20);
        render::layOut(root);
        // The card must have its final size before the drawing, because the sample points below
        // are worked out from its height.
        card->adjustSize();
        const QImage img = render(root, a, "card", root.size());
        const QColor fill = testing::over(card->fillColor(), SystemColor::windowBackground().resolve(a));
        // Ten points in from the right edge, beyond the reach of the 200-point bullet, so that
        // only the fill is sampled.
        EXPECT_TRUE(colorNear(pixelAt(img, 10 + 250, 10 + card->height() / 2.0), fill, 4)) << "the card's fill";
        // The border is drawn over the card's fill, so it is blended with the fill and not with
        // the bare window. The sample at 10.5 lies inside its 1.5 points.
        const QColor border = testing::over(withAlpha(Brand::marigold(), 0.55), fill);
        EXPECT_TRUE(colorNear(pixelAt(img, 10.5, 10 + card->height() / 2.0), border, 12)) << "the accent border";
    }
}

}  // namespace
}  // namespace scrivlet::kit
