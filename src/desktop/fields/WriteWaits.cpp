// The pieces every write path shares: the write lock, the waits that decide whether a field holds
// a text, the applier of minimal edits, and the give-back to the clipboard.
#include <algorithm>
#include <mutex>
#include <thread>

#include "core/formats/Formatting.h"
#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/guard/ParameterRepairs.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "desktop/fields/WriteTransaction.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace scrivlet::TextWriter {

using platform::AXElement;
using platform::Seconds;

namespace {

constexpr double kPoll = 0.008;
// A paste lands a few milliseconds after its key, and the rewrite counts as written only once it
// is seen: looked for as often as a select-all is.
constexpr double kLandingPoll = 0.002;
constexpr double kSlowLandingPoll = 0.05;
constexpr double kValueWait = 0.3;
constexpr double kLandingWait = 0.9;
// A field that still reads exactly as it did at the first look has not taken the paste or the
// value yet: a loaded application is given this long before the write counts as not landed.
constexpr double kUntouchedLandingWait = 4.0;
constexpr double kSelectionSettle = 0.040;
constexpr double kEditSettle = 0.120;
// How long a word edit's selection is set again until the application tells it: one that takes the
// paste before it late, and one that would not take a partial selection at all (which ends in the
// whole field written instead, so its wait is shorter).
constexpr double kSelectionCeiling = 1.5;
constexpr double kPartialSelectionWait = 0.5;
constexpr std::size_t kWalkBudget = 1200;
constexpr int kWalkDepth = 14;

struct LockState {
    std::mutex mutex;
    std::thread::id owner;
    int depth = 0;
};

LockState& lockState() {
    static auto* state = new LockState;
    return *state;
}

std::shared_ptr<platform::Accessibility> ax() { return platform::Accessibility::current(); }

std::optional<AXElement> focusedOf(std::int32_t pid) {
    auto app = AX::application(pid);
    if (!app) return std::nullopt;
    auto focused = ax()->focusedElement(app);
    if (!focused || !*focused) return std::nullopt;
    return focused;
}

// Whether a hit of the (normalised) needle in `found` counts: its text changed since the paste
// began, or is what was written.
bool changedOrWritten(const AXElement& found, ReadStrategy strategy, const std::optional<LandingBaseline>& baseline,
                      std::string_view needle) {
    if (!baseline) return true;
    auto text = readField(found, strategy);
    // The needle was just read there, but an application busy with the paste may not answer the
    // re-read: the hit counts only when the text before the paste could not have given it (a
    // rewrite that changes only capitals or marks has the draft's needle).
    if (!text) return normalised(baseline->before).find(needle) == std::string::npos;
    const auto now = OutputGuard::squashed(*text);
    return now != baseline->before || now == OutputGuard::squashed(baseline->written);
}

}  // namespace

// --- the write lock --------------------------------------------------------------------------

WriteLock::WriteLock() {
    auto& s = lockState();
    for (;;) {
        {
            std::lock_guard guard(s.mutex);
            if (s.depth == 0 || s.owner == std::this_thread::get_id()) {
                s.owner = std::this_thread::get_id();
                ++s.depth;
                return;
            }
        }
        platform::Clock::current().sleep(Seconds(kPoll));
    }
}

WriteLock::~WriteLock() {
    auto& s = lockState();
    std::lock_guard guard(s.mutex);
    if (--s.depth == 0) s.owner = {};
}

bool WriteLock::heldByCurrentThread() {
    auto& s = lockState();
    std::lock_guard guard(s.mutex);
    return s.depth > 0 && s.owner == std::this_thread::get_id();
}

// --- reading a field back --------------------------------------------------------------------

std::string collectDescendantText(const AXElement& element) {
    // A rich field whose own text holds object characters keeps its words in paragraph objects,
    // and one of lines keeps them between line breaks; Gecko shows either without any static text
    // under it: it reads as its blocks, the words beside the objects (a line a paste left outside
    // any paragraph) among them.
    if (auto own = AX::string(element, "AXValue");
        own && (own->find("\uFFFC") != std::string::npos || own->find('\n') != std::string::npos))
        return ComposerLocator::descendantText(element, detail::kReadLimit);
    std::string out;
    std::size_t budget = kWalkBudget;
    auto visit = [&](auto&& self, const AXElement& e, int depth) -> void {
        if (budget == 0 || depth > kWalkDepth) return;
        --budget;
        if (AX::role(e) == "AXStaticText")
            if (auto value = AX::string(e, "AXValue")) out += *value + " ";
        for (const auto& child : AX::children(e)) self(self, child, depth + 1);
    };
    visit(visit, element, 0);
    return out;
}

