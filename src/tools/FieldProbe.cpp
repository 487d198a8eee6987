/*
 * Finds a running application by a loose name and prints how the rewrite path would read and write
 * the field that has its focus. The probe drives everything in one fixed order: permission,
 * lookup, bringing the application forward, profile, composer, report, and last at most one
 * experiment. Each step feeds the next: the profile steers the search for the composer, and the
 * composer is what both the report and the experiments work on. Times, pauses and deadlines come
 * from the platform clock, and a step that fails ends the run with its own message and status.
 */
#include "tools/FieldProbe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Enums.h"
#include "core/foundation/Log.h"
#include "core/prompts/QuotedReply.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"
#include "tools/ProbeExperiments.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

using platform::AXElement;
using platform::RunningApp;
using tools::printLine;

// Sleeps on the same clock that now() reads, so that pauses and measured times belong to one time
// line.
void pause(double seconds) { platform::Clock::current().sleep(platform::Seconds(seconds)); }
platform::MonoTime now() { return platform::Clock::current().monotonic(); }

// Lower-cased, without every character that holds one of the invisible formatting scalars some
// applications put into their names (zero-width characters, direction marks, embeddings and
// overrides). A missing name compares as empty.
std::string comparisonForm(const std::optional<std::string>& name) {
    // A name stored as a direction mark followed by "Mail" compares as "mail". The empty form of a
    // missing name matches no query, because findApp turns blank queries away first.
    return name ? text::lower(tools::withoutInvisibles(*name, tools::Invisibles::withOverrides)) : std::string();
}

bool isFrontmost(std::int32_t pid) {
    // With no application in front the answer is false, not an error.
    auto front = platform::Workspace::current()->frontmost();
    return front && front->pid == pid;
}

// Only a missing string becomes the question mark; one that is present but empty goes through the
// usual display form.
std::string orQuestionMark(const std::optional<std::string>& s) { return s ? tools::shown(*s) : "?"; }

// What the user must switch on for an application whose text stays hidden from accessibility
// until they do; none for the others.
std::optional<std::string> noFieldHint(const std::optional<std::string>& bundleID) {
    static constexpr std::string_view kChromiumFamily[] = {"com.google.Chrome", "com.microsoft.edgemac",
                                                           "com.brave.Browser"};
    // A missing identifier becomes an empty string, which equals no browser and contains neither
    // office name, so it ends in no hint.
    const std::string id = text::lower(bundleID.value_or(""));
    // Browsers are compared by the whole identifier, in lower case on both sides. An identifier
    // that merely begins like one of these, with a channel suffix for example, gets no hint.
    for (std::string_view browser : kChromiumFamily)
        if (id == text::lower(browser))
            return "  this browser shows its pages only when started with --force-renderer-accessibility: quit it "
                   "and start it again with that option";
    // Here a part of the identifier is enough, so differently packaged builds get the same hint.
    if (text::contains(id, "libreoffice") || text::contains(id, "soffice"))
        return "  LibreOffice shows its documents only through its GTK 3 plugin: install the package "
               "libreoffice-gtk3 and start it with SAL_USE_VCLPLUGIN=gtk3";
    return std::nullopt;
}

void printNotRunning(std::string_view asked) {
    printLine("\u2717 " + tools::shown(asked) + " is not running. Running GUI apps:");
    for (const auto& app : platform::Workspace::current()->running()) {
        // Only regular applications are listed, to keep the list short enough to pick from.
        // findApp makes no such distinction, so it can find an application that this list leaves
        // out.
        if (!app.regular) continue;
        printLine("   " + orQuestionMark(app.name) + "  [" + orQuestionMark(app.bundleID) + "]");
    }
}

// Waits up to the given seconds, turning the run loop in 0.2 s slices so that the workspace's
// notion of the front stays current; false when the application never came forward.
bool awaitFront(std::int32_t pid, double seconds) {
    // The deadline lies on the monotonic clock, so a change of the wall clock neither shortens nor
    // stretches the wait. The cast is needed because fractional seconds do not convert to the
    // clock's own duration by themselves.
    const auto deadline = now() + std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(seconds));
    while (now() < deadline) {
        if (isFrontmost(pid)) break;
        // The last slice is cut to what remains: a wait of 0.5 s runs slices of about 0.2, 0.2 and
        // 0.1 s and does not overshoot to 0.6.
        const double left = platform::Seconds(deadline - now()).count();
        platform::MainQueue::current().runFor(platform::Seconds(std::min(0.2, left)));
    }
    // Asked once more after the loop, since the application may have come forward during the last
    // slice. With a wait of zero seconds the loop never runs and this is the only look.
    return isFrontmost(pid);
}

