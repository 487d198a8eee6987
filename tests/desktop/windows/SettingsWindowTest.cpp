// The Settings tab on the fixture desktop: the values its controls show when built, what a change
// writes and calls, the trigger pop-up, the option boxes that must show what is in force, the
// version line, the typing pill's app list and the AI sites, the same page on every visit of the
// main window's tab, and its renders in both appearances read pixel by pixel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../KitTestSupport.h"
#include "core/account/Reports.h"
#include "core/account/Signals.h"
#include "core/foundation/AISurfaces.h"
#include "core/memory/Memory.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/Charts.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/TextButton.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/panel/CardButton.h"
#include "desktop/shell/Install.h"
#include "desktop/windows/AISitesView.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/PillAppsView.h"
#include "desktop/windows/SettingsWindow.h"
#include "desktop/windows/TonePicker.h"
#include "platform/Defaults.h"
#include "platform/fixture/FixtureDesktop.h"
#include "support/TempDir.h"

namespace scrivlet::windows {
namespace {

namespace Page = SettingsPage;
using kit::Appearance;
using Trigger = HotkeyMonitor::Trigger;

void click(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
void click(QWidget* w) {
    click(w, QEvent::MouseButtonPress);
    click(w, QEvent::MouseButtonRelease);
}
void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}
std::vector<std::string> texts(QWidget* stack) {
    std::vector<std::string> out;
    for (auto* l : stack->findChildren<QLabel*>())
        if (!l->isHidden() && !l->text().isEmpty()) out.push_back(l->text().toStdString());
    return out;
}
std::vector<panel::CardButton*> buttons(QWidget* stack) {
    const auto found = stack->findChildren<panel::CardButton*>();
    return {found.begin(), found.end()};
}

class SettingsWindowTest : public kit::testing::KitTest {
protected:
    SettingsWindowTest() : desktop(env.clockPtr()) {
        desktop.install();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        hooks.version = [] { return std::optional<std::string>("2.4 (812)"); };
    }
    ~SettingsWindowTest() override { QLocale::setDefault(QLocale::c()); }
    platform::Defaults defaults() { return platform::Defaults::standard(); }
    std::unique_ptr<SettingsWindow> make() {
        auto pane = std::make_unique<SettingsWindow>(hooks);
        pane->onChange = [this] { ++changes; };
        pane->setTrigger = [this](Trigger t) { triggers.push_back(t); };
        return pane;
    }

    platform::fixture::ScopedDefaultsStore store;
    platform::fixture::FixtureDesktop desktop;
    Page::Hooks hooks;
    int changes = 0;
    std::vector<Trigger> triggers;
};

TEST_F(SettingsWindowTest, ControlsShowTheStoredValuesAndWriteAChangeAtOnce) {
    defaults().setInteger("formality", 2);
    auto pane = make();
    pane->view();
    const auto& p = pane->parts();
    EXPECT_EQ(p.tone->selected(), Formality::casual);
    EXPECT_EQ(p.expansion->currentText(), "Fill in the details");
    EXPECT_EQ(p.expansion->width(), 240);
    EXPECT_EQ(p.model->selected(), 0);  // Quick

    for (const auto& t : p.tone->tiles()) EXPECT_FALSE(t.mascot->isPlaying());  // a still page runs no timer
    click(p.tone->tiles()[2].tile);
    EXPECT_EQ(p.tone->selected(), Formality::formal);
    EXPECT_EQ(defaults().integerValue("formality"), 5);
    EXPECT_TRUE(p.tone->tiles()[2].mascot->isPlaying());  // the picked tile nods once
    step(5);
    EXPECT_FALSE(p.tone->tiles()[2].mascot->isPlaying());
    choose(p.expansion, 0);
    EXPECT_EQ(defaults().stringValue("expansionStyle"), "Faithful");
    EXPECT_EQ(changes, 0);  // neither is a change the owner must follow

    p.model->buttons()[1]->click();
    EXPECT_TRUE(defaults().boolValue("betterModelAlways"));
    EXPECT_EQ(changes, 1);
    p.model->buttons()[0]->click();
    EXPECT_FALSE(defaults().boolValue("betterModelAlways"));
    EXPECT_EQ(changes, 2);

    // The tone picker with nothing stored.
    defaults().remove("formality");
    auto fresh = make();
    fresh->view();
    EXPECT_EQ(fresh->parts().tone->selected(), Formality::neutral);
}

TEST_F(SettingsWindowTest, TheTriggerChoiceGoesToTheOwnerAndIsNotStored) {
    auto pane = make();
    pane->trigger = [] { return std::optional<Trigger>(Trigger::doubleRightOption); };
    pane->view();
    QComboBox* box = pane->parts().trigger;
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "Double-tap Right Ctrl");
    EXPECT_EQ(box->currentText(), "Double-tap Right Alt");
    const auto before = defaults().keys();
    choose(box, 1);
    EXPECT_EQ(triggers, std::vector<Trigger>{Trigger::doubleLeftCommand});
    EXPECT_EQ(defaults().keys(), before);