std::optional<std::string> readField(const AXElement& element, ReadStrategy strategy) {
    if (strategy == ReadStrategy::descendantText) {
        if (!AX::string(element, "AXRole")) return std::nullopt;
        return collectDescendantText(element);
    }
    return AX::string(element, "AXValue");
}

std::optional<double> awaitValue(const AXElement& element, std::string_view expected) {
    const auto start = detail::now();
    for (;;) {
        if (AX::string(element, "AXValue").value_or("") == expected) return detail::since(start);
        if (detail::since(start) >= kValueWait) return std::nullopt;
        detail::pause(kPoll);
    }
}

std::optional<AXElement> awaitLanded(const AXElement& element, std::string_view needle, ReadStrategy strategy,
                                     std::optional<std::int32_t> pid, const std::optional<LandingBaseline>& baseline) {
    if (needle.empty()) return element;
    const auto n = normalised(needle);
    const auto sq = squeezed(needle);
    const auto start = detail::now();
    std::optional<std::string> firstLook;
    bool untouched = true;
    for (;;) {
        const auto value = strategy == ReadStrategy::axValue ? AX::string(element, "AXValue").value_or("") : std::string();
        if (strategy == ReadStrategy::axValue && normalised(value).find(n) != std::string::npos &&
            changedOrWritten(element, strategy, baseline, n))
            return element;
        const auto descendants = collectDescendantText(element);
        const std::string look = value + '\0' + descendants;
        if (!firstLook) firstLook = look;
        else if (look != *firstLook) untouched = false;
        if (normalised(descendants).find(n) != std::string::npos && changedOrWritten(element, strategy, baseline, n))
            return element;
        if (!sq.empty() && squeezed(descendants).find(sq) != std::string::npos &&
            changedOrWritten(element, strategy, baseline, n)) {
            Log::line("  verified ignoring whitespace — a node boundary inside the rewrite, which is what a link "
                      "looks like from out here");
            return element;
        }
        if (pid)
            if (auto focused = focusedOf(*pid); focused && !ax()->isEqual(*focused, element)) {
                if (normalised(AX::string(*focused, "AXValue").value_or("")).find(n) != std::string::npos &&
                    changedOrWritten(*focused, ReadStrategy::axValue, baseline, n)) {
                    Log::line("  verified against the focused element — the original was replaced by the app mid-write");
                    return focused;
                }
                if (normalised(collectDescendantText(*focused)).find(n) != std::string::npos &&
                    changedOrWritten(*focused, ReadStrategy::descendantText, baseline, n)) {
                    Log::line("  verified against the focused element's descendants");
                    return focused;
                }
            }
        const double waited = detail::since(start);
        if (waited >= (untouched ? kUntouchedLandingWait : kLandingWait)) {
            if (untouched) Log::line("  the field did not change within " + std::to_string(int(kUntouchedLandingWait)) + " s");
            return std::nullopt;
        }
        // Past the usual landing time the application is busy: looked at less often, not to add to it.
        detail::pause(waited < kLandingWait ? kLandingPoll : kSlowLandingPoll);
    }
}

namespace {

// A paste's landing as `look` sees it. When another program took the clipboard since the
// program's write, the application may have pasted that copy instead, even after the field showed
// the rewrite: the field is looked at again once it is still, and a copy it holds is pasted over
// once by `pasteOver`.
std::optional<AXElement> landedOrPastedOver(const AXElement& element, const std::function<std::optional<AXElement>()>& look,
                                            const std::function<std::optional<AXElement>()>& pasteOver) {
    auto landed = look();
    if (!ClipboardScope::takenSinceOwnWrite()) return landed;
    if (landed) {
        awaitStable(element, Seconds(0.3));
        landed = look();
    }
    return landed ? landed : pasteOver();
}

}  // namespace

