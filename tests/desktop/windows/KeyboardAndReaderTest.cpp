// The windows by keyboard and by screen reader, on the fixture desktop: Tab and Shift+Tab visit every
// control a mouse can use once each, in reading order, with the focus ring around it; Space and
// Return work the drawn controls; and every control has a role, a name, its state and an action in
// the window's accessibility tree.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QTextEdit>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include "../KitTestSupport.h"
#include "core/account/AccountData.h"
#include "core/account/AccountProfile.h"
#include "core/account/Stats.h"
#include "core/memory/Memory.h"
#include "core/prompts/Rules.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/SegmentPicker.h"
#include "desktop/kit/UnderlineTabs.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/panel/PanelControls.h"
#include "desktop/panel/RuleChip.h"
#include "desktop/windows/MainChrome.h"
#include "desktop/windows/MainWindow.h"
#include "desktop/windows/MemoryWindow.h"
#include "desktop/windows/OverviewPane.h"
#include "desktop/windows/SettingsWindow.h"
#include "desktop/windows/TonePicker.h"
#include "desktop/windows/WritingPane.h"
#include "desktop/windows/account/AccountBlock.h"
#include "desktop/windows/account/SignInWindow.h"
#include "desktop/windows/onboarding/WelcomeWindow.h"
#include "desktop/windows/rules/RulesEditor.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "desktop/windows/rules/TeamPane.h"
#include "platform/Notifications.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureEnvironment.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

// Its own namespace: the tests compile together, and their helpers' names would meet.
namespace scrivlet::windows::keyboard {
namespace {

using kit::Appearance;
using kit::testing::KitTest;

// --- what a mouse can use, and how the window reads to assistive technology

bool isFigure(QWidget* w) {
    return kit::Accessibility::role(w) == QAccessible::Chart && (w->focusPolicy() & Qt::TabFocus);
}

bool isControl(QWidget* w) {
    if (qobject_cast<QScrollBar*>(w)) return false;
    if (dynamic_cast<kit::Accessibility::Control*>(w)) return true;
    // A picture that plays at a click (the sidebar's mascot cheers) is no control.
    if (kit::Accessibility::role(w) == QAccessible::Graphic) return false;
    // A chart that takes the focus to be read (the Insights cards) is a stop of its own.
    if (isFigure(w)) return true;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w))
        return true;
    if (auto* text = qobject_cast<QTextEdit*>(w)) return !text->isReadOnly();
    // A label with links: each link is a stop of its own.
    if (auto* label = qobject_cast<QLabel*>(w))
        return (label->textInteractionFlags() & Qt::LinksAccessibleByKeyboard) && label->text().contains("<a ");
    // A drawn view that answers clicks shows the pointing hand.
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// The caret panel's controls take no focus, in the panel and in onboarding's practice of it: their
// keys (1 to 3, Escape) work them, and the reader reads them.
bool panelOnly(QWidget* w) {
    return dynamic_cast<panel::FormalityCell*>(w) || dynamic_cast<panel::UndoControl*>(w) ||
           dynamic_cast<panel::RuleChipButton*>(w);
}

// The controls on screen in the window, outermost only (a combo box's own line, a list's viewport
// and the parts of a drawn card are the control itself).
std::vector<QWidget*> controlsIn(QWidget* root) {
    std::vector<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled() || !isControl(w) || w->window() != root->window()) continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
            if (isControl(p)) inner = true;
            // A demo's drawing of controls, read as one picture with nothing inside to press.
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(p);
                i && i->role() == QAccessible::Graphic && i->childCount() == 0)
                inner = true;
        }
        if (!inner) out.push_back(w);
    }
    return out;
}

std::string describe(QWidget* w) {
    std::ostringstream s;
    s << w->metaObject()->className();
    if (!w->accessibleName().isEmpty()) s << " \"" << w->accessibleName().toStdString() << "\"";
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) s << " \"" << b->text().toStdString() << "\"";
    return s.str();
}

void collectTree(QAccessibleInterface* node, std::set<QObject*>& seen, int depth = 0) {
    if (!node || depth > 60 || !seen.insert(node->object()).second) return;
    for (int i = 0; i < node->childCount(); ++i) collectTree(node->child(i), seen, depth + 1);
}