    // Without the owner's callback the pop-up shows the key every launch starts with.
    SettingsWindow bare(hooks);
    bare.view();
    EXPECT_EQ(bare.parts().trigger->currentText(), "Double-tap Right Ctrl");
}

TEST_F(SettingsWindowTest, OptionBoxesShowWhatIsInForce) {
    // A file where the autostart folder belongs: the login item cannot be written.
    const auto folder = std::filesystem::path(Install::autostartEntryPath()).parent_path();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    defaults().setBool(Signals::kExcludedKey, true);
    std::thread::id deletedOn;
    int deletions = 0;
    hooks.setContributing = [&](bool on) {
        if (on) return;
        ++deletions;
        deletedOn = std::this_thread::get_id();
    };
    auto pane = make();
    pane->view();
    const auto& boxes = pane->parts().options;

    kit::CheckBox* login = boxes.at(Page::Option::loginItem);
    EXPECT_FALSE(login->isOn());
    click(login);
    EXPECT_FALSE(login->isOn());  // the change failed: the box says so

    kit::CheckBox* detailed = boxes.at(Page::Option::usageSignals);
    EXPECT_FALSE(detailed->isEnabled());
    click(detailed);
    EXPECT_FALSE(detailed->isOn());
    EXPECT_FALSE(defaults().has(Signals::kEnabledKey));

    kit::CheckBox* sharing = boxes.at(Page::Option::sharing);
    click(sharing);
    EXPECT_TRUE(defaults().boolValue(Account::kContributeKey));
    click(sharing);
    EXPECT_FALSE(defaults().boolValue(Account::kContributeKey));
    pane->switches().finish();
    EXPECT_EQ(deletions, 1);
    EXPECT_NE(deletedOn, std::this_thread::get_id());
    std::filesystem::remove(folder);

    // A working login item: ticked writes the entry, unticked removes it.
    click(login);
    EXPECT_TRUE(login->isOn());
    EXPECT_TRUE(std::filesystem::exists(Install::autostartEntryPath()));
    click(login);
    EXPECT_FALSE(std::filesystem::exists(Install::autostartEntryPath()));
}

TEST_F(SettingsWindowTest, VersionLineAndItsGapOnlyWithAVersion) {
    auto withVersion = make();
    withVersion->view();
    const auto& p = withVersion->parts();
    ASSERT_NE(p.version, nullptr);
    EXPECT_EQ(p.version->text(), "Version 2.4 (812)");
    EXPECT_TRUE(p.version->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(p.version->geometry().top() - p.lastCard->geometry().bottom() - 1, 16);

    hooks.version = [] { return std::optional<std::string>(); };
    auto without = make();
    without->view();
    const auto& q = without->parts();
    EXPECT_EQ(q.version, nullptr);
    // The last card is the page's last item: no gap follows it.
    QLayoutItem* last = q.page->itemAt(q.page->count() - 1);
    EXPECT_EQ(last->widget(), q.lastCard);
}

TEST_F(SettingsWindowTest, TheSameViewOnEveryVisitAsTheUserLeftIt) {
    auto pane = std::shared_ptr<SettingsWindow>(make());
    auto window = MainWindow::create();
    window->setPane(Tab::settings, pane);
    EXPECT_EQ(window->tabs(), (std::vector<Tab>{Tab::insights, Tab::settings}));
    window->show(Tab::settings);
    QWidget* first = pane->view();
    ASSERT_TRUE(first->isVisibleTo(window->window()));
    kit::CheckBox* terminals = pane->parts().options.at(Page::Option::terminals);
    click(terminals);
    EXPECT_FALSE(terminals->isOn());
    defaults().setBool("allowTerminals", true);  // changed elsewhere: the page does not follow
    window->close();
    window->show(Tab::settings);
    EXPECT_EQ(pane->view(), first);
    EXPECT_TRUE(first->isVisibleTo(window->window()));
    EXPECT_FALSE(pane->parts().options.at(Page::Option::terminals)->isOn());
    window.reset();
}

TEST_F(SettingsWindowTest, PillAppListHidesAndShowsApplications) {
    desktop.addApp({.pid = 101, .bundleID = std::string("org.gnome.TextEditor"), .name = std::string("Text Editor")});
    desktop.addApp({.pid = 102, .bundleID = std::string("org.kde.kate"), .name = std::string("Kate")});
    desktop.addApp({.pid = 103, .bundleID = std::string("org.example.tray"), .name = std::string("Tray"), .regular = false});
    desktop.setInstalledApplications({{"org.gnome.TextEditor", "Text Editor"}, {"org.kde.kate", "Kate"}});
    PillAppsView view(928);
    EXPECT_EQ(texts(view.rows()), std::vector<std::string>{Page::kNoHiddenApps});
    auto titles = [&] {
        std::vector<std::string> out;
        for (auto* a : view.menu()->actions()) out.push_back(a->text().toStdString());
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"Kate", "Text Editor"}));  // not this program, not the tray helper
    EXPECT_TRUE(view.picker()->isEnabled());