std::optional<AXElement> awaitPasteLanded(const AXElement& element, std::string_view needle, ReadStrategy strategy,
                                          std::optional<std::int32_t> pid, const std::optional<LandingBaseline>& baseline,
                                          const std::function<std::optional<AXElement>()>& pasteOver) {
    return landedOrPastedOver(element, [&] { return awaitLanded(element, needle, strategy, pid, baseline); }, pasteOver);
}

namespace {

// How far on each side of a long value's selection its paste is looked for.
constexpr std::size_t kStretchMargin = 256;

bool stretchLanded(const AXElement& element, const StretchLanding& landing, std::string_view rewrite) {
    const auto n = normalised(verificationNeedle(rewrite));
    const std::size_t from = landing.selection.location - landing.margin;
    const std::size_t units = landing.margin + text::utf16Length(rewrite) + landing.margin;
    const auto start = detail::now();
    for (;;) {
        if (const auto now = ax()->stringForRange(element, Range16{from, units});
            now && normalised(*now).find(n) != std::string::npos &&
            (*now != landing.before || OutputGuard::squashed(landing.before).find(OutputGuard::squashed(rewrite)) != std::string::npos))
            return true;
        if (detail::since(start) >= kLandingWait) return false;
        detail::pause(kPoll);
    }
}

}  // namespace

std::optional<StretchLanding> stretchLanding(const AXElement& element, Range16 selection) {
    StretchLanding out{selection, std::min(kStretchMargin, selection.location), {}};
    auto before = ax()->stringForRange(element, Range16{selection.location - out.margin, out.margin + selection.length + kStretchMargin});
    if (!before) return std::nullopt;
    out.before = std::move(*before);
    return out;
}

std::optional<AXElement> awaitStretchPasteLanded(const AXElement& element, const StretchLanding& landing, std::string_view rewrite,
                                                 const std::function<std::optional<AXElement>()>& pasteOver) {
    const auto look = [&]() -> std::optional<AXElement> {
        return stretchLanded(element, landing, rewrite) ? std::optional<AXElement>(element) : std::nullopt;
    };
    return landedOrPastedOver(element, look, pasteOver);
}

bool awaitDescendantText(const AXElement& element, std::string_view needle) {
    const auto n = normalised(needle);
    if (n.empty()) return true;
    const auto start = detail::now();
    for (;;) {
        if (normalised(ComposerLocator::descendantText(element, detail::kReadLimit)).find(n) != std::string::npos)
            return true;
        if (detail::since(start) >= kLandingWait) return false;
        detail::pause(kPoll);
    }
}

void logUnverified(const AXElement& element, std::string_view text, const std::optional<WriteTarget>& target) {
    if (!Log::enabled()) return;
    const auto value = AX::string(element, "AXValue").value_or("");
    Log::line("  ✗ not verified. composer=" + AX::role(element) + " holds " + std::to_string(text::graphemeCount(value)) +
              " chars: " + text::debugQuoted(text::graphemePrefix(value, 70)));
    std::optional<AXElement> focused = target ? focusedOf(target->pid) : std::nullopt;
    const bool same = focused && ax()->isEqual(*focused, element);
    const auto focusedValue = focused ? AX::string(*focused, "AXValue").value_or("") : std::string();
    Log::line("    focused=" + (focused ? AX::role(*focused) : std::string("none")) + " same=" + (same ? "true" : "false") +
              " holding " + text::debugQuoted(text::graphemePrefix(focusedValue, 70)));
    Log::line("    looked for " + text::debugQuoted(verificationNeedle(text)));
}

// --- minimal edits ---------------------------------------------------------------------------

