// The palette (one object per colour, aliases included), dynamic colours per appearance, and the
// two drawn marks.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

#include "KitTestSupport.h"
#include "desktop/kit/Brand.h"

namespace scrivlet::kit {
namespace {

TEST(Brand, AliasesAreTheSameColourObject) {
    const QColor& marigold = Brand::marigold();
    EXPECT_EQ(&marigold, &Brand::ember());
    EXPECT_EQ(&Brand::action(), &Brand::ember());
    EXPECT_EQ(&Brand::onMarigold(), &Brand::onEmber());
    EXPECT_EQ(&Brand::actionEdge(), &Brand::emberDeep());
    EXPECT_EQ(&Brand::marigoldText(), &Brand::emberText());
    EXPECT_EQ(Brand::ember(), QColor(0xEE, 0x6A, 0x12));
    EXPECT_NEAR(Brand::hudVeil().alphaF(), 0.76, 0.001);
}

TEST(Brand, DynamicColoursFollowTheAppearance) {
    EXPECT_EQ(Brand::emberText().resolve(Appearance::dark), Brand::emberTextDark());
    EXPECT_EQ(Brand::emberText().resolve(Appearance::light), Brand::emberDeep());
    const QColor raisedDark = Brand::hudRaised().resolve(Appearance::dark);
    const QColor raisedLight = Brand::hudRaised().resolve(Appearance::light);
    EXPECT_EQ(raisedDark.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(raisedDark.alphaF(), 0.16, 0.003);
    EXPECT_NEAR(raisedLight.alphaF(), 0.97, 0.003);
    EXPECT_NEAR(Brand::hudTrack().resolve(Appearance::dark).alphaF(), 0.30, 0.003);
    EXPECT_NEAR(Brand::hudTrack().resolve(Appearance::light).alphaF(), 0.055, 0.003);
    EXPECT_FALSE(isDark(std::nullopt)) << "no appearance counts as light";
}

TEST(Brand, ChevronGeometryScalesTheDesignSquare) {
    const Brand::Mark m = Brand::chevronShape(13);
    EXPECT_DOUBLE_EQ(m.size.width(), 4.0625);
    EXPECT_DOUBLE_EQ(m.size.height(), 13);
    EXPECT_DOUBLE_EQ(m.lineWidth, 1.38125);
    ASSERT_EQ(m.strokes.size(), 1u);
    EXPECT_EQ(m.strokes[0][1], QPointF(3.046875, 6.5)) << "the tip";
}

TEST(Brand, MenuBarMarkAtSixteenIsTheDesignSquare) {
    const Brand::Mark m = Brand::menuBarMarkShape(16);
    EXPECT_EQ(m.size, QSizeF(16, 16));
    EXPECT_DOUBLE_EQ(m.lineWidth, 1.7);
    ASSERT_EQ(m.strokes.size(), 2u);
    EXPECT_EQ(m.strokes[0][1], QPointF(7.25, 8));
    EXPECT_EQ(m.strokes[1][1], QPointF(12.25, 8));
    // Drawn with y pointing down the polylines open to the left: the ends are above and below the tip.
    EXPECT_EQ(m.strokes[0][0], QPointF(4, 4.5));
    EXPECT_EQ(m.strokes[0][2], QPointF(4, 11.5));
}

class BrandImages : public testing::KitTest {};

TEST_F(BrandImages, TemplateMarksAreBlackStrokesThatTint) {
    const QImage mark = Brand::menuBarMark(16);
    EXPECT_EQ(mark.size(), QSize(32, 32)) << "made at two device pixels per point";
    EXPECT_EQ(mark.devicePixelRatio(), kImageScale);
    const QColor tip = mark.pixelColor(14, 16);  // (7, 8) in points, on the first chevron's stroke
    EXPECT_GT(tip.alpha(), 200);
    EXPECT_EQ(tip.rgb() & 0xFFFFFF, 0u);
    EXPECT_EQ(mark.pixelColor(0, 0).alpha(), 0);
    const QImage tinted = Brand::tinted(mark, Brand::ember());
    EXPECT_TRUE(testing::colorNear(tinted.pixelColor(14, 16).toRgb(), QColor(0xEE, 0x6A, 0x12, tip.alpha()), 3));
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(Brand::chevron(17).size(), QSize(11, 34)) << "5.3125 points wide, rounded up in pixels";
}

TEST_F(BrandImages, ApplicationIconIsTheWhiteMarkOnAnOrangeTile) {
    for (int pixels : {16, 48, 512}) {
        SCOPED_TRACE(pixels);
        const QImage icon = Brand::applicationIcon(pixels);
        ASSERT_EQ(icon.size(), QSize(pixels, pixels));
        EXPECT_EQ(icon.devicePixelRatio(), 1.0) << "icon files are read pixel for pixel";
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << "the tile's corner is rounded off";
        // The first chevron's tip, (7.25, 8) of the 16-point design, is white on the tile.
        const double side = pixels <= 24 ? pixels : pixels * 0.875;
        const double inset = (pixels - side) / 2;
        const QColor tip = icon.pixelColor(int(inset + side * 7 / 16), int(inset + side / 2));
        EXPECT_TRUE(testing::colorNear(tip, QColor(Qt::white), 40)) << tip.name().toStdString();
        // Between the chevrons' ends, below the mark: the tile's orange.
        const QColor tile = icon.pixelColor(pixels / 2, int(inset + side * 14 / 16));
        EXPECT_EQ(tile.alpha(), 255);
        EXPECT_GT(tile.red(), 200);
        EXPECT_LT(tile.blue(), 80);
    }
}

// The tray's tile is edged so that it stands out at 3:1 or more on a light and on a black panel,
// all round its edge (the orange alone reads about 2:1 on a light panel).
TEST_F(BrandImages, TheTrayTileHasAnEdgeThatStandsOutOnLightAndBlackPanels) {
    for (const QColor panel : {QColor(0xF2, 0xF2, 0xF2), QColor(Qt::black)}) {
        for (int pixels : {16, 22, 24, 32, 48}) {
            SCOPED_TRACE(panel.name().toStdString() + " " + std::to_string(pixels));
            QImage shown(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            shown.fill(panel);
            QPainter(&shown).drawImage(0, 0, Brand::trayIcon(pixels));
            const double side = pixels <= 24 ? pixels : pixels * 0.875;
            const int first = int(std::ceil((pixels - side) / 2));
            const int last = pixels - 1 - first;
            // The first opaque pixel inward from each side, halfway along it.
            const QColor edges[] = {shown.pixelColor(first, pixels / 2), shown.pixelColor(last, pixels / 2),
                                    shown.pixelColor(pixels / 2, first), shown.pixelColor(pixels / 2, last)};
            for (const QColor& e : edges) EXPECT_GE(testing::contrast(e, panel), 3.0) << e.name().toStdString();
        }
    }
}

}  // namespace
}  // namespace scrivlet::kit
