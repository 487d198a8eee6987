#include "desktop/fields/ComposerLocator.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "core/formats/Formatting.h"
#include "core/formats/QuillDelta.h"
#include "core/formats/RichText.h"
#include "core/foundation/Log.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/LinkScan.h"
#include "desktop/fields/ParagraphObjects.h"
#include "desktop/fields/MentionScan.h"
#include "desktop/fields/SensitiveGuard.h"
#include "desktop/fields/SyntheticKeys.h"
#include "desktop/fields/WriterSupport.h"
#include "platform/Clock.h"
#include "platform/Screens.h"

namespace scrivlet {

namespace {

using platform::AXElement;
namespace Attr = platform::AXAttribute;

constexpr int kDescendantBudget = 2000;
constexpr int kDescendantDepth = 14;

constexpr std::array<std::string_view, 3> kEditableRoles{"AXTextArea", "AXTextField", "AXComboBox"};
constexpr std::array<std::string_view, 2> kConditionalRoles{"AXWebArea", "AXGroup"};
// Browser address and search bars, whatever the profile says.
constexpr std::array<std::string_view, 7> kNeverComposer{"type a url",      "search google", "address and search",
                                                         "enter website",   "search or enter", "type a search",
                                                         "search or type"};

constexpr double kFirstRetryPause = 0.12;
constexpr int kFirstRetries = 2;
constexpr double kNudgePause = 0.15;
constexpr int kNudgeRetries = 6;
constexpr int kSearchBudget = 6000;
constexpr int kSearchClockEvery = 50;
constexpr int kSearchDepth = 40;
constexpr std::size_t kLargestFocusedValue = 2000;

constexpr std::size_t kSelectionLeast = 3;
// The longest list marker a line of a field read through its blocks begins with ("- ", "12. ").
constexpr std::size_t kMarkerLength = 6;
constexpr std::size_t kDescriptionTextLimit = 8000;
// The longest draft a rewrite takes: the styling of a longer field (one attribute run a call into
// its application) is never read.
constexpr std::size_t kStyledReadLimit = 4000;
constexpr double kSelectAllSettle = 0.04;
// A reply written in several places between the thread's parts: no one selection holds it.
constexpr std::string_view kSeveralParts =
    "Your reply is written in more than one place between the quoted messages, so it was left as it is. Select the "
    "part to rewrite and try again.";
constexpr std::string_view kSlack = "com.tinyspeck.slackmacgap";
constexpr std::string_view kUnknownKind =
    "The caret is in a kind of text this program cannot read yet, so nothing was changed.";
constexpr std::string_view kSlackTexty = "slack/texty";

template <class List>
bool isIn(const List& list, std::string_view s) {
    return std::ranges::find(list, s) != list.end();
}

// The first word of the list that the (lower-cased) text contains.
template <class List>
std::optional<std::string_view> firstContained(std::string_view text, const List& words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return w;
    return std::nullopt;
}

std::string loweredHint(const AXElement& e) { return text::lower(AX::hintText(e).value_or("")); }

bool isDecoy(std::string_view hint, const AppProfile& profile) {
    if (hint.empty()) return false;
    if (firstContained(hint, kNeverComposer)) return true;
    if (firstContained(hint, profile.composerHints())) return false;  // a composer hint overrides the profile's decoys
    return firstContained(hint, profile.decoyHints()).has_value();
}

bool hasSettableStringValue(const AXElement& e) {
    return platform::Accessibility::current()->isSettable(e, Attr::value) && AX::string(e, Attr::value).has_value();
}

// Whether an element can be the composer. The role is read first: an element of any other role is
// no candidate, decoy or not.
bool isCandidate(const AXElement& e, std::string_view role, std::string_view hint, const AppProfile& profile,
                 bool isFocused) {
    const bool editable = isIn(kEditableRoles, role);
    if (!editable && !isIn(kConditionalRoles, role)) return false;
    if (isDecoy(hint, profile)) return false;
    if (editable) return true;
    if (!hasSettableStringValue(e)) return false;
    if (firstContained(hint, profile.composerHints())) return true;
    if (!isFocused) return false;
    auto value = AX::string(e, Attr::value);
    const std::size_t count = value ? text::graphemeCount(*value) : 0;
    if (count > kLargestFocusedValue) {
        Log::line("  focused " + std::string(role) + " holds " + std::to_string(count) +
                  " chars — too large to treat as a composer");
        return false;
    }
    Log::line("  accepting focused " + std::string(role) + " with no matching hint (" + std::to_string(count) + " chars)");
    return true;
}

// An element carrying the editable state, of a role that can be a composer, that no hint marks as
// a decoy.
bool isEditableComposer(const AXElement& e, const AppProfile& profile) {
    const std::string role = AX::role(e);
    if (!isIn(kEditableRoles, role) && !isIn(kConditionalRoles, role)) return false;
    return platform::Accessibility::current()->isEditable(e) && !isDecoy(loweredHint(e), profile);
}

// A focused field that takes typed text and that a hint marks as a decoy: a composer refused
// with a message naming the field; none for any other element.
std::optional<Composer> focusedDecoy(const AXElement& e, const AppProfile& profile) {
    const std::string role = AX::role(e);
    if (!isIn(kEditableRoles, role) && !isIn(kConditionalRoles, role)) return std::nullopt;
    if (!isIn(kEditableRoles, role) && !platform::Accessibility::current()->isEditable(e)) return std::nullopt;
    const auto hint = AX::hintText(e);
    if (!hint || !isDecoy(text::lower(*hint), profile)) return std::nullopt;
    const std::string name(text::graphemePrefix(text::trim(*hint), 40));
    Log::line("  the focus is in " + text::debugQuoted(name) + ", a field that is not the message — not rewriting "
              "another field in its place");
    Composer c(std::make_shared<AXRef>(e), role, hint);
    c.become(FieldKind::refused);
    c.refusal = "The cursor is in the " + name + " field, not in your message, so nothing was changed. Click into "
                "the text to rewrite and try again.";
    return c;
}

int score(const AXElement& e, std::string_view role, std::string_view hint, int depth, const AppProfile& profile) {
    int s = 0;
    if (firstContained(hint, profile.composerHints())) s += 100;
    if (firstContained(hint, profile.decoyHints())) s -= 100;
    if (platform::Accessibility::current()->isSettable(e, Attr::value)) s += 20;
    if (role == "AXTextArea") s += 15;
    if (role == "AXTextField") s += 8;
    if (role == "AXWebArea" || role == "AXGroup") s -= 40;
    if (auto value = AX::string(e, Attr::value); value && !value->empty()) s += 10;
    return s + std::min(depth, kSearchDepth);
}

bool stillInFocusedWindow(const AXElement& element, const AXElement& app) {
    auto& ax = *platform::Accessibility::current();
    auto focusedWindow = ax.focusedWindow(app);
    auto window = ax.window(element);
    if (!focusedWindow || !window || focusedWindow->isNull() || window->isNull()) return true;
    return ax.isEqual(*focusedWindow, *window);
}

// Whether the user now types in another element of the application than the cached one.
bool focusMovedToAnotherEditable(const AXElement& cached, const AXElement& app) {
    auto& ax = *platform::Accessibility::current();
    auto focused = ax.focusedElement(app);
    return focused && !focused->isNull() && !ax.isEqual(*focused, cached) && ax.isEditable(*focused);
}

std::size_t chars(std::string_view s) { return text::graphemeCount(s); }

// A value made of object replacement characters (and white space) stands for child objects, such
// as the paragraphs of a mail body, without holding any of their text.
bool isOnlyObjects(std::string_view value) { return text::isBlank(text::replaceAll(value, "\uFFFC", "")); }

// Whether another paragraph of the element's document holds part of the selection: a selection
// from one paragraph into the next shows each paragraph its own part, and a rewrite of one part
// would say nothing of the other.
bool reachesAnotherParagraph(const AXElement& element) {
    if (!TextWriter::detail::isDocumentParagraph(element)) return false;
    const auto document = AX::parent(element);
    if (!document || !*document) return false;
    auto& ax = *platform::Accessibility::current();
    std::size_t looked = 0;
    for (const auto& paragraph : AX::children(*document)) {
        if (++looked > 400) break;
        if (ax.isEqual(paragraph, element)) continue;
        const auto selected = AX::string(paragraph, Attr::selectedText);
        if (selected && !selected->empty()) return true;
    }
    return false;
}

std::optional<std::string_view> bundleOf(const AppProfile& profile) {
    if (profile.bundleID().empty()) return std::nullopt;
    return profile.bundleID();
}

// A reply that cannot be written exactly: nothing of it is kept to send or to write.
void refuse(Composer& c) {
    c.draft.clear();
    c.originalFullValue.clear();
    c.quotedThread.clear();
    c.formattedDraft.reset();
    c.originalHTML.reset();
    c.style.reset();
    c.selectedRange.reset();
    c.become(FieldKind::refused);
}

// A plain-text reply whose thread and signature the field shows as objects in its text: the
// thread's words, read from the objects those characters stand for, are what the rewrite is
// told it replies to. Nothing else of the reading changes: the draft, its range and the value a
// write compares stay the field's own text, so the thread is never written.
void threadFromObjects(const AXElement& element, Composer& c) {
    if (!text::isBlank(c.quotedThread)) return;
    const auto blocks = ComposerLocator::descendantBlocks(element, kDescriptionTextLimit, false);
    // Objects matched by order alone may give the words of a run beside them.
    if (blocks.unmatched) return;
    const auto own = QuotedReply::ownPart(blocks.text, blocks.quoted);
    if (!own || text::isBlank(own->quoted)) return;
    c.quotedThread = own->quoted;
    if (!c.correspondent) c.correspondent = own->correspondent;
    Log::line("  mail reply: " + std::to_string(chars(own->quoted)) +
              " chars of quoted thread read from the objects in the field's text");
}

// Mail replies: the user's own text above a signature or a quoted thread.
struct ReplySplit {
    bool atSignature = false;
};

ReplySplit splitMailReply(Composer& c, bool fromChildren, bool forceClipboard) {
    ReplySplit out;
    if (!fromChildren && !forceClipboard) {
        if (auto signature = QuotedReply::signatureStart(c.draft)) {
            auto split = QuotedReply::split(c.draft);
            if (!split || chars(signature->mine) < chars(split->mine)) {
                Log::line("  email: " + std::to_string(chars(signature->mine)) +
                          " chars written, a signature below kept as it is");
                c.draft = signature->mine;
                auto below = QuotedReply::split(signature->rest);
                c.quotedThread = below ? below->quoted : "";
                c.correspondent = below ? below->correspondent : std::nullopt;
                c.become(FieldKind::mailReply);
                out.atSignature = true;
                return out;
            }
        }
    }
    if (auto split = QuotedReply::split(c.draft)) {
        c.draft = split->mine;
        c.quotedThread = split->quoted;
        c.correspondent = split->correspondent;
        c.become(FieldKind::mailReply, fromChildren ? ReplyRoad::inBlocks : ReplyRoad::spliced);
        Log::line("  mail reply: " + std::to_string(chars(split->mine)) + " chars written, " +
                  std::to_string(chars(split->quoted)) + " chars of quoted thread below");
    }
    return out;
}

// `value`: the field's value as just read, so that it is not read again.
void keepLinks(Composer& c, const AXElement& element, std::string_view shown, const std::string& value) {
    if (text::utf16Length(shown) > LinkScan::kScannedText) return;  // far past any draft that is rewritten
    const auto all = LinkScan::links(element, value);
    c.links = LinkScan::within(shown, all);
    if (all.empty()) return;
    std::string line = "  draft carries " + std::to_string(c.links.size()) + " link(s)";
    if (all.size() > c.links.size())
        line += " (" + std::to_string(all.size() - c.links.size()) + " more in the field are not the draft's)";
    Log::line(line);
}

std::string mentionLine(std::string_view where, std::size_t count) {
    return "  " + std::string(where) + " mentions " + std::to_string(count) + " attachment(s) by name — kept as they are";
}

// The styled (and, with `links`, linked) stretches of an object's own text, as the application
// reports them; none when it reports its text otherwise than it was read (the runs would mark the
// wrong words). A link's underline is the link's look, not a mark of its own: it is left out.
// `faces`, when given, learns the faces its words are set in.
std::optional<std::vector<RichText::StyledStretch>> styledRuns(const AXElement& node, std::string_view text,
                                                               bool links = false,
                                                               ParagraphObjects::Faces* faces = nullptr) {
    const auto attributed = platform::Accessibility::current()->attributedText(node, Range16{0, text::utf16Length(text)});
    if (!attributed || attributed->error != 0 || attributed->text != text) return std::nullopt;
    std::vector<RichText::StyledStretch> out;
    for (const auto& run : attributed->runs) {
        const bool linked = links && run.link;
        const bool underline = run.underline && !linked;
        if (run.bold || run.italic || underline || linked)
            out.push_back({run.range, run.bold, run.italic, underline, linked ? run.link : std::nullopt});
    }
    if (faces) *faces = ParagraphObjects::faces(text, attributed->runs);
    return out;
}

// Whether an object's own text has words set in a fixed-pitch face (a keyboard key, code the page
// gives no tag) among words in another face: a paste of words over them, or over the whole text
// when a rewrite of a selection is undone, would lose that face.
bool holdsCodeAmongWords(const AXElement& node, std::string_view text) {
    ParagraphObjects::Faces faces;
    styledRuns(node, text, false, &faces);
    return faces.fixed && faces.proportional;
}

// What a selection within one block of a page's field is refused for when the block holds an
// object beside it, named by the first object: a link goes back with a write of the whole field,
// anything else only with its paragraph left alone.
std::optional<std::string> unkeptElement(std::string_view tag);
std::string besideSelection(std::string_view what, bool link) {
    return "The paragraph you selected words in holds " + std::string(what) +
           ", which a rewrite of part of it could lose, so nothing was changed. " +
           (link ? "Place the caret in the field without selecting to rewrite all of it."
                 : "Select words in a paragraph without it and try again.");
}
std::string objectsBesideSelection(const AXElement& block) {
    for (const auto& child : AX::children(block)) {
        const std::string role = AX::role(child);
        const auto tag = AX::string(child, Attr::tag);
        if (role == "AXStaticText" && !tag) continue;
        if (role == "AXLink") return besideSelection("a link", true);
        const auto tagged = unkeptElement(tag.value_or(""));
        return besideSelection(role == "AXImage" ? "an image" : tagged ? *tagged : "another object", false);
    }
    return besideSelection("another object", false);
}
constexpr int kHolderBudget = 400;
constexpr int kHolderDepth = 8;

// How many object characters (U+FFFC: a link, an image, an embedded part) a text holds.
std::size_t objectCount(std::string_view value) {
    std::size_t n = 0;
    for (auto at = value.find("\uFFFC"); at != std::string_view::npos; at = value.find("\uFFFC", at + 1)) ++n;
    return n;
}

// The blocks under `node` whose own text holds selected words (not only object characters, as a
// block around the one that holds them shows), in order; the walk stops at the second.
void selectionHolders(const AXElement& node, int depth, int& budget, std::vector<AXElement>& out) {
    for (const auto& child : AX::children(node)) {
        if (--budget < 0 || out.size() > 1) return;
        const auto selected = AX::string(child, Attr::selectedText);
        if (selected && !text::isBlank(text::replaceAll(*selected, "\uFFFC", "")))
            out.push_back(child);
        else if (depth < kHolderDepth)
            selectionHolders(child, depth + 1, budget, out);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Search

ComposerLocator::Deadline ComposerLocator::Deadline::start() {
    Deadline d;
    d.at_ = platform::Clock::current().monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(kWhole);
    d.timeoutsBefore_ = platform::Accessibility::timedOutCalls();
    return d;
}

bool ComposerLocator::Deadline::timedOut() const { return platform::Accessibility::timedOutCalls() != timeoutsBefore_; }

bool ComposerLocator::Deadline::over() const { return timedOut() || platform::Clock::current().monotonic() >= at_; }

platform::Seconds ComposerLocator::Deadline::left() const {
    const auto now = platform::Clock::current().monotonic();
    return now >= at_ ? platform::Seconds(0) : std::chrono::duration_cast<platform::Seconds>(at_ - now);
}

bool ComposerLocator::pauseWithin(const Deadline& deadline, platform::Seconds pause) {
    if (deadline.over()) return false;
    platform::Clock::current().sleep(std::min(pause, deadline.left()));
    return !deadline.over();
}

namespace {

// The one line a locate leaves when its deadline ended it.
std::nullopt_t stoppedAt(const ComposerLocator::Deadline& deadline) {
    if (deadline.timedOut())
        Log::line("  composer search stopped: the application did not answer within its time-out");
    else
        Log::line("  composer search stopped: no composer within 2.4s");
    return std::nullopt;
}

}  // namespace

std::optional<Composer> ComposerLocator::locate(std::int32_t pid, const AppProfile& profile) {
    const Deadline deadline = Deadline::start();
    if (auto c = attemptLocate(pid, profile, deadline)) return c;
    for (int i = 1; i <= kFirstRetries; ++i) {
        if (!pauseWithin(deadline, platform::Seconds(kFirstRetryPause))) return stoppedAt(deadline);
        if (auto c = attemptLocate(pid, profile, deadline)) {
            Log::line("  composer found on retry " + std::to_string(i) + " (" + std::to_string(120 * i) + "ms)");
            return c;
        }
    }
    if (AppProfiles::exposesTreeWithoutNudge().contains(profile.bundleID())) {
        Log::line("  no composer found — not nudging " + profile.bundleID() + " (measured: doesn't need it)");
        return std::nullopt;
    }
    if (nudged_.contains(pid)) return std::nullopt;
    if (deadline.over()) return stoppedAt(deadline);
    nudged_.insert(pid);
    Log::line("  no composer found — enabling accessibility mode for this app and retrying");
    AX::enableWebContent(AX::application(pid), bundleOf(profile));
    for (int i = 1; i <= kNudgeRetries; ++i) {
        if (!pauseWithin(deadline, platform::Seconds(kNudgePause))) return stoppedAt(deadline);
        if (auto c = attemptLocate(pid, profile, deadline)) {
            Log::line("  composer found " + std::to_string(150 * i) + "ms after the nudge");
            return c;
        }
    }
    Log::line("  still no composer 900ms after the nudge");
    return std::nullopt;
}

std::optional<Composer> ComposerLocator::attemptLocate(std::int32_t pid, const AppProfile& profile) {
    return attemptLocate(pid, profile, Deadline::start());
}

std::optional<Composer> ComposerLocator::attemptLocate(std::int32_t pid, const AppProfile& profile,
                                                       const Deadline& deadline) {
    // An attempt that only reads is one batch of reads. One that may copy the field's formats
    // posts keys and waits for the clipboard: it keeps the accessibility thread free meanwhile.
    if (mayCopyFormats(profile)) return attemptReading(pid, profile, deadline);
    return AX::inOneBatch([&] { return attemptReading(pid, profile, deadline); });
}

bool ComposerLocator::mayCopyFormats(const AppProfile& profile) const {
    return readsFormatting_ &&
           (profile.mode == RewriteMode::chat || profile.forceClipboard() || profile.bundleID() == kSlack);
}

std::optional<Composer> ComposerLocator::attemptReading(std::int32_t pid, const AppProfile& profile,
                                                        const Deadline& deadline) {
    auto& ax = *platform::Accessibility::current();
    const AXElement app = AX::application(pid);
    if (!app) return std::nullopt;
    const auto window = ax.focusedWindow(app);
    if (deadline.timedOut()) return std::nullopt;
    const CacheKey key{pid, window && *window ? AX::string(*window, Attr::title).value_or("") : ""};

    if (auto cached = cache_.find(key); cached != cache_.end()) {
        const AXElement element = cached->second;
        const std::string role = AX::role(element);
        if (stillInFocusedWindow(element, app) && (isIn(kEditableRoles, role) || isIn(kConditionalRoles, role)) &&
            !focusMovedToAnotherEditable(element, app)) {
            auto c = describe(element, profile);
            if (c && !c->isEmpty) return c;
        }
    }
    cache_.erase(key);

    if (deadline.over()) return std::nullopt;
    auto focused = ax.focusedElement(app);
    if (focused && focused->isNull()) focused.reset();
    if (deadline.timedOut()) return std::nullopt;
    // A focused element that takes typed text is the field the user writes in, whatever its role
    // (a web page's editable section is a plain group whose value cannot be set): another field
    // of the window is never taken in its place, even while it is empty.
    // The user writes in a field that is not the message (a mail's address or subject line, a
    // browser's address bar): a rewrite stops there, naming it, rather than taking another field
    // of the window the user is not in. The typing pill only probes and goes on looking.
    if (focused && readsFormatting_)
        if (auto stopped = focusedDecoy(*focused, profile)) return stopped;
    const bool focusedEditable = focused && isEditableComposer(*focused, profile);
    if (focused && (focusedEditable || isCandidate(*focused, AX::role(*focused), loweredHint(*focused), profile, true))) {
        auto c = describe(*focused, profile);
        if (c && (!c->isEmpty || c->unreadable || focusedEditable)) {
            if (!c->isEmpty) cache_[key] = *focused;
            return c;
        }
        if (focusedEditable) return std::nullopt;
    }
    // The caret stands in text of a kind no reader here knows: another field of the window is
    // never written in its place.
    if (focused && ax.isEditable(*focused) && !SensitiveGuard::isSensitive(*focused)) {
        const std::string role = AX::role(*focused);
        if (!isIn(kEditableRoles, role) && !isIn(kConditionalRoles, role)) {
            Log::line("  the focused element takes typed text but is of a role not read (" +
                      (role.empty() ? std::string("none") : role) + ") — not searching for another field");
            Composer c(std::make_shared<AXRef>(*focused), role, std::nullopt);
            c.become(FieldKind::refused);
            c.refusal = std::string(kUnknownKind);
            return c;
        }
    }

    if (deadline.over()) return std::nullopt;
    if (auto found = search(app, profile, focused, deadline)) {
        cache_[key] = *found;
        return describe(*found, profile);
    }
    return std::nullopt;
}

std::optional<AXElement> ComposerLocator::search(const AXElement& app, const AppProfile& profile,
                                                 const std::optional<AXElement>& focused,
                                                 const Deadline& deadline) {
    auto& clock = platform::Clock::current();
    auto& ax = *platform::Accessibility::current();
    const auto stopAt = clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(Deadline::kSearch);
    int budget = kSearchBudget;
    bool stopped = false;
    std::optional<AXElement> best;
    int bestScore = 0;

    auto visit = [&](auto& self, const AXElement& node, int level) -> void {
        if (stopped) return;
        if (budget < 1 || level > kSearchDepth) return;
        // The search's own 1.5 s is looked at every 50 nodes; the whole locate's deadline at each.
        if (deadline.over() || (budget % kSearchClockEvery == 0 && clock.monotonic() > stopAt)) {
            stopped = true;
            return;
        }
        --budget;
        const std::string role = AX::role(node);
        if (isIn(kEditableRoles, role) || isIn(kConditionalRoles, role)) {
            const auto hint = AX::hintText(node);
            const std::string lowered = text::lower(hint.value_or(""));
            const bool positive = hint || role == "AXTextArea" || (focused && ax.isEqual(*focused, node));
            if (isCandidate(node, role, lowered, profile, false) && positive && !SensitiveGuard::isSensitive(node)) {
                const int s = score(node, role, lowered, level, profile);
                if (!best || s > bestScore) {
                    best = node;
                    bestScore = s;
                }
            }
        }
        for (const auto& child : AX::children(node)) self(self, child, level + 1);
    };
    visit(visit, app, 0);

    if (stopped && deadline.timedOut()) return std::nullopt;
    if (stopped) {
        const std::string visited = std::to_string(kSearchBudget - budget);
        Log::line("  composer search stopped after 1.5s, " + visited + " nodes in: too large a tree to walk");
        Trail::note("search: stopped at " + visited + " nodes, over 1.5s");
        return std::nullopt;
    }
    return best;
}

std::optional<Rect> ComposerLocator::focusedWindowRect(std::int32_t pid) {
    auto& ax = *platform::Accessibility::current();
    const AXElement app = AX::application(pid);
    if (!app) return std::nullopt;
    auto window = ax.focusedWindow(app);
    if (!window || window->isNull()) return std::nullopt;
    auto position = ax.position(*window);
    auto size = ax.size(*window);
    if (!position || !size || size->height <= 1) return std::nullopt;
    double reference = 0;
    const auto screens = platform::Screens::current()->screens();
    auto primary = std::ranges::find_if(screens, [](const auto& s) { return s.frame.x == 0 && s.frame.y == 0; });
    if (primary == screens.end()) primary = screens.begin();
    if (primary != screens.end()) reference = primary->frame.y + primary->frame.height;
    return Rect{position->x, reference - position->y - size->height, size->width, size->height};
}

bool ComposerLocator::exposesSelection(std::int32_t pid) {
    auto& ax = *platform::Accessibility::current();
    const AXElement app = AX::application(pid);
    if (!app) return false;
    auto focused = ax.focusedElement(app);
    if (!focused || focused->isNull()) return false;
    return isIn(ax.attributeNames(*focused), Attr::selectedText);
}

// ---------------------------------------------------------------------------------------------
// Description

std::optional<Composer> ComposerLocator::describe(const AXElement& element, const AppProfile& profile) {
    // An application that stops answering makes every read wait out its time-out: the first such
    // read ends the description.
    const auto timeoutsBefore = platform::Accessibility::timedOutCalls();
    const auto stalled = [&] { return platform::Accessibility::timedOutCalls() != timeoutsBefore; };
    if (SensitiveGuard::isSensitive(element) || stalled()) return std::nullopt;
    const auto hint = AX::hintText(element);
    if (stalled()) return std::nullopt;
    const std::string raw = AX::string(element, Attr::value).value_or("");
    if (stalled()) return std::nullopt;
    const std::string value = stripPlaceholder(raw, hint);
    const bool terminal = AppProfiles::isTerminal(bundleOf(profile));

    Composer c(std::make_shared<AXRef>(element), AX::role(element), hint);
    c.blockEditor = profile.blockEditor;
    c.wantsRichText = !terminal;
    c.softLineBreaks = profile.mode == RewriteMode::chat;

    // The range is read only for a selection: in a long document every read of it costs a read of
    // the whole text.
    const auto selected = AX::string(element, Attr::selectedText);
    if (stalled()) return std::nullopt;
    const bool hasSelection = selected && chars(text::trim(*selected)) >= kSelectionLeast;
    const auto range = hasSelection ? AX::selectedRange(element) : std::nullopt;
    if (hasSelection && reachesAnotherParagraph(element)) {
        Log::line("  the selection reaches past this paragraph into another of the document — not read");
        c.become(FieldKind::refused);
        c.refusal = WriteFailure::acrossParagraphs().errorDescription();
        return c;
    }
    // A document's paragraph: what it holds besides words is refused before anything is sent,
    // and its list's label is the list's, not the draft's.
    std::size_t label = 0;
    const bool paragraph = TextWriter::detail::isDocumentParagraph(element) && !raw.empty();
    if (paragraph) {
        // A selection is written over the selected words alone, so only what stands inside it
        // could be lost; changes the document records count wherever they stand, since the write
        // beside them is recorded too and never reads back as written.
        const bool selecting = hasSelection && range;
        const Range16 within = selecting ? *range : Range16{0, text::utf16Length(raw)};
        const auto reading = ParagraphObjects::read(element, raw, within);
        if (stalled()) return std::nullopt;
        if (reading.tracked || reading.lost) {
            const std::string what = reading.tracked ? "tracked changes" : *reading.lost;
            Log::line(std::string(selecting && !reading.tracked ? "  the selection holds " : "  the paragraph holds ") +
                      what + " — not read; a rewrite would lose it, so nothing is written into it");
            c.become(FieldKind::refused);
            c.refusal = (reading.tracked ? WriteFailure::trackedChanges()
                         : selecting     ? WriteFailure::objectsInSelection(what)
                                         : WriteFailure::objectsInParagraph(what))
                            .errorDescription();
            return c;
        }
        if (raw == value) label = reading.label;
    } else if (c.wantsRichText && isIn(kConditionalRoles, c.role()) && !raw.empty() &&
               raw.find("\uFFFC") == std::string::npos && holdsCodeAmongWords(element, raw)) {
        // A page's field of bare words (its paragraphs and elements, when it has them, are read
        // below and named by what they are). An application's own text view is not asked: its
        // faces cost another read of its whole text, and it never hides code in a face.
        if (stalled()) return std::nullopt;
        Log::line("  the field holds inline code — not read; a rewrite would lose it, so nothing is written into it");
        c.become(FieldKind::refused);
        c.refusal = WriteFailure::objectsInField("inline code").errorDescription();
        return c;
    }
    // A page's field of blocks: the selection stands in a block's own text, which the field's text
    // shows as an object character.
    if (readsFormatting_ && c.wantsRichText && isIn(kConditionalRoles, c.role()) && raw.find("\uFFFC") != std::string::npos &&
        readSelectionInBlock(element, c))
        return c;
    if (hasSelection && range && range->length >= kSelectionLeast) {
        // A stripped placeholder moved the text forward; the selection moves back with it.
        const std::size_t stripped = text::utf16Length(raw) - text::utf16Length(value);
        const Range16 corrected{range->location > stripped ? range->location - stripped : 0, range->length};
        c.become(paragraph ? FieldKind::documentSelection : FieldKind::valueSelection);
        c.draft = *selected;
        c.preferClipboard = profile.forceClipboard();
        c.selectedRange = corrected;
        c.originalFullValue = value;
        if (paragraph) {
            // The selected words of a document's paragraph are replaced alone, with their own
            // styling: a value set of the whole paragraph would turn what stands beside them (a
            // footnote, a field, a comment, a link, a bookmark) into typed text or lose it.
            if (readsFormatting_)
                if (const auto stretches = styledRuns(element, raw, true))
                    takeSelectionStyling(*stretches, *range, *selected, c);
        }
        if (profile.mode == RewriteMode::aiPrompt) {
            const Range16 sel = *c.selectedRange;
            for (auto& m : MentionScan::mentions(element, value)) {
                if (m.range.location < sel.location || m.range.end() > sel.end()) continue;
                c.mentions.push_back(m.name);
                c.mentionRanges.push_back({m.range.location - sel.location, m.range.length});
            }
            if (!c.mentions.empty()) Log::line(mentionLine("selection", c.mentions.size()));
        } else if (readsFormatting_ && (profile.mode == RewriteMode::chat || profile.forceClipboard()) && !terminal) {
            if (auto formats = TextWriter::copySelectionFormats()) takeFormatting(*formats, c, "selection");
        }
        keepLinks(c, element, c.draft, raw);
        return c;
    }

    // The whole field.
    if (paragraph) c.become(FieldKind::documentParagraph);
    Blocks blocks;
    bool fromChildren = false;
    c.draft = value;
    c.originalFullValue = value;
    const bool onlyObjects = !text::isBlank(value) && isOnlyObjects(value);
    // A page's editable division whose lines are its own words between line breaks, with no block
    // under it: a paste of plain lines would make each a block, so it is read and written as its
    // lines and breaks too.
    const bool brokenLines = readsFormatting_ && c.wantsRichText && c.role() == "AXGroup" &&
                             value.find('\n') != std::string::npos && value.find("\uFFFC") == std::string::npos &&
                             platform::Accessibility::current()->isEditable(element);
    if (text::isBlank(value) || onlyObjects || brokenLines) {
        // A rich field whose text sits in objects (paragraphs, lists) is read with its blocks and
        // styling: its write and its undo paste them back as they were.
        const bool blocksKept =
            (onlyObjects || brokenLines) && readsFormatting_ && c.wantsRichText && profile.bundleID() != kSlack;
        blocks = descendantBlocks(element, kDescriptionTextLimit, blocksKept);
        auto shown = blocks.text;
        if (!shown.empty() && !isOnlyPlaceholder(shown, hint)) {
            c.draft = shown;
            c.originalFullValue = std::move(shown);
            c.become(FieldKind::blockField);
            fromChildren = true;
            if (blocksKept && !takeBlocks(blocks, c)) {
                c.draft.clear();
                c.originalFullValue.clear();
                c.become(FieldKind::refused);
            }
        } else if (onlyObjects) {
            Log::line("  the field's value holds only embedded objects and no text could be read under them — "
                      "not read; nothing is written into it");
            c.draft.clear();
            c.originalFullValue.clear();
            c.become(FieldKind::refused);
        }
    }
    ReplySplit reply;
    bool ownPart = false;
    // The user's part of a mail reply in the text read, once the thread is split off: what a
    // write cannot reproduce counts only there.
    std::optional<std::pair<std::size_t, std::size_t>> mailPart;
    // A field that marks a signature block is a mail's, whatever the page: its signature is never
    // part of the draft.
    if ((profile.mode == RewriteMode::email || !blocks.signatures.empty()) && !c.unreadable) {
        // The user's words wherever they stand. A plain field whose words start the reply above its
        // thread keeps the reading by lines; any other shape (the words below the thread or between
        // it and a signature, objects standing for the thread, a field read from its blocks) is
        // read by where the thread, the signature and the objects stand.
        const auto own = QuotedReply::ownPart(c.draft, blocks.quoted, blocks.signatures);
        const bool objects = c.draft.find("\uFFFC") != std::string::npos;
        const bool atTop = own && text::isBlank(std::string_view(c.draft).substr(0, own->from));
        if (own && (fromChildren || objects || !atTop || own->several)) {
            ownPart = true;
            mailPart = std::pair{own->from, own->to};
            if (!readOwnPart(c, *own) || (readAsBlocks(c) && !cutToDraft(blocks, c, own->from, own->to))) refuse(c);
            else if (objects && !fromChildren) threadFromObjects(element, c);
        } else {
            reply = splitMailReply(c, fromChildren, profile.forceClipboard());
            if (c.isReplyFragment()) mailPart = std::pair{std::size_t{0}, text::trimEnd(c.draft).size()};
            if (c.isReplyFragment() && readAsBlocks(c) && !cutToDraft(blocks, c, 0, text::trimEnd(c.draft).size())) refuse(c);
        }
    }
    if (fromChildren && !c.unreadable) refuseUnkept(blocks, c, mailPart);
    // The environment is consulted only when nothing else decided.
    c.preferClipboard = fromChildren || profile.forceClipboard() || std::getenv("GW_FORCE_CLIPBOARD") != nullptr;
    c.isEmpty = text::isBlank(c.draft);

    if (c.isReplyFragment()) {
        // Where the user's part stands decides the road its write and its undo take.
        ReplyRoad road = fromChildren ? ReplyRoad::inBlocks : c.preferClipboard ? ReplyRoad::aroundThread : ReplyRoad::spliced;
        if (ownPart && !fromChildren) {
            // A plain field's text: the rewrite goes over the user's part alone, selected where it stands.
            road = ReplyRoad::overPart;
        } else if (!ownPart && road == ReplyRoad::spliced && (reply.atSignature || !c.quotedThread.empty())) {
            // The rewrite replaces exactly the user's own text at the top and leaves the rest alone.
            const std::string own(text::trimEnd(c.draft));
            if (c.originalFullValue.starts_with(own)) {
                c.draft = own;
                c.selectedRange = Range16{0, text::utf16Length(own)};
                road = ReplyRoad::overPart;
            }
        }
        c.become(FieldKind::mailReply, road);
    }

    if (profile.mode == RewriteMode::aiPrompt) {
        for (auto& m : MentionScan::mentions(element, c.draft)) {
            c.mentions.push_back(std::move(m.name));
            c.mentionRanges.push_back(m.range);
        }
        if (!c.mentions.empty()) Log::line(mentionLine("draft", c.mentions.size()));
    }

    if (readsFormatting_ && profile.bundleID() == kSlack && !c.isEmpty && !c.isReplyFragment()) {
        Keys::tap(Keys::Code::a, {.command = true});
        platform::Clock::current().sleep(platform::Seconds(kSelectAllSettle));
        if (auto formats = TextWriter::copySelectionFormats()) takeFormatting(*formats, c, "message");
        Keys::tap(Keys::Code::right);  // collapses the selection at its end, also when nothing was copied
    }

    if (readsFormatting_ && c.wantsRichText && !c.style && !c.isEmpty && !c.isReplyFragment() &&
        c.readStrategy() == ReadStrategy::axValue)
        readStyling(element, c);
    if (label > 0 && c.readStrategy() == ReadStrategy::axValue && !c.isReplyFragment() && c.draft == c.originalFullValue) {
        // The write puts the words back after the label, which it never writes.
        Log::line("  the paragraph is a list item: its label " + text::debugQuoted(c.draft.substr(0, label)) +
                  " is kept out of the draft");
        c.draft.erase(0, label);
        if (c.formattedDraft && c.formattedDraft->starts_with(c.originalFullValue.substr(0, label)))
            c.formattedDraft->erase(0, label);
        c.isEmpty = text::isBlank(c.draft);
    }

    keepLinks(c, element, c.draft, raw);
    return c;
}

void ComposerLocator::takeSelectionStyling(const std::vector<RichText::StyledStretch>& stretches, Range16 range,
                                           std::string_view selected, Composer& c) {
    std::vector<RichText::StyledStretch> within;
    for (auto s : stretches) {
        const std::size_t from = std::max(s.range.location, range.location), to = std::min(s.range.end(), range.end());
        if (to <= from) continue;
        s.range = Range16{from - range.location, to - from};
        within.push_back(std::move(s));
    }
    if (!within.empty()) takeFormatting({RichText::styledHTML(selected, within), {}}, c, "selection");
}

bool ComposerLocator::readSelectionInBlock(const AXElement& field, Composer& c) {
    std::vector<AXElement> holders;
    int budget = kHolderBudget;
    selectionHolders(field, 0, budget, holders);
    if (holders.empty()) return false;
    // The field's own selection tells a selection of one block's words from one that takes in
    // the break before or after them too (the words of one block, its neighbour selected to its
    // edge): that shows two blocks' objects, or a line break.
    const std::string fieldSelected = AX::string(field, Attr::selectedText).value_or("");
    const std::size_t objects = objectCount(fieldSelected);
    Log::line("  the field's own selection reads " + text::debugQuoted(text::graphemePrefix(fieldSelected, 40)));
    if (holders.size() > 1 || objects > 1 || fieldSelected.find('\n') != std::string::npos) {
        Log::line("  the selection reaches from one block of the field into another — not read");
        c.become(FieldKind::refused);
        c.refusal = WriteFailure::acrossParagraphs().errorDescription();
        return true;
    }
    const AXElement& block = holders.front();
    const std::string own = AX::string(block, Attr::value).value_or("");
    const std::string selected = AX::string(block, Attr::selectedText).value_or("");
    const auto range = AX::selectedRange(block);
    if (chars(text::trim(selected)) < kSelectionLeast) return false;
    const auto refused = [&](std::string why, std::optional<std::string> refusal) {
        Log::line("  the selection in the field's block " + why + " — not read; nothing is written into it");
        c.become(FieldKind::refused);
        c.refusal = std::move(refusal);
        return true;
    };
    if (!range || range->end() > text::utf16Length(own))
        return refused("could not be placed in its text", std::nullopt);
    const std::string_view ownView(own);
    const auto before = ownView.substr(0, text::byteOffsetOfUtf16(own, range->location));
    const auto after = ownView.substr(text::byteOffsetOfUtf16(own, range->end()));
    if (ownView.substr(before.size(), own.size() - before.size() - after.size()) != selected)
        return refused("could not be placed in its text", std::nullopt);
    // A link's words, an image or inline code stand in the block as objects of their own: a paste
    // over words beside them is safe only where none stands (and an undo finds the block again by
    // its text alone).
    if (own.find("\uFFFC") != std::string::npos)
        return refused("stands beside a link or another object", objectsBesideSelection(block));
    ParagraphObjects::Faces faces;
    const auto stretches = styledRuns(block, own, false, &faces);
    if (faces.fixed && faces.proportional)
        return refused("stands beside inline code", besideSelection("inline code", false));
    const std::string full = descendantText(field, kDescriptionTextLimit);
    const auto at = wordsInBlockLine(full, before, selected, after);
    if (!at) return refused("could not be told apart from the same words in another block", std::nullopt);
    c.become(FieldKind::blockSelection);
    c.draft = selected;
    c.originalFullValue = full;
    c.selectedRange = Range16{text::utf16Offset(full, *at), text::utf16Length(selected)};
    Log::line("  the selection stands in one block of the field: " + std::to_string(chars(selected)) + " chars");
    if (stretches) takeSelectionStyling(*stretches, *range, selected, c);
    return true;
}

std::optional<std::size_t> ComposerLocator::wordsInBlockLine(std::string_view text, std::string_view before,
                                                             std::string_view words, std::string_view after) {
    // A list item's text begins with its label ("• ", "2. "), its line with the list's marker.
    const std::string own = std::string(before) + std::string(words) + std::string(after);
    const std::size_t label = ParagraphObjects::listLabel(own).size();
    if (label > before.size()) return std::nullopt;
    const std::string core = own.substr(label);
    const std::size_t wordsAt = before.size() - label;
    std::optional<std::size_t> found;
    for (std::size_t i = text.find(core); i != std::string_view::npos; i = text.find(core, i + 1)) {
        const std::size_t end = i + core.size();
        if (end != text.size() && text[end] != '\n') continue;
        const std::size_t lineStart = i == 0 ? 0 : text.rfind('\n', i - 1) + 1;  // npos + 1 is 0
        const std::size_t lead = i - lineStart;
        if (lead != 0 && (label == 0 || lead > kMarkerLength)) continue;
        if (found) return std::nullopt;  // two lines hold the block's words
        found = i + wordsAt;
    }
    return found;
}

std::optional<ComposerLocator::BlockSpot> ComposerLocator::blockHolding(const AXElement& field, std::string_view before,
                                                                       std::string_view words, std::string_view after) {
    const std::string line = std::string(before) + std::string(words) + std::string(after);
    std::optional<BlockSpot> found;
    bool twice = false;
    int budget = kHolderBudget;
    auto visit = [&](auto& self, const AXElement& node, int depth) -> void {
        for (const auto& child : AX::children(node)) {
            if (--budget < 0 || twice) return;
            const std::string own = AX::string(child, Attr::value).value_or("");
            std::optional<std::size_t> at;
            if (!own.empty() && own.find("\uFFFC") == std::string::npos) {
                const std::string_view label = ParagraphObjects::listLabel(own);
                const std::string_view rest = std::string_view(own).substr(label.size());
                const std::size_t marker = line.size() - std::min(line.size(), rest.size());
                if (own == line) at = text::utf16Length(before);
                else if (!label.empty() && line.ends_with(rest) && marker <= kMarkerLength && marker <= before.size())
                    at = text::utf16Length(label) + text::utf16Length(before.substr(marker));
            }
            if (at) {
                twice = found.has_value();
                found = BlockSpot{child, *at};
            } else if (depth < kHolderDepth) {
                self(self, child, depth + 1);
            }
        }
    };
    visit(visit, field, 0);
    if (twice || budget < 0) return std::nullopt;
    return found;
}

bool ComposerLocator::readAsBlocks(const Composer& c) {
    switch (c.kind()) {
        case FieldKind::blockField: return c.originalHTML.has_value();
        case FieldKind::mailReply: return c.replyRoad() == ReplyRoad::inBlocks && c.originalHTML.has_value();
        case FieldKind::value:
        case FieldKind::valueSelection:
        case FieldKind::documentParagraph:
        case FieldKind::documentSelection:
        case FieldKind::blockSelection:
        case FieldKind::terminalSelection:
        case FieldKind::terminalLine:
        case FieldKind::refused: return false;
    }
    return false;
}

void ComposerLocator::refuseUnkept(const Blocks& blocks, Composer& c,
                                   std::optional<std::pair<std::size_t, std::size_t>> mailPart) {
    // Outside a mail reply whose thread was split off, a quote is part of what would be written,
    // and a paste of words cannot put it back.
    std::optional<std::string> what;
    if (blocks.unkept && (!mailPart || (blocks.unkept->at >= mailPart->first && blocks.unkept->at < mailPart->second)))
        what = blocks.unkept->what;
    else if (!mailPart && !blocks.quoted.empty())
        what = "a quote";
    if (blocks.unmatched) {
        Log::line("  an object in the field's text could not be matched to the element that shows it — not read; "
                  "nothing is written into it");
    } else if (what) {
        Log::line("  the draft holds " + *what + " — not read; a rewrite would lose it, so nothing is written into it");
        c.refusal = WriteFailure::objectsInField(*what).errorDescription();
    } else {
        return;
    }
    c.draft.clear();
    c.originalFullValue.clear();
    c.become(FieldKind::refused);
}

bool ComposerLocator::takeBlocks(const Blocks& blocks, Composer& c) {
    // What a paste of words cannot put back, the field would lose on the write or on the undo.
    const char* lost = blocks.objects    ? "an object that shows no words (an image)"
                       : !blocks.links    ? "a link whose address could not be read"
                       : blocks.unmatched ? "an object that could not be matched to the element that shows it"
                       : !blocks.complete ? "more than could be read"
                       : !blocks.styled   ? "text whose styling could not be read"
                                          : nullptr;
    if (lost) {
        Log::line(std::string("  the field's paragraphs hold ") + lost +
                  " — not read; a rewrite would lose it, so nothing is written into it");
        return false;
    }
    c.originalHTML = blocks.html;
    if (Formatting::read(blocks.html)) {
        takeFormatting({blocks.html, {}}, c, "field");
        return true;
    }
    // Plain paragraphs still go back as paragraphs: the rewrite is pasted as the field's blocks.
    c.formattedDraft = c.draft;
    c.style = Formatting::Style{};
    c.preferClipboard = true;
    Log::line("  the field's paragraphs are kept as blocks: " + std::to_string(chars(blocks.html)) + " chars of HTML");
    return true;
}

bool ComposerLocator::readOwnPart(Composer& c, const QuotedReply::Own& own) {
    if (own.several) {
        Log::line("  mail reply: the user's words stand in more than one place between the thread's parts — not read; "
                  "nothing is written into it");
        c.refusal = std::string(kSeveralParts);
        return false;
    }
    const std::string full = c.originalFullValue;
    c.draft = full.substr(own.from, own.to - own.from);
    c.selectedRange = Range16{text::utf16Offset(full, own.from), text::utf16Length(c.draft)};
    c.quotedThread = own.quoted;
    c.correspondent = own.correspondent;
    c.become(FieldKind::mailReply,
             c.readStrategy() == ReadStrategy::descendantText ? ReplyRoad::inBlocks : ReplyRoad::spliced);
    Log::line("  mail reply: " + std::to_string(chars(c.draft)) + " chars written " +
              (text::isBlank(std::string_view(full).substr(0, own.from)) ? "above" : "below") + " what is kept, " +
              std::to_string(chars(own.quoted)) + " chars of quoted thread");
    return true;
}

bool ComposerLocator::cutToDraft(const Blocks& blocks, Composer& c, std::size_t from, std::size_t to) {
    // The user's blocks: from the block their words begin with to the first block after them.
    const std::string_view full = c.originalFullValue;
    std::optional<std::size_t> first, end;
    for (const auto& start : blocks.starts) {
        if (!first && start.text == from) {
            first = start.html;
        } else if (first && start.text >= to) {
            if (to <= full.size() && start.text <= full.size() && text::isBlank(full.substr(to, start.text - to)))
                end = start.html;
            break;
        }
    }
    if (first && !end && to <= full.size() && text::isBlank(full.substr(to))) end = blocks.html.size();
    if (!first || !end || *end < *first) {
        Log::line("  the reply's quote does not begin at a block of its own — not read; a rewrite would take it with the "
                  "draft, so nothing is written into it");
        return false;
    }
    const std::string html = blocks.html.substr(*first, *end - *first);
    const std::string draft(text::trimEnd(c.draft));
    c.formattedDraft.reset();
    c.style.reset();
    c.originalHTML.reset();
    c.customClipboardType.reset();
    c.originalCustom.reset();
    c.draft = draft;
    takeBlocks(Blocks{.text = draft, .html = html}, c);
    Log::line("  mail reply: the formats are cut with the draft: " + std::to_string(chars(html)) +
              " chars of HTML of the user's blocks");
    return true;
}

void ComposerLocator::readStyling(const AXElement& element, Composer& c) {
    if (chars(c.originalFullValue) > kStyledReadLimit) return;
    const auto stretches = styledRuns(element, c.originalFullValue, true);
    if (!stretches || std::ranges::none_of(*stretches, [](const auto& s) { return s.bold || s.italic || s.underline; }))
        return;
    takeFormatting({RichText::styledHTML(c.originalFullValue, *stretches), {}}, c, "field");
}

void ComposerLocator::takeFormatting(const TextWriter::CopiedFormats& formats, Composer& c, std::string_view what) {
    const auto custom = formats.custom.find(std::string(kSlackTexty));
    const bool hasCustom = custom != formats.custom.end();
    if (formats.html) {
        if (auto read = Formatting::read(*formats.html)) {
            c.formattedDraft = read->markdown;
            c.style = read->style;
            c.originalHTML = formats.html;
            c.preferClipboard = true;
            if (hasCustom) {
                c.customClipboardType = std::string(kSlackTexty);
                c.originalCustom = custom->second;
            }
            std::string line = "  the " + std::string(what) + " carries formatting: " +
                               std::to_string(chars(read->markdown)) + " chars of Markdown";
            if (read->style.fontSize) line += ", " + *read->style.fontSize;
            Log::line(line);
            return;
        }
    }
    if (!hasCustom) return;
    auto markdown = Formatting::markdownFromQuillDelta(custom->second);
    if (!markdown) return;
    Log::line("  the " + std::string(what) + " carries Slack formatting: " + std::to_string(chars(*markdown)) +
              " chars of Markdown");
    c.formattedDraft = std::move(*markdown);
    c.style = Formatting::Style{};
    c.customClipboardType = std::string(kSlackTexty);
    c.originalCustom = custom->second;
    c.preferClipboard = true;
}

std::optional<Composer> ComposerLocator::selectionComposer(std::int32_t pid, bool isTerminal) {
    const AXElement app = AX::application(pid);
    auto focused = app ? platform::Accessibility::current()->focusedElement(app) : std::nullopt;
    if (!focused || focused->isNull()) {
        Log::line("  selection path: no focused element reported");
        return std::nullopt;
    }
    // Like every reader, the selection path never reads a password or payment field.
    if (SensitiveGuard::isSensitive(*focused)) {
        Log::line("  selection path: the focused field is a sensitive field — not read");
        return std::nullopt;
    }
    const std::string role = AX::role(*focused);
    auto selected = AX::string(*focused, Attr::selectedText);
    if (!selected) {
        Log::line("  selection path: focused " + role + " exposes no AXSelectedText");
        return std::nullopt;
    }
    if (chars(text::trim(*selected)) < kSelectionLeast) {
        Log::line("  selection path: nothing selected");
        return std::nullopt;
    }
    Composer c(std::make_shared<AXRef>(*focused), role, std::nullopt);
    c.draft = std::move(*selected);
    c.become(isTerminal ? FieldKind::terminalSelection : FieldKind::valueSelection);
    c.preferClipboard = true;
    c.wantsRichText = !isTerminal;
    c.originalFullValue = AX::string(*focused, Attr::value).value_or("");
    // Where the selection stands: a terminal rewrites it in place only when it is the typed line.
    if (isTerminal) c.selectedRange = platform::Accessibility::current()->selectedRange(*focused);
    return c;
}

// ---------------------------------------------------------------------------------------------
// Text helpers and diagnostics

std::string ComposerLocator::descendantText(const AXElement& element, std::size_t limit) {
    return descendantBlocks(element, limit, false).text;
}

namespace {

// The stretches of a run of `length` UTF-16 units inside a link, each carrying the link's address
// and none its underline, the words between them too.
std::vector<RichText::StyledStretch> linked(const std::vector<RichText::StyledStretch>& styles, std::size_t length,
                                            const std::string& address) {
    std::vector<RichText::StyledStretch> out;
    std::size_t at = 0;
    for (auto s : styles) {
        if (s.range.location < at || s.range.end() > length) continue;
        if (s.range.location > at) out.push_back({Range16{at, s.range.location - at}, false, false, false, address});
        s.underline = false;
        s.link = address;
        at = s.range.end();
        out.push_back(std::move(s));
    }
    if (at < length) out.push_back({Range16{at, length - at}, false, false, false, address});
    return out;
}

// The link whose stretch holds the UTF-16 offset.
std::optional<std::string> linkAt(const std::vector<RichText::StyledStretch>& styles, std::size_t offset) {
    for (const auto& s : styles)
        if (s.link && s.range.location <= offset && offset < s.range.end()) return s.link;
    return std::nullopt;
}

// The stretches that fall inside [from, from + length) of the object's text, moved to that piece.
// The stretches come in order and the pieces are asked for in order: `first` is where the next
// piece's stretches begin, so the pieces of one text cost one walk of its stretches.
std::vector<RichText::StyledStretch> within(const std::vector<RichText::StyledStretch>& all, std::size_t& first,
                                            std::size_t from, std::size_t length) {
    std::vector<RichText::StyledStretch> out;
    while (first < all.size() && all[first].range.end() <= from) ++first;
    for (std::size_t k = first; k < all.size() && all[k].range.location < from + length; ++k) {
        const auto& s = all[k];
        const std::size_t a = std::max(s.range.location, from), b = std::min(s.range.end(), from + length);
        if (b <= a) continue;
        auto piece = s;
        piece.range = Range16{a - from, b - a};
        out.push_back(std::move(piece));
    }
    return out;
}

// What an element made from the tag is, as the user would name it, when a write of words
// cannot put it back: a write pastes paragraphs, divisions, lists, links and bold, italic and
// underlined words, nothing else. An object among words of another tag (a mention, a chip) is
// left to the readers that know it.
std::optional<std::string> unkeptElement(std::string_view tag) {
    const std::string t = text::asciiLower(tag);
    if (t == "code" || t == "tt" || t == "samp") return "inline code";
    if (t == "kbd") return "a keyboard key";
    if (t.size() == 2 && t[0] == 'h' && t[1] >= '1' && t[1] <= '6') return "a heading";
    if (t == "pre") return "preformatted text";
    if (t == "blockquote") return "a quote";
    // A paste of words makes each cell a paragraph of its own.
    if (t == "table" || t == "tr" || t == "td" || t == "th" || t == "tbody" || t == "thead" || t == "caption")
        return "a table";
    return std::nullopt;
}

// Whether the element's class names mark it as a mail's signature, as web mail and the mail
// client write one.
bool signatureBlock(const AXElement& node) {
    const auto classes = AX::string(node, Attr::classes);
    if (!classes) return false;
    for (std::string_view rest = *classes; !rest.empty();) {
        const auto end = std::min(rest.find_first_of(" \t\n"), rest.size());
        const std::string name = text::asciiLower(rest.substr(0, end));
        if (name == "gmail_signature" || name == "moz-signature") return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

}  // namespace

ComposerLocator::Blocks ComposerLocator::descendantBlocks(const AXElement& element, std::size_t limit, bool styling) {
    int budget = kDescendantBudget;
    std::size_t total = 0;
    RichText::BlockText text;
    Blocks out;
    // The address of the link being walked: its words carry it.
    std::optional<std::string> inLink;
    // The block quotes being walked, and where the outermost one began in the text.
    int inQuote = 0;
    std::size_t quoteFrom = 0;
    // The same for a signature block.
    int inSignature = 0;
    std::size_t signatureFrom = 0;
    // The list items being walked.
    int inItem = 0;
    const auto add = [&](std::string_view run, const std::vector<RichText::StyledStretch>& styles) {
        if (run.empty()) return;
        total += text::graphemeCount(run);
        if (inLink) text.run(run, linked(styles, text::utf16Length(run), *inLink));
        else text.run(run, styles);
    };
    // Where the first words set in a fixed-pitch face among words that are not begin: an element
    // of code or a keyboard key whose tag the application does not tell.
    std::optional<std::size_t> fixedFrom;
    ParagraphObjects::Faces faces;
    const auto stylesOf = [&](const AXElement& node, std::string_view value) {
        if (!styling) return std::vector<RichText::StyledStretch>{};
        ParagraphObjects::Faces these;
        auto runs = styledRuns(node, value, true, &these);
        if (!runs) out.styled = false;
        if (inQuote == 0) {
            if (these.fixed && !faces.fixed) fixedFrom = text.text().size();
            faces.fixed |= these.fixed;
            faces.proportional |= these.proportional;
        }
        return runs.value_or(std::vector<RichText::StyledStretch>{});
    };
    // A block quote is kept apart (`quoted`), so what stands inside one is never the first element
    // that would be lost: in a mail reply it is the thread, never written.
    const auto unkept = [&](std::string what) {
        if (!out.unkept && inQuote == 0) out.unkept = Blocks::Unkept{text.text().size(), std::move(what)};
    };
    auto& ax = *platform::Accessibility::current();
    auto visit = [&](auto& self, const AXElement& node, int level) -> void {
        if (budget < 1 || level > kDescendantDepth || total >= limit) {
            out.complete = false;
            return;
        }
        --budget;
        const std::string role = AX::role(node);
        if (level > 0 && role != "AXLink" && role != "AXBlockQuote")
            if (auto tag = AX::string(node, Attr::tag))
                if (auto what = unkeptElement(*tag)) unkept(std::move(*what));
        if (level > 0 && (role == "AXTable" || role == "AXRow" || role == "AXCell")) unkept("a table");
        // A list inside a list's item: a paste of lines puts its items beside their parent's.
        if (role == "AXList" && inItem > 0) unkept("a nested list");
        // A run of text: a bold word stands beside its neighbours, never on a line of its own.
        if (role == "AXStaticText") {
            if (auto value = AX::string(node, Attr::value))
                add(*value, text::isBlank(*value) ? std::vector<RichText::StyledStretch>{} : stylesOf(node, *value));
            return;
        }
        const auto value = AX::string(node, Attr::value);
        // A blank text (some fields answer " ") leaves the words to the children.
        const bool ownText = value && !text::isBlank(*value);
        std::vector<AXElement> children;
        if (!ownText) {
            children = AX::children(node);
            // An object with neither text nor children (an image) shows no words, and no paste of
            // words puts it back.
            if (!value && children.empty()) {
                if (level > 0) out.objects = true;
                return;
            }
        }
        // A link's words carry its address: the one its parent's text gives the object character
        // standing for it, else its own. A link whose address cannot be read cannot be put back.
        const bool link = role == "AXLink";
        const auto outerLink = inLink;
        if (link && styling && !inLink) {
            inLink = AX::url(node, Attr::url);
            if (!inLink) out.links = false;
        }
        const bool block = level > 0 && !link;
        const bool quote = block && role == "AXBlockQuote";
        if (quote && inQuote++ == 0) quoteFrom = text.text().size();
        const bool signature = block && signatureBlock(node);
        if (signature && inSignature++ == 0) signatureFrom = text.text().size();
        using Block = RichText::BlockText::Block;
        const bool item = block && role == "AXListItem";
        if (item) ++inItem;
        if (block)
            text.openBlock(role == "AXList"       ? Block::list
                           : role == "AXListItem" ? Block::listItem
                           : role == "AXGroup" || role == "AXBlockQuote" ? Block::division
                                                  : Block::paragraph);
        if (ownText) {
            // The element's text is its own; each object character in it stands for a child that
            // is an object (a paragraph, a list, an image, a code run), whose text goes there. Runs
            // of text that are children of their own are already in it. The object is found through
            // the link the text gives at its character; where the application gives none, the
            // children are matched by order, and where there are not as many of them as characters
            // that is a guess (a run's words may be read in place of the object's): the field is
            // then not written.
            std::vector<AXElement> objects;
            const std::size_t expected = objectCount(*value);
            if (expected > 0) {
                auto all = AX::children(node);
                for (const auto& child : all)
                    if (AX::role(child) != "AXStaticText") objects.push_back(child);
                // Where every child is a run of text, the characters stand for those.
                if (objects.empty()) objects = std::move(all);
            }
            // A text of object characters alone (the field's own) has no words to style.
            const bool words = !isOnlyObjects(*value);
            const auto styles = words ? stylesOf(node, *value) : std::vector<RichText::StyledStretch>{};
            std::size_t at = 0;     // UTF-16 offset of the next piece in the element's text
            std::size_t first = 0;  // the first stretch that may reach into it
            RichText::splitAtObjects(
                *value,
                [&](std::string_view run) {
                    const std::size_t length = text::utf16Length(run);
                    add(run, styles.empty() ? styles : within(styles, first, at, length));
                    at += length + 1;
                    return total < limit;
                },
                [&](std::size_t index) {
                    auto object = ax.objectAt(node, at - 1);
                    if (!object) {
                        // By order the words read are a guess: read, but never written over.
                        if (objects.size() != expected) out.unmatched = true;
                        if (index < objects.size()) object = objects[index];
                    }
                    if (!object) {
                        out.objects = true;
                    } else {
                        const auto around = inLink;
                        if (auto address = linkAt(styles, at - 1)) inLink = std::move(address);
                        self(self, *object, level + 1);
                        inLink = around;
                    }
                    return total < limit;
                });
        } else {
            for (const auto& child : children) self(self, child, level + 1);
        }
        if (block) text.closeBlock();
        if (item) --inItem;
        if (quote && --inQuote == 0) out.quoted.push_back({quoteFrom, text.text().size()});
        if (signature && --inSignature == 0) out.signatures.push_back({signatureFrom, text.text().size()});
        inLink = outerLink;
    };
    visit(visit, element, 0);
    if (total >= limit) out.complete = false;
    // A field set in one face throughout keeps it for whatever is pasted; a fixed-pitch stretch
    // among other words is lost to a paste of words.
    if (faces.fixed && faces.proportional && (!out.unkept || out.unkept->at > *fixedFrom))
        out.unkept = Blocks::Unkept{*fixedFrom, "inline code"};
    const std::size_t lead = text.text().size() - text::trimStart(text.text()).size();
    out.text = text::trimmed(text.text());
    out.html = text.html();
    for (auto start : text.starts()) {
        start.text = std::min(start.text > lead ? start.text - lead : 0, out.text.size());
        out.starts.push_back(start);
    }
    for (auto* spans : {&out.quoted, &out.signatures})
        for (auto& span : *spans) {
            span.from = std::min(span.from > lead ? span.from - lead : 0, out.text.size());
            span.to = std::min(span.to > lead ? span.to - lead : 0, out.text.size());
        }
    if (out.unkept) out.unkept->at = std::min(out.unkept->at > lead ? out.unkept->at - lead : 0, out.text.size());
    return out;
}

bool ComposerLocator::isOnlyPlaceholder(std::string_view value, const std::optional<std::string>& placeholder) {
    if (!placeholder || text::isBlank(*placeholder)) return false;
    return text::trim(value) == text::trim(*placeholder);
}

std::string ComposerLocator::stripPlaceholder(std::string_view value, const std::optional<std::string>& placeholder) {
    if (!placeholder || placeholder->empty()) return std::string(value);
    if (value == *placeholder || isOnlyPlaceholder(value, placeholder)) return "";
    if (value.starts_with(*placeholder)) return std::string(value.substr(placeholder->size()));
    return std::string(value);
}

std::string ComposerLocator::explain(const AXElement& element, const AppProfile& profile) {
    const std::string role = AX::role(element);
    if (isIn(kEditableRoles, role)) return role + ": accepted (editable role)";
    if (!isIn(kConditionalRoles, role)) return role + ": rejected (role not a candidate)";
    if (platform::Accessibility::current()->isEditable(element)) return role + ": accepted (editable state)";
    const bool settable = platform::Accessibility::current()->isSettable(element, Attr::value);
    const bool stringValue = AX::string(element, Attr::value).has_value();
    if (!settable || !stringValue)
        return role + ": rejected (settable=" + (settable ? "true" : "false") +
               " stringValue=" + (stringValue ? "true" : "false") + ")";
    const std::string hint = loweredHint(element);
    std::string hints;
    for (const auto& h : profile.composerHints()) hints += (hints.empty() ? "\"" : ", \"") + h + "\"";
    const auto matched = firstContained(hint, profile.composerHints());
    return role + ": hint=\"" + hint + "\" matched=" + std::string(matched.value_or("NONE")) + " hints=[" + hints + "]";
}

ComposerLocator::FocusedDescription ComposerLocator::focusedDescription(std::int32_t pid) {
    const AXElement app = AX::application(pid);
    auto focused = app ? platform::Accessibility::current()->focusedElement(app) : std::nullopt;
    if (!focused || focused->isNull()) return {"none", ""};
    return {AX::role(*focused), AX::hintText(*focused).value_or("")};
}

}  // namespace scrivlet