namespace {

// The offsets of a text where two runs side by side carry the same styling: what splits them is
// no styling (a point bookmark, the start or end of a marked stretch, words typed in another
// session), or only the spelling check's mark, which a word taken for misspelt gets whatever else
// stands at its start.
std::vector<std::size_t> bareSplits(const AXElement& element, std::size_t length) {
    std::vector<std::size_t> out;
    auto read = length > 0 ? ax()->attributedText(element, Range16{0, length}) : std::nullopt;
    if (!read) return out;
    for (auto& run : read->runs)
        std::erase_if(run.values, [](const auto& v) { return v.first == "text-spelling" || v.first == "invalid"; });
    for (std::size_t i = 1; i < read->runs.size(); ++i)
        if (ParagraphObjects::sameLook(read->runs[i - 1], read->runs[i])) out.push_back(read->runs[i].range.location);
    return out;
}

// Whether a marked stretch that began where `words` went in, at `at`, now begins after them: a
// paragraph of a document keeps a point where text goes in before that text, but moves the start
// of a stretch after it, where it then splits the runs with nothing to show for it. Read once the
// paragraph shows the words there, at most 1 s.
bool stretchStartMoved(const AXElement& element, std::size_t at, std::string_view words) {
    const std::size_t end = at + text::utf16Length(words);
    std::optional<std::string> value;
    for (int i = 0; i < 25; ++i) {
        value = AX::string(element, "AXValue");
        if (value && text::utf16Length(*value) >= end &&
            std::string_view(*value).substr(text::byteOffsetOfUtf16(*value, at), words.size()) == words)
            break;
        value.reset();
        detail::pause(0.040);
    }
    if (!value) return false;
    const auto splits = bareSplits(element, text::utf16Length(*value));
    return std::ranges::find(splits, end) != splits.end();
}

// Whether a replacement goes in before the words it replaces, which are deleted after it: a
// paragraph of a document drops a point bookmark at the start of words pasted over, and keeps
// it where the new words go in first (a marked stretch starting there is seen to move, below).
// Only where a bare split stands at the edit's start, or the edit starts the paragraph (where no
// split shows), as the new words then take the same styling either way, and none further in the
// replaced words (`wordEnd`, the end of the words before the
// edit was narrowed to the characters that change): a marked stretch of exactly the replaced
// words keeps its ends only under a paste over them.
bool insertsFirst(const Edit& edit, std::size_t wordEnd, const std::vector<std::size_t>& splits) {
    if (edit.replacement.empty() || edit.end <= edit.start) return false;
    const std::size_t end = std::max(edit.end, wordEnd);
    return (edit.start == 0 || std::ranges::find(splits, edit.start) != splits.end()) &&
           std::ranges::none_of(splits, [&](std::size_t at) { return at > edit.start && at <= end; });
}

}  // namespace

