#include "KitTestSupport.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "desktop/kit/AppMark.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::kit::testing {

namespace {
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        render::prepareEnvironment();
        static int argc = 1;
        static char name[] = "test_desktop";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        Keyboard::install();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const gQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string safeName(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    return s;
}
}  // namespace

KitTest::KitTest() {
    Theme::setApplication(Appearance::light);
    Motion::setReduced(false);
    Transparency::setReduced(false);
    Charts::setStill(false);
}

KitTest::~KitTest() {
    Theme::setApplication(Appearance::light);
    Motion::setReduced(false);
    Charts::setStill(false);
}

void KitTest::step(double seconds) {
    env.advance(platform::Seconds(seconds));
    FrameDriver::tick();
}

std::filesystem::path KitTest::folder() const {
    if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"); keep && *keep) {
        std::filesystem::create_directories(keep);
        return keep;
    }
    return temp_.path();
}

QImage KitTest::render(QWidget& view, Appearance appearance, const std::string& name, std::optional<QSize> size) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string file = safeName(std::string(info->test_suite_name()) + "-" + info->name() + "-" + name +
                                      (appearance == Appearance::dark ? "-dark" : "-light")) +
                             ".png";
    const std::filesystem::path path = folder() / file;
    const int status = render::renderView(view, appearance, size, name, path.string());
    EXPECT_EQ(status, 0) << path;
    QImage image(QString::fromStdString(path.string()));
    EXPECT_FALSE(image.isNull()) << path;
    return image.convertToFormat(QImage::Format_ARGB32);
}

QColor pixelAt(const QImage& image, double x, double y) {
    const int px = static_cast<int>(std::floor(x * render::kPixelRatio));
    const int py = static_cast<int>(std::floor(y * render::kPixelRatio));
    if (px < 0 || py < 0 || px >= image.width() || py >= image.height()) return QColor();
    return image.pixelColor(px, py);
}

double inkContrast(const QImage& image, const QRectF& region, double scale) {
    const QRect pixels = QRectF(region.x() * scale, region.y() * scale, region.width() * scale, region.height() * scale)
                             .toAlignedRect()
                             .intersected(image.rect());
    double darkest = 2, lightest = -1;
    QColor dark, light;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double l = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
            if (l < darkest) darkest = l, dark = c;
            if (l > lightest) lightest = l, light = c;
        }
    return dark.isValid() && light.isValid() ? contrast(dark, light) : 1;
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

::testing::AssertionResult colorNear(const QColor& actual, const QColor& expected, int tolerance) {
    if (near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.name(QColor::HexArgb).toStdString() << " is not near "
                                         << expected.name(QColor::HexArgb).toStdString();
}

int countPixels(const QImage& image, const QRectF& region, const QColor& color, int tolerance) {
    int n = 0;
    const int x0 = static_cast<int>(region.left() * render::kPixelRatio), x1 = static_cast<int>(region.right() * render::kPixelRatio);
    const int y0 = static_cast<int>(region.top() * render::kPixelRatio), y1 = static_cast<int>(region.bottom() * render::kPixelRatio);
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            if (near(image.pixelColor(x, y), color, tolerance)) ++n;
    return n;
}

double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& top, const QColor& background) {
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return static_cast<int>(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), background.red()), mix(top.green(), background.green()), mix(top.blue(), background.blue()));
}

}  // namespace scrivlet::kit::testing
