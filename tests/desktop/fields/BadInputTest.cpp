// Other applications' bad input: trees that loop or change under the walk, text that is not
// UTF-8, copies too large or unreadable. Every case ends with a composer (or none) read quietly
// and the user's clipboard back as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/formats/Formatting.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Pasteboard.h"
#include "FieldTestSupport.h"

namespace scrivlet {
namespace {

using namespace platform;
using scrivlet::Range16;
using fixture::ElementId;
using fixture::FixtureDesktop;

// Runs a table of scenes through ComposerLocator on the fixture desktop and checks what comes
// back. A row pairs a function that builds a scene and returns an optional Composer with one that
// inspects the result. Around each row the loop puts known text on the clipboard and opens a new
// window, then advances the fixture clock before it compares the clipboard. The rows share one
// desktop and one application, so a row that changes a desktop-wide setting has to set it back.
constexpr std::int32_t kApp = 101;

using testing::bytes;
using testing::testProfile;

class BadInput : public testing::FieldTest {
protected:
    BadInput() {
        desktop.addApp({kApp, "com.tinyspeck.slackmacgap", "Slack"});
        window = desktop.addWindow(kApp, {.title = "general"});
        desktop.setFrontmost(kApp);
    }
    ElementId textArea(ElementId parent, const std::string& value) {
        return desktop.addElement(parent, {.role = "AXTextArea", .attributes = {{"AXValue", value}}, .settable = {"AXValue"}});
    }
    ElementId window = 0;
    testing::ScopedEnv noForce{"GW_FORCE_CLIPBOARD", nullptr};
};

TEST_F(BadInput, Cases) {
    const AppProfile slack = testProfile("com.tinyspeck.slackmacgap", RewriteMode::chat);
    // The x's alone fill the limit, so the 14 bytes of tags carry the string past it.
    const std::string huge = "<p><b>" + std::string(Formatting::kMaxHtmlBytes, 'x') + "</b></p>";
    struct Case {
        const char* name;
        // Builds the scene under a fresh window and describes or locates the composer.
        std::function<std::optional<Composer>(ElementId window)> run;
        // Returns void because ASSERT_TRUE leaves the enclosing function with a bare return.
        std::function<void(const std::optional<Composer>&)> check;
    };
    auto draftIs = [](std::string expected) {
        return [expected](const std::optional<Composer>& c) {
            ASSERT_TRUE(c);
            EXPECT_EQ(c->draft, expected);
            EXPECT_EQ(c->formattedDraft, std::nullopt);
        };
    };
    // The field keeps the copy callback, so flavours is captured by value. "plain words" is 11
    // UTF-16 units long, so {11, 0} is a caret after the last character: describe must not leave
    // the text selected.
    auto describeCopy = [&](ElementId w, PasteboardItem flavours) {
        const ElementId field = desktop.addTextField(
            w, {.text = "plain words", .copyFlavours = [flavours](const std::string&) { return flavours; }});
        desktop.focus(field);
        auto c = ComposerLocator(true).describe(handle(field), slack);
        EXPECT_EQ(desktop.selection(field), (Range16{11, 0}));  // collapsed again
        return c;
    };
    const Case cases[] = {
        {"a child that points back to its ancestor ends at the node budget",
         [&](ElementId w) {
             const ElementId group = desktop.addElement(w, {.role = "AXGroup"});
             const ElementId inner = desktop.addElement(group, {.role = "AXGroup"});
             textArea(inner, "looped");
             desktop.addChildAlias(inner, group);
             return ComposerLocator(false).attemptLocate(kApp, slack);
         },
         draftIs("looped")},
        {"an element destroyed during the walk reads as absent and the walk goes on",
         [&](ElementId w) {
             const ElementId doomed = desktop.addElement(w, {.role = "AXGroup"});
             for (int i = 0; i < 20; ++i) desktop.addElement(doomed, {.role = "AXGroup"});
             textArea(w, "after");
             desktop.setCallCost(Seconds(0.001));
             // At 1 ms a call this falls due after about a dozen calls, while the 20 groups under
             // doomed still give the walk work. The id is captured by value because the event may
             // fire after this function has returned.
             env.clock().scheduler().scheduleEvent(now() + std::chrono::milliseconds(12), [&, doomed] { desktop.destroy(doomed); });
             auto c = ComposerLocator(false).attemptLocate(kApp, slack);
             desktop.setCallCost(Seconds(0));
             return c;
         },
         draftIs("after")},
        {"an attribute that is not UTF-8 reads with U+FFFD and its ranges stay inside the text",
         [&](ElementId w) {
             // The bytes ff and fe never occur in UTF-8. The space after the second one ends its
             // escape; a "b" right behind it would be read as one more hex digit.
             const ElementId area = textArea(w, "Fine \xff\xfe by me\n\nOn Mon, Ana <a@b.c> wrote:\n> hi");
             return ComposerLocator(false).describe(handle(area), testProfile("com.apple.mail", RewriteMode::email));
         },
         [](const std::optional<Composer>& c) {
             ASSERT_TRUE(c);
             EXPECT_EQ(c->draft, "Fine \xEF\xBF\xBD\xEF\xBF\xBD by me");
             ASSERT_TRUE(c->selectedRange);
             // Ranges count UTF-16 units: 5 + 2 + 6 = 13 here, although the draft takes 17 bytes
             // because each U+FFFD is three.
             EXPECT_EQ(c->selectedRange->length, text::utf16Length(c->draft));
             EXPECT_LE(c->selectedRange->end(), text::utf16Length(c->originalFullValue));
         }},
        {"copied HTML over 8 MiB leaves the plain text",
         [&](ElementId w) { return describeCopy(w, {{std::string(PasteboardType::html), bytes(huge)}}); },
         draftIs("plain words")},
        {"unreadable custom data leaves the plain text",
         [&](ElementId w) {
             return describeCopy(w, {{std::string(PasteboardType::html), bytes("<p>plain words</p>")},
                                     {std::string(PasteboardType::webCustomData), bytes("\x01\x02 not custom data")}});
         },
         draftIs("plain words")},
    };
    auto board = Pasteboard::current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->clear();
        board->writeItems({{{std::string(PasteboardType::plainText), bytes("the user's clipboard")}}});
        // attemptLocate is given the process, not the window, so a text area left from an earlier
        // row could be found instead of this row's.
        desktop.destroy(window);
        window = desktop.addWindow(kApp, {.title = "general"});
        desktop.focus(window);
        c.check(c.run(window));
        // Lets delayed work of this row, such as a clipboard restore, run before the comparison
        // and before the next row.
        env.advance(Seconds(1));
        EXPECT_EQ(board->string(PasteboardType::plainText), "the user's clipboard");
    }
}

}  // namespace
}  // namespace scrivlet
