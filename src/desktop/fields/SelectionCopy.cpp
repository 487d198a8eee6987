#include "desktop/fields/SelectionCopy.h"

#include <algorithm>
#include <vector>

#include "core/formats/Formatting.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriteTransaction.h"
#include "desktop/fields/SyntheticKeys.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace scrivlet {
namespace {

constexpr double kCopyWait = 0.35;
constexpr double kStep = 0.01;
constexpr double kRestoreAfterCopy = 0.05;

// Another application's text, unless it is larger than anything a field holds: such data is
// bounded where it is read.
std::optional<std::string> bounded(std::optional<std::string> text, std::string_view what) {
    if (text && text->size() > Formatting::kMaxHtmlBytes) {
        Log::line("  clipboard: " + std::string(what) + " holds " + std::to_string(text->size()) +
                  " bytes, more than 8 MiB — read as none");
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> readFlavour(platform::Pasteboard& pasteboard, std::string_view type) {
    return bounded(pasteboard.string(type), "the " + std::string(type) + " flavour");
}

std::optional<platform::RunningApp> frontApp() {
    auto workspace = platform::Workspace::current();
    return workspace ? workspace->frontmost() : std::nullopt;
}

std::optional<std::int32_t> frontPid() {
    auto front = frontApp();
    return front ? std::optional(front->pid) : std::nullopt;
}

// Whether the desktop's selection holds text: a terminal sets it as something is selected there.
bool desktopSelectionHoldsText() {
    auto pasteboard = platform::Pasteboard::current();
    const auto primary = pasteboard ? bounded(pasteboard->selectionText(), "the desktop's selection") : std::nullopt;
    return primary && !text::isBlank(*primary);
}

// How the frontmost application copies: a terminal is sent only a copy key known to copy in it,
// and never one that reaches the program inside when nothing is selected. Where that is not
// known of its family, the key goes only with a selection the desktop's selection shows.
platform::ClipboardKeys frontKeys() {
    auto front = frontApp();
    if (front && front->copyKeyPassesOn) return platform::ClipboardKeys::none;
    if (front && front->copyKeyUnknown && !desktopSelectionHoldsText()) {
        Log::line("  the desktop's selection holds no text, and this terminal's copy key may reach the program "
                  "inside with nothing selected — no copy key");
        return platform::ClipboardKeys::none;
    }
    return front ? front->clipboardKeys : platform::ClipboardKeys::standard;
}

// Waits for the change count to move from `before`; answers whether it moved in time.
bool waitForChange(platform::Pasteboard& pasteboard, std::int64_t before, double within) {
    auto& clock = platform::Clock::current();
    const auto deadline = clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(
                                                  platform::Seconds(within));
    for (;;) {
        if (pasteboard.changeCount() != before) return true;
        if (clock.monotonic() >= deadline) return false;
        platform::MainQueue::current().runFor(platform::Seconds(kStep));
    }
}

// What the clipboard held after a copy key: its plain text, and whether it was surely the
// application's answer (the clipboard changed exactly once since the key, and not while it was
// read).
struct CopyRead {
    std::optional<std::string> text;
    std::int64_t count = 0;
    bool clean = false;
};

// A copy key the application did not answer in time: its answer may still land, holding words of
// the field the key went to (the one being written, else the front application's focused one), and
// is then no other program's copy.
void expectLateAnswer() {
    std::optional<std::string> text;
    if (const auto* tx = TextWriter::WriteTransaction::current()) {
        text = TextWriter::readField(tx->element(), tx->strategy());
    } else if (const auto pid = frontPid()) {
        const auto app = AX::application(*pid);
        const auto focused = app ? platform::Accessibility::current()->focusedElement(app) : std::nullopt;
        if (focused && *focused) text = AX::string(*focused, "AXValue");
    }
    if (text) ClipboardScope::awaitLateAnswer(*text);
}

// Sends ⌘C and reads what the clipboard holds once it changed; none when it did not in time.
std::optional<CopyRead> pressAndRead(platform::Pasteboard& pasteboard, double within) {
    const auto before = pasteboard.changeCount();
    Keys::tap(Keys::Code::c, {.command = true});
    if (!waitForChange(pasteboard, before, within)) return std::nullopt;
    CopyRead read;
    read.count = pasteboard.changeCount();
    read.text = pasteboard.string(platform::PasteboardType::plainText);
    read.clean = read.count == before + 1 && pasteboard.changeCount() == read.count;
    return read;
}

// Sends ⌘C and answers the plain text the application copied; none when the clipboard did not
// change in time, or when what it holds cannot be told from another program's copy. A copy that
// lands as the application answers moves the count once more, and so does a clipboard manager
// taking the answer over as its own: the key is then pressed once more. Two reads that agree are
// the application's answer, and so is a clean second read that differs; whatever else the
// clipboard held meanwhile was another program's copy, which is kept (it goes back afterwards).
std::optional<std::optional<std::string>> copyAndRead(double within) {
    auto pasteboard = platform::Pasteboard::current();
    ClipboardScope::beforeCopyKey();
    const auto pressedInto = frontPid();
    auto first = pressAndRead(*pasteboard, within);
    if (!first) {
        expectLateAnswer();
        return std::nullopt;
    }
    if (first->clean) {
        ClipboardScope::answered(first->count, first->text);
        return first->text;
    }
    // The key goes once more only to the application it went to: in another (a terminal, say) it
    // may do something else altogether.
    if (frontPid() != pressedInto) {
        ClipboardScope::notAnswered();
        Log::line("  clipboard: another program copied as the application answered the copy key, and another "
                  "application came to the front — the copy key is not pressed again, the copy is not read");
        return std::nullopt;
    }
    // Pressed again, the application answers over what the clipboard holds: the caller holds it.
    auto held = pasteboard->items();
    auto second = pressAndRead(*pasteboard, within);
    if (!second) expectLateAnswer();
    if (second && (second->text == first->text || second->clean)) {
        ClipboardScope::answeredAgain(second->count, second->text, std::move(held), first->text);
        return second->text;
    }
    ClipboardScope::notAnswered();
    Log::line("  clipboard: another program copied as the application answered the copy key — its copy stays, the copy is not read");
    return std::nullopt;
}

// The selection's text as a copy gives it, by the copy key through the clipboard; none where no
// copy key is known.
std::optional<std::string> copyText(double within) {
    switch (frontKeys()) {
        case platform::ClipboardKeys::selection:
            // The desktop's selection may be one made long before the trigger, on another line.
            Log::line("  no copy key in this terminal, and its selection may be older than the trigger — nothing copied");
            return std::nullopt;
        case platform::ClipboardKeys::none:
            Log::line("  no copy key is known for this terminal — nothing copied");
            return std::nullopt;
        case platform::ClipboardKeys::standard:
        case platform::ClipboardKeys::shiftedControl: break;
    }
    auto copied = copyAndRead(within);
    if (!copied) return std::nullopt;
    return bounded(std::move(*copied), "the " + std::string(platform::PasteboardType::plainText) + " flavour");
}

}  // namespace

std::optional<std::string> SelectionCopier::copySelection() {
    ClipboardScope scope;
    scope.stash();
    std::optional<std::string> copied = copyText(kCopyWait);
    scope.restore(platform::Seconds(kRestoreAfterCopy));
    if (!copied) {
        Log::line("  ⌘C produced nothing — no selection");
        return std::nullopt;
    }
    if (text::graphemeCount(text::trim(*copied)) < 3) {
        Log::line("  ⌘C produced only whitespace");
        return std::nullopt;
    }
    Log::line("  ⌘C captured " + std::to_string(text::graphemeCount(*copied)) + " chars");
    return copied;
}

std::optional<std::string> TextWriter::copySelectionText(double within) { return copyText(within); }

std::optional<std::string> TextWriter::copySelectionHTML(double within) {
    if (!copySelectionText(within)) return std::nullopt;
    return readFlavour(*platform::Pasteboard::current(), platform::PasteboardType::html);
}

std::optional<TextWriter::CopiedFormats> TextWriter::copySelectionFormats() {
    // Formats come only with a copy through the clipboard.
    if (const auto keys = frontKeys(); keys != platform::ClipboardKeys::standard && keys != platform::ClipboardKeys::shiftedControl)
        return std::nullopt;
    ClipboardScope scope;
    scope.stash();
    if (!copySelectionText(kCopyWait)) {
        scope.restore(platform::Seconds(kRestoreAfterCopy));
        return std::nullopt;
    }
    auto pasteboard = platform::Pasteboard::current();
    CopiedFormats formats;
    formats.html = readFlavour(*pasteboard, platform::PasteboardType::html);
    if (auto custom = pasteboard->data(platform::PasteboardType::webCustomData))
        formats.custom = ChromiumCustomData::decode(*custom);
    auto types = pasteboard->types();
    if (types.size() > 8) types.resize(8);
    std::string line = "  copied: ";
    for (std::size_t i = 0; i < types.size(); ++i) line += (i ? ", " : "") + types[i];
    if (!formats.custom.empty()) {
        line += " · custom: ";
        bool first = true;
        for (const auto& [key, value] : formats.custom) {  // a std::map: sorted
            line += (first ? "" : ", ") + key;
            first = false;
        }
    }
    Log::line(line);
    scope.restore(platform::Seconds(kRestoreAfterCopy));
    return formats;
}

}  // namespace scrivlet
