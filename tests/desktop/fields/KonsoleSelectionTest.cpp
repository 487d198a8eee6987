// A terminal whose copy key reaches the program inside when nothing is selected (Konsole): no copy
// key is ever sent to it, its selection is read from its screen, and it is believed only where the
// desktop's selection (PRIMARY) holds the same text.
#include "desktop/fields/KonsoleSelection.h"

#include <gtest/gtest.h>

#include "core/text/Unicode.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "desktop/fields/FieldTestSupport.h"
#include "desktop/fields/SelectionCopy.h"

namespace scrivlet {
namespace {

using Agreement = KonsoleSelection::Agreement;

TEST(KonsoleSelectionAgreement, TheScreensSelectionAgainstPrimary) {
    struct Case {
        const char* name;
        std::string screen;
        std::optional<std::string> primary;
        Agreement want;
    };
    const std::vector<Case> cases = {
        {"the same words", "can we move the sync", "can we move the sync", Agreement::same},
        // Konsole's PRIMARY joins a line wrapped over two rows; the screen shows the rows.
        {"a wrapped line", "can we move the we\nekly sync", "can we move the weekly sync", Agreement::same},
        {"trailing blanks dropped", "can we move it  \nnext line", "can we move it\nnext line", Agreement::same},
        // The end cell one short, as a read of the cells as characters gives.
        {"one letter short", "afternoon instea", "afternoon instead", Agreement::differs},
        // A PRIMARY left from an earlier selection, on another line.
        {"an earlier selection", "echo please ship it", "can we move the sync", Agreement::differs},
        {"no PRIMARY", "can we move", std::nullopt, Agreement::noPrimary},
        {"a blank PRIMARY", "can we move", " \n", Agreement::noPrimary},
    };
    for (const auto& c : cases) EXPECT_EQ(KonsoleSelection::compare(c.screen, c.primary), c.want) << c.name;
}

class KonsoleTerminal : public testing::FieldTest {
protected:
    static constexpr std::int32_t kPid = 330;
    void open(std::optional<Range16> selection) {
        const auto t = desktop.addTerminal({.pid = kPid, .screen = kScreen,
                                            .clipboardKeys = platform::ClipboardKeys::shiftedControl,
                                            .copyKeyPassesOn = true});
        desktop.setText(t.screen, kScreen, selection.value_or(Range16{text::utf16Length(kScreen), 0}));
        desktop.setFrontmost(kPid);
    }
    std::size_t keysSent() const { return desktop.keyLog().size(); }

    const std::string kScreen = "$ ls\nnotes.txt\n$ echo can we move the weekly sync";
    DesktopTextSurface surface;
};

// With nothing selected every read answers none and no key reaches the terminal: its copy key
// would reach the shell as ^C.
TEST_F(KonsoleTerminal, NothingSelectedSendsNoCopyKey) {
    open(std::nullopt);
    ASSERT_TRUE(KonsoleSelection::applies(kPid));
    EXPECT_FALSE(surface.selectionComposer(kPid, true));
    EXPECT_FALSE(surface.copyTerminalSelection(kPid));
    EXPECT_FALSE(SelectionCopier::copySelection());
    EXPECT_FALSE(TextWriter::copySelectionFormats());
    EXPECT_EQ(keysSent(), 0u);
}

// A selection is read from the screen, the same as PRIMARY, with no key either.
TEST_F(KonsoleTerminal, ASelectionIsReadFromTheScreen) {
    const std::string typed = "can we move the weekly sync";
    open(Range16{text::utf16Length(kScreen) - text::utf16Length(typed), text::utf16Length(typed)});
    const auto composer = surface.selectionComposer(kPid, true);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->draft, typed);
    EXPECT_TRUE(composer->isSelection());
    EXPECT_TRUE(composer->isTerminal());
    EXPECT_EQ(composer->originalFullValue, kScreen);
    EXPECT_EQ(keysSent(), 0u);
    EXPECT_TRUE(logged("selection read from the screen, the same as PRIMARY (27 chars)"));
}

// A terminal whose family is not known to drop its copy key with nothing selected is sent that key
// only while the desktop's selection shows something selected.
TEST_F(KonsoleTerminal, AnUnknownFamilyGetsTheCopyKeyOnlyWithASelection) {
    const auto t = desktop.addTerminal({.pid = kPid, .screen = kScreen,
                                        .clipboardKeys = platform::ClipboardKeys::shiftedControl,
                                        .copyKeyUnknown = true});
    desktop.setFrontmost(kPid);
    desktop.setText(t.screen, kScreen, Range16{text::utf16Length(kScreen), 0});
    EXPECT_FALSE(SelectionCopier::copySelection());
    EXPECT_FALSE(surface.copyTerminalSelection(kPid));
    EXPECT_EQ(keysSent(), 0u);
    const std::string typed = "can we move the weekly sync";
    desktop.setText(t.screen, kScreen, Range16{text::utf16Length(kScreen) - text::utf16Length(typed), text::utf16Length(typed)});
    SelectionCopier::copySelection();
    EXPECT_GT(keysSent(), 0u);
}

}  // namespace
}  // namespace scrivlet
