#pragma once
// What the caret panel is placed against: the caret and the field of a located composer, in the
// window system's screen coordinates (bottom-left origin). Kinds of fields that never give a caret
// are remembered and measured no more, a terminal is narrowed to the band of its input line, and
// the outline of a very tall field is dropped so that the panel follows the caret instead. After
// a rewrite is written, `textRect` finds where the written text lies so the panel can move off it.
//
// Main thread only: the set of fields without a caret is read and changed without a lock.
#include <optional>
#include <string_view>

#include "core/foundation/Models.h"

namespace scrivlet::CaretAnchor {

// The anchor for any composer: the program's own practice field is measured through its own
// interface, every other composer through accessibility (`anchor`).
PanelAnchor panelAnchor(const Composer& composer);
// The anchor for a composer in another application.
PanelAnchor anchor(const Composer& composer);
// Where a rewrite written into the composer's field lies on screen; with `outline`, the field's
// outline when the rewrite cannot be measured and the field is at most 420 points tall; else none.
// Logs one line about the outcome.
std::optional<Rect> textRect(std::string_view rewrite, const Composer& composer, bool outline);

}  // namespace scrivlet::CaretAnchor
