// Key labels from the current keyboard layout (the fixture's), and the drawn key caps.
#include <gtest/gtest.h>

#include <cmath>

#include "KitTestSupport.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeyboardLabels.h"
#include "desktop/kit/KeycapView.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

namespace scrivlet::kit {
namespace {

using platform::fixture::FixtureKeyboardLayout;
using platform::fixture::ScopedKeyboardLayout;

TEST(KeyboardLabels, ReadTheCurrentLayout) {
    struct Row {
        const char* layout;
        std::uint16_t key;
        std::optional<std::string> label;
    };
    const Row table[] = {
        {"us", 0, "A"},            // a letter prints upper-cased
        {"us", 16, "Y"},
        {"de", 16, "Z"},           // the German layout swaps Y and Z
        {"de", 27, "SS"},          // full upper-casing: ß becomes SS
        {"us", 18, "1"},
        {"us", 49, std::nullopt},  // space prints nothing visible
        {"us", 36, std::nullopt},  // return
        {"us", 48, std::nullopt},  // tab
        {"us", 99, std::nullopt},  // a key the layout does not map
    };
    for (const Row& r : table) {
        ScopedKeyboardLayout layout(std::string(r.layout) == "us" ? FixtureKeyboardLayout::usANSI() : FixtureKeyboardLayout::germanISO());
        EXPECT_EQ(KeyboardLabels::character(r.key), r.label) << r.layout << " key " << r.key;
    }
}

TEST(KeyboardLabels, NoLayoutGivesNoCharacters) {
    ScopedKeyboardLayout none(nullptr);
    EXPECT_FALSE(KeyboardLabels::character(0).has_value());
    EXPECT_EQ(KeyboardLabels::aboveTab(), "`");
}

TEST(KeyboardLabels, TheKeyAboveTabDependsOnTheKeyboardKind) {
    {
        ScopedKeyboardLayout us(FixtureKeyboardLayout::usANSI());
        EXPECT_EQ(KeyboardLabels::aboveTab(), "`");
    }
    {
        ScopedKeyboardLayout de(FixtureKeyboardLayout::germanISO());
        EXPECT_EQ(KeyboardLabels::aboveTab(), "^") << "an ISO keyboard's section key, as the layout prints it";
    }
    {
        ScopedKeyboardLayout isoSilent(std::make_shared<FixtureKeyboardLayout>(std::map<std::uint16_t, std::string>{{10, " "}}, true));
        EXPECT_EQ(KeyboardLabels::aboveTab(), "\xC2\xA7") << "an ISO key that prints nothing is labelled §";
    }
    {
        ScopedKeyboardLayout ansiSilent(std::make_shared<FixtureKeyboardLayout>(std::map<std::uint16_t, std::string>{}, false));
        EXPECT_EQ(KeyboardLabels::aboveTab(), "`");
    }
}

class Keycap : public testing::KitTest {};

TEST_F(Keycap, SizesFollowTheLabel) {
    const KeycapView one("1");
    EXPECT_EQ(one.size(), QSize(14, 14)) << "a digit in the 8.5-point font stays under the 14-point minimum";

    const KeycapView esc("esc");
    const double escWidth = Fonts::textWidth(Fonts::monospaced(8.5, Weight::semibold), "esc");
    EXPECT_GT(esc.width(), 14);
    EXPECT_EQ(esc.width(), static_cast<int>(std::ceil(escWidth) + 8));
    EXPECT_EQ(esc.labelFont(), Fonts::monospaced(8.5, Weight::semibold));

    const KeycapView tabSymbol(QStringLiteral("\u21E5"));
    EXPECT_EQ(tabSymbol.labelFont(), Fonts::system(11.5, Weight::bold)) << "a lone symbol is set bold at 11.5 points";
    const double symbolWidth = Fonts::textWidth(Fonts::system(11.5, Weight::bold), QStringLiteral("\u21E5"));
    EXPECT_EQ(tabSymbol.width(), static_cast<int>(std::ceil(std::max(14.0, 6 + std::ceil(symbolWidth) + 8))));
    EXPECT_EQ(KeycapView::extraWidthFor(QStringLiteral("\u21E5")), 6);
    EXPECT_EQ(KeycapView::extraWidthFor(QStringLiteral("A")), 0);
}

TEST_F(Keycap, ProminenceSetsTheAlphas) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        const auto strong = KeycapView::style(true, a);
        const auto plain = KeycapView::style(false, a);
        EXPECT_NEAR(strong.fill.alphaF(), 0.05, 0.002);
        EXPECT_NEAR(strong.edge.alphaF(), 0.22, 0.002);
        EXPECT_NEAR(strong.base.alphaF(), 0.24, 0.002);
        EXPECT_NEAR(strong.label.alphaF(), 0.92, 0.002);
        EXPECT_NEAR(plain.fill.alphaF(), 0.031, 0.002);
        EXPECT_NEAR(plain.edge.alphaF(), 0.1364, 0.002);
        EXPECT_NEAR(plain.base.alphaF(), 0.1488, 0.002);
        EXPECT_NEAR(plain.label.alphaF(), 0.62, 0.002);
        EXPECT_EQ(strong.label.rgb(), SystemColor::label().resolve(a).rgb()) << "colours derive from the label colour";
    }
}

TEST_F(Keycap, RendersALabelInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        KeycapView cap("esc");
        cap.setProminent(true);
        const QImage img = render(cap, a, "esc");
        EXPECT_EQ(img.size(), cap.size() * 2);
        const QColor bg = SystemColor::windowBackground().resolve(a);
        // The label's ink: pixels that differ clearly from the background, in the middle.
        int ink = 0;
        for (int y = 6; y < 20; ++y)
            for (int x = 6; x < img.width() - 6; ++x)
                if (!testing::near(img.pixelColor(x, y), bg, 60)) ++ink;
        EXPECT_GT(ink, 20);
        // The base line at the bottom is darker (light) or lighter (dark) than the background.
        const QColor base = testing::pixelAt(img, cap.width() / 2.0, 12.5);
        EXPECT_NE(base.rgb(), bg.rgb());
    }
}

}  // namespace
}  // namespace scrivlet::kit