    view.menu()->actions()[1]->trigger();
    EXPECT_EQ(defaults().stringArray("typingPillHiddenApps"), std::vector<std::string>{"org.gnome.TextEditor"});
    EXPECT_EQ(texts(view.rows()), (std::vector<std::string>{Page::kHiddenIn, "Text Editor"}));
    EXPECT_EQ(titles(), std::vector<std::string>{"Kate"});
    // Without an icon from the desktop the row shows the drawn application symbol.
    const auto images = view.rows()->findChildren<QLabel*>();
    ASSERT_GE(images.size(), 2);
    EXPECT_FALSE(images[1]->pixmap().isNull());

    view.hideChosen("org.kde.kate");
    EXPECT_EQ(defaults().stringArray("typingPillHiddenApps"),
              (std::vector<std::string>{"org.gnome.TextEditor", "org.kde.kate"}));
    EXPECT_TRUE(titles().empty());
    EXPECT_FALSE(view.picker()->isEnabled());  // every application hidden

    auto rowButtons = buttons(view.rows());
    ASSERT_EQ(rowButtons.size(), 2u);
    rowButtons[0]->click();  // "Show here" on Kate, listed first
    EXPECT_EQ(defaults().stringArray("typingPillHiddenApps"), std::vector<std::string>{"org.gnome.TextEditor"});
    EXPECT_EQ(titles(), std::vector<std::string>{"Kate"});
    EXPECT_TRUE(view.picker()->isEnabled());
}

