// The key-name table and the keyboard layout read from a keymap, without a display: keymaps are
// compiled from the rules names the X server would hold.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/Keys.h"
#include "platform/fixture/FixtureKeyboardLayout.h"
#include "backends/x11/KeyNames.h"
#include "backends/x11/XkbKeyboardLayout.h"

namespace scrivlet::x11 {
namespace {

using platform::KeyFlag::command;
using platform::KeyFlag::control;
using platform::KeyFlag::option;
using platform::KeyFlag::shift;

// Goes from code to name and back with the same iso value, so two codes sharing one name fail
// here: the reverse lookup can return just one of them. Codes without a name are skipped. With iso
// false, code 0 gives AC01, and AC01 must give 0 again.
TEST(KeyNames, EachCodeHasOnePositionBothWays) {
    for (bool iso : {false, true}) {
        for (std::uint16_t code = 0; code < 128; ++code) {
            auto name = keyNameOfKeyCode(code, iso);
            if (!name) continue;
            EXPECT_EQ(keyCodeOfKeyName(*name, iso), code) << *name << " iso " << iso;
        }
    }
}

TEST(KeyNames, PositionsThatMatter) {
    struct Case {
        const char* name;
        bool iso;
        std::optional<std::uint16_t> code;
    };
    // The iso value moves two keys: TLDE is 50 without it and 10 with it, while LSGT has no code
    // without it and takes 50 with it. Code 50 therefore means different keys, and both lookups
    // need the same iso value. An empty code means the name must not be found.
    const Case cases[] = {
        {"AC01", false, 0},  {"AB01", false, 6},  {"AB03", false, 8},  {"AB04", false, 9},   {"AE01", false, 18},
        {"AE02", false, 19}, {"AE03", false, 20}, {"RTRN", false, 36}, {"TAB", false, 48},   {"BKSP", false, 51},
        {"ESC", false, 53},  {"LEFT", false, 123}, {"UP", false, 126}, {"RCTL", false, 54},  {"LCTL", false, 55},
        {"RALT", false, 61}, {"LWIN", false, 59}, {"TLDE", false, 50}, {"LSGT", false, {}},  {"TLDE", true, 10},
        {"LSGT", true, 50},  {"BKSL", true, 42},  {"I248", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyCodeOfKeyName(c.name, c.iso), c.code) << c.name << " iso " << c.iso;
    // No position reports fn: it never reaches an X11 program.
    EXPECT_FALSE(keyNameOfKeyCode(63, false));
    // Code 10 is named just on ISO keyboards, where it is TLDE.
    EXPECT_FALSE(keyNameOfKeyCode(10, false));
}

// The argument is the X modifier mask, with Shift in bit 0 and Control in bit 2. The names cross
// over: X Control becomes command, and Mod4 becomes control, so a flag can't be matched to its
// modifier by name.
TEST(KeyNames, ModifierStateBecomesTheProgramsFlags) {
    EXPECT_EQ(keyFlagsOfModifierState(0), 0u);
    EXPECT_EQ(keyFlagsOfModifierState(/*Control*/ 1u << 2), command);
    EXPECT_EQ(keyFlagsOfModifierState(/*Mod1*/ 1u << 3), option);
    EXPECT_EQ(keyFlagsOfModifierState(/*Mod4*/ 1u << 6), control);
    EXPECT_EQ(keyFlagsOfModifierState(/*Shift|Control*/ 1u | 1u << 2), shift | command);
    // Caps Lock, Num Lock (Mod2) and AltGr (Mod5) carry no flag.
    EXPECT_EQ(keyFlagsOfModifierState(1u << 1 | 1u << 4 | 1u << 7), 0u);
}

// Owns the xkbcommon context and the keymap compiled in it, and releases both through their unref
// functions. The keymap stays null when compiling fails, which is why tests assert it before use.
// Layouts get a raw pointer, and ownership stays here.
struct Keymap {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};
    Keymap(const char* model, const char* layouts) {
        // The layouts may be a comma-separated list, each entry becoming one group: "us,de" puts
        // us in group 0 and de in group 1.
        xkb_rule_names names{"evdev", model, layouts, "", ""};
        keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
};

TEST(XkbKeyboardLayout, UsKeymapPrintsWhatTheUsFixturePrints) {
    Keymap us("pc105", "us");
    ASSERT_TRUE(us.keymap);
    XkbKeyboardLayout layout(us.keymap.get(), 0, "pc105", "us");
    EXPECT_FALSE(layout.isISO());
    auto fixture = platform::fixture::FixtureKeyboardLayout::usANSI();
    for (std::uint16_t code = 0; code < 128; ++code) {
        auto expected = fixture->printedText(code);
        // The comparison runs one way: a code for which the fixture has no text is not checked, so
        // the real keymap may print more than the fixture knows.
        if (expected) {
            EXPECT_EQ(layout.printedText(code), expected) << code;
        }
    }
    EXPECT_FALSE(layout.printedText(54));  // right Control prints nothing
}

TEST(XkbKeyboardLayout, GermanKeymapIsISOWithItsOwnCharactersAndDeadKeys) {
    Keymap de("pc105", "de");
    ASSERT_TRUE(de.keymap);
    XkbKeyboardLayout layout(de.keymap.get(), 0, "pc105", "de");
    EXPECT_TRUE(layout.isISO());
    auto fixture = platform::fixture::FixtureKeyboardLayout::germanISO();
    // Codes 10 and 50 depend on ISO numbering, where they are TLDE and LSGT. If the layout were
    // taken as ANSI, 10 would have no key name and 50 would read TLDE instead.
    for (std::uint16_t code : {6, 16, 27, 10, 50, 0, 18})
        EXPECT_EQ(layout.printedText(code), fixture->printedText(code)) << code;
    // The bytes are UTF-8 for U+00B4, the accent as a character of its own, not the combining
    // U+0301.
    EXPECT_EQ(layout.printedText(24), "\xC2\xB4");  // the dead acute prints its accent
}

// The keysym names the keyboard close-up labels its caps from: the fixture layouts name the bottom
// row as the real us and de keymaps do (AltGr at right Alt on de).
TEST(XkbKeyboardLayout, KeysymNamesOfTheBottomRowMatchTheFixtures) {
    const std::pair<const char*, std::shared_ptr<platform::fixture::FixtureKeyboardLayout>> layouts[] = {
        {"us", platform::fixture::FixtureKeyboardLayout::usANSI()},
        {"de", platform::fixture::FixtureKeyboardLayout::germanISO()}};
    for (const auto& [name, fixture] : layouts) {
        Keymap keymap("pc105", name);
        ASSERT_TRUE(keymap.keymap);
        XkbKeyboardLayout layout(keymap.keymap.get(), 0, "pc105", name);
        // Among these, 54, 55, 59 and 61 are RCTL, LCTL, LWIN and RALT.
        for (std::uint16_t code : {49, 54, 55, 58, 59, 61, 62, 0, 12})
            EXPECT_EQ(layout.keysymName(code), fixture->keysymName(code)) << name << " " << code;
    }
    Keymap de("pc105", "de");
    EXPECT_EQ(XkbKeyboardLayout(de.keymap.get(), 0, "pc105", "de").keysymName(61), "ISO_Level3_Shift");
    // A null keymap gives an empty result, even for a code that has a key name.
    EXPECT_FALSE(XkbKeyboardLayout(nullptr, 0, "pc105", "de").keysymName(54));
}

// Code 6 is AB01, which prints z on us and y on de, so a single key shows which group was read.
TEST(XkbKeyboardLayout, ReadsTheGivenGroup) {
    Keymap both("pc105", "us,de");
    ASSERT_TRUE(both.keymap);
    EXPECT_EQ(XkbKeyboardLayout(both.keymap.get(), 0, "pc105", "us,de").printedText(6), "z");
    EXPECT_EQ(XkbKeyboardLayout(both.keymap.get(), 1, "pc105", "us,de").printedText(6), "y");
    // A group the key does not have falls back to the first.
    EXPECT_EQ(XkbKeyboardLayout(both.keymap.get(), 5, "pc105", "us,de").printedText(6), "z");
}

// Two conditions must both hold. The model must fit, so pc104 fails even with de, and the first
// layout decides the rest: "fr,us" passes, while "us,de" fails although de follows.
TEST(XkbKeyboardLayout, ISOFromModelAndFirstLayout) {
    EXPECT_TRUE(XkbKeyboardLayout::isISOModel("pc105", "de"));
    EXPECT_TRUE(XkbKeyboardLayout::isISOModel("pc102", "fr,us"));
    EXPECT_FALSE(XkbKeyboardLayout::isISOModel("pc105", "us"));
    EXPECT_FALSE(XkbKeyboardLayout::isISOModel("pc105", "us,de"));
    EXPECT_FALSE(XkbKeyboardLayout::isISOModel("pc104", "de"));
    EXPECT_FALSE(XkbKeyboardLayout::isISOModel("", ""));
    EXPECT_FALSE(XkbKeyboardLayout(nullptr, 0, "pc105", "de").printedText(0));
}

}  // namespace
}  // namespace scrivlet::x11
