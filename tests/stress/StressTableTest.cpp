// Every operation of the stress table on every hostile input of 64 KB. One generous bound for
// the whole table catches a cost that grows with the square of the text (those took seconds to
// minutes each); it is not a speed target. It is put on this process's own processor time, which
// other work on a busy machine does not stretch as it stretches the wall clock (11 s of wall time
// on a quiet machine took 131 s beside 16 busy loops). The formats' outputs stay within four times
// their input.
#include <gtest/gtest.h>

#include <ctime>

#include "support/StressTable.h"

namespace scrivlet::stress {
namespace {

TEST(StressTable, EveryOperationOnEveryHostileInputFinishes) {
    constexpr std::size_t kSize = 64 * 1024;
    const std::clock_t started = std::clock();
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
    EXPECT_LT(static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC, 60.0) << "seconds of processor time";
}

}  // namespace
}  // namespace scrivlet::stress
