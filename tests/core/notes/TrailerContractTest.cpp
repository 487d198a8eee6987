// The reply contract has two sides: the system prompt teaches the model the labels of its flagged
// note lines, and the trailer parser recognises them. A label taught but not parsed would show a
// guess as a plain change; one parsed but never taught would never be written.
#include <gtest/gtest.h>

#include "core/language/RewriteTrailer.h"
#include "core/prompts/PromptBlocks.h"

namespace scrivlet::RewriteTrailer {
namespace {

TEST(TrailerContract, ThePromptTeachesTheLabelsTheParserRecognises) {
    const std::string blocks = "\u27E6invariants\u27E7\n\n\u27E6standards\u27E7\n\n\u27E6examples\u27E7";
    std::string prompt;
    try {
        prompt = Prompts::expandLocally(blocks);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the prompt blocks could not be expanded: " << e.what();
        prompt = blocks;
    }
    for (const std::string label : {"assumed:", "chose:"}) {
        EXPECT_NE(prompt.find("`" + label + "`"), std::string::npos) << "the prompt does not teach " << label;
        EXPECT_TRUE(isFlagged(label + " something")) << "the parser does not recognise " << label;
    }
}

}  // namespace
}  // namespace scrivlet::RewriteTrailer
