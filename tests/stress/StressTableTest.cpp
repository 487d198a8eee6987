// Every operation of the stress table on every hostile input of 64 KB. One generous bound for
// the whole table catches a cost that grows with the square of the text (those took seconds to
// minutes each); it is not a speed target. The formats' outputs stay within four times their
// input.
#include <gtest/gtest.h>

#include <chrono>

#include "support/StressTable.h"

namespace scrivlet::stress {
namespace {

TEST(StressTable, EveryOperationOnEveryHostileInputFinishes) {
    constexpr std::size_t kSize = 64 * 1024;
    const auto started = std::chrono::steady_clock::now();
    for (const Input& input : inputs()) {
        const std::string draft = input.make(kSize);
        const std::string answer = answerTo(draft);
        for (const Operation& op : operations()) {
            const std::size_t out = op.run(draft, answer);
            if (op.format) { EXPECT_LE(out, 4 * answer.size() + 64) << op.name << " on " << input.name; }
            // The same answer to a short ordinary draft: the checks that look for each of the
            // answer's matches in the draft then find none there.
            op.run(kShortDraft, answer);
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
}  // namespace scrivlet::stress