// What a screen reader misses: a control out of the tree, without a role, a name, its checked
// state or an action.
std::vector<std::string> readerFaults(QWidget* root) {
    std::vector<std::string> faults;
    std::set<QObject*> tree;
    collectTree(QAccessible::queryAccessibleInterface(root), tree);
    static const std::set<QAccessible::Role> kNoRole = {QAccessible::NoRole, QAccessible::Client, QAccessible::Grouping,
                                                       QAccessible::Pane};
    for (QWidget* w : controlsIn(root)) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        if (!i) {
            faults.push_back(describe(w) + ": no interface");
            continue;
        }
        if (!tree.count(w)) faults.push_back(describe(w) + ": not in the window's tree");
        if (kNoRole.count(i->role())) faults.push_back(describe(w) + ": no role (" + std::to_string(i->role()) + ")");
        const QString name = i->text(QAccessible::Name);
        if (name.trimmed().isEmpty()) faults.push_back(describe(w) + ": no name");
        if (auto* box = qobject_cast<QComboBox*>(w); box && name == box->currentText())
            faults.push_back(describe(w) + ": named by its value \"" + name.toStdString() + "\"");
        if (auto* control = dynamic_cast<kit::Accessibility::Control*>(w)) {
            const QAccessible::State own = control->accessibleState();
            const QAccessible::State told = i->state();
            if (own.checkable && (!told.checkable || told.checked != own.checked))
                faults.push_back(describe(w) + ": checked state not told");
            if (own.selectable && told.selected != own.selected) faults.push_back(describe(w) + ": selection not told");
        }
        // A reader says the containers the focus enters before the control: one it says by its
        // role alone ("layered pane") is noise before every control in it.
        for (QAccessibleInterface* up = i->parent(); up && up->object() != root; up = up->parent())
            if (up->role() == QAccessible::LayeredPane && up->text(QAccessible::Name).trimmed().isEmpty())
                faults.push_back(describe(w) + ": inside an unnamed layered pane");
        auto* actions = i->actionInterface();
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLabel*>(w) || isFigure(w);
        if (!field && (!actions || actions->actionNames().isEmpty())) faults.push_back(describe(w) + ": no action");
    }
    return faults;
}

// --- the keyboard

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &up);
}

void activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
}

// The controls Tab (or Shift+Tab) visits from where the focus is, once round.
std::vector<QWidget*> walk(QWidget* window, bool backward, std::vector<std::string>& ringFaults) {
    std::vector<QWidget*> seen;
    for (int i = 0; i < 400; ++i) {
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        if (backward) press(from, Qt::Key_Backtab, Qt::ShiftModifier);
        else press(from, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // A label's links are stops inside one widget.
        if (now && !seen.empty() && now == seen.back()) continue;
        if (!now || (seen.size() > 1 && now == seen.front())) break;
        seen.push_back(now);
        if (kit::Keyboard::ringTarget() != now) ringFaults.push_back(describe(now) + ": no focus ring");
    }
    return seen;
}

std::string names(const std::vector<QWidget*>& list) {
    std::string out;
    for (QWidget* w : list) out += "\n  " + describe(w);
    return out;
}

// Reading order: a control on a later line comes later; on the same line, further right.
bool readsBefore(QWidget* a, QWidget* b, QWidget* window) {
    const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
    const bool sameLine = ra.top() < rb.bottom() && rb.top() < ra.bottom();
    return sameLine ? ra.left() <= rb.left() : ra.top() < rb.top();
}

// Walks the window both ways and checks the rounds against the controls on screen. `columns`
// splits the window into parts read one after the other (the sidebar before the pane); a control
// belongs to the first whose widget holds it.
void checkWalk(QWidget* window, QWidget* area, const std::vector<QWidget*>& columns, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<std::string> ringFaults;
    const std::vector<QWidget*> forward = walk(window, false, ringFaults);
    const std::vector<QWidget*> backward = walk(window, true, ringFaults);
    EXPECT_TRUE(ringFaults.empty()) << ringFaults.front();

    std::vector<QWidget*> expected;
    for (QWidget* w : controlsIn(area))
        if (!panelOnly(w)) expected.push_back(w);
    std::set<QWidget*> visited(forward.begin(), forward.end());
    EXPECT_EQ(visited.size(), forward.size()) << "a control visited twice:" << names(forward);
    for (QWidget* w : expected)
        EXPECT_TRUE(visited.count(w)) << describe(w) << " is not reached with Tab; the round:" << names(forward);
    for (QWidget* w : forward)
        EXPECT_TRUE(isControl(w)) << describe(w) << " takes the focus but is no control; the round:" << names(forward);

    // Shift+Tab goes the same round the other way.
    std::vector<QWidget*> reversed(forward.rbegin(), forward.rend());
    std::rotate(reversed.begin(), std::find(reversed.begin(), reversed.end(), backward.empty() ? nullptr : backward.front()),
                reversed.end());
    EXPECT_EQ(backward, reversed) << "forward:" << names(forward) << "\nbackward:" << names(backward);

    // Reading order, column by column, starting from the first control of the first column.
    auto columnOf = [&](QWidget* w) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c]->isAncestorOf(w)) return int(c);
        return int(columns.size());
    };
    std::vector<QWidget*> round = forward;
    auto first = std::min_element(round.begin(), round.end(), [&](QWidget* a, QWidget* b) {
        return columnOf(a) != columnOf(b) ? columnOf(a) < columnOf(b) : readsBefore(a, b, window);
    });
    if (first != round.end()) std::rotate(round.begin(), first, round.end());
    for (std::size_t i = 1; i < round.size(); ++i) {
        const int a = columnOf(round[i - 1]), b = columnOf(round[i]);
        const bool ordered = a != b ? a < b : readsBefore(round[i - 1], round[i], window);
        EXPECT_TRUE(ordered) << describe(round[i - 1]) << " before " << describe(round[i]) << ":" << names(round);
    }
}

