#pragma once
// The other application's side of a rewrite as the platform layer describes it, in a form the
// platform-independent logic can use: the text field that was found (Composer), the frontmost
// application (AppIdentity), the application a rewrite may be written into (WriteTarget), why a
// write was not done (WriteFailure), a key pressed while the caret panel listens (TriggerKey),
// what the panels are placed against (PanelAnchor) and the caret panel's layout (PanelLayout).
// They are plain values, copied freely.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/foundation/Formatting.h"
#include "platform/Geometry.h"

namespace scrivlet {

// An opaque reference to the platform's text element. The layer hands out its own element handle
// (platform::AXElement, a plain copyable value); the field reader's element type derives from this
// class and holds one, and code that must reach the element again casts back with
// std::dynamic_pointer_cast. Holding the reference keeps the element alive.
class ElementRef {
public:
    virtual ~ElementRef() = 0;

protected:
    ElementRef() = default;
    ElementRef(const ElementRef&) = default;
    ElementRef& operator=(const ElementRef&) = default;
};

// One link found inside a draft: its visible text and its address.
struct TextLink {
    std::string text;
    std::string url;

    bool operator==(const TextLink&) const = default;
};

// What the reader took a field for, once: a closed set, each kind read, written, checked and
// undone its own way. What a kind implies (a selection, a terminal's text, text read from the
// field's blocks) is asked of the composer and answered from the kind, never kept beside it, so
// no road can see a shape the reader never made.
enum class FieldKind {
    value,              // a field's whole value: a text field or view, a page's field of words
    valueSelection,     // words selected inside such a value
    documentParagraph,  // one paragraph of a word processor's document, the caret in it
    documentSelection,  // words selected inside one such paragraph: written over the selection alone
    blockField,         // a page's field whose text sits in blocks (paragraphs, lists), read as its blocks
    blockSelection,     // words selected inside one block of such a field
    mailReply,          // the user's own part of a mail, beside its quoted thread or its signature
    terminalSelection,  // a terminal's selected text
    terminalLine,       // the input box of a full-screen program running inside a terminal, its typed line
    refused,            // read but never written: the composer's `refusal` (when set) says why
};
// How the user's part of a mail reply is written and undone: the reply kind's own data.
enum class ReplyRoad {
    overPart,      // selected where it stands in the field's text and pasted over, the rest never written
    aroundThread,  // selected between the thread and the signature through the clipboard, the value read
    inBlocks,      // the same, the field read from its blocks, which go back as they were
    spliced,       // the field's value set whole, the part replaced and the thread as it was read
};
// The kind as the log names it.
std::string_view fieldKindName(FieldKind kind);

// The located text field, what it holds and how to read and write it. The element, its role and
// its hint text are fixed when the record is made; every other field can be changed afterwards.
class Composer {
public:
    Composer(std::shared_ptr<ElementRef> ref, std::string role, std::optional<std::string> placeholder)
        : ref_(std::move(ref)), role_(std::move(role)), placeholder_(std::move(placeholder)) {}