// Tells three situations apart: the element does not advertise the attribute, it advertises it but
// gives no range, or it gives a range. The names are read first because an empty answer from
// selectedRange alone could not separate the first two.
std::string selectionRange(const AXElement& element) {
    auto ax = platform::Accessibility::current();
    bool advertised = false;
    for (const auto& n : ax->attributeNames(element))
        if (n == platform::AXAttribute::selectedTextRange) advertised = true;
    if (!advertised) return "no AXSelectedTextRange attribute";
    // The layer answers a range or nothing: a value that is not a range reads as nothing too.
    auto range = ax->selectedRange(element);
    if (!range) return "attribute advertised, value nil";
    // A length of 0 is a bare caret: location 12, length 0 means that the caret stands after 12
    // units and nothing is selected.
    return "location " + std::to_string(range->location) + ", length " + std::to_string(range->length) +
           (range->length > 0 ? "  \u2190 a real selection" : "  (caret only, nothing selected)");
}

// Names the write path that fits the composer's kind and writes nothing itself. The reply road
// matters for mail replies only. Neither switch has a default case, so a compiler can warn when a
// new enumerator lacks a line here; a value without a case falls through to "unknown".
std::string writeRoute(const Composer& c) {
    switch (c.kind()) {
        case FieldKind::terminalLine: return "replaceTUILine";
        case FieldKind::mailReply:
            switch (c.replyRoad()) {
                case ReplyRoad::overPart: return "replaceSelection over the user's part (thread untouched)";
                case ReplyRoad::aroundThread:
                case ReplyRoad::inBlocks:
                    return "select the top, read it back by Ctrl+C, paste over it (thread untouched; refuses rather "
                           "than replacing the whole body)";
                case ReplyRoad::spliced: return "splice into full value \u2192 replaceWholeField";
            }
            break;
        case FieldKind::terminalSelection: return "replaceTerminalSelection";
        case FieldKind::valueSelection:
        case FieldKind::documentSelection:
        case FieldKind::blockSelection: return "replaceSelection (needs a live selection)";
        case FieldKind::value:
        case FieldKind::documentParagraph:
        case FieldKind::blockField: return "replaceWholeField (Ctrl+A Ctrl+V)";
        case FieldKind::refused: return "none: refused";
    }
    return "unknown";
}

