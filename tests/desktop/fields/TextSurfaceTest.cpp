// The desktop's text surface as the rewrite session sees it: who is in front and under what
// name, the signer's first name, a terminal program's input box with its chips, and which
// writes go to the program's own practice field.
#include "desktop/fields/DesktopTextSurface.h"

#include <gtest/gtest.h>

#include "desktop/fields/AX.h"
#include "desktop/fields/FieldTestSupport.h"
#include "platform/PracticeField.h"

namespace scrivlet {
namespace {

TEST(TextSurfaceNames, FirstNames) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"  Ana Lima", "Ana"},           {"J. Smith", std::nullopt},    {"Mary-Jane Watson", "Mary-Jane"},
        {"O'Neil Brown", "O'Neil"},      {"A Person", std::nullopt},    {std::string(21, 'a'), std::nullopt},
        {"Zoë", "Zoë"},                  {"R2 Unit", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [full, first] : cases) EXPECT_EQ(firstNameOf(full), first) << full;
}

TEST(TextSurfaceNames, AppNamesLoseZeroWidthAndDirectionMarks) {
    EXPECT_EQ(shownAppName(std::nullopt), "?");
    EXPECT_EQ(shownAppName("Sla\u200Dck\u200F"), "Slack");
    EXPECT_EQ(shownAppName("Notes"), "Notes");
}

class Surface : public testing::FieldTest {
protected:
    DesktopTextSurface surface;
};

TEST_F(Surface, IdentityOfTheFrontmostApplication) {
    desktop.addApp({.pid = 101, .bundleID = "com.example.mail", .name = "Ma\u200Bil"});
    desktop.addWindow(101, {.title = "Inbox"});
    desktop.setFrontmost(101);
    ASSERT_EQ(surface.frontmostPid(), 101);
    const auto id = surface.identity(101);
    EXPECT_EQ(id.name, "Mail");
    EXPECT_EQ(id.bundleID, "com.example.mail");
    EXPECT_EQ(id.windowTitle, "Inbox");
}

TEST_F(Surface, TerminalBoxWithTwoChipsBecomesATerminalComposer) {
    const std::string screen = std::string(300, ' ') + "\n"
                               "╭────────────────────────────────────────╮\n"
                               "│ > fix [Image #1] and [Image #2] please │\n"
                               "╰────────────────────────────────────────╯";
    desktop.addTerminal({.pid = 301, .screen = screen});
    desktop.setFrontmost(301);
    auto composer = surface.locateTUIComposer(301);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->isTUI);
    EXPECT_TRUE(composer->isTerminal);
    EXPECT_EQ(composer->mentions, (std::vector<std::string>{"[Image #1]", "[Image #2]"}));
    EXPECT_EQ(composer->mentionRanges.size(), 2u);
    EXPECT_TRUE(logged("input carries 2 attachment(s)"));
    EXPECT_TRUE(surface.terminalShowsInputBox(301));
}

TEST_F(Surface, PracticeFieldOnlyForNoTargetOrThisProcess) {
    desktop.setPracticeField({});
    auto practice = platform::PracticeField::current();
    practice->setPlainText("teh draft");
    Composer c(nullptr, "AXTextArea", std::nullopt);
    c.draft = "teh draft";
    c.originalFullValue = "teh draft";

    const struct {
        const char* name;
        std::optional<WriteTarget> target;
    } inProcess[] = {{"no target", std::nullopt}, {"this process", WriteTarget{surface.ownPid(), "Lumeno"}}};
    for (const auto& row : inProcess) {
        practice->setPlainText("teh draft");
        auto own = surface.streamingWriter(c, row.target, "Text");
        EXPECT_EQ(own->finish(std::string("The draft.")).via, "in-process") << row.name;
        EXPECT_EQ(practice->value(), "The draft.") << row.name;
    }

    // A rewrite for another application goes to that application's field only.
    practice->setPlainText("teh draft");
    desktop.addApp({.pid = 101, .bundleID = "com.example.notes", .name = "Notes"});
    const auto field = desktop.addTextField(desktop.addWindow(101, {.title = "Draft"}), {.text = "teh draft"});
    desktop.focus(field);
    desktop.setFrontmost(101);
    Composer other(std::make_shared<AXRef>(handle(field)), "AXTextArea", std::nullopt);
    other.draft = "teh draft";
    other.originalFullValue = "teh draft";
    auto elsewhere = surface.streamingWriter(other, WriteTarget{101, "Notes"}, "Text");
    EXPECT_NE(elsewhere->finish(std::string("The draft.")).via, "in-process");
    EXPECT_EQ(desktop.text(field), "The draft.");
    EXPECT_EQ(practice->value(), "teh draft");
}

}  // namespace
}  // namespace scrivlet