    // 1. The platform's text element.
    const std::shared_ptr<ElementRef>& ref() const { return ref_; }
    // 2. The element's accessibility role, such as "AXTextArea".
    const std::string& role() const { return role_; }
    // 3. The field's hint text (placeholder, description or title); absent when it has none.
    const std::optional<std::string>& placeholder() const { return placeholder_; }

private:
    std::shared_ptr<ElementRef> ref_;
    std::string role_;
    std::optional<std::string> placeholder_;
    FieldKind kind_ = FieldKind::value;
    ReplyRoad replyRoad_ = ReplyRoad::spliced;

public:
    // 4. The draft, trimmed of whitespace and line breaks, was empty when the field was described.
    bool isEmpty = false;
    // 5. The text to rewrite: the selection, the user's own part of a reply, the terminal input
    //    line, or the whole field.
    std::string draft;
    // 7. Read and write this field through the clipboard rather than through accessibility values.
    bool preferClipboard = false;
    // 10. The quoted thread below a reply fragment; empty otherwise.
    std::string quotedThread;
    // 11. The selection or draft range in the field, in UTF-16 code units; absent when unknown.
    std::optional<Range16> selectedRange;
    // 13. The name of the person whose message is being answered, when the quoted thread shows it.
    std::optional<std::string> correspondent;
    // 14. The field belongs to a block editor (from the app profile).
    bool blockEditor = false;
    // 17. The field takes rich text, so the write-back may carry formatting.
    bool wantsRichText = false;
    // 18. Line breaks in the rewrite are written as soft line breaks (chat fields).
    bool softLineBreaks = false;
    // 19. The links found inside the draft, with their visible text.
    std::vector<TextLink> links;
    // 20. The mentions found in the draft, which the rewrite keeps as they are.
    std::vector<std::string> mentions;
    // 21. Where each mention stands in the draft (UTF-16 code units).
    std::vector<Range16> mentionRanges;
    // 22. The draft in the light Markdown the model writes, when the field carries formatting.
    std::optional<std::string> formattedDraft;
    // 23. The web custom clipboard type of the field's rich text, such as "slack/texty".
    std::optional<std::string> customClipboardType;
    // 24. The field's data of that custom type as it was before the rewrite.
    std::optional<std::string> originalCustom;
    // 25. The field's rich-text style.
    std::optional<Formatting::Style> style;
    // 26. The field's text as HTML before the rewrite, when it was copied with formatting.
    std::optional<std::string> originalHTML;
    // 27. The whole value of the field when it was described.
    std::string originalFullValue;
    // The field holds text that could not be read: its value stood only for embedded objects
    // (one object replacement character each) and no text was found under it. Its draft is
    // empty, and nothing may be written into it, since a write or an undo would replace text
    // that was never seen.
    bool unreadable = false;
    // What the user is told when the field is refused as unreadable, where the reason is known
    // more precisely than that its text could not be read.
    std::optional<std::string> refusal;
    // Where the application's focus was seen when the field was read, as the desktop's focus
    // events name it; none where the desktop follows no focus there. The user is in this field
    // for as long as the focus is still seen there.
    struct FocusMark {
        std::int32_t pid = 0;
        std::uintptr_t element = 0;
        bool operator==(const FocusMark&) const = default;
    };
    std::optional<FocusMark> focusAtRead;
    // What the reader took the field for, and a mail reply's road. Set through `become` alone.
    FieldKind kind() const { return kind_; }
    ReplyRoad replyRoad() const { return replyRoad_; }
    // Takes the kind, with its data: a block field's, a block's and a terminal's text are written
    // through the clipboard, and so is a reply's part read between its thread and signature; a
    // refused field is unreadable. A reply's road is given with it (`spliced` when the reader has
    // not yet seen where the part stands).
    void become(FieldKind k, ReplyRoad road = ReplyRoad::spliced);

    // What the kind implies, asked of it.
    // Whether the draft came from the element's value or from its descendants.
    ReadStrategy readStrategy() const;
    // The draft is the selected text only.
    bool isSelection() const;
    // The draft is the user's own part of an email, split off from a quoted thread or from a
    // signature below it.
    bool isReplyFragment() const { return kind_ == FieldKind::mailReply; }
    // The draft is written back over its own stretch alone (select and paste, or word edits)
    // rather than the whole field.
    bool pasteOnly() const;
    // The field belongs to a terminal application.
    bool isTerminal() const;
    // The draft is the input line of a full-screen program running inside a terminal.
    bool isTUI() const { return kind_ == FieldKind::terminalLine; }