// Scalars a draft should not hold unseen: format characters, symbols (emoji), private use, the
// object replacement character and control characters, white space excepted.
std::string hiddenCharacters(std::string_view draft) {
    // Lists the scalars in the order of the draft, repeats included: "ok" followed by U+1F642 and
    // U+200D gives "U+1F642 U+200D".
    std::string out;
    for (char32_t c : text::scalars(draft)) {
        // This test has to come first: tab and line feed lie below 0x20 and would otherwise be
        // reported as control characters.
        if (text::isWhiteSpace(c)) continue;
        if (!(text::isFormat(c) || text::isOtherSymbol(c) || text::isPrivateUse(c) || c == 0xFFFC || c < 0x20)) continue;
        // Large enough for any 32-bit number: "U+", at most eight hexadecimal digits and the
        // terminator take 11 bytes. Short codes are padded to four digits, so a bell prints as
        // U+0007.
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out.empty() ? "none" : out;
}

void printChildren(const AXElement& element, int depth) {
    // Depths 0, 1 and 2 are printed, indented by 2, 4 and 6 spaces. Together with the cap of 40
    // children per element this bounds the output for very large trees.
    if (depth >= 3) return;
    auto children = AX::children(element);
    if (children.size() > 40) children.resize(40);
    for (const auto& child : children) {
        std::string line(static_cast<std::size_t>(2 * (depth + 1)), ' ');
        line += AX::string(child, platform::AXAttribute::role).value_or("");
        auto add = [&](std::string_view label, std::string_view attribute, std::size_t n) {
            auto v = AX::string(child, attribute);
            // Missing and empty attributes both leave no label, so a line with the role alone
            // means that the element gave no title, description or value.
            if (v && !v->empty()) line += " " + std::string(label) + "=\"" + tools::cut(*v, n) + "\"";
        };
        add("title", platform::AXAttribute::title, 40);
        add("desc", platform::AXAttribute::description, 40);
        add("value", platform::AXAttribute::value, 50);
        printLine(tools::shown(line));
        printChildren(child, depth + 1);
    }
}

// The report of the composer: from its role to its children.
void printComposer(const Composer& c, const AXElement& element, std::int32_t pid, double millis) {
    char head[64];
    std::snprintf(head, sizeof head, "  (%.0fms)", millis);
    printLine(tools::rule());
    printLine("COMPOSER role=" + tools::shown(c.role()) + "  desc=" + tools::shown(c.placeholder().value_or("-")) + head);
    printLine("READ STRATEGY   " + std::string(name(c.readStrategy())));

    // A value that is missing and one that is empty both count as 0 characters here. The selected
    // text below keeps the two cases apart.
    const std::string value = AX::string(element, platform::AXAttribute::value).value_or("");
    printLine("AXVALUE         " + tools::charCount(value) + " chars" +
              (value.empty() ? "  (empty \u2014 text must come from descendants)" : ""));
    auto selected = AX::string(element, platform::AXAttribute::selectedText);
    printLine("SELECTED        " + (selected ? tools::charCount(*selected) + " chars " + tools::debugForm(tools::cut(*selected, 40))
                                             : std::string("not reported by this element")));

    printLine("SEL RANGE " + tools::padded("composer", 9) + " " + selectionRange(element));
    // The focused element need not be the composer. Printing both ranges shows when a selection is
    // known to one of them and not to the other.
    if (auto focused = platform::Accessibility::current()->focusedElement(AX::application(pid)))
        printLine("SEL RANGE " + tools::padded("focused", 9) + " " + selectionRange(*focused));

    printLine("FULL VALUE      " + tools::charCount(c.originalFullValue) + " chars" +
              (c.originalFullValue.empty() ? "  \u2190 a splice into this can never find the draft" : ""));
    // Three cases, and their order matters. For a reply fragment the draft is already the part
    // above the quote, so its length comes from the composer. Otherwise the split is tried on the
    // full value, just to show a boundary that the composer did not use.
    if (c.isReplyFragment()) {
        printLine("QUOTE SPLIT     yes \u2014 draft is the " + tools::charCount(c.draft) + " chars above the quote, of " +
                  tools::charCount(c.originalFullValue) + " in the field");
    } else if (auto split = QuotedReply::split(c.originalFullValue)) {
        printLine("QUOTE SPLIT     boundary found but not applied \u2014 " + tools::charCount(split->mine) + " written, " +
                  tools::charCount(split->quoted) + " quoted (is this email mode?)");
    } else {
        printLine("QUOTE SPLIT     no boundary in the field \u2014 treated as one message");
    }
    printLine("REPLY FRAGMENT  " + std::string(tools::yesNo(c.isReplyFragment())) + "   IS SELECTION  " +
              std::string(tools::yesNo(c.isSelection())));
    printLine("WOULD WRITE VIA " + writeRoute(c));
    printLine("PREFER CLIPBOARD " + std::string(tools::yesNo(c.preferClipboard)));
    printLine("EMPTY           " + std::string(tools::yesNo(c.isEmpty)));
    printLine("DRAFT (" + tools::charCount(c.draft) + " chars):");
    // Two spaces follow each line break so that later lines stand under the first: a draft of
    // "a\nb" is turned into "a\n  b" before the leading indent is added.
    printLine("  " + tools::shown(text::replaceAll(c.draft, "\n", "\n  ")));
    printLine("HIDDEN CHARS    " + hiddenCharacters(c.draft));
    printLine("CHILDREN");
    printChildren(element, 0);
}

}  // namespace

std::optional<RunningApp> findApp(std::string_view name) {
    // An empty query is contained in every name: it would pick whatever application comes first.
    if (text::isBlank(name)) return std::nullopt;
    const std::string query = text::lower(name);
    const auto apps = platform::Workspace::current()->running();
    // The comparison forms are worked out once and kept at the same index as their application, so
    // the four passes below only compare strings.
    std::vector<std::string> ids, names;
    for (const auto& app : apps) {
        ids.push_back(comparisonForm(app.bundleID));
        names.push_back(comparisonForm(app.name));
    }
    // One entry for each pass: equal identifier, equal name, name containing the query, identifier
    // containing the query.
    const std::vector<std::string>* fields[] = {&ids, &names, &names, &ids};
    for (int pass = 0; pass < 4; ++pass) {
        // The passes form the outer loop, so a better match in a later application beats a weaker
        // one in an earlier application. With "Mail Helper" listed before "Mail", the query "mail"
        // finds "Mail" in the second pass, before the third could pick the helper.
        for (std::size_t i = 0; i < apps.size(); ++i) {
            const std::string& form = (*fields[pass])[i];
            if (pass < 2 ? form == query : form.find(query) != std::string::npos) return apps[i];
        }
    }
    return std::nullopt;
}