TEST_F(SettingsWindowTest, AISitesRefuseWithOneBeepAndListWhatIsAdded) {
    int changed = 0, beeps = 0;
    AISitesView view(928, [&] { ++changed; });
    view.setBeep([&] { ++beeps; });
    EXPECT_EQ(texts(view.rows()), std::vector<std::string>{Page::kNoSites});
    for (const char* bad : {"localhost", ".x.com", "x.com.", "a b.com", "a_b.com", "me@x.com", ""}) {
        view.field()->setText(QString::fromUtf8(bad));
        view.add();
        EXPECT_EQ(view.field()->text(), QString::fromUtf8(bad));  // kept for mending
    }
    EXPECT_EQ(beeps, 7);
    EXPECT_EQ(changed, 0);

    view.field()->setText("HTTPS://www.Claude.ai:443/chats");
    view.add();
    EXPECT_EQ(view.note(), "Lumeno already builds prompts on claude.ai.");
    EXPECT_EQ(view.field()->text(), "");
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(defaults().has(AISurfaces::kTaughtHostsKey));

    for (const char* site : {"https://www.example-chat.test/x", "another.test"}) {
        view.field()->setText(site);
        emit view.field()->returnPressed();
    }
    EXPECT_EQ(view.note(), std::nullopt);
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(texts(view.rows()), (std::vector<std::string>{Page::kSitesHeading, "another.test", "example-chat.test"}));
    view.field()->setText("chat.another.test");
    view.add();
    buttons(view.rows())[0]->click();  // "Remove" another.test: the note stays
    EXPECT_EQ(changed, 5);
    EXPECT_EQ(texts(view.rows()), (std::vector<std::string>{Page::kSitesHeading, "example-chat.test",
                                                            "Lumeno already builds prompts on chat.another.test."}));
    buttons(view.rows())[0]->click();
    EXPECT_EQ(texts(view.rows()).front(), Page::kNoSites);
}

// A change the disk would not take is said on the page itself, under the heading, in both
// appearances, until a later save goes through; then the note is gone.
TEST_F(SettingsWindowTest, AChangeTheDiskWouldNotTakeIsSaidOnThePageUntilItIsSaved) {
    scrivlet::testing::TempDir dir;
    std::ofstream((dir / "config").string()) << "a file where the folder goes";
    platform::fixture::ScopedDefaultsStore file(
        std::make_shared<platform::FileDefaultsStore>((dir / "config" / "Lumeno").string()));
    // However the test ends, the disk takes the change again before the next test.
    struct Room {
        std::filesystem::path blocker;
        ~Room() {
            std::error_code kept;  // the folder made in its place once saving went through
            if (std::filesystem::is_regular_file(blocker, kept)) std::filesystem::remove(blocker, kept);
            platform::retrySavingSettings();
        }
    } room{dir / "config"};
    auto first = make();
    first->view();
    ASSERT_TRUE(first->parts().saveNote);
    EXPECT_TRUE(first->parts().saveNote->isHidden());
    click(first->parts().showPill);  // the box writes the change at once; the disk refuses it
    step(0.1);
    const auto sentence = platform::unsavedSettingsSentence();
    ASSERT_TRUE(sentence);
    EXPECT_FALSE(first->parts().saveNote->isHidden());
    EXPECT_EQ(first->parts().saveNoteText->fullText().toStdString(), *sentence);
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        kit::Theme::setApplication(a);
        auto pane = make();
        QWidget* view = pane->view();
        const auto& p = pane->parts();
        EXPECT_FALSE(p.saveNote->isHidden());
        const QImage image = render(*view, a, a == Appearance::dark ? "save-note-dark" : "save-note-light");
        ASSERT_FALSE(image.isNull());
        const QRectF note(p.saveNoteText->mapTo(view, QPoint(0, 0)), QSizeF(p.saveNoteText->size()));
        const QRectF heading(p.heading->mapTo(view, QPoint(0, 0)), QSizeF(p.heading->size()));
        EXPECT_GT(note.top(), heading.bottom());
        // Wrapped onto its lines, not cut to one.
        EXPECT_GE(p.saveNoteText->height(), 2 * QFontMetrics(p.saveNoteText->font()).height() - 2);
        const QColor ink = a == Appearance::dark ? QColor(255, 116, 106) : QColor(190, 38, 28);
        EXPECT_GT(kit::testing::countPixels(image, note, ink, 40), 150);
    }
    kit::Theme::setApplication(Appearance::light);
    std::filesystem::remove(room.blocker);
    platform::retrySavingSettings();
    step(0.1);
    EXPECT_EQ(platform::unsavedSettings(), std::nullopt);
    EXPECT_TRUE(first->parts().saveNote->isHidden());
}

