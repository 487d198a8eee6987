#include "core/foundation/Models.h"

#include <array>
#include <string_view>

namespace scrivlet {

ElementRef::~ElementRef() = default;

std::optional<std::string> Composer::recipientHint() const {
    if (!placeholder_) return std::nullopt;
    // "Message to " is tried before "Message ", so "Message to Ana" names Ana, not "to Ana".
    static constexpr std::array<std::string_view, 4> prefixes{"Message to ", "Message ", "Reply to ", "To: "};
    const std::string& text = *placeholder_;
    for (std::string_view prefix : prefixes)
        if (std::string_view(text).starts_with(prefix)) return text.substr(prefix.size());
    return std::nullopt;
}

std::string_view fieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::value: return "a field's value";
        case FieldKind::valueSelection: return "a selection in a field's value";
        case FieldKind::documentParagraph: return "a document's paragraph";
        case FieldKind::documentSelection: return "a selection in a document's paragraph";
        case FieldKind::blockField: return "a field of blocks";
        case FieldKind::blockSelection: return "a selection in a block";
        case FieldKind::mailReply: return "a mail reply's own part";
        case FieldKind::terminalSelection: return "a terminal's selection";
        case FieldKind::terminalLine: return "a terminal's typed line";
        case FieldKind::refused: return "refused";
    }
    return "unknown";
}

void Composer::become(FieldKind k, ReplyRoad road) {
    kind_ = k;
    replyRoad_ = road;
    switch (k) {
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection: break;
        case FieldKind::blockField:
        case FieldKind::blockSelection:
        case FieldKind::terminalSelection:
        case FieldKind::terminalLine: preferClipboard = true; break;
        case FieldKind::mailReply:
            // The road through the clipboard is the reply's only one that uses it; a spliced
            // reply sets the field's value.
            if (road == ReplyRoad::aroundThread || road == ReplyRoad::inBlocks) preferClipboard = true;
            if (road == ReplyRoad::spliced) preferClipboard = false;
            break;
        case FieldKind::refused: unreadable = true; break;
    }
}

ReadStrategy Composer::readStrategy() const {
    switch (kind_) {
        case FieldKind::blockField:
        case FieldKind::blockSelection: return ReadStrategy::descendantText;
        case FieldKind::mailReply: return replyRoad_ == ReplyRoad::inBlocks ? ReadStrategy::descendantText : ReadStrategy::axValue;
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection:
        case FieldKind::terminalSelection:
        case FieldKind::terminalLine:
        case FieldKind::refused: return ReadStrategy::axValue;
    }
    return ReadStrategy::axValue;
}

bool Composer::isSelection() const {
    switch (kind_) {
        case FieldKind::valueSelection:
        case FieldKind::documentSelection:
        case FieldKind::blockSelection:
        case FieldKind::terminalSelection: return true;
        case FieldKind::value:
        case FieldKind::documentParagraph:
        case FieldKind::blockField:
        case FieldKind::mailReply:
        case FieldKind::terminalLine:
        case FieldKind::refused: return false;
    }
    return false;
}

bool Composer::pasteOnly() const {
    return kind_ == FieldKind::documentSelection || (kind_ == FieldKind::mailReply && replyRoad_ == ReplyRoad::overPart);
}

bool Composer::isTerminal() const {
    switch (kind_) {
        case FieldKind::terminalSelection:
        case FieldKind::terminalLine: return true;
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection:
        case FieldKind::blockField:
        case FieldKind::blockSelection:
        case FieldKind::mailReply:
        case FieldKind::refused: return false;
    }
    return false;
}

