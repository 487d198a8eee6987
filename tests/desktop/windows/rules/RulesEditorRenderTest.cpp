// The rules editor's pane drawn off screen in both appearances: with sample rules (the scope chip
// filled with marigold, the rule text drawn) and empty (the collage blurred behind the panel).
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QApplication>

#include "desktop/KitTestSupport.h"
#include "desktop/kit/Brand.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "platform/fixture/FixtureEnvironment.h"

namespace scrivlet::rules {
namespace {

using kit::Appearance;
using kit::testing::pixelAt;

class RulesEditorRenders : public kit::testing::KitTest {
protected:
    RulesEditorRenders() { PersonalRules::resetForTesting(); }
    ~RulesEditorRenders() override {
        kit::Theme::setApplication(Appearance::light);
        PersonalRules::resetForTesting();
    }
    static RulesEditorModel::Options noTeam() {
        RulesEditorModel::Options options;
        options.facts = [] { return TeamFacts{}; };
        options.calls.background = [](std::function<void()>) {};
        options.calls.isOwner = [] { return std::optional<bool>(); };
        return options;
    }
    static QWidget* tipped(QWidget& root, const QString& tip) {
        for (auto* w : root.findChildren<QWidget*>())
            if (w->toolTip() == tip && !w->isHidden()) return w;
        return nullptr;
    }
    static void press(QWidget* field, Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(field, &down);
    }
    platform::fixture::ScopedDefaultsStore store;
};

TEST_F(RulesEditorRenders, RowsShowTheirChipsAndTexts) {
    PersonalRules::setPosed(std::vector<Rule>{Rule{"1", "Use British spelling", ""}, Rule{"2", "Sign as Sam", "Mail"},
                                              Rule{"3", "Sign as Sam", "Gmail"}, Rule{"4", "Sign as Sam", "Outlook"}});
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);  // cards take their colours from it when they are made
        RulesEditorModel model(noTeam());
        RulesEditorView view(model, false);
        model.pickTab("Email");
        const QImage img = render(view, a, a == Appearance::dark ? "rows-dark" : "rows-light");
        QWidget* chip = tipped(view, "Mail, Gmail, Outlook");
        ASSERT_NE(chip, nullptr);
        const QPoint at = chip->mapTo(&view, QPoint(0, 0));
        const QColor fill = pixelAt(img, at.x() + 3, at.y() + chip->height() / 2.0);
        const QColor background = kit::SystemColor::windowBackground().resolve(a);
        EXPECT_FALSE(kit::testing::near(fill, background, 4)) << "the chip's fill";
        EXPECT_GT(fill.red(), fill.blue() + 6) << "marigold, warm";
        // The row's text is drawn in the label colour, not left as background.
        QLabel* text = nullptr;
        for (auto* l : view.findChildren<QLabel*>())
            if (l->text() == "Sign as Sam" && !l->isHidden()) text = l;
        ASSERT_NE(text, nullptr);
        const QPoint t = text->mapTo(&view, QPoint(0, 0));
        const QColor ink = kit::SystemColor::label().resolve(a);
        EXPECT_GT(kit::testing::countPixels(img, QRectF(t, text->size()), ink, 60), 10);
    }
}

TEST_F(RulesEditorRenders, TheEmptyStateBlursItsCollage) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);  // cards take their colours from it when they are made
        RulesEditorModel model(noTeam());
        RulesEditorView view(model, false);
        const QImage img = render(view, a, a == Appearance::dark ? "empty-dark" : "empty-light");
        QWidget* hero = nullptr;
        for (auto* w : view.findChildren<QWidget*>())
            if (w->width() == 964 && w->height() == 356) hero = w;
        ASSERT_NE(hero, nullptr);
        const QPoint origin = hero->mapTo(&view, QPoint(0, 0));
        // Around the first card's app name, left of the panel: blurred ink, no sharp strokes.
        int lowest = 255, highest = 0, steepest = 0;
        for (double y = 10; y < 40; y += 0.5) {
            for (double x = 40; x < 110; x += 0.5) {
                const QColor c = pixelAt(img, origin.x() + x, origin.y() + y);
                const QColor next = pixelAt(img, origin.x() + x + 0.5, origin.y() + y);
                lowest = std::min(lowest, c.value());
                highest = std::max(highest, c.value());
                steepest = std::max(steepest, std::abs(c.value() - next.value()));
            }
        }
        EXPECT_GT(highest - lowest, 2) << "the name leaves a trace";
        EXPECT_LT(steepest, 12) << "a sharp glyph edge at 0.35 would jump by far more";
    }
}

// Return in the add field adds and empties it; in the edit field it saves; Esc cancels the edit.
TEST_F(RulesEditorRenders, ReturnSavesAndEscCancels) {
    RulesEditorModel model(noTeam());
    RulesEditorView view(model, true);
    model.addByHand();
    ASSERT_NE(view.addField(), nullptr);
    view.addField()->setText("Never use emoji");
    press(view.addField(), Qt::Key_Return);
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"Never use emoji"});
    ASSERT_NE(view.addField(), nullptr);
    EXPECT_TRUE(view.addField()->text().isEmpty());

    model.beginEditing(model.currentRows().at(0));
    ASSERT_NE(view.editField(), nullptr);
    view.editField()->setText("Never use emoji at all");
    press(view.editField(), Qt::Key_Escape);
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"Never use emoji"});

    model.beginEditing(model.currentRows().at(0));
    view.editField()->setText("No emoji");
    press(view.editField(), Qt::Key_Return);
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(texts(PersonalRules::current()), std::vector<std::string>{"No emoji"});
    EXPECT_EQ(model.status(), "Saved. Your next rewrite in every app uses the new wording.");
}

}  // namespace
}  // namespace scrivlet::rules
