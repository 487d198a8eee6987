// The keyboard close-up over the fixture keymaps and the triggers: which caps, their labels from
// the keymap, the subject, the caption; and the gesture page's headline naming the trigger key.
#include <gtest/gtest.h>

#include "../../KitTestSupport.h"
#include "desktop/kit/KeyboardLabels.h"
#include "desktop/windows/onboarding/GesturePage.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/KeyboardCloseUp.h"
#include "platform/fixture/FixtureDesktop.h"
#include "platform/fixture/FixtureKeyboardLayout.h"

namespace scrivlet::onboarding {
namespace {

using kit::testing::KitTest;
using platform::fixture::FixtureKeyboardLayout;
using Trigger = HotkeyMonitor::Trigger;
using Labels = std::vector<std::string>;

// Sets no keyboard layout of its own, because the layout is part of what each test varies.
class CloseUp : public KitTest {
protected:
    CloseUp() : desktop(env.clockPtr()) { desktop.install(); }
    platform::fixture::FixtureDesktop desktop;
};

TEST_F(CloseUp, CapsCaptionAndSubjectFollowTheTriggerAndTheKeymap) {
    // One row joins a keymap and a trigger with the caps expected from them.
    struct Case {
        const char* what;
        // Null stands for a machine whose keymap cannot be read.
        std::shared_ptr<FixtureKeyboardLayout> layout;
        // The Command triggers stand for the Ctrl keys and the Option trigger for the right Alt
        // key, as the labels and captions in the table show.
        Trigger trigger;
        // Listed from left to right. The blank cap comes first for a key on the right and last for
        // one on the left.
        Labels labels;
        // Index into labels. Only this cap may be marked as the subject.
        std::size_t subject;
        const char* caption;
    };
    // Shared by the rows that end on the right Ctrl key, including those that get there as a
    // fallback.
    const char* rightCtrl = "Tap it twice, quickly: the Right Ctrl key, at the right end of the bottom row.";
    const Case cases[] = {
        {"us, right Ctrl", FixtureKeyboardLayout::usANSI(), Trigger::doubleRightCommand,
         {"", "Alt", "Super", "Ctrl", "\u25C0", "\u25B2\n\u25BC", "\u25B6"}, 3, rightCtrl},
        {"de, right Ctrl", FixtureKeyboardLayout::germanISO(), Trigger::doubleRightCommand,
         {"", "AltGr", "Super", "Ctrl", "\u25C0", "\u25B2\n\u25BC", "\u25B6"}, 3, rightCtrl},
        {"us, right Alt", FixtureKeyboardLayout::usANSI(), Trigger::doubleRightOption,
         {"", "Alt", "Super", "Ctrl", "\u25C0", "\u25B2\n\u25BC", "\u25B6"}, 1,
         "Tap it twice, quickly: the Right Alt key, just right of the space bar."},
        {"de, left Ctrl", FixtureKeyboardLayout::germanISO(), Trigger::doubleLeftCommand, {"Ctrl", "Super", "Alt", ""},
         0, "Tap it twice, quickly: the Left Ctrl key, at the left end of the bottom row."},
        // fn is not offered here: a setting naming it shows the default key.
        {"us, fn", FixtureKeyboardLayout::usANSI(), Trigger::doubleFn,
         {"", "Alt", "Super", "Ctrl", "\u25C0", "\u25B2\n\u25BC", "\u25B6"}, 3, rightCtrl},
        // No keymap known: a PC keyboard's own labels.
        {"no keymap", nullptr, Trigger::doubleRightCommand,
         {"", "Alt", "Super", "Ctrl", "\u25C0", "\u25B2\n\u25BC", "\u25B6"}, 3, rightCtrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so a row's keymap does not reach the next row.
        platform::fixture::ScopedKeyboardLayout layout(c.layout);
        // The static functions are checked first as plain data; the view is then built from the
        // same trigger and has to agree with them.
        const auto caps = KeyboardCloseUp::caps(c.trigger);
        Labels labels;
        for (const auto& cap : caps) labels.push_back(cap.label);
        EXPECT_EQ(labels, c.labels);
        // Goes through every cap, so a second subject fails as surely as a missing one.
        for (std::size_t i = 0; i < caps.size(); ++i) EXPECT_EQ(caps[i].isSubject, i == c.subject) << i;
        EXPECT_EQ(KeyboardCloseUp::caption(c.trigger), c.caption);

        KeyboardCloseUp view(c.trigger);
        // Stops the test on a mismatch, because the list of keys is indexed with the subject's
        // position below.
        ASSERT_EQ(view.keys().size(), caps.size());
        ASSERT_TRUE(view.subject());
        // The very same key object, not just one with an equal label.
        EXPECT_EQ(view.subject(), view.keys()[c.subject]);
        EXPECT_TRUE(view.subject()->emphasised());
        EXPECT_EQ(view.subject()->alpha(), 1);
        for (auto* key : view.keys())
            if (key != view.subject()) { EXPECT_EQ(key->alpha(), 0.3); }
        // The row fits the stage.
        EXPECT_LE(view.width(), 470);
    }
}

TEST_F(CloseUp, KeyLabelsNameTheModifiersAsAPcKeyboardPrintsThem) {
    const std::pair<const char*, const char*> rows[] = {
        {"Control_R", "Ctrl"}, {"Control_L", "Ctrl"},  {"Alt_L", "Alt"},   {"Alt_R", "Alt"},
        {"ISO_Level3_Shift", "AltGr"}, {"Super_L", "Super"}, {"Super_R", "Super"}, {"Menu", "Menu"},
    };
    // The labels come from the keysym's name alone, with no layout involved. Left and right keys
    // share a label, while ISO_Level3_Shift gives the AltGr seen on the German row.
    for (const auto& [keysym, label] : rows) EXPECT_EQ(kit::KeyboardLabels::keyLabelOfKeysym(keysym), label);
    platform::fixture::ScopedKeyboardLayout none(nullptr);
    // Looking up a key by its code does need a keymap. Without one the result is empty, and the
    // caller has to supply a label, as the close-up does with its PC labels.
    EXPECT_FALSE(kit::KeyboardLabels::keyLabel(54));
}

TEST_F(CloseUp, TheGesturePageNamesTheTriggerKeyInItsHeadline) {
    EXPECT_EQ(GesturePage::headline(Trigger::doubleRightCommand), "Double-tap the Right Ctrl key.");
    EXPECT_EQ(GesturePage::headline(Trigger::doubleLeftCommand), "Double-tap the Left Ctrl key.");
    EXPECT_EQ(GesturePage::headline(Trigger::doubleRightOption), "Double-tap the Right Alt key.");
    // fn falls back to the right Ctrl key here as it does in the close-up, so headline and picture
    // name the same key.
    EXPECT_EQ(GesturePage::headline(Trigger::doubleFn), "Double-tap the Right Ctrl key.");
    // The same name the shell's menu shows.
    EXPECT_EQ(HotkeyMonitor::label(Trigger::doubleRightCommand), "Double-tap Right Ctrl");
}

}  // namespace
}  // namespace scrivlet::onboarding
