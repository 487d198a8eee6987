// The typing pill's menu card in words: heading and sentence by writing mode, the move titles
// around the corner cycle, and the how-to line for each trigger the Linux desktop offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/panel/rules/PillCardText.h"
#include "desktop/shell/HotkeyMonitor.h"

namespace scrivlet::panel {
namespace {

using PillCardText::HowToItem;
using Kind = HowToItem::Kind;

TEST(PillCardText, HeadingAndDetailForEveryModeNameTheApp) {
    struct Case {
        RewriteMode mode;
        const char* heading;
        const char* detail;
    };
    const Case cases[] = {
        {RewriteMode::aiPrompt, "Rewrite this prompt", "Turns it into a prompt written for Mail: what to make, and how."},
        {RewriteMode::email, "Rewrite this email", "Questions first, your voice kept, nothing invented."},
        {RewriteMode::document, "Rewrite this section", "Gives it the structure a document in Mail needs."},
        {RewriteMode::chat, "Rewrite this message", "Rewrites for Mail: keeps your voice, tidies the rest."},
        {RewriteMode::generic, "Rewrite this message", "Rewrites for Mail: keeps your voice, tidies the rest."},
    };
    for (const auto& c : cases) {
        const auto t = PillCardText::texts("Mail", c.mode);
        EXPECT_EQ(t.heading, c.heading) << rawValue(c.mode);
        EXPECT_EQ(t.detail, c.detail) << rawValue(c.mode);
        EXPECT_EQ(t.hideHere, "Hide in Mail");
    }
    // Before it is configured the card speaks of "this app", in chat mode.
    EXPECT_EQ(PillCardText::texts(PillCardText::kDefaultApp, RewriteMode::chat).detail,
              "Rewrites for this app: keeps your voice, tidies the rest.");
    EXPECT_EQ(PillCardText::texts("", RewriteMode::email).hideHere, "Hide in ");
}

TEST(PillCardText, TheMoveTitleNamesTheNextPlacementSkippingTheOccupiedCorner) {
    struct Case {
        PillSpot spot;
        std::optional<PillSpot> occupied;
        const char* title;
    };
    const Case cases[] = {
        {PillSpot::auto_, std::nullopt, "Move to top right"},
        {PillSpot::auto_, PillSpot::aboveRight, "Move to bottom right"},
        {PillSpot::aboveRight, std::nullopt, "Move to bottom right"},
        {PillSpot::belowRight, std::nullopt, "Move to bottom left"},
        {PillSpot::belowRight, PillSpot::belowLeft, "Move to top left"},
        {PillSpot::belowLeft, std::nullopt, "Move to top left"},
        {PillSpot::aboveLeft, std::nullopt, "Move back by the text"},
        {PillSpot::aboveLeft, PillSpot::aboveRight, "Move back by the text"},
        // An occupied corner that is not the next one changes nothing.
        {PillSpot::aboveLeft, PillSpot::belowLeft, "Move back by the text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PillCardText::moveTitle(c.spot, c.occupied), c.title)
            << rawValue(c.spot) << " occupied " << (c.occupied ? rawValue(*c.occupied) : "none");
}

TEST(PillCardText, TheHowToLineForEachTriggerWithTheKeysOfThisKeyboard) {
    auto line = [](HotkeyMonitor::Trigger t) {
        return PillCardText::howToLine(HotkeyMonitor::keySide(t), HotkeyMonitor::keyCap(t));
    };
    using T = HotkeyMonitor::Trigger;
    const std::vector<HowToItem> rightCtrl{
        {Kind::label, "Double-tap"}, {Kind::label, "right"}, {Kind::keycap, "Ctrl"}, {Kind::label, "or click"}};
    EXPECT_EQ(line(T::doubleRightCommand), rightCtrl);
    EXPECT_EQ(line(T::doubleLeftCommand)[1], (HowToItem{Kind::label, "left"}));
    EXPECT_EQ(line(T::doubleLeftCommand)[2], (HowToItem{Kind::keycap, "Ctrl"}));
    EXPECT_EQ(line(T::doubleRightOption)[1], (HowToItem{Kind::label, "right"}));
    EXPECT_EQ(line(T::doubleRightOption)[2], (HowToItem{Kind::keycap, "Alt"}));
    // The fn key has no side: no side word at all.
    const std::vector<HowToItem> fn{{Kind::label, "Double-tap"}, {Kind::keycap, "fn"}, {Kind::label, "or click"}};
    EXPECT_EQ(line(T::doubleFn), fn);
    // The key's name elsewhere agrees with the side and the cap.
    for (auto t : HotkeyMonitor::kAllTriggers) {
        if (!HotkeyMonitor::keySide(t)) continue;
        std::string side(*HotkeyMonitor::keySide(t));
        side[0] = static_cast<char>(side[0] - 'a' + 'A');
        EXPECT_EQ(HotkeyMonitor::keyName(t), side + " " + std::string(HotkeyMonitor::keyCap(t)));
    }
}

}  // namespace
}  // namespace scrivlet::panel
