// The hero banner: bubbles and their places, the serif title, the mood pictures and their cache,
// the pills, and the entrance played on the fixture main queue.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/Workspace.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

const std::vector<std::string> kSevenApps{"Gmail", "Slack", "Notion", "LinkedIn", "ChatGPT", "Messages", "Telegram"};

class HeroBannerTest : public KitTest {
protected:
    ~HeroBannerTest() override { Workspace::install({}); }
    static std::unique_ptr<HeroBanner> banner(std::vector<std::string> apps, std::vector<HeroBanner::Action> actions = {}) {
        return std::make_unique<HeroBanner>("Write like *you*", "Body text", std::move(actions), apps, HeroBanner::Mood::marigold, 720, 200);
    }
};

TEST_F(HeroBannerTest, AtMostSixBubblesAtTheirPlaces) {
    auto b = banner(kSevenApps);
    ASSERT_EQ(b->bubbles().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& place = HeroBanner::places()[i];
        const QRect frame = b->restingFrame(i);
        EXPECT_EQ(frame.width(), place.diameter);
        EXPECT_NEAR(720 - (frame.x() + frame.width() / 2.0), place.x, 0.5) << "centre x points in from the right";
        EXPECT_EQ(frame.y(), place.y);
        EXPECT_EQ(b->bubbles()[i]->geometry(), frame);
        EXPECT_EQ(b->bubbles()[i]->alpha(), 0) << "bubbles start transparent";
    }
    EXPECT_EQ(banner({"Gmail", "Slack"})->bubbles().size(), 2u);
}

TEST_F(HeroBannerTest, TheTitleTogglesItalicsAtEveryAsterisk) {
    struct Row {
        const char* title;
        const char* text;
        std::vector<bool> italic;  // per character of the shown text
    };
    const Row table[] = {
        {"Write like *you*", "Write like you", {false, false, false, false, false, false, false, false, false, false, false, true, true, true}},
        {"*Hi* there", "Hi there", {true, true, false, false, false, false, false, false}},
        {"a**b", "ab", {false, false}},  // two asterisks side by side toggle twice
        {"plain", "plain", {false, false, false, false, false}},
    };
    for (const Row& r : table) {
        const AttributedText t = HeroBanner::serif(r.title, 28);
        EXPECT_EQ(t.text(), QString::fromUtf8(r.text));
        for (int i = 0; i < t.text().size(); ++i) {
            EXPECT_EQ(t.fontAt(i).italic(), r.italic[static_cast<std::size_t>(i)]) << r.title << " at " << i;
            EXPECT_EQ(t.fontAt(i).family(), QStringLiteral("DejaVu Serif"));
            EXPECT_NEAR(t.fontAt(i).letterSpacing(), -0.4, 1.0 / 64) << "Qt keeps spacing in 64ths";
            EXPECT_EQ(t.colorAt(i), QColor(Qt::white));
        }
    }
}

TEST_F(HeroBannerTest, PicturesAreCachedByMoodAndSize) {
    const QImage a = HeroBanner::picture(HeroBanner::Mood::amber, QSizeF(300, 120));
    const QImage b = HeroBanner::picture(HeroBanner::Mood::amber, QSizeF(300.7, 120.2));
    EXPECT_EQ(a.cacheKey(), b.cacheKey()) << "the key drops fractions";
    EXPECT_NE(a.cacheKey(), HeroBanner::picture(HeroBanner::Mood::amber, QSizeF(301, 120)).cacheKey());
    EXPECT_NE(a.cacheKey(), HeroBanner::picture(HeroBanner::Mood::honey, QSizeF(300, 120)).cacheKey());
    EXPECT_EQ(a.size(), QSize(600, 240));
}

TEST_F(HeroBannerTest, PicturesAreBlurredAndDarkenedOnTheTextSide) {
    const QImage pic = HeroBanner::picture(HeroBanner::Mood::marigold, QSizeF(400, 160)).convertToFormat(QImage::Format_ARGB32);
    // Neighbouring pixels differ very little: the glows are blurred smooth.
    int steep = 0;
    for (int x = 1; x < pic.width(); ++x)
        if (std::abs(pic.pixelColor(x, 160).red() - pic.pixelColor(x - 1, 160).red()) > 6) ++steep;
    EXPECT_EQ(steep, 0);
    // The left edge lies under the shade, so it is darker than the warm glow at the right.
    EXPECT_LT(pic.pixelColor(4, 160).lightness(), pic.pixelColor(pic.width() * 3 / 4, 160).lightness());
}

TEST_F(HeroBannerTest, PillsKeepTheirLookWhenRenamed) {
    int opened = 0;
    auto b = banner({}, {{"Open", true, [&] { ++opened; }}, {"Later", false, {}}});
    ASSERT_EQ(b->pills().size(), 2u);
    HeroBanner::Pill* primary = b->pills()[0];
    EXPECT_EQ(primary->sizeHint().height(), 32);
    const int before = primary->sizeHint().width();
    primary->rename("Open the profile");
    EXPECT_EQ(primary->sizeHint().width(),
              static_cast<int>(std::ceil(Fonts::textWidth(Fonts::system(13, Weight::semibold), "Open the profile"))) + 28);
    EXPECT_GT(primary->sizeHint().width(), before);
    EXPECT_TRUE(primary->isPrimary());
    EXPECT_TRUE(colorNear(primary->titleColor(), QColor(31, 23, 15), 1));
    EXPECT_NEAR(primary->background().alphaF(), 0.9, 0.003);
    EXPECT_EQ(b->pills()[1]->titleColor(), QColor(Qt::white));
    primary->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(banner({})->pills().empty());
}

