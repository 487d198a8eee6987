/*
 * Brings one application forward and prints which links can be found in its focused element, and
 * by which way. It first reports the element's value, descendant text and attributed text, then
 * the results of the two link scans, and last walks the tree below it for elements that are or
 * hold links. Each way is printed even when an earlier one found nothing, so the output shows
 * where links get lost. Nothing is written into the application apart from activating it.
 */
#include "tools/LinkProbe.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/LinkScan.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

using platform::AXElement;

constexpr std::size_t kTextLimit = 20000;  // characters read, and UTF-16 units asked for
constexpr int kMaxWalkDepth = 8;
constexpr int kMaxReported = 12;
// A fixed wait after activation; whether the application did come forward is not checked.
constexpr platform::Seconds kActivationWait{0.9};

std::string linkLine(const std::string& text, const std::string& url) {
    return tools::debugForm(text) + " \u2192 " + tools::shown(url);
}

// The value, descendant text and attributed text of one element, as the link scanners see them.
void reportElement(const AXElement& element, std::string_view label) {
    auto& ax = *platform::Accessibility::current();
    const std::string role = AX::role(element);
    const std::string value = AX::string(element, "AXValue").value_or("");
    const std::string descendants = ComposerLocator::descendantText(element, kTextLimit);
    tools::printLine("\n" + std::string(label) + "  role=" + tools::shown(role));
    tools::printLine("  AXValue        " + (value.empty() ? std::string("EMPTY") : tools::charCount(value) + " chars"));
    tools::printLine("  descendants    " + tools::charCount(descendants) + " chars");
    // Ranges and runs count UTF-16 units: a length in characters would leave the tail of a text
    // with emoji or decomposed accents, and its links, outside the range.
    const std::size_t length = std::min(text::utf16Length(value.empty() ? descendants : value), kTextLimit);
    if (length == 0) {
        tools::printLine("  \u2192 no length to ask a range for");
        return;
    }
    const auto attributed = ax.attributedText(element, Range16{0, length});
    // Two failures are kept apart: no usable result at all, and a refusal that carries an error
    // number.
    if (!attributed) {
        tools::printLine("  attributed     answered, but not with an NSAttributedString");
        return;
    }
    if (attributed->error != 0) {
        tools::printLine("  attributed     REFUSED (AXError " + std::to_string(attributed->error) +
                         ") \u2014 this element will not answer the parameterized attribute");
        return;
    }
    const std::string& got = attributed->text;
    tools::printLine("  attributed     " + std::to_string(text::utf16Length(got)) + " chars");
    int links = 0;
    // A set, so a key that many runs share is printed once, and the keys come out sorted.
    std::set<std::string> keys;
    // Converted once, so that a text of many runs costs no more than its length.
    const std::u16string units = text::toUtf16(got);
    for (const auto& run : attributed->runs) {
        keys.insert(run.keys.begin(), run.keys.end());
        // A run that starts past the end of the text must be skipped, because substr would throw
        // there. One that starts inside and reaches beyond the end is simply cut by substr. The
        // keys were collected before this test, so they include those of skipped runs.
        if (!run.link || run.range.location >= units.size()) continue;
        const std::string runText =
            text::fromUtf16(std::u16string_view(units).substr(run.range.location, run.range.length));
        tools::printLine("    link " + std::to_string(++links) + ": " + linkLine(runText, *run.link));
    }
    if (links == 0) tools::printLine("  \u2192 answered with a string that carries NO link attributes");
    tools::printLine("  attribute keys " +
                     (keys.empty()
                          ? std::string("(none)")
                          : tools::shown(text::join(std::vector<std::string>(keys.begin(), keys.end()), ", "))));
}

// Every descendant that is a link, or a text or group holding links, down to depth 8 and until
// 12 were reported (both checked as the walk of an element begins).
void walk(const AXElement& element, int depth, int& reported) {
    // The count is shared by the whole recursion but tested only here, not between siblings: an
    // element with 20 links as children reports all 20, and after that no deeper element is
    // entered.
    if (depth > kMaxWalkDepth || reported >= kMaxReported) return;
    for (const AXElement& child : AX::children(element)) {
        const std::string role = AX::role(child);
        const bool link = role == "AXLink";
        // Elements of other roles are not scanned, only passed through, so their links are
        // reported at the level where they sit.
        if (!link && role != "AXStaticText" && role != "AXGroup") {
            walk(child, depth + 1, reported);
            continue;
        }
        const auto found = LinkScan::links(child);
        // A link is reported even when the scan finds nothing in it, as that is itself worth
        // seeing; a text or group needs at least one found link.
        if (!link && found.empty()) {
            walk(child, depth + 1, reported);
            continue;
        }
        ++reported;
        const std::string value = AX::string(child, "AXValue").value_or("");
        tools::printLine("\nDESCENDANT depth=" + std::to_string(depth) + " role=" + tools::shown(role) +
                         " url=" + tools::shown(AX::url(child, "AXURL").value_or("(no AXURL)")) + " text=" +
                         tools::debugForm(tools::cut(value, 40)) + " linkScan=" + std::to_string(found.size()));
        // The walk goes on below a reported element, so a link inside a reported group also gets
        // an entry of its own.
        walk(child, depth + 1, reported);
    }
}

}  // namespace

// Looser than findApp: it looks at names only, gives equal names no preference, and takes the
// first application whose name contains the query.
std::optional<platform::RunningApp> appNameContaining(std::string_view name) {
    if (text::isBlank(name)) return std::nullopt;
    const std::string query = text::lower(name);
    for (const auto& app : platform::Workspace::current()->running())
        if (app.name && text::lower(*app.name).find(query) != std::string::npos) return app;
    return std::nullopt;
}

int probeLinks(std::string_view appName) {
    auto& ax = *platform::Accessibility::current();
    if (!ax.isTrusted()) {
        tools::printLine("\u2717 this binary is not trusted for Accessibility. Grant the TERMINAL, not the app.");
        return 1;
    }
    const auto app = appNameContaining(appName);
    if (!app) {
        tools::printLine("\u2717 " + std::string(appName) + " is not running");
        return 1;
    }
    platform::Workspace::current()->activate(app->pid);
    platform::Clock::current().sleep(kActivationWait);
    const auto focused = ax.focusedElement(AX::application(app->pid));
    // Both layers are tested: there may be no answer at all, or an answer that holds no element.
    if (!focused || !*focused) {
        tools::printLine("\u2717 no focused element \u2014 click into the message body first");
        return 1;
    }
    reportElement(*focused, "FOCUSED");
    // Kept in a variable because it is both counted and listed, while the other scan is only
    // counted. A difference between the two counts shows that one way misses links that the other
    // sees.
    const auto treeLinks = LinkScan::linksViaTree(*focused);
    tools::printLine("\nLinkScan.links          " + std::to_string(LinkScan::links(*focused).size()) + " link(s)");
    tools::printLine("LinkScan.linksViaTree   " + std::to_string(treeLinks.size()) + " link(s)");
    for (const auto& link : treeLinks) tools::printLine("    " + linkLine(link.text, link.url));
    int reported = 0;
    // Starts with the children, so the focused element itself is never among the descendants
    // reported.
    walk(*focused, 0, reported);
    if (reported == 0) tools::printLine("\nNo AXLink descendant found under the focused element either.");
    return 0;
}

}  // namespace scrivlet::DryRun
