#include "desktop/fields/ContextExtractor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <vector>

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

// One element as this conversation has read it. Each level of the climb walks the level below
// again (the ancestor it climbed from is one of its children): what the walk read of an element,
// its role, its children, its text, whether it is sensitive, is read once and walked again from
// here. Nothing writes to the application while the conversation is read.
struct Node {
    AXElement element;
    std::optional<std::string> role;
    std::optional<bool> sensitive;
    bool childrenRead = false;
    std::vector<Node> children;
    std::optional<std::optional<std::string>> text;
};

struct Level {
    const AXElement& composer;
    std::size_t maxChars;
    MonoTime deadline;
    bool reversed;
    Node* below = nullptr;  // the level under this one, walked again where its ancestor stands
    int budget = kLevelBudget;
    std::size_t total = 0;
    std::vector<std::string> fragments;
    std::unordered_set<std::string> seen;
};

void readChildren(Node& node, int depth, Level& level) {
    if (node.childrenRead) return;
    node.childrenRead = true;
    auto& ax = *platform::Accessibility::current();
    for (auto& child : AX::children(node.element)) {
        if (depth == 0 && level.below && ax.isEqual(child, level.below->element)) {
            node.children.push_back(std::move(*level.below));
            level.below = nullptr;
        } else {
            node.children.push_back(Node{.element = std::move(child)});
        }
    }
}

void collect(Node& node, int depth, Level& level) {
    if (level.budget < 1 || depth > kMaxDepth) return;
    if (level.total >= level.maxChars) return;
    if (now() > level.deadline) return;
    --level.budget;
    auto& ax = *platform::Accessibility::current();
    if (ax.isEqual(node.element, level.composer)) return;  // neither the composer nor anything under it
    if (!node.role) node.role = AX::role(node.element);
    const std::string& role = *node.role;
    if (std::ranges::find(kInputRoles, role) != kInputRoles.end()) {
        if (!node.sensitive) node.sensitive = SensitiveGuard::isSensitive(node.element);
        if (*node.sensitive) return;  // nor a sensitive field, with its subtree
    }

    readChildren(node, depth, level);
    const std::size_t n = node.children.size();
    for (std::size_t i = 0; i < n; ++i) {
        collect(node.children[level.reversed ? n - 1 - i : i], depth + 1, level);
        if (level.total >= level.maxChars) return;
    }

    // The element's own text, after its descendants'.
    if (std::ranges::find(kTextRoles, role) == kTextRoles.end()) return;
    if (!node.text) {
        std::optional<std::string> text;
        for (auto attribute : {Attr::value, Attr::title, Attr::description})
            if ((text = AX::string(node.element, attribute))) break;  // an empty value hides the title
        node.text = std::move(text);
    }
    auto kept = ContextText::keep(*node.text);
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
    Node below;
    for (int depth = 1; ancestor && depth <= kMaxLevels; ++depth) {
        if (now() >= deadline) break;
        Node node{.element = *ancestor, .role = AX::role(*ancestor)};
        if (node.role->empty() || *node.role == "AXApplication") break;
        Level level{ref->element, maxChars, deadline, order == ThreadOrder::fromEnd, depth > 1 ? &below : nullptr};
        collect(node, 0, level);
        below = std::move(node);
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