    // The addressee named by the placeholder: the rest of the placeholder after the first of
    // "Message to ", "Message ", "Reply to ", "To: " that it starts with (case-sensitive, not
    // trimmed); absent without a placeholder or when none of them matches.
    std::optional<std::string> recipientHint() const;
};

// The frontmost application as a rewrite sees it.
struct AppIdentity {
    std::int32_t pid = 0;
    std::optional<std::string> bundleID;
    std::string name;                        // the application's display name
    std::optional<std::string> windowTitle;  // the title of its focused window
    // A terminal's family, as the desktop took it; and whether the terminal shows its text to no
    // other program (no accessibility, and its only paste goes to the cursor).
    std::optional<std::string> terminalFamily;
    bool hidesText = false;

    bool operator==(const AppIdentity&) const = default;
};

// The application a rewrite may be written into, so that a write never lands in another one.
struct WriteTarget {
    std::int32_t pid = 0;
    std::string appName;

    bool operator==(const WriteTarget&) const = default;
};

// Why the write-back did not put a rewrite into the field. Its message is shown to the user as it
// stands.
struct WriteFailure {
    enum class Kind {
        appChanged,  // carries the name of the application the user left
        rejected,
        appendedInsteadOfReplacing,
        selectionLost,
        selectionMoved,
        fieldChanged,
        notInPlace,  // a terminal selection that is not its typed line: left as it is
        notInParagraph,  // one paragraph of a document that could not be written alone: left as it is
        notImplemented,
        keysWithheld,  // a terminal where keys would reach something other than the text: nothing typed
        writeUndone,     // the field changed otherwise than written: taken back with its own undo
        writeNotUndone,  // the same, and the undo did not put it back
        recordedUndone,  // writeUndone, the paragraph having shown the write as changes the document recorded
        objectsInParagraph,  // the paragraph holds what a rewrite would lose (`appName` names it)
        objectsInField,      // the same for a whole field (a page's editable area, a mail body)
        acrossParagraphs,    // a selection that reaches into another paragraph: left as it is
        objectsInSelection,  // the selected words hold what a rewrite would lose (`appName` names it)
        trackedChanges,      // the paragraph holds changes the document recorded: a write would add its own
        rewriteOnClipboard,    // a terminal's typed line that did not take the rewrite: kept, the rewrite on the clipboard
        typedLineOnClipboard,  // the same, the line perhaps cut short: what was typed on the clipboard
    };

    // Why a terminal selection was left as it is (notInPlace).
    enum class Left {
        notAtCursor,    // not the text the cursor ends: a terminal pastes only there
        notWholeLine,   // at the cursor, but not the whole typed line
        manyLines,      // the typed line, and a rewrite of more than one line, which would run it
        screenUnread,   // the screen or its cursor could not be read
        screenChanged,  // the screen no longer shows the selection where it was read
    };

    Kind kind = Kind::notImplemented;
    std::string appName;  // for appChanged, writeUndone, recordedUndone and writeNotUndone; what is kept for
                          // objectsInParagraph, objectsInField and objectsInSelection
    std::string reason;   // for keysWithheld: what the keys would have reached; for writeNotUndone: what the field holds
    Left left = Left::notAtCursor;  // only for notInPlace

