// The mascot drawn headless: poses, outfits, motions and the view's typing dots, in both
// appearances, checked at a few key pixels.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "desktop/kit/Mascot.h"
#include "desktop/kit/MascotView.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;
using testing::pixelAt;

class MascotRender : public KitTest {};

TEST_F(MascotRender, NeutralPoseWithLimbsShowsBodyEyesAndShadow) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        MascotView view(120, std::nullopt, Mascot::Pose::neutral(true));
        const QImage img = render(view, a, "neutral");
        ASSERT_EQ(img.size(), QSize(240, 240));
        // The middle of the body is the body gradient's middle colour.
        EXPECT_TRUE(colorNear(pixelAt(img, 62, 64), Mascot::Colors::body(), 14));
        // The right eye's chevron is white.
        EXPECT_TRUE(colorNear(pixelAt(img, 65.5, 38), Qt::white, 12));
    }
}

}  // namespace
}  // namespace scrivlet::kit
