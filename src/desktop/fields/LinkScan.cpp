/*
 * Gathers a field's links as pairs of visible text and address. links() asks for the attributed
 * text first and turns to linksViaTree() when that gives no answer or an error.
 * linksViaClipboard() is an entry of its own, which selects everything, copies it and reads the
 * links from the HTML, with a ClipboardScope holding the clipboard meanwhile. Each route drops
 * links without visible text, and within() narrows a finished list to the links a draft mentions.
 */
#include "desktop/fields/LinkScan.h"

#include <algorithm>
#include <string>

#include "core/formats/Formatting.h"
#include "core/formats/MarkdownPatterns.h"
#include "core/foundation/Log.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ClipboardScope.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/SelectionCopy.h"
#include "desktop/fields/SyntheticKeys.h"
#include "platform/Pasteboard.h"

namespace scrivlet::LinkScan {

namespace {

constexpr std::size_t kTextLimit = kScannedText;
constexpr int kTreeBudget = 2000;
constexpr int kTreeDepth = 15;
constexpr std::size_t kAnchorLimit = 400;
constexpr double kAfterSelectAll = 0.12;
constexpr double kRestoreAfterRead = 0.05;

// The link runs of an attributed text: adjacent runs with one address are one link; a run whose
// text or address is empty is skipped.
std::vector<Link> linkRuns(const platform::AXAttributedText& attributed) {
    const std::string& text = attributed.text;
    std::vector<Link> out;
    std::optional<std::string> current;
    std::size_t from = 0, to = 0;
    // Closes the open link and adds it if anything is left after trimming. It clears `current` in
    // every case, so calling it with no link open does nothing.
    auto flush = [&] {
        if (current && !current->empty() && to > from) {
            // Run ranges count UTF-16 units while the string is UTF-8: in "é link" the word starts
            // at unit 2 but at byte 3.
            const std::size_t a = text::byteOffsetOfUtf16(text, from);
            const std::size_t b = text::byteOffsetOfUtf16(text, to);
            auto shown = text::trimmed(std::string_view(text).substr(a, b - a));
            if (!shown.empty()) out.push_back({std::move(shown), *current});
        }
        current.reset();
    };
    for (const auto& run : attributed.runs) {
        // A run is joined only when it begins exactly where the last one ended: 0 to 4 and 4 to 9
        // with one address make one link, while a gap between them makes two.
        if (current && run.link == current && run.range.location == to) {
            to = run.range.end();
            continue;
        }
        flush();
        if (!run.link) continue;
        current = run.link;
        from = run.range.location;
        to = run.range.end();
    }
    // The last link has no later run to close it.
    flush();
    return out;
}

std::string anchorText(const platform::AXElement& link) {
    using namespace platform::AXAttribute;
    // The first attribute that is not blank wins; the text under the link is gathered only when
    // all three are blank.
    for (auto attribute : {value, title, description}) {
        auto s = AX::string(link, attribute);
        if (s && !text::isBlank(*s)) return text::trimmed(*s);
    }
    return text::trimmed(ComposerLocator::descendantText(link, kAnchorLimit));
}

// The links kept in copied HTML: the reader writes them as "[text](address)" in its Markdown.
std::vector<Link> htmlLinks(std::string_view html) {
    auto read = Formatting::read(html);
    if (!read) return {};
    std::vector<Link> out;
    // The link finder gives the pattern's matches without trying every "[" against the rest of
    // a long copy.
    const std::string_view md = read->markdown;
    const auto& marks = formats::patterns::linkMarks();
    // The search goes on from the end of the whole match, so matches do not overlap, and it ends
    // when a match reaches the end of the text.
    for (auto m = marks.next(md, 0); m; m = m->whole.end < md.size() ? marks.next(md, m->whole.end) : std::nullopt) {
        auto shown = text::trimmed(Formatting::inlinePlain(md.substr(m->inner.begin, m->inner.size())));
        std::string address(md.substr(m->address->begin, m->address->size()));
        if (!shown.empty() && !address.empty()) out.push_back({std::move(shown), std::move(address)});
    }
    return out;
}

}  // namespace

std::vector<Link> links(const platform::AXElement& field) {
    return links(field, AX::string(field, platform::AXAttribute::value).value_or(""));
}

std::vector<Link> links(const platform::AXElement& field, const std::string& value) {
    // This text only measures the range and ends the scan early for an empty field; the links
    // themselves come from the attributed text or the tree.
    std::string text = !value.empty() ? value : ComposerLocator::descendantText(field, kTextLimit);
    if (text.empty()) return {};
    const Range16 range{0, std::min(text::utf16Length(text), kTextLimit)};
    if (field) {
        auto attributed = platform::Accessibility::current()->attributedText(field, range);
        if (attributed && attributed->error == 0) {
            // linkRuns() counts UTF-16 units through this text, so it is made valid UTF-8
            // beforehand.
            if (!text::isValidUtf8(attributed->text)) attributed->text = text::sanitizeUtf8(attributed->text);
            return linkRuns(*attributed);
        }
    }
    return linksViaTree(field);
}

std::vector<Link> linksViaTree(const platform::AXElement& field) {
    std::vector<Link> out;
    // One budget serves the whole walk, so a large early branch can use it up and leave later
    // siblings unread.
    int budget = kTreeBudget;
    auto visit = [&](auto& self, const platform::AXElement& node, int depth) -> void {
        // The field itself is depth 0, so the deepest nodes looked at are at depth 14.
        if (budget < 1 || depth >= kTreeDepth) return;
        --budget;
        if (AX::role(node) == "AXLink") {
            if (auto address = AX::url(node, platform::AXAttribute::url)) {
                auto shown = anchorText(node);
                if (!shown.empty()) out.push_back({std::move(shown), std::move(*address)});
            }
        }
        // Children are visited under a link too, so a link nested in another is listed after the
        // outer one.
        for (const auto& child : AX::children(node)) self(self, child, depth + 1);
    };
    visit(visit, field, 0);
    return out;
}

// The text may match inside a word: a link shown as "art" is kept for the draft "Start".
std::vector<Link> within(std::string_view draft, const std::vector<Link>& links) {
    const std::string lowered = text::lower(draft);
    std::vector<Link> out;
    for (const auto& link : links)
        if (lowered.find(text::lower(link.text)) != std::string::npos) out.push_back(link);
    return out;
}

std::vector<Link> linksViaClipboard(double timeout) {
    auto pasteboard = platform::Pasteboard::current();
    ClipboardScope scope;
    scope.stash();
    // Counted after the stash and before the keys, so that an unchanged count later means that no
    // copy arrived.
    const auto before = pasteboard->changeCount();
    Keys::tap(Keys::Code::a, {.command = true});
    // Gives the application time to carry out the select-all before the copy is asked for.
    platform::Clock::current().sleep(platform::Seconds(kAfterSelectAll));
    TextWriter::copySelectionText(timeout);

    std::vector<Link> out;
    // With no new copy, the clipboard's content does not come from this field, so its links must
    // not be read.
    if (pasteboard->changeCount() == before) {
        Log::line("  pasteboard scan: ⌘C changed nothing — the composer did not copy");
    } else {
        Log::line("  pasteboard scan: flavours " + text::join(pasteboard->types(), ", "));
        // No RTF reader is built, so RTF counts as unreadable and the HTML flavour is read.
        auto html = pasteboard->data(platform::PasteboardType::html);
        if (!html || html->size() > Formatting::kMaxHtmlBytes)
            Log::line("  pasteboard scan: no RTF or HTML to read, so no links are visible");
        else
            out = htmlLinks(std::string_view(reinterpret_cast<const char*>(html->data()), html->size()));
    }
    // ⌘A left the whole field selected: the next key the user types would replace the draft.
    Keys::tap(Keys::Code::right);
    // The links are already in `out` by now, and this step is reached whether or not anything was
    // copied.
    scope.restore(platform::Seconds(kRestoreAfterRead));
    return out;
}

}  // namespace scrivlet::LinkScan
