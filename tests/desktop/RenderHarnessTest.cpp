// The render harness: PNG files in the view's appearance, failures reported with their status,
// and the command-line conventions every render mode shares.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <filesystem>

#include "KitTestSupport.h"
#include "core/foundation/Log.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::render {
namespace {

using kit::Appearance;
using kit::testing::colorNear;
using kit::testing::pixelAt;

// Small widgets are drawn to images or PNG files, and the results are checked by pixel, size,
// return status and the exact text on stderr. renderWindowContent draws a view at the size it
// already has and returns 0, or 1 with a message; renderView also sets the appearance and the size
// and logs what it did. Stderr has to be captured before the call whose message is wanted. The
// option tests at the end need no widgets and use a plain TEST.
class RenderHarness : public kit::testing::KitTest {};

TEST_F(RenderHarness, LightAndDarkRendersDifferInTheirBackground) {
    QWidget view;
    view.resize(40, 30);
    const QImage light = render(view, Appearance::light, "plain");
    const QImage dark = render(view, Appearance::dark, "plain");
    ASSERT_EQ(light.size(), QSize(80, 60)) << "two device pixels per point";
    // An empty view paints only its background, and a tolerance of 0 asks for exactly the theme's
    // colour.
    EXPECT_TRUE(colorNear(pixelAt(light, 20, 15), kit::SystemColor::windowBackground().light, 0));
    EXPECT_TRUE(colorNear(pixelAt(dark, 20, 15), kit::SystemColor::windowBackground().dark, 0));
}

TEST_F(RenderHarness, TheViewsOwnAppearanceWinsOverTheApplications) {
    // The application and the view are given opposite appearances, so the background colour tells
    // which of the two was used.
    kit::Theme::setApplication(Appearance::light);
    QWidget view;
    view.resize(10, 10);
    kit::Theme::set(&view, Appearance::dark);
    const std::string path = (folder() / "own.png").string();
    ASSERT_EQ(renderWindowContent(view, path), 0);
    EXPECT_TRUE(colorNear(QImage(QString::fromStdString(path)).pixelColor(5, 5), kit::SystemColor::windowBackground().dark, 0));
}

TEST_F(RenderHarness, FailuresAreReportedWithAStatus) {
    QWidget view;
    view.resize(10, 10);
    // The parent folder does not exist, so the file cannot be opened for writing.
    const std::string missing = (folder() / "no-such-folder" / "x.png").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderWindowContent(view, missing), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(err.rfind("write failed: ", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(missing));

    QWidget empty;
    // A width of zero leaves no pixels to draw into, which fails before any file is written and
    // has its own message.
    empty.resize(0, 10);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderWindowContent(empty, (folder() / "empty.png").string()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "could not make a bitmap rep\n");
}

TEST_F(RenderHarness, AnExistingFileIsReplacedWhole) {
    const std::filesystem::path path = folder() / "replace.png";
    std::filesystem::remove(path);
    { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("old contents that are not a picture", f); std::fclose(f); }
    QWidget view;
    view.resize(12, 8);
    ASSERT_EQ(renderWindowContent(view, path.string()), 0);
    // Reading the file back as a picture shows that the old text is gone: 12 by 8 points become 24
    // by 16 pixels.
    EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), QSize(24, 16));
}

TEST_F(RenderHarness, RenderViewSizesLogsAndLaysOut) {
    // Set before the capture starts, so that the log line goes to stderr where the test can read
    // it.
    Log::resetForTesting(Log::Config{true, std::nullopt, "cli"});
    QWidget view;
    auto* column = new QVBoxLayout(&view);
    auto* label = new QLabel("Hello");
    column->addWidget(label);
    const std::string path = (folder() / "fit.png").string();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(renderView(view, Appearance::dark, std::nullopt, "greeting", path), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The log configuration is shared by the whole process, so it is put back before anything else
    // can log under this test's settings.
    Log::resetForTesting(Log::Config{});
    EXPECT_EQ(view.size(), view.sizeHint()) << "the fitting size";
    EXPECT_GT(label->width(), 0) << "laid out without an event loop";
    // The logged size is the widget's own, in points, not the doubled pixel size of the picture.
    const std::string expected = "rendered greeting " + std::to_string(view.width()) + "x" + std::to_string(view.height()) + " to " + path;
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(kit::Theme::effective(&view), Appearance::dark);

    // A given size wins over the fitting size that the same view took a moment ago.
    ASSERT_EQ(renderView(view, Appearance::light, QSize(230, 91), "fixed", path), 0);
    EXPECT_EQ(view.size(), QSize(230, 91));
}

// Places its label in resizeEvent, as views without a layout do.
class PlacesOnResize final : public QWidget {
public:
    PlacesOnResize() : label(new QLabel(QStringLiteral("Placed"), this)) {}
    QLabel* label;

protected:
    void resizeEvent(QResizeEvent*) override { label->setGeometry(10, 10, width() - 20, label->sizeHint().height()); }
};

TEST_F(RenderHarness, AHiddenViewIsCheckedWhereItsResizeWillPlaceItsChildren) {
    // A hidden widget's resize event waits until it is shown or drawn; the check must see the
    // children where the drawing will put them, not where they stood before.
    PlacesOnResize view;
    // Left like this, the label would reach x = 410 in a view 200 wide and be reported as clipped.
    view.label->setGeometry(10, 10, 400, 20);
    view.resize(200, 40);
    const std::string path = (folder() / "placed.png").string();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(renderWindowContent(view, path), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The pending resize was applied: 200 - 20 = 180, no longer the 400 set by hand.
    EXPECT_EQ(view.label->width(), 180);
}

TEST(RenderOptions, FollowTheCommandLineConventions) {
    using Args = CommandLine::Args;
    EXPECT_EQ(appearance(Args{"scrivlet", "--render-team", "/tmp/x.png", "--dark"}), Appearance::dark);
    // The whole argument must match; a longer one that merely begins with --dark leaves the
    // default, light.
    EXPECT_EQ(appearance(Args{"scrivlet", "--dark-ish"}), Appearance::light);
    EXPECT_EQ(option(Args{"scrivlet", "--tab", "rules", "--tab", "team"}, "--tab", "settings"), "rules") << "the first occurrence";
    EXPECT_EQ(option(Args{"scrivlet", "--render-window", "x.png", "--tab"}, "--tab", "overview"), "overview") << "last: the default";
    EXPECT_EQ(option(Args{"scrivlet", "--state", "--dark"}, "--state", "counted"), "--dark") << "whatever follows is the value";

    struct Row {
        Args args;
        long long page;
    };
    // A leading sign is accepted once, and a negative page is passed on as it is, so callers must
    // expect one. Words, an empty value, a doubled sign, a number too large for long long and a
    // missing value all give 0.
    const Row pages[] = {
        {{"scrivlet", "--page", "3"}, 3},
        {{"scrivlet", "--page", "+2"}, 2},
        {{"scrivlet", "--page", "-1"}, -1},
        {{"scrivlet", "--page", "two"}, 0},
        {{"scrivlet", "--page", ""}, 0},
        {{"scrivlet", "--page", "+-1"}, 0},
        {{"scrivlet", "--page", "99999999999999999999"}, 0},
        {{"scrivlet", "--page"}, 0},
        {{"scrivlet"}, 0},
    };
    for (const Row& r : pages) EXPECT_EQ(page(r.args), r.page) << (r.args.size() > 2 ? r.args[2] : "(none)");
}

}  // namespace
}  // namespace scrivlet::render
