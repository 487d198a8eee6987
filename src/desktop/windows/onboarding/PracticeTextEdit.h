#pragma once
// The practice page's text field: a plain text edit that shows rewrites with their light markup
// (bold spans, heading lines) and reports its value, selection, caret and frame to the field
// reader, the writer and the undo through platform::PracticeField. Rectangles are screen points
// with a top-left origin.
#include <QTextEdit>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/Models.h"
#include "platform/Geometry.h"

namespace scrivlet::platform {
class PracticeField;
}

namespace scrivlet::onboarding {

class PracticeTextEdit final : public QTextEdit {
public:
    explicit PracticeTextEdit(QWidget* parent = nullptr);
    ~PracticeTextEdit() override;

    // As high as its minimum height when it has one: the text scrolls inside rather than the
    // field taking a text box's default height, which would push the page past its window.
    QSize sizeHint() const override;

    // Text the program sets (an example draft, a rewrite, an undo): never reported as an edit.
    void setText(std::string_view text);
    // The text with its markup rendered; false, changing nothing, when it has no markup.
    bool setMarkup(std::string_view lightMarkup, double pointSize);
    std::string value() const;
    // The selected range in UTF-16 units of value(); an empty range at the caret.
    Range16 selectedRange() const;
    void selectEverything();

    // Whether the field has its window's focus: only then are caret and selection drawn.
    bool isEditing() const;
    // The field's bounds on screen; none while it is not shown.
    std::optional<Rect> screenFrame() const;
    // The line rectangle at a position of the text, 1 point wide; none while not editing.
    std::optional<Rect> lineRectAt(std::size_t position16) const;
    // The caret's line rectangle.
    std::optional<Rect> caretRect() const;
    // The selection's first line, from its start to its end or the line's end; none without a
    // selection or while not editing.
    std::optional<Rect> selectionRect() const;

    // Runs after every change the user makes to the text (typing, pasting, deleting).
    std::function<void()> onUserEdit;
    // The labels of the page around the field, as the practice field reports them (screen
    // points, top-left origin); none unless set.
    std::function<std::vector<Rect>()> labels;

    // The field as platform::PracticeField. The returned object outlives the field safely: once
    // the field is gone every read answers none and every write does nothing.
    const std::shared_ptr<platform::PracticeField>& practiceField() const { return link_; }

    // Draws the bezel for the appearance the field is in now; its owner calls it after an
    // appearance change too (a styled widget may not hear its parent's palette change).
    void restyle();

protected:
    void changeEvent(QEvent* e) override;

private:

    std::shared_ptr<platform::PracticeField> link_;
    bool programmatic_ = false;
    int styledFor_ = -1;
};

}  // namespace scrivlet::onboarding
