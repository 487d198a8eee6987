// The two walks through a terminal's tree: its screen text area, and a real input field.
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "platform/Accessibility.h"

namespace scrivlet {

namespace {

namespace Attr = platform::AXAttribute;
using platform::AXElement;

constexpr int kScreenDepth = 14;
constexpr int kScreenBudget = 4000;
constexpr std::size_t kScreenMinimum = 200;  // characters: less is a field, not a screen
constexpr int kInputDepth = 12;
constexpr int kInputBudget = 3000;

// Depth-first, pre-order, from the application element at level 0: a node deeper than `depth`, or
// met once `budget` nodes were visited, is skipped with its subtree. `visit` answers whether the
// walk should stop.
template <typename Visit>
void walk(const AXElement& app, int depth, int budget, Visit&& visit) {
    int visited = 0;
    bool done = false;
    auto step = [&](auto& self, const AXElement& node, int level) -> void {
        if (done || level > depth || visited >= budget) return;
        ++visited;
        if (visit(node)) {
            done = true;
            return;
        }
        for (const auto& child : AX::children(node)) self(self, child, level + 1);
    };
    step(step, app, 0);
}

}  // namespace

std::optional<ComposerLocator::TerminalScreen> ComposerLocator::terminalScreen(std::int32_t pid) {
    const auto app = AX::application(pid);
    if (!app) return std::nullopt;
    // The screen the user works in has the focus, however little it shows (a screen of short
    // lines holds few characters): read at once, where a walk of a terminal's whole tree (its
    // menus' hundreds of items) costs a second in a slow toolkit.
    if (auto focused = platform::Accessibility::current()->focusedElement(app);
        focused && !focused->isNull() && AX::role(*focused) == "AXTextArea")
        if (auto value = AX::string(*focused, Attr::value)) return TerminalScreen{*focused, std::move(*value)};
    std::optional<TerminalScreen> best;
    std::size_t bestLength = 0;
    walk(app, kScreenDepth, kScreenBudget, [&](const AXElement& node) {
        if (AX::role(node) != "AXTextArea") return false;
        auto value = AX::string(node, Attr::value);
        if (!value) return false;
        const std::size_t length = text::graphemeCount(*value);
        if (best ? length > bestLength : length > kScreenMinimum) {
            best = TerminalScreen{node, std::move(*value)};
            bestLength = length;
        }
        return false;
    });
    return best;
}

std::optional<platform::AXElement> ComposerLocator::terminalInput(std::int32_t pid) {
    const auto app = AX::application(pid);
    if (!app) return std::nullopt;
    auto& ax = *platform::Accessibility::current();
    std::optional<AXElement> found;
    walk(app, kInputDepth, kInputBudget, [&](const AXElement& node) {
        const auto role = AX::role(node);
        if (role != "AXTextField" && role != "AXTextArea") return false;
        if (!ax.isSettable(node, Attr::value) || !AX::string(node, Attr::value)) return false;
        found = node;
        return true;
    });
    return found;
}

}  // namespace scrivlet