bool applyEdits(const std::vector<Edit>& edits, const AXElement& element, const Composer& composer,
                const std::optional<WriteTarget>& target, std::string_view expecting) {
    ClipboardScope scope;
    scope.stash();
    auto finish = [&](bool ok) {
        // Each edit's selection may take the desktop's selection a while later: the user's goes
        // back over the last of those.
        detail::awaitSelectionSettled();
        scope.restore(Seconds(0.4));
        return ok;
    };
    const std::string& field = composer.originalFullValue;
    const std::size_t fieldLength = text::utf16Length(field);
    // Asked before each edit's selection and again right before its key: the selection settles
    // for a while, and another application or window can come forward meanwhile.
    auto leftFront = [&] {
        if (detail::targetInFront(target, element)) return false;
        Log::line("  ✗ refusing to send ⌘A/⌘V — " + target->appName + " is no longer frontmost");
        return true;
    };
    const bool paragraph = detail::isDocumentParagraph(element);
    const auto splits = paragraph ? bareSplits(element, fieldLength) : std::vector<std::size_t>{};
    if (!splits.empty()) {
        std::vector<std::string> at;
        for (std::size_t split : splits) at.push_back(std::to_string(split));
        Log::line("    runs split with nothing to show for it at " + text::join(at, ", "));
    }
    // The field's text over a range of it, as read before the edits.
    const auto wordsAt = [&](Range16 range) {
        const auto from = text::byteOffsetOfUtf16(field, range.location);
        return std::string_view(field).substr(from, text::byteOffsetOfUtf16(field, range.end()) - from);
    };
    // Sets the selection and answers whether the paragraph took it exactly (and, given `words`,
    // whether it holds them). A busy application tells a selection, or takes the paste before it,
    // late: the selection is set again until it reads so, for kSelectionCeiling at most.
    const auto select = [&](Range16 range, std::optional<std::string_view> words = std::nullopt) {
        const auto start = detail::now();
        for (;;) {
            (void)ax()->setSelectedRange(element, range);
            detail::pause(kSelectionSettle);
            if (AX::selectedRange(element) == range && (!words || AX::string(element, "AXSelectedText") == *words))
                return true;
            if (detail::since(start) >= kSelectionCeiling) return false;
        }
    };
    const auto pasteText = [&](const std::string& text) {
        ClipboardScope::write({{{std::string(platform::PasteboardType::plainText), platform::Bytes(text.begin(), text.end())}}});
        detail::pause(kSelectionSettle);
        if (leftFront()) return false;
        detail::paste();
        detail::pause(kEditSettle);
        return true;
    };
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        if (leftFront()) return finish(false);
        const Edit edit = it->end <= fieldLength ? narrowed(*it, field) : *it;
        if (edit.end < edit.start) return finish(false);
        const Range16 asked{edit.start, edit.end - edit.start};
        // Selects the words and deletes them, when they read as `words`.
        const auto erase = [&](Range16 range, std::string_view words) {
            if (range.length == 0) return true;
            if (!select(range, words)) {
                Log::line("  the words to delete were not selected after the new ones went in — stopping the edits");
                return false;
            }
            if (leftFront()) return false;
            detail::press(Keys::Code::deleteKey);
            detail::pause(kEditSettle);
            return true;
        };
        if (paragraph && insertsFirst(edit, it->end, splits) && select(Range16{edit.start, 0})) {
            // The new words at the old ones' start, then the old ones (now after them) deleted.
            Log::line("    edit at " + std::to_string(edit.start) + ": the new words go in before the old ones");
            if (!pasteText(edit.replacement)) return finish(false);
            const std::size_t added = text::utf16Length(edit.replacement);
            const std::string_view old = wordsAt(asked);
            if (stretchStartMoved(element, edit.start, edit.replacement)) {
                // A marked stretch began at the old words, and its start went after the new ones.
                // They come out again, which brings it back, and go in after the old words' first
                // character, deleted next, and the rest of the old words last: the stretch's start
                // is then never where text goes in. A point at the same place does not survive
                // the first character's deletion; the stretch is kept over it.
                Log::line("    a marked stretch began at the old words — the new words go in inside them instead");
                const std::string_view head = text::graphemePrefix(old, 1);
                const std::size_t first = text::utf16Length(head);
                if (!erase(Range16{edit.start, added}, edit.replacement) || !select(Range16{edit.start + first, 0}) ||
                    !pasteText(edit.replacement) || !erase(Range16{edit.start, first}, head) ||
                    !erase(Range16{edit.start + added, asked.length - first}, old.substr(head.size())))
                    return finish(false);
                continue;
            }
            if (!erase(Range16{edit.start + added, asked.length}, old)) return finish(false);
            continue;
        }
        // A refused range is not final: what the application reports afterwards decides, below.
        std::optional<Range16> got;
        for (const auto start = detail::now();;) {
            (void)ax()->setSelectedRange(element, asked);
            detail::pause(kSelectionSettle);
            got = AX::selectedRange(element);
            if ((got && *got == asked) || detail::since(start) >= kPartialSelectionWait) break;
        }
        if (!got || *got != asked) {
            bool accepted = false;
            if (asked.length > 0 && got && got->length == asked.length && asked.end() <= fieldLength) {
                const auto selected = AX::string(element, "AXSelectedText");
                accepted = selected && normalised(*selected) == normalised(wordsAt(asked));
            }
            if (!accepted) {
                const Range16 read = got.value_or(Range16{});
                Log::line("  the app would not take a partial selection — writing the whole field (asked " +
                          std::to_string(asked.location) + "+" + std::to_string(asked.length) + ", got " +
                          std::to_string(read.location) + "+" + std::to_string(read.length) + " of " +
                          std::to_string(edits.size()) + " edit(s), field " + std::to_string(fieldLength) + ")");
                return finish(false);
            }
            Log::line("    the app placed the selection at " + std::to_string(got->location) +
                      ", and it holds the right text — going on");
        }
        if (edit.replacement.empty()) {
            if (leftFront()) return finish(false);
            detail::press(Keys::Code::deleteKey);
            detail::pause(kEditSettle);
        } else if (!pasteText(edit.replacement)) {
            return finish(false);
        }
    }
    detail::pause(kEditSettle);
    const auto now = readField(element, composer.readStrategy()).value_or("");
    if (normalised(now) == normalised(expecting)) return finish(true);
    Log::line("  partial edits left the field holding something else — falling back");
    return finish(false);
}

// --- shared helpers --------------------------------------------------------------------------