TEST_F(SettingsWindowTest, RendersInBothAppearances) {
    kit::Charts::setStill(true);
    defaults().setStringArray("typingPillHiddenApps", {"org.gnome.TextEditor"});
    defaults().setStringArray(AISurfaces::kTaughtHostsKey, {"example-chat.test"});
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        kit::Theme::setApplication(a);
        auto pane = make();
        QWidget* view = pane->view();
        const QImage image = render(*view, a, a == Appearance::dark ? "settings-dark" : "settings-light");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 2040);
        const auto& p = pane->parts();
        auto rectOf = [&](QWidget* w) { return QRectF(w->mapTo(view, QPoint(0, 0)), QSizeF(w->size())); };

        // The heading in the label colour.
        const QColor ink = kit::SystemColor::label().resolve(a);
        EXPECT_GT(kit::testing::countPixels(image, rectOf(p.heading), ink, 40), 200);
        // The chosen tone (neutral) carries the accent edge; the others do not.
        for (const auto& t : p.tone->tiles()) {
            const QRectF edge = rectOf(t.tile).adjusted(0, 20, 0, -20);
            const QRectF leftEdge(edge.left(), edge.top(), 1.5, edge.height());
            const int accent = kit::testing::countPixels(image, leftEdge, kit::Brand::marigold(), 40);
            if (t.tone == Formality::neutral) EXPECT_GT(accent, 40);
            else EXPECT_EQ(accent, 0);
        }
        // A card stands out from the page behind it.
        QWidget* card = p.lastCard;
        const QRectF cardRect = rectOf(card);
        const QColor page = kit::testing::pixelAt(image, 6, cardRect.center().y());
        const QColor inside = kit::testing::pixelAt(image, cardRect.left() + 6, cardRect.center().y());
        EXPECT_FALSE(kit::testing::near(page, inside, 2)) << page.name().toStdString() << " " << inside.name().toStdString();
        // A box that is on is filled as the kit draws it; the notes are in the secondary colour.
        // A caption wider than the kit's default wraps only at the row's width.
        EXPECT_EQ(p.options.at(Page::Option::terminalTools)->caption().lineCount(), 1);
        kit::CheckBox* on = p.options.at(Page::Option::creativeDeep);
        const QRectF box = kit::CheckBox::kBox.translated(rectOf(on).topLeft());
        EXPECT_GT(kit::testing::countPixels(image, box.adjusted(2, 2, -2, -2), on->boxStyle().fill, 30), 30);
        const QColor secondary = kit::SystemColor::secondaryLabel().resolve(a);
        EXPECT_GT(kit::testing::countPixels(image, rectOf(p.version), kit::testing::over(secondary, page), 40), 20);
        // The app list's row and the site's row show their texts.
        EXPECT_EQ(texts(p.pillApps->rows()), (std::vector<std::string>{Page::kHiddenIn, "org.gnome.TextEditor"}));
        EXPECT_GT(kit::testing::countPixels(image, rectOf(p.sites->rows()), ink, 40), 100);
    }
}

}  // namespace
}  // namespace scrivlet::windows
