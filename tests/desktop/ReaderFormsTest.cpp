// What a screen reader is handed of things said unasked and of a combo box's choice, in the forms
// it speaks: an announcement is a notification shown afresh each time, in any window; a combo box
// carries its chosen item as read-only text. (What goes out on the bus is checked live: the
// toolkit says nothing while no reader listens.)
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QEvent>

#include "KitTestSupport.h"
#include "desktop/kit/Accessibility.h"

namespace scrivlet::kit {
namespace {

// Counts the widget's showings.
class Showings final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++count;
        return false;
    }
};

using ReaderForms = testing::KitTest;

TEST_F(ReaderForms, AnAnnouncementIsANotificationShownAfreshInAnyWindow) {
    for (const bool takesFocus : {true, false}) {
        SCOPED_TRACE(takesFocus ? "a window that takes the focus" : "one that never does");
        QWidget window(nullptr, takesFocus ? Qt::Window : Qt::Window | Qt::WindowDoesNotAcceptFocus);
        auto* field = new QWidget(&window);
        window.resize(200, 80);
        window.show();
        Showings showings;
        int times = 0;
        for (const char* text : {"Saved. It goes into your next rewrite in every app.", "Page 3 of 7", "Page 3 of 7"}) {
            Accessibility::announce(field, QString::fromUtf8(text));
            QWidget* notice = Accessibility::announcement(field);
            ASSERT_TRUE(notice);
            if (times == 0) notice->installEventFilter(&showings);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(notice)->role(), QAccessible::Notification);
            EXPECT_EQ(notice->accessibleName(), QString::fromUtf8(text));
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
            ++times;
        }
        EXPECT_EQ(showings.count, times - 1) << "each saying after the first shows it afresh, the same words too";
        // The window hidden and shown again does not show, and so say, the last words again.
        window.hide();
        window.show();
        EXPECT_FALSE(Accessibility::announcement(field)->isVisible()) << "said again as the window came back";
    }
}

TEST_F(ReaderForms, AComboBoxCarriesItsChoiceAsReadOnlyText) {
    QWidget window;
    auto* box = new QComboBox(&window);
    box->addItems({QStringLiteral("Double-tap Right Ctrl"), QStringLiteral("Double-tap Left Alt")});
    Accessibility::nameComboBox(box, QStringLiteral("Trigger"));
    window.show();
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name), "Trigger") << "named by what it chooses, not by its item";
    QAccessibleTextInterface* text = combo->textInterface();
    ASSERT_TRUE(text) << "the chosen item is read from the combo box's text";
    EXPECT_FALSE(combo->editableTextInterface()) << "read-only";
    struct Read {
        int from, to;
        const char* reads;
    };
    for (const Read r : {Read{0, 21, "Double-tap Right Ctrl"}, Read{0, -1, "Double-tap Right Ctrl"}, Read{11, 16, "Right"},
                         Read{40, 50, ""}, Read{-3, 6, "Double"}, Read{8, 2, ""}}) {
        EXPECT_EQ(text->text(r.from, r.to), QString::fromUtf8(r.reads)) << r.from << ".." << r.to;
    }
    EXPECT_EQ(text->characterCount(), 21);
    EXPECT_EQ(text->selectionCount(), 0);
    box->setCurrentIndex(1);
    EXPECT_EQ(text->text(0, text->characterCount()), "Double-tap Left Alt") << "the new choice";
    EXPECT_EQ(combo->text(QAccessible::Name), "Trigger");
    EXPECT_FALSE(Accessibility::announcement(box)) << "a choice made elsewhere than on the focused box is not said";

    // Chosen by the arrow keys on the focused, closed box: the new choice is said, each time.
    QApplication::setActiveWindow(&window);
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(box->hasFocus());
    for (const auto& [key, said] : {std::pair{Qt::Key_Up, "Double-tap Right Ctrl"}, std::pair{Qt::Key_Down, "Double-tap Left Alt"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
        QWidget* notice = Accessibility::announcement(box);
        ASSERT_TRUE(notice) << said;
        EXPECT_EQ(notice->accessibleName(), QString::fromUtf8(said));
    }
}

}  // namespace
}  // namespace scrivlet::kit