// --- the main window, with the panes the program gives it

class SidebarAccount final : public account::BlockAccount {
public:
    std::optional<Account::Profile> profile() override {
        return Account::Profile{true, "ines.moreau@example.org", "In\u00e8s Moreau", std::nullopt};
    }
    std::optional<std::string> teamName() override { return std::nullopt; }
    bool onTeam() override { return false; }
    void signOut() override { ++signOuts; }
    int signOuts = 0;
};

class KeyboardMainWindow : public KitTest {
protected:
    KeyboardMainWindow() : desktop(env.clockPtr()) {
        desktop.install();
        Memory::setFileOverride((folder() / "memory.json").string());
        Account::testing::resetProfile();
        rulesEditor = rules::RulesEditor::create();
        window = MainWindow::create();
        window->setPane(Tab::overview, std::make_shared<OverviewPane>());
        window->setPane(Tab::settings, std::make_shared<SettingsWindow>());
        rulesEditor->setEmbedded(true);
        WritingPane::Parts parts;
        std::weak_ptr<rules::RulesEditor> editor = rulesEditor;
        parts.rules = [editor]() -> QWidget* {
            auto e = editor.lock();
            return e ? e->pane() : nullptr;
        };
        auto writing = std::make_shared<WritingPane>(std::move(parts));
        std::weak_ptr<MemoryWindow> learnt = memory;
        writing->setProfile([learnt]() -> QWidget* {
            auto m = learnt.lock();
            return m ? m->pane() : nullptr;
        });
        window->setPane(Tab::writing, writing);
        window->setAccountBlock([this]() -> QWidget* {
            account::AccountBlock::Options o;
            o.account = account;
            o.background = [](std::function<void()> job) { job(); };
            return new account::AccountBlock(std::move(o));
        });
    }
    ~KeyboardMainWindow() override {
        window->forget();
        window.reset();
        rulesEditor.reset();
        Memory::setFileOverride(std::nullopt);
    }

    QWidget* top() const { return window->window(); }
    Sidebar* sidebar() const { return top()->findChild<Sidebar*>(); }
    QWidget* pane() const { return top()->findChild<QStackedWidget*>()->currentWidget(); }
    // The first view of the type on the pane (by dynamic_cast: the kit's views carry no meta-object
    // of their own, so Qt's own search would take any widget for them).
    template <class T>
    T* find(const std::function<bool(T*)>& wanted) const {
        for (QWidget* w : pane()->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<T*>(w); t && w->isVisibleTo(top()) && wanted(t)) return t;
        return nullptr;
    }

    platform::fixture::ScopedDefaultsStore defaults;
    platform::fixture::FixtureDesktop desktop;
    std::shared_ptr<SidebarAccount> account = std::make_shared<SidebarAccount>();
    std::shared_ptr<rules::RulesEditor> rulesEditor;
    std::shared_ptr<MemoryWindow> memory = std::make_shared<MemoryWindow>();
    std::shared_ptr<MainWindow> window;
};