int probe(std::string_view appName, bool write, const CommandLine::Args& args) {
    auto ax = platform::Accessibility::current();
    // Asked before anything else, so that a missing permission has its own status and is not taken
    // for an application without a composer.
    if (!ax->isTrusted()) {
        printLine("\u2717 no Accessibility permission");
        return 2;
    }
    // Switched on before the search, so the log covers how the field was found as well as what was
    // written.
    if (write || CommandLine::has(args, "--write-lines")) Log::setEnabled(true);

    auto found = findApp(appName);
    if (!found) {
        printNotRunning(appName);
        return 1;
    }
    const RunningApp app = *found;
    const std::string shownName = tools::shown(app.name.value_or(std::string(appName)));

    // With this option the probe activates nothing itself: the user clicks into the text, which
    // leaves the focus and caret where that click put them. Without it, an application that is not
    // in front is activated from here.
    if (auto wait = tools::secondsAfter(args, "--after")) {
        printLine("\u2022 click into the text you were editing \u2014 waiting up to " + tools::wholeNumber(*wait) + "s for " +
                  shownName + " to come forward");
        if (!awaitFront(app.pid, *wait)) {
            printLine("\u2717 " + tools::shown(appName) + " never came forward \u2014 nothing was measured");
            return 1;
        }
        // awaitFront only knows that the application is in front; the pause leaves time for its
        // focus to settle before the tree is read.
        pause(0.6);
        printLine("\u2022 " + shownName + " is frontmost \u2014 probing now");
    } else if (!isFrontmost(app.pid)) {
        printLine("\u2022 activating " + shownName + " \u2014 a background app reports a different tree");
        platform::Workspace::current()->activate(app.pid);
        // A fixed wait, after which the probe goes on without asking whether the application
        // really came forward. The wait above, in contrast, ends the run when it did not.
        pause(1.2);
    }

    const AXElement appElement = AX::application(app.pid);
    pause(0.15);
    // The title stays unset when there is no focused window, and the profile is then resolved from
    // the identifier and process alone.
    std::optional<std::string> title;
    if (auto window = ax->focusedWindow(appElement)) title = AX::string(*window, platform::AXAttribute::title);
    const AppProfile profile = AppProfiles::resolve(app.bundleID, title, app.pid);

    printLine(tools::rule());
    printLine("APP      " + orQuestionMark(app.name) + "  [" + orQuestionMark(app.bundleID) + "]");
    printLine("PROFILE  " + tools::shown(profile.name()) + " \u2192 mode=" + std::string(rawValue(profile.mode)) +
              " target=" + std::string(name(profile.target)));

    // Printed for diagnosis only. The locator receives the process and the profile, not this
    // element, so a missing focus does not end the probe here.
    if (auto focused = ax->focusedElement(appElement)) {
        printLine("FOCUSED  " + tools::shown(ComposerLocator::explain(*focused, profile)));
        auto value = AX::string(*focused, platform::AXAttribute::value);
        printLine("         AXValue=\"" + (value ? tools::shown(tools::cut(*value, 40)) : std::string("<nil>")) +
                  "\" desc=" + tools::shown(AX::string(*focused, platform::AXAttribute::description).value_or("-")));
    } else {
        printLine("FOCUSED  \u2717 none reported");
    }

    // The time spans the making of the locator and its search, and is taken before the report
    // reads the element again.
    const auto started = now();
    ComposerLocator locator(false);
    auto composer = locator.locate(app.pid, profile);
    if (!composer) {
        printLine("\u2717 no composer found");
        if (auto hint = noFieldHint(app.bundleID)) printLine(*hint);
        return 1;
    }
    const double millis = platform::Seconds(now() - started).count() * 1000;
    printComposer(*composer, elementOf(*composer), app.pid, millis);

    const ProbedField field{app, std::string(appName), *composer, profile};
    // The select test does not count as writing, so it may still run on a field whose text could
    // not be read, provided that no writing option is given with it.
    const bool writes = write || CommandLine::has(args, "--compare-flavours") || CommandLine::has(args, "--write-lines");
    if (composer->unreadable && writes) {
        // What the field holds was never seen: an undo would put the wrong text over it.
        printLine("\u2717 the field's text could not be read \u2014 nothing is written into it");
        printLine(tools::rule());
        return 1;
    }
    // The first option in this order wins and the others are ignored: --select-test together with
    // --write-lines runs the select test alone. The experiment's result becomes the status of the
    // probe.
    if (CommandLine::has(args, "--select-test")) return selectAllTest(field);
    if (CommandLine::has(args, "--compare-flavours")) return compareFlavours(field);
    if (CommandLine::has(args, "--write-lines")) return writeLines(field);
    // Write cycles need a draft to work on. With an empty composer the probe ends after the
    // report, with status 0.
    if (write && !composer->isEmpty) return writeCycles(field, args);
    printLine(tools::rule());
    return 0;
}

}  // namespace scrivlet::DryRun
