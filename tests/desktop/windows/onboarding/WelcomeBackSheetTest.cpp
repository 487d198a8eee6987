// The welcome-back sheet: its title from the signed-in account, Return and the button closing it,
// over a main window or centred on its own, the cheering mascot, and its picture in light and dark.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "../../KitTestSupport.h"
#include "core/account/AccountProfile.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/MascotView.h"
#include "desktop/windows/onboarding/WelcomeBackSheet.h"
#include "platform/fixture/FixtureDesktop.h"

namespace scrivlet::onboarding {
namespace {

using kit::Appearance;
using kit::testing::countPixels;
using kit::testing::KitTest;

// Poses one signed-in account for each test, so a test that says nothing about the account gets
// the title "Welcome back, Bruno". Tests build their own sheets, either shown with present or
// drawn off screen with renderForReview.
class WelcomeBack : public KitTest {
protected:
    WelcomeBack() : desktop(env.clockPtr()) {
        desktop.install();
        Account::poseForReview("Bruno Díaz", "bruno@example.org");
    }
    // The posed profile is set through static calls and would outlive this object, so it is
    // cleared here; otherwise the next test in the process would start signed in as Bruno.
    ~WelcomeBack() override { Account::testing::resetProfile(); }

    static QAbstractButton* button(QWidget* w) { return w->findChild<QAbstractButton*>(QStringLiteral("button")); }
    // The widget passed in must hold a label named "title", as the lookup result is used directly.
    static QString titleOf(QWidget* w) { return w->findChild<QLabel*>(QStringLiteral("title"))->text(); }