TEST_F(KeyboardMainWindow, TabVisitsEveryControlOfEveryTabInReadingOrderWithTheRing) {
    for (Tab tab : {Tab::overview, Tab::insights, Tab::writing, Tab::settings}) {
        window->show(tab);
        activate(top());
        QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
        checkWalk(top(), top(), {sidebar(), pane()}, std::string(title(tab)));
        EXPECT_EQ(readerFaults(top()), std::vector<std::string>{}) << title(tab);
        if (tab == Tab::overview) {
            // The challenges filled again, as the account's answer does once the window is up,
            // and the pane scrolled to its end: Tab from the sidebar scrolls the control it
            // reaches into view. The card is filled in place: its close button stays the one
            // built with the pane (a new one would have to be chained through every control of
            // the window after it, the rules' thousands included, at each rewrite).
            const auto closeButton = [&] {
                return find<QToolButton>([](QToolButton* b) { return b->accessibleName() == "Close"; });
            };
            QToolButton* const closeBefore = closeButton();
            ASSERT_TRUE(closeBefore);
            platform::NotificationCenter::standard().post(AccountData::kChanged);
            env.runPending();
            EXPECT_EQ(closeButton(), closeBefore);
            auto* area = find<QScrollArea>([](auto*) { return true; });
            ASSERT_TRUE(area);
            ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the pane is too short to scroll";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            QApplication::processEvents();
            checkWalk(top(), top(), {sidebar(), pane()}, "Overview, its challenges filled again");
        }
        if (tab != Tab::writing) continue;
        // The learnt profile, behind the pane's second tab.
        auto* tabs = find<kit::UnderlineTabs>([](auto*) { return true; });
        ASSERT_TRUE(tabs);
        tabs->buttons()[1]->click();
        QApplication::processEvents();
        checkWalk(top(), top(), {sidebar(), pane()}, "What Lumeno has learned");
        EXPECT_EQ(readerFaults(top()), std::vector<std::string>{}) << "What Lumeno has learned";
    }
}

TEST_F(KeyboardMainWindow, TheFocusRingStandsOutInBothAppearances) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        kit::Theme::setApplication(a);
        window->show(Tab::settings);
        activate(top());
        step(1);  // past the pane's arrival
        QApplication::processEvents();
        for (QWidget* target : {static_cast<QWidget*>(find<kit::CheckBox>([](auto*) { return true; })),
                                static_cast<QWidget*>(find<QComboBox>([](auto*) { return true; })),
                                static_cast<QWidget*>(sidebar()->list())}) {
            ASSERT_TRUE(target);
            for (QWidget* p = target->parentWidget(); p; p = p->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(target, 0, 60);
            target->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_EQ(kit::Keyboard::ringTarget(), target) << describe(target);
            const QImage image = top()->grab().toImage();
            if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"))
                image.save(QString::fromUtf8(keep) + "/ring-" + QString::number(int(a)) + "-" +
                           QString::fromStdString(describe(target)).left(20).replace(' ', '_').replace('"', "") + ".png");
            const double scale = image.devicePixelRatio();
            const QRect r(target->mapTo(top(), QPoint(0, 0)), target->size());
            // The ring's band, halfway along the top edge, against the ground just outside it.
            const int x = r.center().x();
            const QColor ring = image.pixelColor(int(x * scale), int((r.top() - kit::Keyboard::kRingMargin + 1) * scale));
            const QColor ground = image.pixelColor(int(x * scale), int((r.top() - kit::Keyboard::kRingMargin - 3) * scale));
            EXPECT_GE(kit::testing::contrast(ring, ground), 3.0) << describe(target) << ": ring " << ring.name().toStdString() << " on "
                                  << ground.name().toStdString();
        }
    }
}

