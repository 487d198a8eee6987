// App icons (found through the desktop's lookups or the icon folder, cached, misses included) and
// the drawn tiles that stand in for them.
#include <gtest/gtest.h>

#include <QPainter>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KitTestSupport.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Workspace.h"

namespace scrivlet::kit {
namespace {

using testing::colorNear;
using testing::KitTest;

QImage square(QColor c) {
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

class AppMarkIcons : public KitTest {
protected:
    AppMarkIcons() {
        AppMark::resetForTesting();
        AppMark::setIconFolder(icons_.path());
    }
    ~AppMarkIcons() override {
        Workspace::install({});
        AppMark::resetForTesting();
    }
    void writeIcon(const std::string& file, QColor c) { square(c).save(QString::fromStdString((icons_.path() / file).string()), "PNG"); }

    scrivlet::testing::TempDir icons_;
};

TEST_F(AppMarkIcons, AnEmptyNameIsNeitherSearchedNorCached) {
    EXPECT_FALSE(AppMark::icon("").has_value());
    EXPECT_EQ(AppMark::searchCountForTesting(), 0);
}

TEST_F(AppMarkIcons, AMissIsSearchedOnceAndRemembered) {
    EXPECT_FALSE(AppMark::icon("Nowhere App").has_value());
    EXPECT_FALSE(AppMark::icon("Nowhere App").has_value());
    EXPECT_EQ(AppMark::searchCountForTesting(), 1);
    writeIcon("nowhere-app.png", Qt::red);
    EXPECT_FALSE(AppMark::icon("Nowhere App").has_value()) << "a miss stays a miss until restart";
}

TEST_F(AppMarkIcons, LookupsAreAskedInOrderAndTheFirstAnswerWins) {
    std::vector<std::string> asked;
    Workspace::install({
        [&](const std::string& name) -> std::optional<QImage> {
            asked.push_back("running:" + name);
            return std::nullopt;
        },
        [&](const std::string& name) -> std::optional<QImage> {
            asked.push_back("installed:" + name);
            return std::nullopt;
        },
        [&](const std::string& id) -> std::optional<QImage> {
            asked.push_back("bundle:" + id);
            return square(Qt::green);
        },
    });
    writeIcon("slack.png", Qt::red);
    const auto icon = AppMark::icon("Slack");
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->pixelColor(0, 0), QColor(Qt::green)) << "an installed app beats the icon folder";
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[0], "running:Slack");
    EXPECT_EQ(asked[1], "installed:Slack");
    EXPECT_EQ(asked[2].rfind("bundle:", 0), 0u);
}

TEST_F(AppMarkIcons, TheIconFolderIsTheLastResort) {
    writeIcon("microsoft-teams.png", Qt::blue);
    const auto icon = AppMark::icon("Microsoft Teams");
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(AppMarkIcons, NamesThatCouldLeaveTheFolderAreRefused) {
    struct Row {
        const char* name;
        std::optional<std::string> stem;
    };
    const Row table[] = {
        {"Microsoft Teams", "microsoft-teams"},
        {"Notes", "notes"},
        {"Zoom 5", "zoom-5"},
        {"../../etc/passwd", std::nullopt},
        {"a/b", std::nullopt},
        {"dot.name", std::nullopt},
        {"Café", std::nullopt},
        {"tab\there", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : table) EXPECT_EQ(AppMark::resourceName(r.name), r.stem) << r.name;

    // A link inside the folder that leads out of it is not followed.
    scrivlet::testing::TempDir outside;
    square(Qt::red).save(QString::fromStdString((outside.path() / "secret.png").string()), "PNG");
    std::filesystem::create_symlink(outside.path() / "secret.png", icons_.path() / "linked.png");
    EXPECT_FALSE(AppMark::icon("Linked").has_value());
    // A file that is not a PNG gives nothing.
    std::ofstream(icons_.path() / "broken.png") << "not an image";
    EXPECT_FALSE(AppMark::icon("Broken").has_value());
}

TEST_F(AppMarkIcons, ThreadsShareTheCache) {
    std::atomic<int> searches{0};
    Workspace::install({[&](const std::string& name) -> std::optional<QImage> {
                            ++searches;
                            if (name != "Found") return std::nullopt;
                            return square(Qt::green);
                        },
                        {},
                        {}});
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (AppMark::icon("Found")) ++found;
                EXPECT_FALSE(AppMark::icon("Missing").has_value());
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(found.load(), 200);
    // Threads that miss at the same moment may both search, but never more than once each.
    EXPECT_LE(searches.load(), 8);
    EXPECT_GE(searches.load(), 2);
}

class Tiles : public KitTest {
protected:
    Tiles() { AppMark::resetForTesting(); }
    static QImage draw(const std::string& name) {
        QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        AppMark::tile(name).paint(&p, QRect(0, 0, 128, 128));
        p.end();
        return img.convertToFormat(QImage::Format_ARGB32);
    }
    static int whitePixels(const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (testing::near(img.pixelColor(x, y), Qt::white, 40)) ++n;
        return n;
    }
};

TEST_F(Tiles, ContentComesFromTheSiteTable) {
    struct Row {
        const char* name;
        QColor color;
        std::optional<std::string> symbol;
        std::string letters;
    };
    auto grey = [](double w) {
        QColor c;
        c.setRgbF(static_cast<float>(w), static_cast<float>(w), static_cast<float>(w));
        return c;
    };
    const Row table[] = {
        {"LinkedIn", QColor(0x0A66C2), std::nullopt, "in"},
        {"Notion", QColor(0x191919), std::nullopt, "N"},
        {"Gmail", QColor(0xEA4335), "envelope.fill", ""},
        {"Microsoft Teams", QColor(0x6264A7), "person.2.fill", ""},
        {"Everything else", grey(0.62), "ellipsis", ""},
        {"zoom", grey(0.55), std::nullopt, "Z"},
        {"", grey(0.55), std::nullopt, ""},
        {"gmail", grey(0.55), std::nullopt, "G"},  // the table is case-sensitive
    };
    for (const Row& r : table) {
        const AppMark::TileContent c = AppMark::tileContent(r.name);
        EXPECT_EQ(c.color.rgb(), r.color.rgb()) << r.name;
        EXPECT_EQ(c.symbol, r.symbol) << r.name;
        EXPECT_EQ(c.letters, r.letters) << r.name;
    }
}

TEST_F(Tiles, AskingTwiceGivesTheSameObject) {
    EXPECT_EQ(AppMark::tile("Slack").cacheKey(), AppMark::tile("Slack").cacheKey());
    EXPECT_NE(AppMark::tile("Slack").cacheKey(), AppMark::tile("Gmail").cacheKey());
}

TEST_F(Tiles, DrawAColouredSquareWithWhiteContent) {
    const QImage notion = draw("Notion");
    // 64 design points drawn into 128 pixels: the rounded square starts at 8 px.
    EXPECT_EQ(notion.pixelColor(2, 2).alpha(), 0) << "outside the rounded square";
    EXPECT_TRUE(colorNear(notion.pixelColor(20, 64), QColor(0x19, 0x19, 0x19)));
    EXPECT_GT(whitePixels(notion), 200) << "the white N";

    const QImage gmail = draw("Gmail");
    EXPECT_TRUE(colorNear(gmail.pixelColor(20, 20), QColor(0xEA, 0x43, 0x35)));
    EXPECT_GT(whitePixels(gmail), 300) << "the white envelope";

    const QImage empty = draw("");
    EXPECT_EQ(whitePixels(empty), 0) << "an empty name draws an empty grey tile";
    EXPECT_GT(draw("LinkedIn").pixelColor(64, 64).alpha(), 0);
}

TEST_F(Tiles, StaySharpAtAnySize) {
    QImage big(512, 512, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter p(&big);
        AppMark::tile("Slack").paint(&p, QRect(0, 0, 512, 512));
    }
    // A sharp edge: the fill goes from transparent to opaque within a couple of pixels.
    const QImage img = big.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(img.pixelColor(30, 256).alpha(), 0);
    EXPECT_EQ(img.pixelColor(34, 256).alpha(), 255);
}

}  // namespace
}  // namespace scrivlet::kit
