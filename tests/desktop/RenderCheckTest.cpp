// The blank-and-clipped check: clipped labels and buttons before a picture is written, blank and
// clipped pictures after, and light and dark pictures of one view that must differ.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>
#include <memory>

#include "KitTestSupport.h"
#include "desktop/kit/LayerView.h"
#include "desktop/render/RenderCheck.h"
#include "desktop/render/RenderHarness.h"

namespace scrivlet::render {
namespace {

using kit::Appearance;

// Small widget trees are built by hand and judged in two stages. widgetFaults looks at the
// geometry of a laid-out tree, while pictureFaults and pairFaults look at the pixels drawn from
// one. Faults come back as lines of text and an empty list means a sound view, so the tests
// compare wording, either whole or by a telling piece. A tree has to be sized and laid out before
// widgetFaults is asked about it, because the tests never show their views.
class RenderCheckTest : public kit::testing::KitTest {};

// Each line gets its own newline, so a list of exactly one fault can be compared whole as "...\n",
// and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

constexpr const char* kLong = "A sentence far too long for the small box it was put in";

// A view of labels in a column, the way the windows build theirs.
std::unique_ptr<QWidget> column(std::initializer_list<const char*> texts) {
    // The caller owns the view. The labels start without a parent and pass to the view in
    // addWidget, since the layout is already installed on it.
    auto view = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(view.get());
    for (const char* t : texts) {
        auto* label = new QLabel(t);
        QFont font = label->font();
        font.setPointSize(20);
        label->setFont(font);
        layout->addWidget(label);
    }
    return view;
}

TEST_F(RenderCheckTest, ClippedLabelsAndButtonsAreFoundBeforeWriting) {
    struct Case {
        const char* name;
        // A factory rather than a widget, so that each tree is built inside the loop and is gone
        // before the next case starts.
        std::function<std::unique_ptr<QWidget>()> build;
        const char* fault;  // a piece of the fault line, or none for a sound view
    };
    const Case cases[] = {
        {"a column that fits", [] { return column({"Overview", "Your writing"}); }, nullptr},
        {"a label wider than its fixed-size parent",
         [] {
             auto view = std::make_unique<QWidget>();
             view->setFixedSize(120, 40);
             auto* label = new QLabel(kLong, view.get());
             label->move(10, 10);
             // At its full size hint the label's own text is whole. The fault is its position:
             // starting at x = 10, it runs past the view's 120.
             label->resize(label->sizeHint());
             return view;
         },
         "lies partly outside the view"},
        {"a label squeezed by its layout in a fixed-size parent",
         [] {
             auto view = std::make_unique<QWidget>();
             // The same box as in the case before, but here a layout sets the label's width. The
             // fixed size keeps the view from growing, so the label stays inside and is too narrow
             // for its text: another fault, with another message.
             view->setFixedSize(120, 40);
             (new QVBoxLayout(view.get()))->addWidget(new QLabel(kLong));
             return view;
         },
         "is cut: its text needs"},
        {"a button cut by the box it sits in",
         [] {
             auto view = std::make_unique<QWidget>();
             view->setFixedSize(300, 100);
             auto* box = new QWidget(view.get());
             // The button would end at 10 + 200 = 210, well within the view's 300, but the box
             // cuts it at 80. A check against the view alone would miss this, so the fault names
             // the parent's class.
             box->setGeometry(10, 10, 80, 40);
             auto* button = new QPushButton("Sign in with your browser", box);
             button->setGeometry(0, 0, 200, 30);
             return view;
         },
         "lies partly outside QWidget"},
        {"a hidden label out of the picture",
         [] {
             auto view = column({"Overview"});
             auto* label = new QLabel(kLong, view.get());
             label->setGeometry(-50, 0, 400, 20);
             // At x = -50 the label would be a fault if it counted. The explicit hide() is what
             // sets it apart, because in a view that is never shown isVisible() is false for the
             // other labels too.
             label->hide();
             return view;
         },
         nullptr},
        {"labels below the fold of a scroll area",
         [] {
             auto view = std::make_unique<QWidget>();
             view->setFixedSize(200, 80);
             auto* area = new QScrollArea(view.get());
             area->setGeometry(0, 0, 200, 80);
             area->setWidgetResizable(true);
             // setWidget takes ownership, hence release(). Five labels need more than the 80 of
             // height, but what scrolling can reach is not clipped.
             area->setWidget(column({"One", "Two", "Three", "Four", "Five"}).release());
             return view;
         },
         nullptr},
        {"a card wider than the scroll area it stands in",
         [] {
             auto view = std::make_unique<QWidget>();
             view->setFixedSize(200, 80);
             auto* area = new QScrollArea(view.get());
             area->setGeometry(0, 0, 200, 80);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* content = new QWidget;
             content->setFixedSize(150, 160);  // narrower than the viewport: the content cuts the card
             (new kit::LayerView(content))->setGeometry(10, 10, 240, 60);
             area->setWidget(content);
             // The viewport takes its room from the area's resize, which a hidden area is not sent.
             QResizeEvent resized(area->size(), QSize());
             QCoreApplication::sendEvent(area, &resized);
             return view;
         },
         "lies partly outside QWidget"},
        {"a layer a card clips itself",
         [] {
             auto view = std::make_unique<QWidget>();
             view->setFixedSize(200, 80);
             auto* card = new kit::LayerView(view.get());
             card->setGeometry(10, 10, 120, 60);
             (new kit::LayerView(card))->setGeometry(60, -20, 100, 100);
             return view;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = c.build();
        // A fixed-size view has equal minimum and maximum, so it keeps its size whatever the hint
        // says: 120 by 40 stays 120 by 40. A plain column takes its size hint.
        view->resize(view->sizeHint().expandedTo(view->minimumSize()).boundedTo(view->maximumSize()));
        layOut(*view);
        const auto faults = RenderCheck::widgetFaults(*view);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << joined(faults);
            continue;
        }
        // Exactly one fault is required, and the test stops here otherwise: faults[0] is read
        // next, and the whole of stderr is later compared with that single line.
        ASSERT_EQ(faults.size(), 1u) << joined(faults);
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];

        // The harness writes no picture of it and says why.
        const std::filesystem::path path = folder() / "clipped.png";
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(renderWindowContent(*view, path.string()), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "clipped: " + faults[0] + "\n");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(RenderCheckTest, BlankPicturesFail) {
    // Nothing but background is drawn, so both measures of blankness must fire, the share of
    // differing pixels and the number of colours. pairFaults puts "light: " or "dark: " before
    // each picture's own faults.
    QWidget plain;
    plain.resize(200, 120);
    const auto faults = RenderCheck::pairFaults(render(plain, Appearance::light, "light"),
                                                render(plain, Appearance::dark, "dark"), {});
    const std::string all = joined(faults);
    for (const char* expected : {"light: blank: only 0.00 % of the pixels differ", "light: blank: only 1 colours",
                                 "dark: blank: only 0.00 % of the pixels differ", "dark: blank: only 1 colours"})
        EXPECT_NE(all.find(expected), std::string::npos) << all;

    // A dot of text in a large picture is still blank.
    auto sparse = column({"."});
    sparse->setFixedSize(400, 300);
    const std::string dot = joined(RenderCheck::pictureFaults(render(*sparse, Appearance::light, "dot"), Appearance::light, {}));
    EXPECT_NE(dot.find("blank: only "), std::string::npos) << dot;
}

TEST_F(RenderCheckTest, ASoundViewPassesAndLightAndDarkMustDiffer) {
    auto view = column({"Overview", "Your writing", "Settings"});
    const QImage light = render(*view, Appearance::light, "light");
    const QImage dark = render(*view, Appearance::dark, "dark");
    EXPECT_TRUE(RenderCheck::pairFaults(light, dark, {}).empty()) << joined(RenderCheck::pairFaults(light, dark, {}));
    // Two light pictures passed as a pair: the dark one's background is the light one's.
    const auto same = RenderCheck::pairFaults(light, light, {});
    // Searched for rather than compared whole, as the light picture is also judged as a dark one
    // and may earn further lines.
    EXPECT_NE(joined(same).find("the light and the dark picture have the same background"), std::string::npos)
        << joined(same);
}

TEST_F(RenderCheckTest, DrawingUpToTheRightOrBottomEdgeIsClippedUnlessTheDesignFillsIt) {
    auto view = column({"Overview", "Your writing", "Settings"});
    view->setFixedSize(220, 160);
    auto* band = new QWidget(view.get());
    // A plain child widget paints no background of its own without this, and the band would leave
    // no mark in the picture.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, QColor(230, 120, 40));
    band->setPalette(palette);
    band->setGeometry(0, 0, 220, 20);  // across the top, to the right edge
    const QImage top = render(*view, Appearance::light, "top");
    // The band touches the top and left edges as well, yet the right edge is the only one
    // reported.
    EXPECT_EQ(joined(RenderCheck::pictureFaults(top, Appearance::light, {})),
              "clipped: the picture is drawn up to its right edge\n");
    // Allowing one edge silences that edge alone; the bottom is still checked, as the next picture
    // shows.
    EXPECT_TRUE(RenderCheck::pictureFaults(top, Appearance::light, {.right = true}).empty());

    // Now x runs from 200 to 220 and y from 0 to 160, so both edges are reached. With the right
    // one allowed, the bottom fault must stand alone.
    band->setGeometry(200, 0, 20, 160);  // down the right side, to the bottom
    const QImage side = render(*view, Appearance::light, "side");
    EXPECT_EQ(joined(RenderCheck::pictureFaults(side, Appearance::light, {.right = true})),
              "clipped: the picture is drawn up to its bottom edge\n");

    // The table names the views whose design fills an edge; any other keeps its margins.
    EXPECT_TRUE(RenderCheck::designedEdges("--render-signin").bottom);
    EXPECT_FALSE(RenderCheck::designedEdges("--render-panel").right);
    EXPECT_FALSE(RenderCheck::designedEdges("--render-panel").bottom);
}

}  // namespace
}  // namespace scrivlet::render
