#include "desktop/fields/ComposerLocator.h"

#include <vector>

#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"

namespace scrivlet {

namespace {

constexpr int kDescendantBudget = 2000;
constexpr int kDescendantDepth = 14;

}  // namespace

std::string ComposerLocator::descendantText(const platform::AXElement& element, std::size_t limit) {
    int budget = kDescendantBudget;
    std::size_t total = 0;
    std::vector<std::string> collected;
    auto visit = [&](auto& self, const platform::AXElement& node, int level) -> void {
        if (budget < 1 || level > kDescendantDepth || total >= limit) return;
        --budget;
        if (AX::role(node) == "AXStaticText") {
            auto value = AX::string(node, platform::AXAttribute::value);
            if (value && !text::isBlank(*value)) {
                total += text::graphemeCount(*value);
                collected.push_back(std::move(*value));
            }
        }
        for (const auto& child : AX::children(node)) self(self, child, level + 1);
    };
    visit(visit, element, 0);
    return text::trimmed(text::join(collected, "\n"));
}

}  // namespace scrivlet
