#pragma once
// The program's own practice field (onboarding's), which the field reader, the writer and the undo
// reach only through this interface. The UI installs it while the field exists. Every call is
// made on the main thread.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace scrivlet::platform {

class PracticeField {
public:
    virtual ~PracticeField() = default;
    // Shows the text with its light markup (bold, italic, links) rendered; false when the markup
    // gave no rich text (the caller then sets the plain text).
    virtual bool setMarkup(std::string_view lightMarkup, double pointSize) = 0;
    virtual void setPlainText(std::string_view text) = 0;
    virtual std::string value() = 0;
    // The field's bounds on screen (points, top-left origin); absent while it is in no window.
    virtual std::optional<Rect> frame() = 0;
    // The caret and the selection, in screen points with a top-left origin; absent while the
    // field has no active editor.
    virtual std::optional<Range16> selection() = 0;
    virtual std::optional<Rect> caretRect() = 0;
    virtual std::optional<Rect> selectionRect() = 0;
    // The labels of the page around the field, which what the program shows for the field (the
    // caret panel) keeps clear of; screen points, top-left origin. None unless the page gives them.
    virtual std::vector<Rect> labels() { return {}; }
    // Whether the field has the keyboard focus in its window (Tab may have moved it to a button).
    virtual bool holdsKeyboard() { return true; }

    // The installed field, or nullptr when there is none (no stand-in: a missing field is normal).
    static std::shared_ptr<PracticeField> current();
    static void install(std::shared_ptr<PracticeField> field);
};

}  // namespace scrivlet::platform
