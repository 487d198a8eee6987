#pragma once
// Ending a rewrite session in a test's tear-down.
#include <memory>

#include "core/session/Rewriter.h"

namespace scrivlet::testing {

// Joins the session's threads and drops it. A thread that is still busy (stuck on a clock or a
// service that never answers) is left running and the session leaked, so the test fails on what
// it checked instead of hanging in the join.
inline void releaseRewriter(std::shared_ptr<Rewriter>& rewriter) {
    if (!rewriter) return;
    if (rewriter->busyThreads() == 0) rewriter->joinWorkersForTesting();
    else new std::shared_ptr<Rewriter>(rewriter);
    rewriter.reset();
}

}  // namespace scrivlet::testing
