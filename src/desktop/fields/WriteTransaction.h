#pragma once
// The one way a key or a value set reaches another application's field, for a write and for the
// program's own undo alike. A transaction belongs to the element that was read: before every key
// it checks that this element (or something inside it) is the application's focused element, in
// the frontmost application's focused window, and refuses otherwise, so a key meant for a mail's
// body never lands in its subject line. It records every step it sends, with the field's text as
// it stood before each change, so that it can take back its own changes and nothing more: the
// application's undo is pressed at most once per change it recorded, newest first, and each press
// must bring the field back to what it read before that change, or the take-back stops there.
//
// One transaction is open per writing thread: the write paths open one at their entry, and a
// path called from inside another joins the one already open for the same element.
//
// A terminal's roads open one for its screen with the foreground they need: before every key or
// burst of keys, what runs in the terminal's foreground must still be that (a shell at its prompt,
// or a program's input box). A terminal keeps no undo of its own, so its steps record no text and
// a take-back never presses an undo key there. This program's own practice field has one of its
// own: its value is set only while the field holds the keyboard in its window.
#include <cstddef>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "desktop/fields/FieldPrint.h"
#include "desktop/fields/SyntheticKeys.h"
#include "platform/Accessibility.h"
#include "platform/TerminalJobs.h"

namespace scrivlet::platform {
class PracticeField;
}

namespace scrivlet::TextWriter {

class WriteTransaction {
public:
    enum class Step { selectAll, paste, erase, undo, move, valueSet };
    struct Sent {
        Step step = Step::move;
        // For a step that may change the field: its text just before, read as the field was read
        // (a long value by its print).
        std::optional<KeptText> before;
    };
    // Why keys may not go now: the application or its window left the front, another element (or
    // another control of this program's window) has the focus, or the terminal runs something else
    // in its foreground (foregroundWhy() says what).
    enum class Blocked { none, appLeft, focusMoved, foreground };
    // How a take-back ended.
    struct TakenBack {
        bool complete = false;  // every change recorded was undone and read as undone
        int presses = 0;
        Blocked blocked = Blocked::none;
    };

    // Opens a transaction for the element, or joins the one this thread has open for it.
    WriteTransaction(const std::optional<WriteTarget>& target, platform::AXElement element, ReadStrategy strategy);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // A transaction for this program's own practice field.
    explicit WriteTransaction(std::shared_ptr<platform::PracticeField> practice);

    // The terminal kind's own check, before every key besides the window's and the focus's: what
    // the terminal runs in its foreground must be `wanted`.
    void requireForeground(platform::TerminalJob::Kind wanted);
    // What the last check found running in the foreground instead.
    const std::string& foregroundWhy() const;

    // The transaction open on the calling thread, if any.
    static WriteTransaction* current();

    const platform::AXElement& element() const;
    const std::optional<WriteTarget>& target() const;
    ReadStrategy strategy() const;

    // Whether a key may go now: the target is frontmost with the field's window focused, and its
    // focused element is the field or inside it. Without a target, always.
    Blocked blocked() const;
    bool mayType() const { return blocked() == Blocked::none; }

    // A key to the field, checked first: throws WriteException (the application left, or
    // WriteFailure::selectionMoved when another element has the focus) without sending it.
    void key(Step step, Keys::Code code, Keys::Modifiers modifiers = {}, bool quiet = false,
             std::source_location from = std::source_location::current());
    // A key pressed `times` times, as one step: the window and the focused element are checked
    // before every press, a terminal's foreground before the first and every 100th, so a long burst
    // stops at once. False when a check stopped it (blocked() says why).
    bool keys(Step step, Keys::Code code, int times, std::source_location from = std::source_location::current());
    // Sets the field's whole value through the accessibility layer; false when the layer refused.
    bool setValue(std::string_view value);
    // Sets the practice field's text, its light markup rendered where `markup` asks and it gives
    // rich text, checked first: throws WriteException(WriteFailure::selectionMoved) without setting
    // it when the field no longer holds the keyboard, or is gone.
    void setPractice(std::string_view text, bool markup);
    // Puts the caret at a UTF-16 offset of the field, after a value set was seen to take: some
    // toolkits leave it at the start, where typing on would go in before the text just written.
    void placeCaret(std::size_t at);

    // Where the steps stand now: a take-back from here reaches only the steps after it.
    std::size_t mark() const;
    const std::vector<Sent>& steps() const;
    // How many recorded steps since `from` changed the field.
    int changesSince(std::size_t from = 0) const;

    // Takes back the changes recorded since `from`, newest first, each with one press of the
    // application's own undo that must bring the field back to what it read before that change
    // (given `settle` seconds); stops at the first press that does not, at a blocked key, or
    // when the changes run out.
    TakenBack takeBack(std::size_t from = 0, double settle = 1.0);

private:
    // The application's, the window's and the focused element's part of blocked().
    Blocked focusBlocked() const;
    std::string appName() const;

    struct Open;
    std::unique_ptr<Open> owned_;  // the opening transaction's; a joined one borrows it
    Open* open_ = nullptr;
    WriteTransaction* outer_ = nullptr;
};

}  // namespace scrivlet::TextWriter
