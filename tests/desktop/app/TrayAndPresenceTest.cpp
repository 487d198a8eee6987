/*
 * Drives the tray menu and the presence watcher with real Qt widgets, under one QApplication that
 * a global test environment owns. The menu tests hand StatusItem a list of model items and read
 * the result back from its QMenu, as actions, as drawn pixels or as the stops of a key walk. What
 * the user would choose comes back through callbacks that write to the test's local variables. The
 * presence test shows and closes windows, lets the event loop run, and only then reads the policy,
 * since the watcher may react through queued events.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "desktop/app/PresenceWatcher.h"
#include "desktop/app/StatusItem.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/MenuStyle.h"
#include "support/Pixels.h"

namespace scrivlet::app {
namespace {

class QtApp : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication holds on to argc and argv for its whole life, so they are static and not
        // locals of SetUp.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    // Destroys the application after the last test and before static destruction begins.
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// The initialiser runs before main, which registers the environment in time for the test run.
// GoogleTest takes ownership of the object and deletes it, so nothing here may.
const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// Status lines are made with the action none and enabled set to false; other items normally leave
// enabled at its default.
shell::MenuItem item(std::string title, shell::MenuAction action, bool enabled = true) {
    shell::MenuItem i;
    i.title = std::move(title);
    i.action = action;
    i.enabled = enabled;
    return i;
}
shell::MenuItem separator() {
    shell::MenuItem i;
    i.separator = true;
    return i;
}

TEST(StatusItemTest, TheMenuIsRebuiltWholeFromTheModel) {
    std::vector<shell::MenuAction> chosen;
    int opened = 0;
    // The first callback receives the chosen action and the second runs when the menu is about to
    // open; the third is left empty.
    StatusItem tray({[&](shell::MenuAction a) { chosen.push_back(a); }, [&] { ++opened; }, {}});
    tray.setMenu({item("Double-tap Right Ctrl", shell::MenuAction::none, false), separator(),
                  item("Log in…", shell::MenuAction::showLogIn), item("Check for Updates…", shell::MenuAction::checkForUpdates, false),
                  separator(), item("Quit Lumeno", shell::MenuAction::quit)});
    // Six items are replaced by three. Had the second call appended, the size below would be nine.
    tray.setMenu({item("Double-tap Left Ctrl", shell::MenuAction::none, false), separator(),
                  item("Quit Lumeno", shell::MenuAction::quit)});
    const auto actions = tray.menu().actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Double-tap Left Ctrl"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    actions[2]->trigger();
    EXPECT_EQ(chosen, std::vector<shell::MenuAction>{shell::MenuAction::quit});  // once: the old items are gone
    // Emitting the signal stands in for opening the menu, so no popup is needed here.
    emit tray.menu().aboutToShow();
    EXPECT_EQ(opened, 1);
}

// The tray menu as the desktop draws it: its disabled items fainter than its enabled ones, and
// still legible, in both appearances.
TEST(StatusItemTest, DisabledItemsAreDrawnFainterThanEnabledOnes) {
    for (auto appearance : {kit::Appearance::light, kit::Appearance::dark}) {
        // The theme belongs to the whole application, which is why the test sets it back to light
        // at its end.
        kit::Theme::setApplication(appearance);
        StatusItem tray({});
        tray.setMenu({item("No model set up \u2014 rewrites echo your draft", shell::MenuAction::none, false),
                      item("Double-tap Right Ctrl", shell::MenuAction::none, false), separator(),
                      item("Settings…", shell::MenuAction::showSettings),
                      item("Check for Updates…", shell::MenuAction::checkForUpdates, false), separator(),
                      item("Quit Lumeno", shell::MenuAction::quit)});
        QMenu& menu = tray.menu();
        // The menu is never shown here, so its style and size have to be settled by hand before
        // the picture and the item rectangles are taken.
        menu.ensurePolished();
        menu.adjustSize();
        const QImage picture = menu.grab().toImage();
        const char* name = appearance == kit::Appearance::dark ? "dark" : "light";
        // Pictures are written only when the variable names a folder; unset or empty, nothing is
        // saved.
        if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"); keep && *keep)
            picture.save(QString::fromStdString(std::string(keep) + "/tray-menu-" + name + ".png"));
        // Starting values for a running minimum and maximum, which any measured contrast replaces.
        double faintest = 1e9, strongestDisabled = 0;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) continue;
            const QRect r = menu.actionGeometry(action);
            // Action rectangles are in logical pixels and the picture in device pixels. At a ratio
            // of 2, an item at (0, 24) sized 200 by 20 is measured at (0, 48), 400 by 40.
            const QRect item(r.topLeft() * picture.devicePixelRatio(), r.size() * picture.devicePixelRatio());
            const double ink = scrivlet::testing::inkContrast(picture, item);
            if (action->isEnabled()) faintest = std::min(faintest, ink);
            else strongestDisabled = std::max(strongestDisabled, ink);
            EXPECT_GE(ink, 1.5) << name << ": " << action->text().toStdString() << " cannot be read";
            // A status line says why rewrites echo or which keys call the panel: it is read, not skimmed.
            if (kit::MenuStyle::isStatusLine(action))
                EXPECT_GE(ink, 4.5) << name << ": the status line " << action->text().toStdString() << " is too faint";
        }
        // The margin is relative: if the strongest disabled item measures 4.5, the faintest
        // enabled one must exceed 5.85.
        EXPECT_LT(strongestDisabled * 1.3, faintest) << name << ": disabled items are not fainter than enabled ones";
    }
    kit::Theme::setApplication(kit::Appearance::light);
}

// The arrow keys stop on the status lines as on any item, so a keyboard or screen-reader user
// hears why rewrites echo; Return on one does nothing, and the walk goes on past it and the
// separator to the items that act.
TEST(StatusItemTest, TheArrowKeysReachTheStatusLines) {
    std::vector<shell::MenuAction> chosen;
    StatusItem tray({[&](shell::MenuAction a) { chosen.push_back(a); }, {}, {}});
    tray.setMenu({item("No model set up \u2014 rewrites echo your draft", shell::MenuAction::none, false),
                  item("Double-tap Right Ctrl", shell::MenuAction::none, false), separator(),
                  item("Open Lumeno", shell::MenuAction::showSettings),
                  item("Check for Updates…", shell::MenuAction::checkForUpdates, false), separator(),
                  item("Quit Lumeno", shell::MenuAction::quit)});
    QMenu& menu = tray.menu();
    const auto open = [&] {
        menu.popup(QPoint(100, 100));
        QApplication::processEvents();
    };
    // Sends the key straight to the menu, whatever has the focus, and returns the text of the item
    // then active, or "none".
    const auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&menu, &down);
        QApplication::processEvents();
        return menu.activeAction() ? menu.activeAction()->text().toStdString() : std::string("none");
    };
    open();
    // Five Downs visit the five items that aren't separators, disabled ones included, and three
    // Ups return to the second status line.
    const std::pair<Qt::Key, std::string> walk[] = {
        {Qt::Key_Down, "No model set up \u2014 rewrites echo your draft"},
        {Qt::Key_Down, "Double-tap Right Ctrl"},
        {Qt::Key_Down, "Open Lumeno"},
        {Qt::Key_Down, "Check for Updates…"},
        {Qt::Key_Down, "Quit Lumeno"},
        {Qt::Key_Up, "Check for Updates…"},
        {Qt::Key_Up, "Open Lumeno"},
        {Qt::Key_Up, "Double-tap Right Ctrl"},
    };
    for (const auto& [key, expected] : walk) EXPECT_EQ(press(key), expected);
    // The walk ended on "Double-tap Right Ctrl", so this Return and the one after the next Up try
    // both status lines.
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    EXPECT_TRUE(chosen.empty()) << "a status line acted";
    // From a fresh opening, by name: the third stop acts.
    menu.hide();
    open();
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, std::vector<shell::MenuAction>{shell::MenuAction::showSettings});
    menu.hide();
}

TEST(PresenceWatcherTest, TitledWindowsMakeTheProgramRegularAndPanelsNever) {
    int quits = 0;
    PresenceWatcher watcher({{}, [&] { ++quits; }});
    watcher.begin();
    // Several rounds, because handling one event can post another.
    auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    // A tool window without frame or title, which must not count as a window of the program.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    panel.show();
    settle();
    EXPECT_EQ(watcher.policy(), shell::ActivationPolicy::accessory);

    QWidget first, second;
    first.setWindowTitle("Lumeno");
    second.setWindowTitle("Sign in");
    first.show();
    second.show();
    settle();
    EXPECT_EQ(watcher.policy(), shell::ActivationPolicy::regular);
    // One titled window is still open, so the policy has to stay regular until the second closes
    // too.
    first.close();
    settle();
    EXPECT_EQ(watcher.policy(), shell::ActivationPolicy::regular);
    second.close();
    settle();
    EXPECT_EQ(watcher.policy(), shell::ActivationPolicy::accessory);

    // The titled windows carry the menu's shortcuts; the panel none.
    QStringList keys;
    // The closed window is still a live object on the stack, so its shortcuts can be read. The
    // keys are sorted so that the order of creation doesn't matter.
    for (auto* s : second.findChildren<QShortcut*>()) keys << s->key().toString();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Ctrl+,", "Ctrl+M", "Ctrl+Q", "Ctrl+W"}));
    EXPECT_TRUE(panel.findChildren<QShortcut*>().isEmpty());
    // Fires the shortcut's signal directly, since a closed window would get no key press.
    for (auto* s : second.findChildren<QShortcut*>())
        if (s->key() == QKeySequence("Ctrl+Q")) emit s->activated();
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace scrivlet::app