std::string WriteFailure::errorDescription() const {
    switch (kind) {
        case Kind::appChanged: return "You left " + appName + ", so nothing was changed.";
        case Kind::rejected: return "This field wouldn't accept the rewrite.";
        case Kind::appendedInsteadOfReplacing:
            return "The rewrite landed next to your text instead of replacing it, so it was undone. Try again.";
        case Kind::selectionLost:
            return "Your selection was lost before the rewrite arrived, so nothing was changed. Select it again and "
                   "retry.";
        case Kind::selectionMoved:
            return "You clicked somewhere else, so nothing was changed. The rewrite is on your clipboard to paste "
                   "where you want it.";
        case Kind::fieldChanged: return "You kept writing, so your text was left as it is. The rewrite is on your clipboard.";
        case Kind::notInPlace:
            switch (left) {
                case Left::notAtCursor: break;
                case Left::notWholeLine:
                    return "The selection is not the whole line you typed, and a terminal's line is rewritten only "
                           "whole, so it was left as it is. The rewrite is on your clipboard.";
                case Left::manyLines:
                    return "The rewrite has more than one line, and a line break would run the terminal's line, so what "
                           "you typed was left as it is. The rewrite is on your clipboard.";
                case Left::screenUnread:
                    return "The terminal's screen could not be read, so the selected text was left as it is. The rewrite "
                           "is on your clipboard.";
                case Left::screenChanged:
                    return "The terminal's screen changed after the selection was read, so the selected text was left as "
                           "it is. The rewrite is on your clipboard.";
            }
            return "A terminal pastes only at its cursor, so the selected text was left as it is. The rewrite is on your "
                   "clipboard.";
        case Kind::notInParagraph:
            return "This paragraph is part of a longer document, and the rewrite could not be written into the paragraph "
                   "alone, so your document was left as it is.";
        case Kind::notImplemented: return "Rewriting isn't supported on this platform yet.";
        case Kind::keysWithheld: return "Nothing was typed in the terminal: " + reason + ". The rewrite is on your clipboard.";
        case Kind::writeUndone:
            return "The rewrite did not go into " + appName + " as it was written, so it was undone with " + appName +
                   "'s own undo. Your text is as it was.";
        case Kind::recordedUndone:
            return "The document records changes, so the rewrite went in as tracked changes beside your words. It was "
                   "undone with " + appName + "'s own undo, and your text is as it was. Turn off track changes, then try "
                   "again.";
        case Kind::writeNotUndone:
            return "The rewrite did not go into " + appName + " as it was written, and it could not all be undone: the "
                   "field now reads " + reason + ". Your original text is on the clipboard: paste it with Ctrl+V within "
                   "30 seconds, after which your own clipboard comes back.";
        // Each refusal says what the user can do instead: a selection is written over the selected
        // words alone, so words beside what would be lost can still be rewritten.
        case Kind::objectsInParagraph:
            return "This paragraph holds " + appName + ", which a rewrite would lose, so nothing was changed. " +
                   (appName == "a line break" ? "Select the words of one line and try again."
                                              : "Select the words beside it alone and try again.");
        case Kind::objectsInField:
            return "This field holds " + appName + ", which a rewrite would lose, so nothing was changed. " +
                   (appName == "a table" ? "Select the words in one cell and try again."
                                         : "Select words in a paragraph without it and try again.");
        case Kind::objectsInSelection:
            return "The words you selected hold " + appName +
                   ", which a rewrite would lose, so nothing was changed. Select the words beside it alone and try again.";
        case Kind::trackedChanges:
            return "This paragraph holds tracked changes, and a rewrite would be recorded beside them as changes of its "
                   "own, so nothing was changed. Accept or reject the changes in it and turn off track changes, then try "
                   "again.";
        case Kind::acrossParagraphs:
            return "The selection reaches into another paragraph, and a rewrite is written into one paragraph at a time, "
                   "so nothing was changed. Select within one paragraph and try again.";
        case Kind::rewriteOnClipboard:
            return "The terminal's line did not take the rewrite, so what you typed there was left as it is. The rewrite "
                   "is on your clipboard.";
        case Kind::typedLineOnClipboard:
            return "The terminal's line did not take the rewrite, and it may no longer hold all you typed. What you typed "
                   "is on your clipboard.";
    }
    return "Rewriting isn't supported on this platform yet.";
}

}  // namespace scrivlet