TEST_F(KeyboardMainWindow, SpaceAndReturnWorkTheDrawnControls) {
    window->show(Tab::settings);
    activate(top());
    // A check box flips with either key, and says so to assistive technology.
    auto* box = find<kit::CheckBox>([](auto*) { return true; });
    ASSERT_TRUE(box);
    for (int key : {Qt::Key_Space, Qt::Key_Return}) {
        const bool was = box->isOn();
        box->setFocus(Qt::TabFocusReason);
        press(box, key);
        EXPECT_NE(box->isOn(), was) << key;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->state().checked, box->isOn());
    }
    // A tone card is picked, and is the one checked radio button of the three.
    auto* tones = find<TonePicker>([](auto*) { return true; });
    ASSERT_TRUE(tones);
    for (const auto& tile : tones->tiles()) {
        tile.tile->setFocus(Qt::TabFocusReason);
        press(tile.tile, tile.tone == Formality::formal ? Qt::Key_Return : Qt::Key_Space);
        EXPECT_EQ(tones->selected(), tile.tone);
        for (const auto& other : tones->tiles()) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(other.tile);
            EXPECT_EQ(i->role(), QAccessible::RadioButton);
            EXPECT_EQ(i->state().checked, other.tone == tile.tone) << i->text(QAccessible::Name).toStdString();
        }
    }
    // "Quick" and "Deep": Return on the other segment picks it.
    auto* picker = find<kit::SegmentPicker>([](auto*) { return true; });
    ASSERT_TRUE(picker);
    const int other = 1 - picker->selected();
    picker->buttons()[std::size_t(other)]->setFocus(Qt::TabFocusReason);
    press(picker->buttons()[std::size_t(other)], Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(picker->selected(), other);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(picker->buttons()[std::size_t(other)])->state().checked);
    // The combo boxes are named by what they choose.
    std::set<QString> comboNames;
    for (auto* combo : pane()->findChildren<QComboBox*>())
        comboNames.insert(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name));
    EXPECT_EQ(comboNames, (std::set<QString>{"AI prompts", "Trigger"}));

    // The sidebar: the arrow keys move to a tab and show it; its rows carry their names.
    QListWidget* list = sidebar()->list();
    list->setFocus(Qt::TabFocusReason);
    press(list, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_NE(window->current(), Tab::settings);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    std::set<QString> rowNames;
    std::function<void(QAccessibleInterface*)> read = [&](QAccessibleInterface* n) {
        for (int i = 0; i < n->childCount(); ++i) {
            rowNames.insert(n->child(i)->text(QAccessible::Name));
            read(n->child(i));
        }
    };
    read(rows);
    EXPECT_TRUE(rowNames.count("Overview") && rowNames.count("Settings")) << rowNames.size();

    // "Log out" with Return.
    const auto logOut = top()->findChild<Sidebar*>()->findChildren<QAbstractButton*>();
    QAbstractButton* button = nullptr;
    for (auto* b : logOut)
        if (b->text() == "Log out") button = b;
    ASSERT_TRUE(button);
    button->setFocus(Qt::TabFocusReason);
    press(button, Qt::Key_Return);
    step(0.3);
    EXPECT_EQ(account->signOuts, 1);
}

// A screen reader's toggle of a sidebar row turns the page to it, as the arrow keys and a click do,
// and the window reads as a frame.
TEST_F(KeyboardMainWindow, ASidebarRowsToggleTurnsThePage) {
    window->show(Tab::overview);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(top())->role(), QAccessible::Window);
    auto* list = sidebar()->findChild<QListWidget*>();
    ASSERT_TRUE(list);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    bool turned = false;
    for (int i = 0; i < rows->childCount(); ++i) {
        QAccessibleInterface* row = rows->child(i);
        if (!row || row->text(QAccessible::Name) != "Settings" || !row->actionInterface()) continue;
        ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        turned = true;
    }
    ASSERT_TRUE(turned) << "no Settings row with a toggle";
    EXPECT_EQ(window->current(), Tab::settings);
}

// Every element of the window's accessible tree that says it has the focus (a list's rows and a
// combo box's items are no widgets of their own and are reached only through the tree); a list
// with the focus is told with its current row, which counts once.
std::vector<std::string> focusedInTree(QWidget* window) {
    std::vector<std::string> out;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 60) return;
        if (node->state().focused && node->role() != QAccessible::List)
            out.push_back(std::to_string(node->role()) + " \"" + node->text(QAccessible::Name).toStdString() + "\"");
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return out;
}

