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
    // Why keys may not go now.
    enum class Blocked { none, appLeft, focusMoved };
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
    // Sets the field's whole value through the accessibility layer; false when the layer refused.
    bool setValue(std::string_view value);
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
    struct Open;
    std::unique_ptr<Open> owned_;  // the opening transaction's; a joined one borrows it
    Open* open_ = nullptr;
    WriteTransaction* outer_ = nullptr;
};

}  // namespace scrivlet::TextWriter
