#pragma once
// The tagged user message of a rewrite request and its closing instructions, with the text
// operations the message needs: normalise (line ends and the change-notes marker, shared with the
// guard from core/language/Normalise.h), tagged (attachment names replaced by "[image N]" tags)
// and keepingTags (the tags put back into the model's answer). All pure; callable from any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "core/foundation/RewriteContext.h"
#include "core/language/Normalise.h"

namespace scrivlet::Prompts {

// The whole user message: its sections in their fixed order, joined with blank lines, ending
// with the draft and the closing instructions.
std::string userMessage(const RewriteContext& context);

// The closing instructions that follow "</draft>\n\n".
std::string closingInstructions(const RewriteContext& context);

// The text with each name replaced by its tag "[image N]" (N from 1): at the given UTF-16 ranges
// when there are as many ranges as names and each still holds its name, else at every plain
// occurrence of each name in turn.
std::string tagged(std::string_view text, const std::vector<std::string>& names, const std::vector<Range16>& ranges);

// The answer with each of the tags "[image 1]" … "[image count]" present: a missing tag first
// takes the place of a phrase that refers to an attached picture; tags still missing are listed
// after "\n\nReference: ".
std::string keepingTags(std::string_view answer, std::size_t count);

}  // namespace scrivlet::Prompts