// One element of the window reads as focused, the control with the focus: not also the sidebar's
// selected row, nor a closed combo box's chosen item, whichever way the row was picked.
TEST_F(KeyboardMainWindow, OnlyTheControlWithTheFocusReadsAsFocused) {
    window->show(Tab::settings);
    activate(top());
    step(0.5);
    QListWidget* rows = sidebar()->list();
    auto* combo = find<QComboBox>([](auto*) { return true; });
    ASSERT_TRUE(combo);
    const auto onlyFocus = [&](const std::string& what) {
        QApplication::processEvents();
        const auto focused = focusedInTree(top());
        std::string list;
        for (const auto& f : focused) list += "\n  " + f;
        EXPECT_LE(focused.size(), 1u) << what << ":" << list;
    };
    // The row picked by the arrow keys, then the focus moved on to the combo box.
    rows->setFocus(Qt::TabFocusReason);
    press(rows, Qt::Key_Up);
    onlyFocus("on the sidebar");
    EXPECT_EQ(window->selectedRow(), std::optional<Tab>(window->current()));
    window->show(Tab::settings);
    combo->setFocus(Qt::TabFocusReason);
    onlyFocus("on the combo box");
    // Opened and closed again with its chosen item.
    combo->showPopup();
    QApplication::processEvents();
    press(combo->view(), Qt::Key_Escape);
    step(0.5);
    combo->setFocus(Qt::TabFocusReason);
    onlyFocus("after the combo box closed");
    // A click on a row (which takes no focus) and a screen reader's toggle pick a tab too.
    sidebar()->list()->setCurrentRow(0);
    onlyFocus("after a click on a row");
    EXPECT_EQ(window->selectedRow(), std::optional<Tab>(sidebar()->tabs().front()));
    // A second click on that row (current again after letting go) leaves the pane where it was.
    auto* area = find<QScrollArea>([](auto*) { return true; });
    ASSERT_TRUE(area);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the pane is too short to scroll";
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const int scrolled = area->verticalScrollBar()->value();
    sidebar()->list()->setCurrentRow(0);
    onlyFocus("after a second click on the row");
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    // Back on the list by Tab, its selected row is the current one and the arrows go on from it.
    rows->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(rows->currentRow(), 0);
    press(rows, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(window->selectedRow(), std::optional<Tab>(sidebar()->tabs()[1]));
    onlyFocus("back on the sidebar");
}

TEST_F(KeyboardMainWindow, ATabInTheFeedbackFieldMovesTheFocus) {
    window->show(Tab::overview);
    activate(top());
    auto* field = find<QPlainTextEdit>([](auto*) { return true; });
    ASSERT_TRUE(field);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), "Tell us what to fix");
    field->setFocus(Qt::TabFocusReason);
    press(field, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_NE(QApplication::focusWidget(), field);
    EXPECT_EQ(field->toPlainText(), "");
    press(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// Insights has no control of its own: Tab from the sidebar goes card by card to the pane's end,
// each scrolled into view with the ring around it, and each reads its figures out.
TEST_F(KeyboardMainWindow, InsightsIsReadCardByCardToItsEnd) {
    window->show(Tab::insights);
    activate(top());
    step(1);
    auto* area = find<QScrollArea>([](auto*) { return true; });
    ASSERT_TRUE(area);
    std::vector<QWidget*> cards;
    for (QWidget* w : pane()->findChildren<QWidget*>())
        if (isFigure(w) && w->isVisibleTo(top())) cards.push_back(w);
    ASSERT_EQ(cards.size(), 5u);
    sidebar()->list()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && QApplication::focusWidget() != cards.front(); ++i) press(QApplication::focusWidget(), Qt::Key_Tab);
    for (QWidget* card : cards) {
        SCOPED_TRACE(card->accessibleName().toStdString());
        if (QApplication::focusWidget() != card) press(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), card);
        EXPECT_EQ(kit::Keyboard::ringTarget(), card);
        const QRect shown(card->mapTo(area->viewport(), QPoint(0, 0)), card->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown.topLeft())) << shown.y();
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Description).isEmpty());
    }
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
}