    platform::fixture::FixtureDesktop desktop;
};

TEST_F(WelcomeBack, TheTitleGreetsTheAccountByItsFirstName) {
    struct Case {
        std::optional<std::pair<std::string, std::string>> profile;  // name, e-mail
        std::string title;
    };
    // A name gives its first word, so "Bruno Díaz" becomes "Bruno". With an empty name the part of
    // the e-mail before the @ is used and capitalised, "ana" becoming "Ana", but only if it looks
    // like a plain name: the dot in "ana.m" and the digit in "ana2" both lead to the greeting
    // without a name.
    const Case cases[] = {
        {std::pair<std::string, std::string>{"Bruno Díaz", "bruno@example.org"}, "Welcome back, Bruno"},
        {std::pair<std::string, std::string>{"", "ana@example.org"}, "Welcome back, Ana"},
        {std::pair<std::string, std::string>{"", "ana.m@example.org"}, "Welcome back"},
        {std::pair<std::string, std::string>{"", "ana2@example.org"}, "Welcome back"},
        {std::nullopt, "Welcome back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The constructor has already posed Bruno, so the case without a profile has to clear it,
        // or its title would still carry his name.
        if (c.profile) Account::poseForReview(c.profile->first, c.profile->second);
        else Account::testing::resetProfile();
        EXPECT_EQ(WelcomeBackSheet::title(), c.title);
        WelcomeBackSheet sheet;
        // The caller owns the rendered widget. Declared after the sheet, it is destroyed before
        // it.
        std::unique_ptr<QWidget> content(sheet.renderForReview());
        EXPECT_EQ(titleOf(content.get()).toStdString(), c.title);
    }
}

TEST_F(WelcomeBack, ReturnOrTheButtonClosesTheSheetOverTheMainWindowOrOnItsOwn) {
    QWidget main;
    main.resize(900, 640);
    main.move(100, 80);
    main.show();
    for (bool withMain : {true, false}) {
        for (bool byReturn : {true, false}) {
            SCOPED_TRACE(std::to_string(withMain) + "/" + std::to_string(byReturn));
            WelcomeBackSheet sheet;
            sheet.present(withMain ? &main : nullptr);
            ASSERT_TRUE(sheet.isShown());
            // A QPointer turns null when its widget is destroyed, which lets the end of the pass
            // tell a deleted window from one that is merely hidden.
            QPointer<QWidget> window = sheet.sheet();
            EXPECT_EQ(window->parentWidget(), withMain ? &main : nullptr);
            EXPECT_EQ(window->windowModality(), withMain ? Qt::WindowModal : Qt::NonModal);
            EXPECT_EQ(window->width(), 420);
            // The cast is unchecked: the object name "mascot" has to stay on a MascotView. A null
            // result passes through the cast and is caught by the next assertion.
            auto* mascot = static_cast<kit::MascotView*>(window->findChild<QWidget*>(QStringLiteral("mascot")));
            ASSERT_TRUE(mascot);
            EXPECT_EQ(mascot->motion(), kit::Mascot::Motion::cheer);
            EXPECT_EQ(titleOf(window).toStdString(), "Welcome back, Bruno");
            if (withMain) {
                // Over the middle of the main window.
                EXPECT_NEAR(window->geometry().center().x(), main.geometry().center().x(), 2);
            }
            if (byReturn) {
                // Return, or over the main window the keypad's Enter.
                QKeyEvent press(QEvent::KeyPress, withMain ? Qt::Key_Enter : Qt::Key_Return,
                                withMain ? Qt::KeypadModifier : Qt::NoModifier);
                // sendEvent delivers the key before it returns, so the sheet must already count as
                // closed at the check below, with no event loop run in between.
                QApplication::sendEvent(window, &press);
            } else {
                button(window)->click();
            }
            EXPECT_FALSE(sheet.isShown());
            // A deferred delete waits for the event loop, which this test does not run, so those
            // events are flushed by hand before the window is expected to be gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(window.isNull());
            EXPECT_EQ(sheet.sheet(), nullptr);
        }
    }
    // Shown over a hidden main window, the sheet stands on its own.
    main.hide();
    WelcomeBackSheet sheet;
    // The argument is not null this time, so the missing parent comes from the main window being
    // hidden.
    sheet.present(&main);
    EXPECT_EQ(sheet.sheet()->parentWidget(), nullptr);
}

TEST_F(WelcomeBack, RendersInLightAndDark) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(int(a));
        WelcomeBackSheet sheet;
        std::unique_ptr<QWidget> content(sheet.renderForReview());
        const QImage image = render(*content, a, "sheet");
        // The image has two device pixels per point, so the 420 point sheet is 840 pixels wide.
        EXPECT_EQ(image.width(), 420 * 2);
        auto* title = content->findChild<QLabel*>(QStringLiteral("title"));
        auto* line = content->findChild<QLabel*>(QStringLiteral("line"));
        auto* go = button(content.get());
        ASSERT_TRUE(title && line && go);
        EXPECT_EQ(kit::Fonts::size(title->font()), 30);
        EXPECT_EQ(line->text().contains(QStringLiteral("You\u2019ve been missed.")), true);
        EXPECT_EQ(go->text(), QStringLiteral("Let\u2019s write"));
        EXPECT_GE(go->width(), 160);
        EXPECT_EQ(go->height(), 40);
        EXPECT_GT(countPixels(image, QRectF(title->geometry()), kit::SystemColor::label().resolve(a), 60), 150);
        // The secondary colour is laid over the window background first, because the image holds
        // the blended result and not the label colour itself.
        const QColor secondary = kit::testing::over(kit::SystemColor::secondaryLabel().resolve(a),
                                                    kit::SystemColor::windowBackground().resolve(a));
        EXPECT_GT(countPixels(image, QRectF(line->geometry()), secondary, 60), 80);
        // The filled button in the brand colour.
        EXPECT_GT(countPixels(image, QRectF(go->geometry()).adjusted(4, 4, -4, -4), kit::Brand::action(), 30), 400);
        // The mascot is drawn above the title.
        const QRectF mascot(0, 44, 420, 120);
        const QColor ground = kit::SystemColor::windowBackground().resolve(a);
        // Each square point covers 2 by 2 device pixels, so the area holds 420 * 120 * 4 = 201600
        // of them. Fewer than 199600 may match the background, which means more than 2000 must
        // belong to the drawing.
        const int total = int(mascot.width() * mascot.height() * 4);
        EXPECT_LT(countPixels(image, mascot, ground, 4), total - 2000);
    }
}

}  // namespace
}  // namespace scrivlet::onboarding
