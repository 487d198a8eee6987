#pragma once
// "--dry-run": what one trigger would read and send in the application in front, without calling
// the rewrite service or writing anything. It walks the rewrite's reading path (frontmost
// application, profile, composer, conversation, recipient, draft), builds the request texts and
// prints each stage with its timing.
#include <cstddef>
#include <string>

namespace scrivlet::DryRun {

// The conversation line: "CONTEXT  N blocks, C chars (~T tokens) in Mms" and the budget mark,
// "  ⏱️ HIT BUDGET" from 149 ms on (the reader's own deadline is 150 ms), else "  ✅".
std::string contextLine(std::size_t blocks, std::size_t chars, double milliseconds);

// The run. Statuses: 2 without the accessibility permission (the message goes to standard
// error), 1 with no frontmost application or no composer, else 0. A positive delay is announced
// and waited first, to give the developer time to click into a field.
int run(double delaySeconds);

}  // namespace scrivlet::DryRun
