#pragma once
// The whole field as it stood before a write, and the look after the write (or its refusal, or
// an undo) that tells whether anything outside the draft changed. A write may change the draft
// alone: where something else changed, the application's own undo takes the write back, the
// field is looked at again, and the user is told what really happened.
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/Models.h"
#include "desktop/fields/FieldPrint.h"
#include "platform/Accessibility.h"

namespace scrivlet::TextWriter {

class FieldCheck {
public:
    // Reads the field's whole content (a long value with the draft selected in it by its print
    // around the draft): its text (the value, or the words of its objects), its
    // blocks' HTML where it was read as blocks, and, for one paragraph of a document, the text of
    // each other paragraph of that document (at most 400). `written`, for an undo of a written
    // selection: the field's text before that write, whose text around the selection marks the
    // stretch the rewrite now fills (a rewrite that begins with the draft's words is no draft).
    static FieldCheck keep(const platform::AXElement& element, const Composer& composer,
                           std::optional<std::string_view> written = std::nullopt);

    // After a write: the field's text before and after the draft's stretch, and every other
    // paragraph of its document, read as they were kept. `why` gets what differs.
    bool outsideUnchanged(std::string* why = nullptr) const;
    // After a refusal or an undo: the whole field, its blocks and its document read as kept.
    bool wholeUnchanged(std::string* why = nullptr) const;
    // The same for the field alone, its blocks too, not the paragraphs beside it.
    bool fieldUnchanged(std::string* why = nullptr) const;
    // What the field holds now, for the user: its first words, quoted.
    std::string describeNow() const;

private:
    platform::AXElement element_;
    ReadStrategy strategy_ = ReadStrategy::axValue;
    std::string text_;
    std::optional<std::string> html_;
    // A long value with the draft selected in it: kept by the draft's stretch and its print, not
    // its whole text.
    std::optional<StretchPrint> print_;
    // The draft's stretch in the kept text, in bytes: what lies before and after it is outside.
    std::size_t draftFrom_ = 0;
    std::size_t draftTo_ = 0;
    platform::AXElement document_;
    // The document's paragraphs in view other than the field, in order, and how many of them
    // stand before it: a view shows a stretch of the document, which scrolling moves.
    std::vector<std::string> others_;
    std::size_t othersBefore_ = 0;
    bool readable_ = false;

    std::optional<std::string> now() const;
    bool othersUnchanged(std::string* why) const;
};

}  // namespace scrivlet::TextWriter
