#include "desktop/fields/DesktopTextSurface.h"

#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/CaretAnchor.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/fields/ContextExtractor.h"
#include "desktop/fields/KonsoleSelection.h"
#include "desktop/fields/LinkScan.h"
#include "desktop/fields/PracticeComposer.h"
#include "desktop/fields/ScreenContext.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/StreamingWriter.h"
#include "desktop/fields/TUIInput.h"
#include "desktop/fields/TerminalLine.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "platform/Accessibility.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/PracticeField.h"
#include "platform/Workspace.h"

namespace scrivlet {
namespace {

std::optional<platform::RunningApp> runningApp(std::int32_t pid) {
    auto workspace = platform::Workspace::current();
    if (!workspace) return std::nullopt;
    if (auto app = workspace->application(pid)) return app;
    if (auto front = workspace->frontmost(); front && front->pid == pid) return front;
    return std::nullopt;
}

// A terminal whose copy and paste keys are unknown is neither read nor written: writing it would
// take keys whose effect there nobody knows.
bool keysUnknown(std::int32_t pid) {
    const auto app = runningApp(pid);
    return app && app->clipboardKeys == platform::ClipboardKeys::none;
}

Composer terminalComposer(const platform::AXElement& element, std::string draft, FieldKind kind) {
    Composer c(std::make_shared<AXRef>(element), AX::role(element), std::nullopt);
    c.draft = std::move(draft);
    c.become(kind);
    return c;
}

// A terminal selection whose place the terminal does not report (an empty range once output has
// scrolled off the top, or none for a selection read by copying): placed where it ends at the
// cursor, so that a selected typed line is still known as that line; elsewhere its place stays
// unknown and the rewrite goes to the clipboard. A typed line selected as people select it (swept
// past its end, or triple-clicked with its prompt) is narrowed to the typed text before anything
// is sent: the prompt and the line break are no words of the user's.
void placeAtCursor(Composer& c, const platform::AXElement& screen) {
    auto ax = platform::Accessibility::current();
    const auto caret = ax ? ax->caretOffset(screen) : std::nullopt;
    const bool given = c.selectedRange && c.selectedRange->length > 0;
    if (!given) {
        const auto range = caret ? TerminalLine::selectionAtCursor(c.originalFullValue, c.draft, *caret) : std::nullopt;
        if (!range) {
            c.selectedRange.reset();
            Log::line("  the terminal does not say where its selection stands, and it does not end at the cursor");
            return;
        }
        c.selectedRange = range;
        Log::line("  the terminal does not say where its selection stands: it ends at the cursor");
    }
    const std::string& shown = c.originalFullValue;
    Range16 range = *c.selectedRange;
    bool placed = !given;
    if (caret) {
        if (const auto typed = TerminalLine::typedLineWithin(shown, range, *caret); typed && *typed != range) {
            std::string taken;
            if (typed->location > range.location) taken = "the prompt";
            if (typed->end() < range.end()) taken += taken.empty() ? "the line's end" : " and the line's end";
            Log::line("  the selection is the typed line with " + taken + " — only the typed text is rewritten");
            range = *typed;
            placed = true;
        }
    }
    if (!placed) return;
    const auto b = text::byteOffsetOfUtf16(shown, range.location);
    c.draft = shown.substr(b, text::byteOffsetOfUtf16(shown, range.end()) - b);
    c.selectedRange = range;
}

// Notes where the focus is seen as the field is read.
std::optional<Composer> markingFocus(std::optional<Composer> c, std::int32_t pid) {
    auto ax = platform::Accessibility::current();
    if (c && ax)
        if (const auto mark = ax->focusMark(pid)) c->focusAtRead = Composer::FocusMark{pid, *mark};
    return c;
}

}  // namespace

std::string shownAppName(const std::optional<std::string>& name) {
    if (!name) return "?";
    // The marks alone go: a joiner shares a character with the letter before it, which stays.
    std::string out;
    for (char32_t c : text::scalars(*name))
        if (c < 0x200B || c > 0x200F) out += text::fromScalar(c);
    return out;
}

std::optional<std::string> firstNameOf(std::string_view fullName) {
    const std::string_view name = text::trim(fullName, text::TrimSet::spacesAndTabs);
    const std::string_view first = name.substr(0, name.find(' '));
    const std::size_t n = text::graphemeCount(first);
    if (n < 2 || n > 20) return std::nullopt;
    for (auto g : text::graphemes(first)) {
        const char32_t c = text::scalars(g).front();
        if (!(text::isLetter(c) || c == U'-' || c == U'\'')) return std::nullopt;
    }
    return std::string(first);
}

std::optional<std::int32_t> DesktopTextSurface::frontmostPid() {
    auto workspace = platform::Workspace::current();
    if (!workspace) return std::nullopt;
    auto front = workspace->frontmost();
    return front ? std::optional<std::int32_t>(front->pid) : std::nullopt;
}

std::optional<std::uint64_t> DesktopTextSurface::frontWindow() {
    auto workspace = platform::Workspace::current();
    return workspace ? workspace->frontWindow() : std::nullopt;
}

bool DesktopTextSurface::holdsKeyboard(const Composer& composer) {
    if (PracticeComposer::isPractice(composer)) return PracticeComposer::holdsKeyboard();
    // Another field of the same window (a mail's subject above its body) is told by the focus
    // events the accessibility layer follows; where it follows none, the window decides.
    const auto& read = composer.focusAtRead;
    auto ax = platform::Accessibility::current();
    if (!read || !ax) return true;
    const auto now = ax->focusMark(read->pid);
    return !now || *now == read->element;
}

AppIdentity DesktopTextSurface::identity(std::int32_t pid) {
    auto app = runningApp(pid);
    AppIdentity id;
    id.pid = pid;
    id.bundleID = app ? app->bundleID : std::nullopt;
    id.name = shownAppName(app ? app->name : std::nullopt);
    if (app) {
        id.terminalFamily = app->terminalFamily;
        id.hidesText = app->clipboardKeys == platform::ClipboardKeys::selection;
    }
    // This program's windows are not read through accessibility (see PracticeComposer): its own
    // profile needs no title.
    if (PracticeComposer::isOwnProcess(pid)) return id;
    id.windowTitle = AX::inOneBatch([&]() -> std::optional<std::string> {
        if (auto element = AX::application(pid))
            if (auto window = platform::Accessibility::current()->focusedWindow(element)) return AX::string(*window, "AXTitle");
        return std::nullopt;
    });
    return id;
}

std::int32_t DesktopTextSurface::ownPid() {
    auto workspace = platform::Workspace::current();
    return workspace ? workspace->ownPid() : 0;
}

std::optional<Composer> DesktopTextSurface::locate(std::int32_t pid, const AppProfile& profile) {
    if (PracticeComposer::isOwnProcess(pid)) {
        if (auto composer = PracticeComposer::locate(profile)) return composer;
        Log::line("  this program's own window holds no practice field — not searched");
        return std::nullopt;
    }
    return markingFocus(locator_.locate(pid, profile), pid);
}

std::pair<std::string, std::optional<std::string>> DesktopTextSurface::focusedDescription(std::int32_t pid) {
    if (PracticeComposer::applies(pid)) return {"AXTextArea", std::nullopt};
    if (PracticeComposer::isOwnProcess(pid)) return {"", std::nullopt};  // not asked, so nothing reported
    auto d = ComposerLocator::focusedDescription(pid);
    return {d.role, d.placeholder.empty() ? std::nullopt : std::optional<std::string>(d.placeholder)};
}

std::optional<Composer> DesktopTextSurface::selectionComposer(std::int32_t pid, bool isTerminal) {
    if (PracticeComposer::isOwnProcess(pid)) return PracticeComposer::selection(isTerminal);
    if (isTerminal && keysUnknown(pid)) return std::nullopt;
    auto c = isTerminal && KonsoleSelection::applies(pid) ? KonsoleSelection::composer(pid)
                                                           : ComposerLocator::selectionComposer(pid, isTerminal);
    if (c && isTerminal) placeAtCursor(*c, elementOf(*c));
    return markingFocus(std::move(c), pid);
}

bool DesktopTextSurface::exposesSelection(std::int32_t pid) {
    if (PracticeComposer::isOwnProcess(pid)) return PracticeComposer::applies(pid);
    return ComposerLocator::exposesSelection(pid);
}

std::optional<Composer> DesktopTextSurface::copyTerminalSelection(std::int32_t pid) {
    if (keysUnknown(pid)) {
        Log::line("  no copy or paste key is known for this terminal — it is not read");
        return std::nullopt;
    }
    if (KonsoleSelection::applies(pid)) {
        // Its selection was read from the screen already; with none, its copy key would be ^C.
        Log::line("  no copy key for this terminal: with nothing selected it reaches the program inside");
        return std::nullopt;
    }
    auto copied = SelectionCopier::copySelection();
    if (!copied) return std::nullopt;
    auto ax = platform::Accessibility::current();
    auto app = AX::application(pid);
    if (!ax || !app) return std::nullopt;
    auto focused = ax->focusedElement(app);
    if (!focused) return std::nullopt;
    Composer c = terminalComposer(*focused, *copied, FieldKind::terminalSelection);
    c.originalFullValue = AX::string(*focused, "AXValue").value_or("");
    placeAtCursor(c, *focused);
    return c;
}

std::optional<Composer> DesktopTextSurface::locateTUIComposer(std::int32_t pid, std::string* why) {
    if (keysUnknown(pid)) return std::nullopt;
    std::string reason;
    auto box = TextWriter::programBox(pid, &reason);
    if (!box) {
        if (reason != TextWriter::kNoBoxOnScreen) {
            Log::line("  the box on the screen is not taken: " + reason);
            if (why) *why = reason;
        }
        return std::nullopt;
    }
    const std::string& input = box->text;
    auto chips = TUIInput::attachments(input);
    if (!chips.empty()) Log::line("  input carries " + std::to_string(chips.size()) + " attachment(s) — kept as they are");
    Composer c = terminalComposer(box->screen, input, FieldKind::terminalLine);
    for (const auto& chip : chips) {
        c.mentions.push_back(chip.name);
        c.mentionRanges.push_back(chip.range);
    }
    c.originalFullValue = input;
    return c;
}

bool DesktopTextSurface::terminalShowsInputBox(std::int32_t pid) {
    auto screen = ComposerLocator::terminalScreen(pid);
    return screen && TUIInput::hasInputBox(screen->text);
}

std::optional<std::string> DesktopTextSurface::terminalBoxText(std::int32_t pid) {
    auto screen = ComposerLocator::terminalScreen(pid);
    return screen ? TUIInput::extract(screen->text) : std::nullopt;
}

std::vector<std::string> DesktopTextSurface::conversation(const Composer& composer, std::size_t maxChars, bool topDown) {
    if (PracticeComposer::isPractice(composer)) return {};  // no neighbours read through accessibility
    // Only reads, none of which waits for this program's windows or for an event: one batch.
    return AX::inOneBatch([&] {
        return ContextExtractor::conversation(composer, maxChars,
                                              topDown ? ContextExtractor::ThreadOrder::topDown : ContextExtractor::ThreadOrder::fromEnd);
    });
}

PanelAnchor DesktopTextSurface::anchor(const Composer& composer) {
    if (PracticeComposer::isPractice(composer)) return CaretAnchor::panelAnchor(composer);
    // Another application's field is measured in one batch of reads; a field of this program
    // answers on the main thread, outside it.
    const auto measured = AX::inOneBatch([&]() -> std::optional<PanelAnchor> {
        if (ownsElement(composer)) return std::nullopt;
        return CaretAnchor::anchor(composer);
    });
    return measured ? *measured : CaretAnchor::panelAnchor(composer);
}

bool DesktopTextSurface::ownsElement(const Composer& composer) {
    const auto element = elementOf(composer);
    return element && platform::Accessibility::current()->pid(element) == ownPid();
}

std::optional<Rect> DesktopTextSurface::focusedWindowRect(std::int32_t pid) {
    if (PracticeComposer::applies(pid)) {
        // The field stands for the window here: the window's frame would cost a read of this
        // program's own tree.
        std::optional<Rect> frame;
        platform::MainQueue::current().postAndWait([&] {
            if (auto field = platform::PracticeField::current()) frame = field->frame();
        });
        if (frame) return CaretBounds::cocoa(*frame);
        return std::nullopt;
    }
    // Another window of this program: its frame as the window server lists it.
    if (PracticeComposer::isOwnProcess(pid)) return ScreenContext::frontmostWindowFrame(pid);
    return ComposerLocator::focusedWindowRect(pid);
}

std::optional<Rect> DesktopTextSurface::textRect(std::string_view text, const Composer& composer, bool outline) {
    return AX::inOneBatch([&] { return CaretAnchor::textRect(text, composer, outline); });
}

std::optional<WindowCapture> DesktopTextSurface::captureWindow(std::int32_t pid, const std::optional<Rect>& cropAround) {
    auto capture = ScreenContext::captureWindow(pid, cropAround);
    if (!capture) return std::nullopt;
    return WindowCapture{{capture->base64, capture->mediaType}, capture->pixelSize.width, capture->pixelSize.height};
}

std::vector<TextLink> DesktopTextSurface::linksOnPasteboard() { return LinkScan::linksViaClipboard(0.4); }

std::optional<std::string> DesktopTextSurface::currentValue(const Composer& composer) {
    if (composer.isTUI()) {
        // The box as it stands now, read from the terminal's screen.
        auto pid = platform::Accessibility::current()->pid(elementOf(composer));
        return pid ? terminalBoxText(*pid) : std::nullopt;
    }
    auto element = elementOf(composer);
    const auto read = [&] {
        if (composer.readStrategy() == ReadStrategy::descendantText) return std::optional(ComposerLocator::descendantText(element, 8000));
        return AX::string(element, "AXValue");
    };
    // Another application's field: its owner and its text in one batch of reads.
    std::optional<std::string> value;
    bool own = !element;
    if (element) platform::Accessibility::current()->batch([&] {
        if (!(own = ownsElement(composer))) value = read();
    });
    if (!own) return value;
    // This program's own field is the practice field: read where the writer and the undo write
    // it, on the main thread.
    platform::MainQueue::current().postAndWait([&] {
        if (auto field = platform::PracticeField::current()) value = field->value();
    });
    if (value || !element) return value;
    return read();
}

std::shared_ptr<StreamingTextWriter> DesktopTextSurface::streamingWriter(const Composer& composer,
                                                                         const std::optional<WriteTarget>& target,
                                                                         std::optional<std::string> mode) {
    auto writer = std::make_shared<StreamingWriter>(composer, target, std::move(mode));
    if (!target || target->pid == ownPid())
        if (auto field = platform::PracticeField::current()) writer->setLocalField(field);
    return writer;
}

TextWriter::Reverted DesktopTextSurface::revert(std::string_view original, const Composer& composer, const std::optional<WriteTarget>& target) {
    return TextWriter::revertReported(original, composer, target);
}

void DesktopTextSurface::putOnPasteboard(std::string_view plain) {
    TextWriter::WriteLock lock;
    if (auto pasteboard = platform::Pasteboard::current()) {
        pasteboard->clear();
        pasteboard->setString(platform::PasteboardType::plainText, plain);
    }
}

std::optional<std::string> DesktopTextSurface::firstName() {
    auto workspace = platform::Workspace::current();
    auto full = workspace ? workspace->userFullName() : std::nullopt;
    return full ? firstNameOf(*full) : std::nullopt;
}

}  // namespace scrivlet