// Page Down, Page Up, End and Home on the sidebar's rows scroll the pane beside it and pick no
// other tab (End used to turn to the last one); the arrow keys still move between the rows.
TEST_F(KeyboardMainWindow, PageKeysOnTheSidebarScrollThePaneAndKeepItsTab) {
    // Figures enough for the pane to be taller than the window.
    Stats::Snapshot figures;
    for (int day = 0; day < 14; ++day) figures.days[Stats::key(env.clock().now() - std::chrono::hours(24) * day)] = day + 1;
    for (char app = 'A'; app <= 'L'; ++app) figures.apps[std::string(1, app)] = 2 * (app - 'A') + 1;
    for (const auto& [app, n] : figures.apps) figures.rewrites += n;
    figures.draftWords = 1000;
    figures.resultWords = 1200;
    Stats::setPreview(figures);
    struct Unset {
        ~Unset() { Stats::setPreview(std::nullopt); }
    } unset;
    window->show(Tab::insights);
    activate(top());
    step(1);
    auto* area = find<QScrollArea>([](auto*) { return true; });
    ASSERT_TRUE(area);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane is too short to scroll";
    QListWidget* rows = sidebar()->list();
    rows->setFocus(Qt::TabFocusReason);
    struct Case {
        int key;
        std::function<bool(int)> lands;
    };
    const Case cases[] = {
        {Qt::Key_End, [&](int v) { return v == bar->maximum(); }},
        {Qt::Key_Home, [&](int v) { return v == bar->minimum(); }},
        {Qt::Key_PageDown, [&](int v) { return v == std::min(bar->maximum(), bar->pageStep()); }},
        {Qt::Key_PageUp, [&](int v) { return v == bar->minimum(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        press(rows, c.key);
        QApplication::processEvents();
        EXPECT_TRUE(c.lands(bar->value())) << bar->value() << " of " << bar->maximum();
        EXPECT_EQ(window->selectedRow(), std::optional<Tab>(Tab::insights));
        EXPECT_EQ(QApplication::focusWidget(), rows);
    }
    press(rows, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_NE(window->selectedRow(), std::optional<Tab>(Tab::insights));
}

// Every action on the rules list keeps the focus where it was, or on its neighbour, never on the
// sidebar; what the status line confirms is announced.
TEST_F(KeyboardMainWindow, TheRulesListKeepsTheFocusAtEachAction) {
    PersonalRules::resetForTesting();
    window->show(Tab::writing);
    activate(top());
    rules::RulesEditorView* view = rulesEditor->view();
    ASSERT_TRUE(view);
    auto button = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(top()) && (b->text().contains(name) || b->accessibleName().startsWith(name))) return b;
        return nullptr;
    };
    auto focusName = [] { return QApplication::focusWidget() ? describe(QApplication::focusWidget()) : "nothing"; };
    // The empty state's "add a rule yourself": the field to type it in takes the focus.
    QAbstractButton* byHand = button("yourself");
    ASSERT_TRUE(byHand);
    byHand->setFocus(Qt::TabFocusReason);
    press(byHand, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(view->addField());
    EXPECT_EQ(QApplication::focusWidget(), view->addField()) << focusName();
    // Return in the field adds the rule; the field keeps the focus, and the status is said.
    for (const char* rule : {"Never use emoji", "Sign off with my first name"}) {
        view->addField()->setText(rule);
        press(view->addField(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), view->addField()) << focusName();
    }
    QWidget* said = kit::Accessibility::announcement(view);
    ASSERT_TRUE(said);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(said)->role(), QAccessible::Notification);
    EXPECT_FALSE(said->accessibleName().isEmpty());
    // Removing a rule by Return: the focus goes to the next rule's Remove, then to the one before.
    for (const char* rule : {"Never use emoji", "Sign off with my first name"}) {
        SCOPED_TRACE(rule);
        QAbstractButton* remove = button(QString::fromUtf8("Remove “") + rule);
        ASSERT_TRUE(remove);
        remove->setFocus(Qt::TabFocusReason);
        press(remove, Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_TRUE(view->isAncestorOf(QApplication::focusWidget())) << focusName();
    }
}

// A screen narrower than the narrowest column (1280 × 800 at scale 1.5): every control of every tab
// is still reached with the ring, the pane scrolling sideways to it, and Return on a rule's Remove,
// at the row's far right, removes the rule.
TEST_F(KeyboardMainWindow, OnANarrowScreenEveryControlIsReachedWithTheRing) {
    desktop.setScreens({{{0, 0, 853, 533}, {0, 0, 853, 509}}});
    PersonalRules::resetForTesting();
    const std::string rule = "Never start with an apology";
    ASSERT_TRUE(PersonalRules::add(rule, std::string()));
    env.runPending();
    for (Tab tab : {Tab::overview, Tab::insights, Tab::writing, Tab::settings}) {
        window->show(tab);
        activate(top());
        ASSERT_LT(top()->width(), 853) << "the window is wider than the screen";
        QApplication::focusWidget() ? QApplication::focusWidget()->clearFocus() : void();
        checkWalk(top(), top(), {sidebar(), pane()}, std::string(title(tab)));
    }
    window->show(Tab::writing);
    activate(top());
    rules::RulesEditorView* view = rulesEditor->view();
    ASSERT_TRUE(view);
    const auto removeButton = [&]() -> QAbstractButton* {
        for (auto* b : view->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(top()) && b->accessibleName() == QString::fromStdString("Remove “" + rule + "”")) return b;
        return nullptr;
    };
    QAbstractButton* remove = removeButton();
    ASSERT_TRUE(remove);
    remove->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(kit::Keyboard::ringTarget(), remove);
    // Scrolled sideways into the pane's view, in either appearance.
    auto* area = find<QScrollArea>([&](QScrollArea* a) { return a->widget() && a->widget()->isAncestorOf(remove); });
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    const QRect seen(remove->mapTo(area->viewport(), QPoint(0, 0)), remove->size());
    EXPECT_TRUE(area->viewport()->rect().contains(seen)) << seen.x() << "," << seen.y();
    step(1);  // past the pane's arrival
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        kit::Theme::setApplication(a);
        QApplication::processEvents();
        if (const char* keep = std::getenv("SCRIVLET_KEEP_RENDERS"))
            top()->grab().save(QString::fromUtf8(keep) + "/narrow-writing-" + (a == Appearance::dark ? "dark" : "light") + ".png");
    }
    kit::Theme::setApplication(Appearance::light);
    press(remove, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(removeButton()) << "Return on Remove left the rule";
}

// Sending feedback turns its button off: the focus goes back to the message field, not round to
// the sidebar, and "Sending…" then "Sent. Thank you." are announced.
TEST_F(KeyboardMainWindow, SendingFeedbackKeepsTheFocusAndIsAnnounced) {
    window->setPane(Tab::overview, std::make_shared<OverviewPane>([](const std::string&, const std::string&) {
        return std::optional<std::string>();
    }));
    window->show(Tab::overview);
    activate(top());
    auto* field = find<QPlainTextEdit>([](auto*) { return true; });
    ASSERT_TRUE(field);
    field->setPlainText("The panel covers my text");
    QAbstractButton* send = find<QAbstractButton>([](QAbstractButton* b) { return b->text() == "Send feedback"; });
    ASSERT_TRUE(send);
    ASSERT_TRUE(send->isEnabled());
    send->setFocus(Qt::TabFocusReason);
    press(send, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);
    QWidget* said = kit::Accessibility::announcement(field);
    ASSERT_TRUE(said);
    step(2);
    QApplication::processEvents();
    // The send runs on a thread of its own, which a busy machine may start late.
    for (int i = 0; i < 500 && said->accessibleName() != "Sent. Thank you."; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        step(0.1);
        QApplication::processEvents();
    }
    EXPECT_EQ(said->accessibleName(), "Sent. Thank you.");
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// --- onboarding, the sign-in window and the caret panel

class KeyboardOtherWindows : public KitTest {
protected:
    KeyboardOtherWindows() : desktop(env.clockPtr()), layout(platform::fixture::FixtureKeyboardLayout::usANSI()) {
        desktop.install();
    }
    platform::fixture::FixtureDesktop desktop;
    platform::fixture::ScopedKeyboardLayout layout;
    std::vector<std::function<void()>> jobs;
};

TEST_F(KeyboardOtherWindows, EveryOnboardingPageByKeyboardAndReader) {
    for (int page = 0; page < onboarding::WelcomeWindow::kPageCount; ++page) {
        onboarding::WelcomeWindow::Options options;
        options.isSignedIn = [] { return false; };
        options.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        onboarding::WelcomeWindow welcome(options);
        welcome.setHasAccessibility([] { return true; });
        QWidget* root = welcome.renderForReview(page);
        ASSERT_TRUE(root);
        activate(root);
        const std::string what = "onboarding page " + std::to_string(page);
        checkWalk(root, root, {root}, what);
        EXPECT_EQ(readerFaults(root), std::vector<std::string>{}) << what;
        root->hide();
    }
}

TEST_F(KeyboardOtherWindows, TheSignInWindowByKeyboardAndReader) {
    for (const char* stage : {"start", "browser", "notOpened", "offline"}) {
        account::SignInWindow::Options options;
        options.background = [this](std::string, std::function<void()> job) { jobs.push_back(std::move(job)); };
        account::SignInWindow window(options);
        QWidget* root = window.renderForReview(stage);
        ASSERT_TRUE(root);
        activate(root);
        checkWalk(root, root, {root}, std::string("sign-in ") + stage);
        EXPECT_EQ(readerFaults(root), std::vector<std::string>{}) << stage;
        root->hide();
    }
}

// The caret panel takes no focus; it is read by the reader only.
TEST_F(KeyboardOtherWindows, TheCaretPanelToTheReader) {
    panel::CaretPopover panel;
    panel.show({Rect{400, 420, 2, 16}, Rect{300, 400, 500, 60}}, PanelLayout::register_,
               PanelPhase::done({}), Formality::neutral);
    QWidget* root = panel.body()->window();
    EXPECT_EQ(readerFaults(root), std::vector<std::string>{});
    int tones = 0;
    for (auto* w : root->findChildren<QWidget*>()) {
        auto* cell = dynamic_cast<panel::FormalityCell*>(w);
        if (!cell) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(cell);
        EXPECT_EQ(i->role(), QAccessible::RadioButton);
        tones += i->state().checked;
    }
    EXPECT_EQ(tones, 1) << "the tone in use is the one checked";
    panel.dismiss();
}

}  // namespace
}  // namespace scrivlet::windows::keyboard