namespace detail {

void awaitSelectionSettled() {
    constexpr double kQuiet = 0.25, kCeiling = 1.5, kPoll = 0.02;
    auto pasteboard = platform::Pasteboard::current();
    const auto start = now();
    auto count = pasteboard->selectionChangeCount();
    auto quietSince = start;
    while (since(start) < kCeiling && since(quietSince) < kQuiet) {
        pause(kPoll);
        if (const auto seen = pasteboard->selectionChangeCount(); seen != count) {
            count = seen;
            quietSince = now();
        }
    }
}

// The keys go through the transaction the write or undo opened, which checks the focus before
// each and records it; a terminal's own paths open none and keep their own checks.
void selectAll(std::source_location from) {
    if (auto* tx = WriteTransaction::current()) return tx->key(WriteTransaction::Step::selectAll, Keys::Code::a, {.command = true}, false, from);
    Keys::tap(Keys::Code::a, {.command = true}, false, from);
}
void paste() {
    ClipboardScope::beforePaste();
    if (auto* tx = WriteTransaction::current()) return tx->key(WriteTransaction::Step::paste, Keys::Code::v, {.command = true}, true);
    Keys::tap(Keys::Code::v, {.command = true}, true);
}
void press(Keys::Code code, Keys::Modifiers modifiers) {
    using Step = WriteTransaction::Step;
    if (auto* tx = WriteTransaction::current())
        return tx->key(code == Keys::Code::deleteKey ? Step::erase : code == Keys::Code::z ? Step::undo : Step::move, code, modifiers);
    Keys::tap(code, modifiers);
}

bool stoppedByAppChange(const WriteException& e) {
    return (e.writeError() && e.writeError()->kind == WriteError::Kind::appChanged) ||
           (e.writeFailure() && e.writeFailure()->kind == WriteFailure::Kind::appChanged);
}

bool writesOverItsRange(const Composer& composer) {
    switch (composer.kind()) {
        case FieldKind::valueSelection:
        case FieldKind::documentSelection:
        case FieldKind::blockSelection:
        case FieldKind::terminalSelection: return true;
        case FieldKind::mailReply: return composer.replyRoad() == ReplyRoad::overPart;
        case FieldKind::value:
        case FieldKind::documentParagraph:
        case FieldKind::blockField:
        case FieldKind::terminalLine:
        case FieldKind::refused: return false;
    }
    return false;
}

bool isDocumentParagraph(const AXElement& element) {
    auto isText = [](const std::string& role) { return role == "AXTextArea" || role == "AXTextField"; };
    if (!element) return false;
    return AX::inOneBatch([&] {
        if (!isText(AX::role(element))) return false;
        const auto parent = AX::parent(element);
        return parent && *parent && isText(AX::role(*parent));
    });
}

namespace {

// The paragraph's own text selection over all of its text, given 60 ms to take: true when the
// paragraph then reports exactly that selection and (given `expected`) reads as `expected`.
bool selectParagraph(const AXElement& element, std::optional<std::string_view> expected) {
    const auto value = AX::string(element, "AXValue");
    if (!value) return false;
    if (expected && normalised(*value) != normalised(*expected)) return false;
    if (!ax()->setSelectedRange(element, Range16{0, text::utf16Length(*value)})) return false;
    // Exactly: a list's label ("2. ", "• ") is in the paragraph's text but not in what can be
    // selected, and a paste over the selection without it would leave the label and the words
    // the rewrite starts with side by side. A busy application tells it late.
    const auto start = now();
    for (;;) {
        pause(0.060);
        const auto selected = AX::string(element, "AXSelectedText");
        if (selected && *selected == *value) return true;
        // Taken, but without the label: nothing more to wait for.
        if (selected && !selected->empty() && value->ends_with(*selected)) return false;
        if (since(start) >= kSelectionCeiling) return false;
    }
}

// Whether a text object beside the element (a sibling, at most 64 looked at) reports all of its
// text selected: the select-all took more than the field. (A sibling's own partial selection, as
// a browser keeps one in each input, is no sign of it.)
bool selectionReachesPast(const AXElement& element) {
    const auto parent = AX::parent(element);
    if (!parent || !*parent) return false;
    std::size_t looked = 0;
    for (const auto& sibling : AX::children(*parent)) {
        if (++looked > 64) break;
        if (ax()->isEqual(sibling, element)) continue;
        const auto role = AX::role(sibling);
        if (role != "AXTextArea" && role != "AXTextField") continue;
        const auto selected = AX::string(sibling, "AXSelectedText");
        if (selected && !selected->empty() && selected == AX::string(sibling, "AXValue")) return true;
    }
    return false;
}

// After a select-all: waits until the field reports a selection that covers `text`, looking
// every 2 ms (an editor selects all in a few), for at most `limit` seconds (3 s for a browser
// that still tells an empty selection). A field that reports no selection, or with nothing to
// cover, is given the whole limit, as is one whose selection never covers the text.
void awaitSelectAll(const AXElement& element, double limit, const std::string& text) {
    constexpr double kSelectPoll = 0.002;
    // A field that shows its words in objects (paragraphs) tells a select-all as all its objects
    // selected, never as the words: that is waited for too.
    const auto start = now();
    const auto needle = normalised(text);
    const auto whole = AX::string(element, "AXValue").value_or("");
    const bool objects = whole.find("\uFFFC") != std::string::npos && text::isBlank(text::replaceAll(whole, "\uFFFC", ""));
    // A browser that tells its selection (the waits of a quarter second and more are a browser's)
    // and still tells none has not handled the key yet: a loaded one is given longer.
    const double untouchedLimit = limit >= 0.25 ? std::max(limit, 3.0) : limit;
    for (;;) {
        bool untouched = false;
        if (!needle.empty()) {
            const auto selected = AX::string(element, "AXSelectedText");
            if (selected && (normalised(*selected).find(needle) != std::string::npos || (objects && *selected == whole)))
                return;
            untouched = selected && selected->empty();
        }
        const double left = (untouched ? untouchedLimit : limit) - since(start);
        if (left <= 0) return;
        pause(std::min(since(start) < limit ? kSelectPoll : 0.05, left));
    }
}

}  // namespace

bool selectWholeField(const AXElement& element, double settle, std::optional<std::string_view> expected) {
    bool reachedPast = false;
    if (!isDocumentParagraph(element)) {
        // What the selection must cover: the draft when the caller knows it, else what the field
        // holds now.
        const std::string covered =
            expected ? std::string(*expected) : AX::string(element, "AXValue").value_or(std::string());
        selectAll();
        awaitSelectAll(element, settle, covered);
        // A one-line entry's select-all stays in it; a text area's or a document's may not.
        if (AX::role(element) == "AXTextField" || !selectionReachesPast(element)) return true;
        reachedPast = true;
        Log::line("  the select-all reached past the field into the text beside it — selecting the field's own text instead");
    } else {
        Log::line("  the field is one paragraph of a document — selecting that paragraph alone");
    }
    if (selectParagraph(element, expected)) return true;
    // Nothing is pasted now; a selection reaching past the field must not stay for the next key
    // the user types.
    if (reachedPast) press(Keys::Code::left);
    return false;
}

namespace {

// Another window of the application has the focus: both the field's window and the focused one
// read, and they differ. A field or window that cannot be read decides nothing.
bool otherWindowFocused(std::int32_t pid, const AXElement& element) {
    if (!element) return false;
    const auto mine = ax()->window(element);
    if (!mine || !*mine) return false;
    const auto app = AX::application(pid);
    if (!app) return false;
    const auto focused = ax()->focusedWindow(app);
    return focused && *focused && !ax()->isEqual(*focused, *mine);
}

}  // namespace

bool targetInFront(const std::optional<WriteTarget>& target, const AXElement& element) {
    if (!target) return true;
    auto front = platform::Workspace::current()->frontmost();
    return front && front->pid == target->pid && !otherWindowFocused(target->pid, element);
}

bool focusedIn(const std::optional<WriteTarget>& target, const AXElement& element) {
    if (!targetInFront(target, element)) return false;
    if (!target) return true;
    const auto app = AX::application(target->pid);
    const auto focused = app ? ax()->focusedElement(app) : std::nullopt;
    return focused && *focused && ax()->isEqual(*focused, element);
}

void requireInFront(const std::optional<WriteTarget>& target, const AXElement& element, ClipboardScope* scope) {
    try {
        assertSafeToType(target);
        if (target && otherWindowFocused(target->pid, element)) {
            Log::line("  ✗ refusing to send ⌘A/⌘V — another window of " + target->appName + " is in front");
            throw WriteException(WriteError::appChanged(target->appName));
        }
    } catch (const WriteException&) {
        if (scope) scope->restore(Seconds(0.1));
        throw;
    }
}

void refuseChangedField(std::string_view text, std::string_view was, std::string_view now) {
    Log::line("  ✗ the field changed since the rewrite was asked for (" + std::to_string(text::graphemeCount(was)) + " → " +
              std::to_string(text::graphemeCount(now)) + " chars) — not writing over it; the rewrite is on the clipboard");
    auto pasteboard = platform::Pasteboard::current();
    pasteboard->clear();
    pasteboard->setString(platform::PasteboardType::plainText, Formatting::plain(text));
    throw WriteException(WriteFailure::fieldChanged());
}

void giveBack(std::string_view text, std::string_view logLine) {
    ClipboardScope scope;
    scope.stash();
    platform::Pasteboard::current()->replaceItems(
        {{{std::string(platform::PasteboardType::plainText), platform::Bytes(text.begin(), text.end())}}});
    Log::line(logLine);
    scope.restore(Seconds(30));
}

std::optional<std::string> liveValue(const AXElement& element, const Composer& composer) {
    auto value = AX::string(element, "AXValue");
    if (!value) return std::nullopt;
    return ComposerLocator::stripPlaceholder(*value, composer.placeholder());
}

bool focusMovedAway(const AXElement& element, const AXElement& focused, std::string_view draft) {
    // The composer itself, or something inside it.
    std::optional<AXElement> walk = focused;
    for (int depth = 0; walk && *walk && depth < 64; ++depth) {
        if (ax()->isEqual(*walk, element)) return false;
        walk = AX::parent(*walk);
    }
    const auto needle = normalised(draft);
    if (needle.empty()) return true;
    if (normalised(AX::string(focused, "AXValue").value_or("")).find(needle) != std::string::npos) return false;
    if (normalised(collectDescendantText(focused)).find(needle) != std::string::npos) return false;
    return true;
}

int filledLines(std::string_view s) {
    int n = 0;
    std::size_t from = 0;
    for (;;) {
        const auto to = s.find('\n', from);
        if (!text::isBlank(s.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from))) ++n;
        if (to == std::string_view::npos) break;
        from = to + 1;
    }
    return std::max(n, 1);
}

