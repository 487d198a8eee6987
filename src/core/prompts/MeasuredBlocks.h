#pragma once
// The four measured blocks that enter the user message as sections of their own, each built on
// the draft measures (core/language/DraftMeasures.h). All pure and callable from any thread.
#include <optional>
#include <string>

#include "core/foundation/RewriteContext.h"

namespace scrivlet::Prompts {

// The measured blocks of the user message, each none when its conditions do not hold.
std::optional<std::string> pictureContentBlock(const RewriteContext& context);
std::optional<std::string> alreadyBriefBlock(const RewriteContext& context);
std::optional<std::string> formalGreetingBlock(const RewriteContext& context);
std::optional<std::string> chatShapeBlock(const RewriteContext& context);

}  // namespace scrivlet::Prompts
