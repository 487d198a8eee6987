// The pieces not rendered elsewhere, through the render harness in both appearances: the brand
// marks and symbol set, app tiles, the register poses, the underline tabs and the week strip.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPainter>

#include "KitTestSupport.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/StreakWeek.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/UnderlineTabs.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

// Paints something with a painter, at a fixed size, in the widget's appearance.
class Canvas final : public QWidget {
public:
    Canvas(QSize size, std::function<void(QPainter&, const QWidget&)> paint) : paint_(std::move(paint)) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> paint_;
};

class KitRenders : public KitTest {};

TEST_F(KitRenders, MarksAndSymbolsDrawInTheLabelColour) {
    const std::vector<std::string> names = Symbols::names();
    // Ten symbols a row; the brand marks under the last row, however many the set has.
    const double marksTop = 8 + 34.0 * static_cast<double>((names.size() + 9) / 10) + 2;
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        Canvas canvas(QSize(34 * 10 + 8, static_cast<int>(marksTop) + 30), [&](QPainter& p, const QWidget& w) {
            const QColor ink = SystemColor::label().resolve(&w);
            for (std::size_t i = 0; i < names.size(); ++i)
                Symbols::draw(p, names[i], QRectF(8 + (i % 10) * 34.0, 8 + (i / 10) * 34.0, Symbols::size(names[i], 24).width(), 24), ink);
            Brand::draw(p, Brand::menuBarMarkShape(16), QPointF(8, marksTop), ink);
            Brand::draw(p, Brand::chevronShape(13), QPointF(40, marksTop + 1.5), Brand::ember());
        });
        const QImage img = render(canvas, a, "symbols");
        const QColor ink = testing::over(SystemColor::label().resolve(a), SystemColor::windowBackground().resolve(a));
        // "square.grid.2x2.fill" fills its top-left square; "arrow.right.circle.fill" cuts its
        // arrow out of the disc (so the disc's middle shows the background).
        const auto find = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
        const auto origin = [&](std::ptrdiff_t i) { return QPointF(8 + (i % 10) * 34.0, 8 + (i / 10) * 34.0); };
        const QPointF grid = origin(find("square.grid.2x2.fill"));
        EXPECT_TRUE(colorNear(pixelAt(img, grid.x() + 6, grid.y() + 6), ink, 6));
        const QPointF arrow = origin(find("arrow.right.circle.fill"));
        EXPECT_TRUE(colorNear(pixelAt(img, arrow.x() + 4, arrow.y() + 12), ink, 6)) << "the disc";
        EXPECT_TRUE(colorNear(pixelAt(img, arrow.x() + 12, arrow.y() + 12), SystemColor::windowBackground().resolve(a), 6))
            << "the arrow is cut out";
        const QPointF flame = origin(find("flame.fill"));
        EXPECT_TRUE(colorNear(pixelAt(img, flame.x() + 10, flame.y() + 16), ink, 6)) << "the flame's body";
        EXPECT_TRUE(colorNear(pixelAt(img, 8 + 7.25, marksTop + 8), ink, 40)) << "the first chevron's tip";
    }
}

TEST_F(KitRenders, TilesKeepTheirColoursInBothAppearances) {
    const char* names[] = {"LinkedIn", "Gmail", "Slack", "Everything else", "zoom"};
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        AppMark::resetForTesting();
        Canvas canvas(QSize(5 * 50, 50), [&](QPainter& p, const QWidget&) {
            for (int i = 0; i < 5; ++i) AppMark::tile(names[i]).paint(&p, QRect(i * 50 + 2, 2, 46, 46));
        });
        const QImage img = render(canvas, a, "tiles");
        for (int i = 0; i < 5; ++i) {
            const QColor corner = pixelAt(img, i * 50 + 2 + 46 * 8 / 64.0, 25);  // inside the left edge
            EXPECT_TRUE(colorNear(corner, AppMark::tileContent(names[i]).color, 3)) << names[i];
        }
        EXPECT_TRUE(colorNear(pixelAt(img, 1, 1), SystemColor::windowBackground().resolve(a), 1)) << "outside the rounded square";
    }
}

TEST_F(KitRenders, RegisterPosesWearTheirOutfits) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        std::vector<MascotView*> views;
        for (Formality f : allCases<Formality>()) {
            views.push_back(new MascotView(60, std::nullopt, Mascot::pose(f)));
            layout->addWidget(views.back());
        }
        const QImage img = render(row, a, "registers");
        ASSERT_EQ(img.size(), QSize(360, 120));
        // Without limbs a design point (x, y) lands at 1.25(x − 13), 1.25(y + 8), scaled by 0.5.
        const auto at = [](int view, double x, double y) { return QPointF(view * 60 + 0.5 * 1.25 * (x - 13), 0.5 * 1.25 * (y + 8)); };
        const QPointF crown = at(0, 60, 15);   // the cap's crown, over the body's top
        const QPointF knot = at(2, 60, 73);    // the bow tie's knot, over the body's bottom
        EXPECT_TRUE(colorNear(pixelAt(img, crown.x(), crown.y()), Mascot::Colors::ink(), 12)) << "casual wears the cap";
        EXPECT_TRUE(colorNear(pixelAt(img, knot.x(), knot.y()), Mascot::Colors::ink(), 12)) << "formal wears the bow tie";
        const QPointF bare = at(1, 60, 73);
        EXPECT_FALSE(colorNear(pixelAt(img, bare.x(), bare.y()), Mascot::Colors::ink(), 40)) << "neutral wears nothing";
    }
}

TEST_F(KitRenders, UnderlineTabsAndWeekStrip) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        Theme::setApplication(a);
        QWidget root;
        auto* column = new QHBoxLayout(&root);
        auto* tabs = new UnderlineTabs({"Profile", "Rules", "Habits"}, 1, [](int) {});
        column->addWidget(tabs, 0, Qt::AlignTop);
        auto* week = new StreakWeek;
        week->set({true, false, true, true, false, true, false});
        column->addWidget(week);
        const QImage img = render(root, a, "tabs-week");
        const QColor label = testing::over(SystemColor::label().resolve(a), SystemColor::windowBackground().resolve(a));
        const QRectF underline = tabs->underlineRect()->translated(tabs->mapTo(&root, QPoint(0, 0)));
        EXPECT_TRUE(colorNear(pixelAt(img, underline.center().x(), underline.center().y()), label, 6));
        const QPoint firstDot = week->dots()[0]->mapTo(&root, QPoint(0, 0));
        EXPECT_TRUE(colorNear(pixelAt(img, firstDot.x() + 4, firstDot.y() + 12), Brand::marigold(), 6));
        const QPoint today = week->dots()[6]->mapTo(&root, QPoint(0, 0));
        EXPECT_TRUE(colorNear(pixelAt(img, today.x() + 0.5, today.y() + 12), Brand::marigold(), 40)) << "today's outline";
        EXPECT_TRUE(colorNear(pixelAt(img, today.x() + 12, today.y() + 12),
                              testing::over(withAlpha(SystemColor::label().resolve(a), 0.07), SystemColor::windowBackground().resolve(a)), 4))
            << "today's faint middle";
    }
}

}  // namespace
}  // namespace scrivlet::kit