TEST_F(HeroBannerTest, AppIconsComeFromKnownBundlesElseTiles) {
    std::vector<std::string> asked;
    Workspace::install({{}, {}, [&](const std::string& id) -> std::optional<QImage> {
                            asked.push_back(id);
                            if (id != "com.apple.Safari") return std::nullopt;
                            QImage img(4, 4, QImage::Format_ARGB32);
                            img.fill(Qt::blue);
                            return img;
                        }});
    EXPECT_TRUE(HeroBanner::appIcon("Safari").has_value());
    EXPECT_FALSE(HeroBanner::appIcon("Chrome").has_value()) << "known but not installed";
    EXPECT_FALSE(HeroBanner::appIcon("Zoom Workplace").has_value()) << "known to no table";
    EXPECT_EQ(asked, (std::vector<std::string>{"com.apple.Safari", "com.google.Chrome"}));
}

TEST_F(HeroBannerTest, TheSpringIsCriticallyDampedWithAHalfSecondResponse) {
    const Animation rise = HeroBanner::spring("transform.translation.y", -14, 0);
    ASSERT_TRUE(rise.spring.has_value());
    EXPECT_NEAR(rise.spring->stiffness, 194.9551486634935, 1e-9);
    EXPECT_NEAR(rise.spring->damping, 27.925268031909273, 1e-9);
    EXPECT_DOUBLE_EQ(rise.duration, rise.spring->settlingDuration());
    EXPECT_DOUBLE_EQ(rise.valueAt(0), -14);
    EXPECT_NEAR(rise.valueAt(rise.duration), 0, 1e-9);
    for (double t = 0; t < rise.duration; t += 0.01) EXPECT_LE(rise.valueAt(t), 1e-9) << "no overshoot";
}

TEST_F(HeroBannerTest, TheEntranceFadesAndRaisesTheBubblesOnceInTurn) {
    QWidget window;
    auto* b = new HeroBanner("Title", "Body", {}, {"Gmail", "Slack", "Notion"}, HeroBanner::Mood::honey, 720, 200, &window);
    window.show();
    EXPECT_TRUE(b->played());
    step(0.08 - 0.001);
    EXPECT_EQ(b->bubbles()[0]->alpha(), 0);
    step(0.001);
    EXPECT_EQ(b->bubbles()[0]->alpha(), 0) << "the fade starts at 0";
    EXPECT_EQ(b->bubbles()[0]->geometry().y(), b->restingFrame(0).y() + 14) << "14 points below its place";
    EXPECT_EQ(b->bubbles()[1]->alpha(), 0) << "the next bubble waits 0.07 s more";
    step(0.15);
    EXPECT_NEAR(b->bubbles()[0]->alpha(), kEaseInEaseOut(0.5), 1e-6);
    EXPECT_LT(b->bubbles()[0]->geometry().y(), b->restingFrame(0).y() + 14);
    step(1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(b->bubbles()[i]->alpha(), 1);
        EXPECT_EQ(b->bubbles()[i]->geometry(), b->restingFrame(i));
    }
    window.hide();
    window.show();
    EXPECT_EQ(env.queue().timerCount(), 0u) << "a banner plays its entrance once";
}

TEST_F(HeroBannerTest, WithReducedMotionBubblesFadeButDoNotMove) {
    Motion::setReduced(true);
    QWidget window;
    auto* b = new HeroBanner("Title", "Body", {}, {"Gmail"}, HeroBanner::Mood::amber, 720, 200, &window);
    window.show();
    step(0.08);
    EXPECT_EQ(b->bubbles()[0]->geometry(), b->restingFrame(0));
    step(0.1);
    EXPECT_GT(b->bubbles()[0]->alpha(), 0);
    EXPECT_EQ(b->bubbles()[0]->geometry(), b->restingFrame(0));
}

TEST_F(HeroBannerTest, RendersTheBannerWithItsBubbles) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        QWidget window;
        auto* b = new HeroBanner("Write like *you*, faster", "Your rewrites this week, and where you use them.",
                                 {{"Open", true, {}}, {"Later", false, {}}}, {"Gmail", "Slack", "Notion"}, HeroBanner::Mood::marigold,
                                 720, 200, &window);
        window.resize(720, 200);
        window.show();
        step(2);
        const QImage img = render(*b, a, "banner");
        ASSERT_EQ(img.size(), QSize(1440, 400));
        // The rounded corner shows the window background, the picture fills the rest.
        EXPECT_TRUE(colorNear(pixelAt(img, 0.5, 0.5), SystemColor::windowBackground().resolve(a), 3));
        // The bubble's middle shows the Gmail tile's red through the translucent white.
        const QRect first = b->restingFrame(0);
        const QColor middle = pixelAt(img, first.center().x() - 8, first.center().y() - 8);
        EXPECT_GT(middle.red(), 180);
        EXPECT_LT(middle.green(), 120);
        // The primary pill is nearly white.
        const QPoint pill = b->pills()[0]->mapTo(b, QPoint(4, 16));
        EXPECT_TRUE(colorNear(pixelAt(img, pill.x(), pill.y()), QColor(240, 240, 240), 20));
    }
}

}  // namespace
}  // namespace scrivlet::kit
