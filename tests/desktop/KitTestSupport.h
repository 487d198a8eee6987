#pragma once
// Shared by the interface kit's tests: one QApplication for the whole test program (on the
// offscreen platform TestMain selects), a fixture clock and main queue per test, the kit's
// process-wide switches put back between tests, and renders through the render harness.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/kit/Appearance.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "support/TempDir.h"

namespace scrivlet::kit::testing {

class KitTest : public ::testing::Test {
protected:
    KitTest();
    ~KitTest() override;

    platform::fixture::FixtureEnvironment env;

    // Advances the fixture clock (running what falls due on the main queue) and then runs one
    // animation frame, as the frame timer would at that instant.
    void step(double seconds);

    // Renders the view through the render harness in an appearance (at its fixed size or its
    // fitting size) into the test's folder, and reads the picture back. The file is named after
    // the test and `name`. Set SCRIVLET_KEEP_RENDERS to a folder to keep the pictures there.
    QImage render(QWidget& view, Appearance appearance, const std::string& name, std::optional<QSize> size = std::nullopt);
    std::filesystem::path folder() const;

private:
    scrivlet::testing::TempDir temp_;
};

// The colour of the device pixel under a point (in points) of a render at the pinned scale.
QColor pixelAt(const QImage& image, double x, double y);
// Whether two colours are within `tolerance` on every channel (0–255), alpha included.
bool near(const QColor& a, const QColor& b, int tolerance = 3);
::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance = 3);
// How many device pixels of a region (in points) are within the tolerance of a colour.
int countPixels(const QImage& image, const QRectF& region, const QColor& color, int tolerance = 24);
// The contrast ratio of two opaque colours (1 to 21), from their relative luminance.
double contrast(const QColor& a, const QColor& b);
// The strongest contrast the ink in a region (in points, `scale` pixels a point) reaches against
// what is behind it: its darkest and its lightest pixel, as a reader's eye meets text or a mark.
double inkContrast(const QImage& image, const QRectF& region, double scale);
// The colour a translucent colour shows over an opaque background.
QColor over(const QColor& top, const QColor& background);

}  // namespace scrivlet::kit::testing