    static WriteFailure appChanged(std::string appName) { return {Kind::appChanged, std::move(appName)}; }
    static WriteFailure rejected() { return {Kind::rejected, {}}; }
    static WriteFailure appendedInsteadOfReplacing() { return {Kind::appendedInsteadOfReplacing, {}}; }
    static WriteFailure selectionLost() { return {Kind::selectionLost, {}}; }
    static WriteFailure selectionMoved() { return {Kind::selectionMoved, {}}; }
    static WriteFailure fieldChanged() { return {Kind::fieldChanged, {}}; }
    static WriteFailure notInPlace(Left why = Left::notAtCursor) { return {Kind::notInPlace, {}, {}, why}; }
    static WriteFailure notInParagraph() { return {Kind::notInParagraph, {}}; }
    static WriteFailure notImplemented() { return {Kind::notImplemented, {}}; }
    static WriteFailure keysWithheld(std::string reason) { return {Kind::keysWithheld, {}, std::move(reason)}; }
    static WriteFailure writeUndone(std::string appName) { return {Kind::writeUndone, std::move(appName)}; }
    static WriteFailure recordedUndone(std::string appName) { return {Kind::recordedUndone, std::move(appName)}; }
    // `holds`: what the field reads now, quoted for the user.
    static WriteFailure writeNotUndone(std::string appName, std::string holds) {
        return {Kind::writeNotUndone, std::move(appName), std::move(holds)};
    }
    // `what`: the objects named as the user reads them ("a footnote").
    static WriteFailure objectsInParagraph(std::string what) { return {Kind::objectsInParagraph, std::move(what)}; }
    static WriteFailure objectsInField(std::string what) { return {Kind::objectsInField, std::move(what)}; }
    static WriteFailure acrossParagraphs() { return {Kind::acrossParagraphs, {}}; }
    static WriteFailure objectsInSelection(std::string what) { return {Kind::objectsInSelection, std::move(what)}; }
    static WriteFailure trackedChanges() { return {Kind::trackedChanges, {}}; }
    static WriteFailure rewriteOnClipboard() { return {Kind::rewriteOnClipboard, {}}; }
    static WriteFailure typedLineOnClipboard() { return {Kind::typedLineOnClipboard, {}}; }

    // The user-facing message of the case; always present.
    std::string errorDescription() const;

    bool operator==(const WriteFailure&) const = default;
};

// A key pressed while the caret panel listens, as the trigger monitor reports it to the rewrite
// session's key handler.
struct TriggerKey {
    enum class Kind {
        formality,  // a digit key; `digit` holds its number (the panel uses 1 to 3)
        text,       // typed text while the panel takes text; `typed` holds it (Tab arrives as "\t")
        escape,
        undo,       // Command-Z
        enter,      // Return or the keypad's Enter
        backspace,
        plus,       // a typed "+" or the keypad's plus
        other,      // any other key
    };

    Kind kind = Kind::other;
    int digit = 0;      // only for formality
    std::string typed;  // only for text

    static TriggerKey formality(int digit) { return {Kind::formality, digit, {}}; }
    static TriggerKey text(std::string typed) { return {Kind::text, 0, std::move(typed)}; }
    static TriggerKey escape() { return {Kind::escape, 0, {}}; }
    static TriggerKey undo() { return {Kind::undo, 0, {}}; }
    static TriggerKey enter() { return {Kind::enter, 0, {}}; }
    static TriggerKey backspace() { return {Kind::backspace, 0, {}}; }
    static TriggerKey plus() { return {Kind::plus, 0, {}}; }
    static TriggerKey other() { return {Kind::other, 0, {}}; }

    bool operator==(const TriggerKey&) const = default;
};

// The keys the session can take now. A desktop withholds only these from the application in
// front, and a withheld key costs the application a focus change around it, so a key the session
// could not take must never be among them.
struct WantedKeys {
    bool escape = false;  // undoes the rewrite the panel shows
    bool tab = false;     // opens the follow-up field
    bool digits = false;  // picks a register
    bool enter = false;   // tries a failed request again
    bool plus = false;    // keeps the offered rule
    bool undo = false;    // Ctrl+Z, while a rewrite the session wrote is held

    bool operator==(const WantedKeys&) const = default;
};

// What the caret panel and the typing pill are placed against. Either rectangle may be absent
// when it could not be measured.
struct PanelAnchor {
    std::optional<Rect> caret;  // the caret or selection bounds on screen, in points
    std::optional<Rect> field;  // the field's frame on screen, in points

    bool operator==(const PanelAnchor&) const = default;
};

// The caret panel's layout: a rewrite of a prompt to an AI tool, or an ordinary rewrite with the
// register cells ("register" is a C++ keyword, hence the underscore).
enum class PanelLayout { prompt, register_ };

}  // namespace scrivlet
