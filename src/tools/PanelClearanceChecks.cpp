#include "tools/PanelClearanceChecks.h"

#include "desktop/panel/rules/PanelPlacement.h"
#include "tools/SuiteText.h"
#include "tools/cases/PanelClearanceCases.h"

namespace scrivlet::PanelClearanceChecks {

using namespace cases;
namespace Clearance = panel::PanelClearance;

void run(const tools::Check& check) {
    auto printed = [](const std::optional<Rect>& r) { return r ? GuardChecks::rectText(*r) : "nil"; };

    const auto kept = Clearance::clearRect(std::nullopt, std::nullopt, kComposerBox, 1);
    check("with no pill and no caret, the box the app reports is kept clear", kept == kComposerBox, printed(kept));
    const Rect above = Clearance::frame(kPanelSize, kPreferredOrigin, kept, kWorkArea);
    check("a composer at the bottom of the work area has the panel above it, not on it",
          !intersects(above, kComposerBox) && above.maxY() <= kComposerBox.y, printed(above));
    check("and inside the work area", kWorkArea.contains(above), printed(above));
    const Rect unaware = Clearance::frame(kPanelSize, kPreferredOrigin, std::nullopt, kWorkArea);
    check("(without the box the fallback is on the message, which was the bug)", intersects(unaware, kComposerBox),
          printed(unaware));

    check("a caret outside the box is not steered by", !Clearance::trustedCaret(kCaretOutsideBox, kComposerBox, 1), "");
    check("a caret inside the box is", Clearance::trustedCaret(kCaretInsideBox, kComposerBox, 1) == kCaretInsideBox, "");
    const auto line = Clearance::clearRect(std::nullopt, kCaretInDocument, kDocumentPage, 1);
    check("in a document the caret's line is kept clear, not the page", line == kCaretLineInDocument, printed(line));
    check("the pill's record wins over the box",
          Clearance::clearRect(kPillRecord, std::nullopt, kComposerBox, 1) == kPillRecord, "");

    const Rect beside = Clearance::frame(kPanelSize, kPreferredOrigin, kBoxWithNoRoomAboveOrBelow, kWorkArea);
    check("a box with no room above or below has the panel beside it",
          !intersects(beside, kBoxWithNoRoomAboveOrBelow) && kWorkArea.contains(beside), printed(beside));
    const Rect below = Clearance::frame(kPanelSize, kOriginNearTop, kFullWidthBoxAtTop, kWorkArea);
    check("a full-width box at the top has the panel below it",
          !intersects(below, kFullWidthBoxAtTop) && kWorkArea.contains(below), printed(below));
}

}  // namespace scrivlet::PanelClearanceChecks
