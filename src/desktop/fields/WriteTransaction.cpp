#include "desktop/fields/WriteTransaction.h"

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/TextWriter.h"
#include "desktop/fields/WriterSupport.h"
#include "platform/MainQueue.h"
#include "platform/PracticeField.h"

namespace scrivlet::TextWriter {

using platform::AXElement;

struct WriteTransaction::Open {
    std::optional<WriteTarget> target;
    AXElement element;
    ReadStrategy strategy = ReadStrategy::axValue;
    std::vector<Sent> steps;
    // Where the field stands: an editor that replaces the field's element (a block emptied) puts
    // the new one, focused, in the same place.
    std::optional<AXElement> parent;
    // This program's own practice field, for its transaction.
    std::shared_ptr<platform::PracticeField> practice;
    // A terminal's: what must run in its foreground, and what the last check found instead.
    std::optional<platform::TerminalJob::Kind> foreground;
    std::string foregroundWhy;
};

namespace {

thread_local WriteTransaction* openHere = nullptr;

constexpr int kFocusWalk = 64;
constexpr int kFocusAsks = 3;
constexpr double kFocusAskPause = 0.05;
constexpr double kSettlePoll = 0.008;

bool changes(WriteTransaction::Step step) {
    using S = WriteTransaction::Step;
    return step == S::paste || step == S::erase || step == S::valueSet;
}

std::string stepName(WriteTransaction::Step step) {
    using S = WriteTransaction::Step;
    switch (step) {
        case S::selectAll: return "select-all";
        case S::paste: return "paste";
        case S::erase: return "delete";
        case S::undo: return "undo";
        case S::move: return "move";
        case S::valueSet: return "value set";
    }
    return "key";
}

}  // namespace

WriteTransaction::WriteTransaction(const std::optional<WriteTarget>& target, AXElement element, ReadStrategy strategy) {
    auto& ax = *platform::Accessibility::current();
    if (openHere && element && openHere->open_->element && ax.isEqual(openHere->open_->element, element)) {
        open_ = openHere->open_;
        return;
    }
    owned_ = std::make_unique<Open>(Open{target, std::move(element), strategy, {}, std::nullopt, nullptr, std::nullopt, {}});
    open_ = owned_.get();
    if (target && open_->element) open_->parent = AX::parent(open_->element);
    outer_ = openHere;
    openHere = this;
}

WriteTransaction::WriteTransaction(std::shared_ptr<platform::PracticeField> practice) {
    owned_ = std::make_unique<Open>();
    owned_->practice = std::move(practice);
    open_ = owned_.get();
    outer_ = openHere;
    openHere = this;
}

void WriteTransaction::requireForeground(platform::TerminalJob::Kind wanted) { open_->foreground = wanted; }
const std::string& WriteTransaction::foregroundWhy() const { return open_->foregroundWhy; }

WriteTransaction::~WriteTransaction() {
    if (owned_) openHere = outer_;
}

WriteTransaction* WriteTransaction::current() { return openHere; }

const AXElement& WriteTransaction::element() const { return open_->element; }
const std::optional<WriteTarget>& WriteTransaction::target() const { return open_->target; }
ReadStrategy WriteTransaction::strategy() const { return open_->strategy; }

WriteTransaction::Blocked WriteTransaction::blocked() const {
    if (open_->practice) {
        // The field lives on the main thread: it is asked there whether it is still the page's
        // field and holds the keyboard (Tab may have moved it to a button).
        bool holds = false;
        platform::MainQueue::current().postAndWait([&] {
            holds = platform::PracticeField::current() == open_->practice && open_->practice->holdsKeyboard();
        });
        return holds ? Blocked::none : Blocked::focusMoved;
    }
    const auto placed = focusBlocked();
    if (placed != Blocked::none || !open_->foreground || !open_->target) return placed;
    if (auto why = foregroundBlocks(open_->target->pid, *open_->foreground)) {
        open_->foregroundWhy = std::move(*why);
        return Blocked::foreground;
    }
    return Blocked::none;
}

WriteTransaction::Blocked WriteTransaction::focusBlocked() const {
    const auto& target = open_->target;
    if (!target) return Blocked::none;
    // The focus away from the field: another element of the application has it, unless the
    // application has left the front meanwhile. An application whose window another one has just
    // replaced in front says first that nothing of it has the focus, and the user, who left it, is
    // told so, not that they clicked elsewhere in it.
    const auto away = [&] { return detail::targetInFront(target, open_->element) ? Blocked::focusMoved : Blocked::appLeft; };
    if (!detail::targetInFront(target, open_->element)) return Blocked::appLeft;
    auto& ax = *platform::Accessibility::current();
    const auto app = AX::application(target->pid);
    auto focused = app ? ax.focusedElement(app) : std::nullopt;
    // A busy application may answer no focused element for a moment (a call that ran out of time,
    // a window between its focus events): it is asked again before a key is refused for it.
    for (int again = 0; again < kFocusAsks && (!focused || !*focused); ++again) {
        detail::pause(kFocusAskPause);
        focused = app ? ax.focusedElement(app) : std::nullopt;
    }
    if (!focused || !*focused) return away();
    // The field itself, or a paragraph or run inside it, as a rich editor focuses them.
    std::optional<AXElement> walk = focused;
    for (int depth = 0; walk && *walk && depth < kFocusWalk; ++depth) {
        if (ax.isEqual(*walk, open_->element)) return Blocked::none;
        walk = AX::parent(*walk);
    }
    // The field's element is gone and the focused element took its place: the editor replaced it,
    // and what follows goes to the new one.
    if (open_->parent && *open_->parent && !AX::string(open_->element, "AXRole"))
        if (const auto parent = AX::parent(*focused); parent && *parent && ax.isEqual(*parent, *open_->parent)) {
            Log::line("  the field's element was replaced by the application — keys go to the one in its place");
            open_->element = *focused;
            return Blocked::none;
        }
    return away();
}

void WriteTransaction::key(Step step, Keys::Code code, Keys::Modifiers modifiers, bool quiet, std::source_location from) {
    switch (blocked()) {
        case Blocked::none: break;
        case Blocked::appLeft: {
            const std::string app = open_->target->appName;
            Log::line("  ✗ refusing to send a " + stepName(step) + " key — " + app + " is no longer frontmost");
            // "Nothing was changed" is what the user is told: the rewrite staged for the paste
            // does not stay on their clipboard either.
            ClipboardScope::restoreOpen(platform::Seconds(0.1));
            throw WriteException(WriteError::appChanged(app));
        }
        case Blocked::focusMoved:
            Log::line("  ✗ refusing to send a " + stepName(step) + " key — another element of " + appName() +
                      " has the focus, not the field that was read");
            throw WriteException(WriteFailure::selectionMoved());
        case Blocked::foreground:
            Log::line("  ✗ refusing to send a " + stepName(step) + " key — " + open_->foregroundWhy);
            ClipboardScope::restoreOpen(platform::Seconds(0.1));
            throw WriteException(WriteFailure::keysWithheld(open_->foregroundWhy));
    }
    Sent sent{step, std::nullopt};
    // A terminal keeps no undo: its steps are recorded without the text, and none is taken back.
    if (changes(step) && !open_->foreground) sent.before = KeptText::read(open_->element, open_->strategy);
    open_->steps.push_back(std::move(sent));
    Keys::tap(code, modifiers, quiet, from);
}

bool WriteTransaction::keys(Step step, Keys::Code code, int times, std::source_location from) {
    open_->steps.push_back({step, std::nullopt});
    // The window and the focused element are looked at before every press; what runs in a
    // terminal's foreground, a read of its processes, before the first and every 100th.
    int pressed = 0;
    const auto safe = [&] { return (pressed++ % 100 == 0 ? blocked() : focusBlocked()) == Blocked::none; };
    return Keys::repeatTapWhile(code, times, safe, from, 1);
}

void WriteTransaction::setPractice(std::string_view text, bool markup) {
    if (blocked() != Blocked::none) {
        Log::line("  ✗ not setting the practice field — it no longer holds the keyboard");
        throw WriteException(WriteFailure::selectionMoved());
    }
    std::optional<KeptText> before;
    platform::MainQueue::current().postAndWait([&] {
        before = KeptText{open_->practice->value(), 0, 0};
        if (!markup || !open_->practice->setMarkup(text, 13)) open_->practice->setPlainText(text);
    });
    open_->steps.push_back({Step::valueSet, std::move(before)});
}

std::string WriteTransaction::appName() const {
    return open_->target ? open_->target->appName : std::string("this program");
}

bool WriteTransaction::setValue(std::string_view value) {
    auto& ax = *platform::Accessibility::current();
    Sent sent{Step::valueSet, KeptText::read(open_->element, open_->strategy)};
    if (!ax.setValue(open_->element, value)) return false;
    open_->steps.push_back(std::move(sent));
    return true;
}

void WriteTransaction::placeCaret(std::size_t at) {
    (void)platform::Accessibility::current()->setSelectedRange(open_->element, Range16{at, 0});
}

std::size_t WriteTransaction::mark() const { return open_->steps.size(); }
const std::vector<WriteTransaction::Sent>& WriteTransaction::steps() const { return open_->steps; }

namespace {

// The field's text after step i: what the next change read before it, else what it reads now.
std::optional<KeptText> after(const std::vector<WriteTransaction::Sent>& steps, std::size_t i,
                              const std::optional<KeptText>& now) {
    for (std::size_t j = i + 1; j < steps.size(); ++j)
        if (changes(steps[j].step)) return steps[j].before;
    return now;
}

}  // namespace

int WriteTransaction::changesSince(std::size_t from) const {
    const auto& steps = open_->steps;
    const auto now = KeptText::read(open_->element, open_->strategy);
    int n = 0;
    for (std::size_t i = from; i < steps.size(); ++i)
        if (changes(steps[i].step) && steps[i].before != after(steps, i, now)) ++n;
    return n;
}

WriteTransaction::TakenBack WriteTransaction::takeBack(std::size_t from, double settle) {
    TakenBack out;
    // This program's own field has no undo history to press: what it held is set again instead.
    if (open_->practice) return out;
    auto& steps = open_->steps;
    // Every step that may have changed the field gets its press, even one whose change does not
    // show in the text (a deletion a document recording its changes keeps, struck through): the
    // application's history holds it all the same. A press must then leave the field as it read
    // before that step; one that does not reached something else, and nothing more is pressed.
    std::vector<std::size_t> own;
    for (std::size_t i = from; i < steps.size(); ++i)
        if (changes(steps[i].step) && steps[i].before) own.push_back(i);
    const std::vector<Sent> recorded(steps.begin(), steps.end());
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        const KeptText& before = *recorded[*it].before;
        if ((out.blocked = blocked()) != Blocked::none) {
            Log::line("  ✗ take-back stopped: the field no longer has the focus");
            return out;
        }
        steps.push_back({Step::undo, std::nullopt});
        Keys::tap(Keys::Code::z, {.command = true});
        ++out.presses;
        const auto start = detail::now();
        bool back = false;
        for (;;) {
            if (KeptText::read(open_->element, open_->strategy) == before) {
                back = true;
                break;
            }
            if (detail::since(start) >= settle) break;
            detail::pause(kSettlePoll);
        }
        if (!back) {
            // The press undid something other than this step (or nothing): no further press may
            // reach what came before the write.
            Log::line("  ✗ take-back stopped: undo press " + std::to_string(out.presses) + " of " +
                      std::to_string(own.size()) + " did not bring back what the " + stepName(recorded[*it].step) +
                      " replaced");
            return out;
        }
    }
    out.complete = true;
    if (!own.empty())
        Log::line("  the application's undo took back the write's own " + std::to_string(own.size()) + " change" +
                  (own.size() == 1 ? "" : "s"));
    return out;
}

}  // namespace scrivlet::TextWriter