std::optional<std::string> copyAfterSteps() { return copySelectionText(kStepCopyCeiling); }

void keepNextBlockOut(std::string_view copied) {
    const std::string words = normalised(text::trim(copied));
    std::string last(copied);
    for (int step = 0; step < 3 && last.ends_with('\n'); ++step) {
        press(Keys::Code::left, {.shift = true});
        pause(0.025);
        if (step == 0 && !copied.ends_with("\n\n")) return;  // one break: one step, as always
        const auto again = copyAfterSteps();
        if (!again) return;
        if (normalised(text::trim(*again)) != words) {
            press(Keys::Code::right, {.shift = true});
            pause(0.025);
            return;
        }
        last = *again;
    }
}

std::string replyPasteHTML(const std::string& html, std::string_view selected) {
    // Over several paragraphs every line goes as a paragraph: an editor puts bare words pasted there
    // outside any paragraph, beside the quote. Lines of divisions (web mail) keep the last one bare:
    // the browsers unwrap a pasted last division or wrap the lot in one more, which nothing read
    // through the accessibility tree shows, while bare words that land wrong are seen and taken back.
    // The first line's element tells them apart, whatever comes before it (the staged HTML begins
    // with its character set).
    const auto elements = RichText::lineElements(html);
    const bool paragraphs = !elements.empty() && elements.front() == "p";
    return selected.find('\n') == std::string_view::npos || !paragraphs ? RichText::lastBlockInline(html) : html;
}

void afterUnverifiedPaste(const AXElement& element, const Composer& composer, const std::optional<WriteTarget>& target,
                          std::string_view draft, std::string_view original, std::string_view giveBackText) {
    auto now = readField(element, composer.readStrategy());
    if (!now) {
        giveBack(giveBackText, "  ✗ the field cannot be read after the paste — the draft is on the clipboard");
        return;
    }
    const auto needle = normalised(draft);
    if (!needle.empty() && normalised(*now).find(needle) != std::string::npos) return;
    revertDetailed(original, composer, target);
}

}  // namespace detail

}  // namespace scrivlet::TextWriter
