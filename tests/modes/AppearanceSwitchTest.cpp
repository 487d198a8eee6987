// The main window built in light and then switched to dark against one built in dark: every tab
// looks the same, so no card, tile, chart, chip or rule keeps a colour from the appearance it was
// built in. (The running window's own check is the live one; this finds the view that is wrong.)
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/LayerView.h"
#include "modes/DashboardSample.h"
#include "modes/MainWindowSample.h"
#include "desktop/render/RenderHarness.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

namespace scrivlet::modes {
namespace {

// Runs each test once per main window tab and judges rendered pixels rather than widget
// properties. A test sets the appearance, takes a tab's content from a sample window, has
// picture() lay it out and render it, then hands the content back to the window it came from. The
// appearance outlives a single test, so TearDown puts it back to light even when an assertion
// ended the test early.
class AppearanceSwitch : public ::testing::TestWithParam<windows::Tab> {
protected:
    void TearDown() override { render::useAppearance(kit::Appearance::light); }

    // Goes through a PNG in the temporary folder and reads it back, so the name must differ
    // between pictures of one test. A failed render is recorded without stopping the test.
    QImage picture(QWidget& content, const std::string& name) {
        render::layOut(content);
        const std::string path = (temp_ / (name + ".png")).string();
        EXPECT_EQ(render::renderWindowContent(content, path), 0) << name;
        QImage image(QString::fromStdString(path));
        // With the variable set to an existing folder, a copy outlives the temporary one; a failed
        // save is ignored.
        if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"); keep && *keep)
            image.save(QString::fromStdString(std::string(keep) + "/switch-" + name + ".png"));
        return image;
    }

    scrivlet::testing::TempDir temp_;
};

TEST_P(AppearanceSwitch, AWindowSwitchedToDarkLooksLikeOneBuiltInDark) {
    const windows::Tab tab = GetParam();
    const std::string name(windows::title(tab));
    const auto pose = DashboardSample::pose("counted");

    render::useAppearance(kit::Appearance::light);
    MainWindowSample before;
    QWidget* switched = before.window->renderForReview(tab);
    ASSERT_TRUE(switched);
    // The layout in light has to come before the switch: it gives the views the chance to take on
    // light colours that the switch must then replace.
    render::layOut(*switched);
    render::useAppearance(kit::Appearance::dark);
    const QImage afterSwitch = picture(*switched, name + " switched");

    MainWindowSample fresh;
    QWidget* built = fresh.window->renderForReview(tab);
    ASSERT_TRUE(built);
    const QImage builtDark = picture(*built, name + " built dark");

    // The limit of 0.005 is half a percent: in an image of 1,000,000 pixels, up to 5,000 may
    // differ.
    const double share = scrivlet::testing::differingShare(afterSwitch, builtDark);
    EXPECT_LE(share, 0.005) << name << ": " << share * 100 << " % of the pixels differ";
    before.window->giveBack(switched);
    fresh.window->giveBack(built);
}

// Secondary text on the panes' cards and tiles reads at 4.5:1 or more in both appearances.
TEST_P(AppearanceSwitch, SecondaryTextOnCardsStandsAtFourAndAHalfToOne) {
    const windows::Tab tab = GetParam();
    const auto pose = DashboardSample::pose("counted");
    for (auto appearance : {kit::Appearance::light, kit::Appearance::dark}) {
        const char* name = appearance == kit::Appearance::dark ? "dark" : "light";
        render::useAppearance(appearance);
        MainWindowSample main;
        QWidget* content = main.window->renderForReview(tab);
        ASSERT_TRUE(content);
        const QImage image = picture(*content, std::string(windows::title(tab)) + " " + name).convertToFormat(QImage::Format_RGB32);
        // Starts above 21:1, the highest contrast there is, so the first label measured replaces
        // it. A tab with no matching label keeps 100 and passes.
        double lowest = 100;
        std::string faintest;
        for (QLabel* label : content->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(content) || label->text().isEmpty() || !label->pixmap().isNull()) continue;
            // Secondary text is recognised by its colour alone, resolved for the appearance of
            // this round.
            if (label->palette().color(QPalette::WindowText) != kit::SystemColor::secondaryLabel().resolve(appearance)) continue;
            bool onCard = false;
            for (QWidget* up = label->parentWidget(); up && !onCard; up = up->parentWidget())
                onCard = dynamic_cast<kit::LayerView*>(up) != nullptr;
            if (!onCard) continue;
            const QRect shown = QRect(label->mapTo(content, QPoint(0, 0)), label->size()).intersected(content->rect());
            // Only a cut in height skips a label; one cut at the side is measured on the part that
            // shows.
            if (shown.height() < label->height()) continue;  // scrolled out of the sheet
            // The picture has two pixels per point: a label at (10, 20) sized 80x16 is read at
            // (20, 40), sized 160x32.
            const double c = scrivlet::testing::inkContrast(image, QRect(shown.topLeft() * 2, shown.size() * 2));
            if (c < lowest) lowest = c, faintest = label->text().toStdString();
        }
        std::printf("%s, %s: the faintest secondary text on a card stands at %.2f:1 (\"%s\")\n",
                    std::string(windows::title(tab)).c_str(), name, lowest, faintest.c_str());
        EXPECT_GE(lowest, 4.5) << name << ": \"" << faintest << "\"";
        main.window->giveBack(content);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTab, AppearanceSwitch, ::testing::ValuesIn(windows::kAllTabs),
                         [](const ::testing::TestParamInfo<windows::Tab>& info) {
                             std::string name(windows::title(info.param));
                             // Test names may not contain spaces.
                             std::erase(name, ' ');
                             return name;
                         });

}  // namespace
}  // namespace scrivlet::modes
