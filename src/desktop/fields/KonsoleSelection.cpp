/*
 * Gives a terminal's selection as a composer after setting the screen's reading against PRIMARY.
 * composer() takes the first from ComposerLocator, compare() judges the two without white space,
 * and the outcome decides whose text becomes the draft. Only a contradiction refuses the
 * selection: where PRIMARY holds no text, the screen's reading stands unconfirmed.
 */
#include "desktop/fields/KonsoleSelection.h"

#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace scrivlet::KonsoleSelection {

namespace {

// Copies the bytes of each scalar that is not white space, so "ls  -l" and "ls -l" both become
// "ls-l".
std::string withoutSpace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const char32_t c = text::nextScalar(s, i);
        if (!text::isWhiteSpace(c)) out.append(s.substr(start, i - start));
    }
    return out;
}

}  // namespace

bool applies(std::int32_t pid) {
    auto workspace = platform::Workspace::current();
    if (!workspace) return false;
    // When this application is in front, its own answer is final, even a false one; the lookup by
    // pid serves the other cases.
    if (auto front = workspace->frontmost(); front && front->pid == pid) return front->copyKeyPassesOn;
    const auto app = workspace->application(pid);
    return app && app->copyKeyPassesOn;
}

Agreement compare(std::string_view fromScreen, const std::optional<std::string>& primary) {
    if (!primary || text::isBlank(*primary)) return Agreement::noPrimary;
    return withoutSpace(fromScreen) == withoutSpace(*primary) ? Agreement::same : Agreement::differs;
}

std::optional<Composer> composer(std::int32_t pid) {
    auto composer = ComposerLocator::selectionComposer(pid, true);
    if (!composer) return std::nullopt;
    auto pasteboard = platform::Pasteboard::current();
    const auto primary = pasteboard ? pasteboard->selectionText() : std::nullopt;
    // compare() gives same or differs only when `primary` holds text, which is why those two cases
    // may dereference it.
    switch (compare(composer->draft, primary)) {
        case Agreement::same:
            Log::line("  selection read from the screen, the same as PRIMARY (" +
                      std::to_string(text::graphemeCount(*primary)) + " chars)");
            composer->draft = *primary;
            return composer;
        case Agreement::noPrimary:
            Log::line("  selection read from the screen; PRIMARY holds no text");
            return composer;
        case Agreement::differs:
            Log::line("  ✗ the screen's selection (" + std::to_string(text::graphemeCount(composer->draft)) +
                      " chars) is not PRIMARY (" + std::to_string(text::graphemeCount(*primary)) + " chars) — not read");
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace scrivlet::KonsoleSelection
