#include "desktop/fields/PasteStaging.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/formats/RichText.h"
#include "core/formats/WebCustomData.h"
#include "core/formats/WriteResults.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ClipboardScope.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"

namespace scrivlet::TextWriter {
namespace {

platform::Bytes bytes(std::string_view s) { return platform::Bytes(s.begin(), s.end()); }

}  // namespace

void stage(std::string_view text, bool rich, bool softBreaks, const std::vector<TextLink>& links) {
    using platform::PasteboardType::html;
    using platform::PasteboardType::plainText;
    // Whatever was there goes in the same change that puts the rewrite there: never an empty
    // clipboard in between.
    if (auto stagedHtml = stagedHTML()) {
        platform::PasteboardItem item{{std::string(html), bytes(*stagedHtml)}, {std::string(plainText), bytes(text)}};
        auto custom = stagedCustom();
        if (custom)
            item.emplace_back(std::string(platform::PasteboardType::webCustomData), ChromiumCustomData::encode(*custom));
        ClipboardScope::write({std::move(item)});
        Log::line("  clipboard carries the selection's formatting (" + std::to_string(text::graphemeCount(*stagedHtml)) +
                  " chars of HTML" + (custom ? ", and Slack's own)" : ")"));
        return;
    }

    std::vector<TextLink> kept;
    for (const auto& link : links)
        if (!link.text.empty() && RichText::anchorRange(link.text, text)) kept.push_back(link);

    std::optional<std::string> flavour;
    if (rich) {
        if (!kept.empty()) {
            flavour = RichText::html(text, kept);
            Log::line("  clipboard carries " + std::to_string(kept.size()) + " link(s) re-attached");
        } else if (softBreaks && text.find('\n') != std::string_view::npos) {
            flavour = RichText::softBreakHTML(text);
            const auto lines = std::ranges::count(text, '\n') + 1;
            Log::line("  clipboard carries soft line breaks (" + std::to_string(lines) + " lines)");
        } else if (!softBreaks && RichText::hasMarkup(text)) {
            flavour = RichText::htmlBlocks(RichText::promoteLeadingTitle(text));
            Log::line("  clipboard carries an HTML flavour (" + std::to_string(text::graphemeCount(*flavour)) + " chars)");
        }
    }
    platform::PasteboardItem item;
    if (flavour) item.emplace_back(std::string(html), bytes(*flavour));
    item.emplace_back(std::string(plainText), bytes(text));
    ClipboardScope::write({std::move(item)});
}

bool awaitStaged(std::string_view text, double seconds) {
    auto& clock = platform::Clock::current();
    const auto until =
        clock.monotonic() + std::chrono::duration_cast<platform::MonoTime::duration>(platform::Seconds(seconds));
    for (;;) {
        if (platform::Pasteboard::current()->string(platform::PasteboardType::plainText) == text) return true;
        if (clock.monotonic() >= until) return false;
        clock.sleep(platform::Seconds(0.01));
    }
}

}  // namespace scrivlet::TextWriter
