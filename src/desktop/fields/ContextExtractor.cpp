#include "desktop/fields/ContextExtractor.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/formats/ContextText.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/SensitiveGuard.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace scrivlet::ContextExtractor {

namespace {

namespace Attr = platform::AXAttribute;
using platform::AXElement;
using platform::MonoTime;

constexpr platform::Seconds kDeadline{0.15};
constexpr int kLevelBudget = 4000;  // nodes under one ancestor
constexpr int kMaxDepth = 30;       // below that ancestor
constexpr int kMaxLevels = 8;
constexpr std::size_t kRichLevel = 400;  // characters: a level above this ends the climb

// The roles whose elements carry conversation text.
constexpr std::array<std::string_view, 6> kTextRoles = {"AXStaticText", "AXTextArea", "AXTextField",
                                                        "AXHeading",    "AXCell",     "AXLink"};
// Of those, the ones the user types into: a neighbouring input field may be a card number or a
// one-time code and is read only when the sensitive-field guard lets it.
constexpr std::array<std::string_view, 2> kInputRoles = {"AXTextField", "AXTextArea"};

MonoTime now() { return platform::Clock::current().monotonic(); }

struct Level {
    const AXElement& composer;
    std::size_t maxChars;
    MonoTime deadline;
    bool reversed;
    int budget = kLevelBudget;
    std::size_t total = 0;
    std::vector<std::string> fragments;
    std::unordered_set<std::string> seen;
};

void collect(const AXElement& element, int depth, Level& level) {
    if (level.budget < 1 || depth > kMaxDepth) return;
    if (level.total >= level.maxChars) return;
    if (now() > level.deadline) return;
    --level.budget;
    auto& ax = *platform::Accessibility::current();
    if (ax.isEqual(element, level.composer)) return;  // neither the composer nor anything under it
    const std::string role = AX::role(element);
    const bool input = std::ranges::find(kInputRoles, role) != kInputRoles.end();
    if (input && SensitiveGuard::isSensitive(element)) return;  // nor a sensitive field, with its subtree

    auto children = AX::children(element);
    if (level.reversed) std::ranges::reverse(children);
    for (const auto& child : children) {
        collect(child, depth + 1, level);
        if (level.total >= level.maxChars) return;
    }

    // The element's own text, after its descendants'.
    if (std::ranges::find(kTextRoles, role) == kTextRoles.end()) return;
    std::optional<std::string> text;
    for (auto attribute : {Attr::value, Attr::title, Attr::description})
        if ((text = AX::string(element, attribute))) break;  // an empty value hides the title
    auto kept = ContextText::keep(text);
    if (!kept || level.seen.contains(*kept)) return;
    level.total += text::graphemeCount(*kept);
    level.seen.insert(*kept);
    level.fragments.push_back(std::move(*kept));
}

}  // namespace

std::vector<std::string> conversation(const Composer& composer, std::size_t maxChars, ThreadOrder order) {
    const auto* ref = dynamic_cast<const AXRef*>(composer.ref().get());
    if (!ref) return {};
    const MonoTime deadline = now() + std::chrono::duration_cast<platform::MonoTime::duration>(kDeadline);
    auto& ax = *platform::Accessibility::current();
    // The climb ends at the composer's window. Above it stand the application and, on this
    // desktop, the list of every application: their text is never read, and a sparse window would
    // otherwise spend the whole deadline walking them.
    const auto window = ax.window(ref->element);
    std::vector<std::string> kept;
    std::size_t keptTotal = 0;
    auto ancestor = AX::parent(ref->element);
    for (int depth = 1; ancestor && depth <= kMaxLevels; ++depth) {
        if (now() >= deadline) break;
        if (const std::string role = AX::role(*ancestor); role.empty() || role == "AXApplication") break;
        Level level{ref->element, maxChars, deadline, order == ThreadOrder::fromEnd};
        collect(*ancestor, 0, level);
        if (level.total > keptTotal) {  // a tie keeps the lower level
            kept = std::move(level.fragments);
            keptTotal = level.total;
        }
        if (level.total > kRichLevel) break;
        if (window && ax.isEqual(*ancestor, *window)) break;
        ancestor = AX::parent(*ancestor);
    }
    if (order == ThreadOrder::fromEnd) std::ranges::reverse(kept);
    return ContextText::coalesce(kept);
}

}  // namespace scrivlet::ContextExtractor
