/*
 * Builds composers for the program's own practice field. Both builders start from a snapshot of
 * value and selection taken in one visit to the main queue, so the range and the text it points
 * into belong together; the rest works on that copy in the calling thread. locate falls back from
 * the selection to the whole field, while selection answers none without one.
 */
#include "desktop/fields/PracticeComposer.h"

#include <cstdlib>

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "platform/MainQueue.h"
#include "platform/PracticeField.h"
#include "platform/Workspace.h"

namespace scrivlet::PracticeComposer {
namespace {

constexpr std::size_t kSelectionLeast = 3;
constexpr const char* kRole = "AXTextArea";

struct Snapshot {
    std::string value;
    std::optional<Range16> selected;
};

// The field's value and selection, read on the main thread where the field lives.
std::optional<Snapshot> read() {
    // Filled by reference from the main thread, which works only because postAndWait returns after
    // the lambda has run. It stays empty when no field is installed.
    std::optional<Snapshot> out;
    platform::MainQueue::current().postAndWait([&] {
        if (auto field = platform::PracticeField::current()) out = Snapshot{field->value(), field->selection()};
    });
    return out;
}

// The selected text when it holds at least 3 characters besides white space; none otherwise
// (also for a range that does not fit the value).
std::optional<std::string> selectedText(const Snapshot& s) {
    if (!s.selected || s.selected->length == 0) return std::nullopt;
    const std::size_t length16 = text::utf16Length(s.value);
    // Compared by subtraction so that a huge length cannot overflow: in a value of 10 units,
    // location 8 with length 3 fails as 3 > 2. The location is tested first, or the unsigned
    // difference would wrap.
    if (s.selected->location > length16 || s.selected->length > length16 - s.selected->location) return std::nullopt;
    const std::size_t from = text::byteOffsetOfUtf16(s.value, s.selected->location);
    const std::size_t to = text::byteOffsetOfUtf16(s.value, s.selected->end());
    std::string selected = s.value.substr(from, to - from);
    // Only the count is trimmed, and only at the ends: "a b" passes with 3, " ab " fails with 2.
    // The text returned keeps its outer white space and so still matches the range.
    if (text::graphemeCount(text::trim(selected)) < kSelectionLeast) return std::nullopt;
    return selected;
}

Composer blank() { return Composer(std::make_shared<Ref>(), kRole, std::nullopt); }

}  // namespace

// The reference's type is the whole mark. A composer without a reference gives a null pointer,
// which the cast leaves null: not a practice composer.
bool isPractice(const Composer& composer) { return dynamic_cast<const Ref*>(composer.ref().get()) != nullptr; }

bool holdsKeyboard() {
    bool holds = false;
    platform::MainQueue::current().postAndWait([&] {
        if (auto field = platform::PracticeField::current()) holds = field->holdsKeyboard();
    });
    return holds;
}

bool isOwnProcess(std::int32_t pid) {
    auto workspace = platform::Workspace::current();
    return workspace && pid == workspace->ownPid();
}

bool applies(std::int32_t pid) { return isOwnProcess(pid) && platform::PracticeField::current() != nullptr; }

std::optional<Composer> locate(const AppProfile& profile) {
    const auto snapshot = read();
    if (!snapshot) return std::nullopt;
    Composer c = blank();
    c.blockEditor = profile.blockEditor;
    c.wantsRichText = true;
    c.softLineBreaks = profile.mode == RewriteMode::chat;
    c.originalFullValue = snapshot->value;
    if (auto selected = selectedText(*snapshot)) {
        c.become(FieldKind::valueSelection);
        c.draft = std::move(*selected);
        c.selectedRange = snapshot->selected;
        Log::line("  practice field: selection read in-process");
    } else {
        c.draft = snapshot->value;
        // Only the whole field can be blank: a selection has already passed the count of three.
        c.isEmpty = text::isBlank(c.draft);
        Log::line("  practice field: read in-process");
    }
    return c;
}

std::optional<Composer> selection(bool isTerminal) {
    const auto snapshot = read();
    if (!snapshot) return std::nullopt;
    auto selected = selectedText(*snapshot);
    if (!selected) {
        Log::line("  selection path: nothing selected");
        return std::nullopt;
    }
    Composer c = blank();
    c.draft = std::move(*selected);
    c.become(isTerminal ? FieldKind::terminalSelection : FieldKind::valueSelection);
    c.preferClipboard = true;
    c.wantsRichText = !isTerminal;
    // The range counts units of the full value kept below, so both must come from the same
    // snapshot.
    c.selectedRange = snapshot->selected;
    c.originalFullValue = snapshot->value;
    return c;
}

}  // namespace scrivlet::PracticeComposer
