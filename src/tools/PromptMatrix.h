#pragma once
// "--dump-prompt-matrix <out.json>": every system-prompt variant the program can send, written to
// one JSON file so the prompt texts can be reviewed and compared outside the program. Each
// variant keeps its prefix and its mode tail apart, as placeholders ("rawPrefix", "rawTail") and
// expanded from the local block folder ("prefix", "tail"). The keys name the variants:
// "aiPrompt/<style>/<target>/<surface>/<screenshot>", "email/<language>", "chat", "document",
// "generic".
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/CommandLine.h"

namespace scrivlet::PromptMatrix {

// The variants as (key, raw tail), in build order: 116 of them.
std::vector<std::pair<std::string, std::string>> variants();

// The JSON text of the whole matrix: sorted keys, compact, every "/" written as "\/". Throws the
// block folder's Prompts::BlockError (or the std::system_error of an unreadable block file).
std::string document();

// The mode: 2 with the usage line when no path follows the flag; 1 with "✗ " and the reason when
// a block cannot be expanded or the file cannot be written (nothing is written then, and an
// earlier file at the path stays whole); 0 after "116 prompts written to <path>".
int run(const CommandLine::Args& args);

}  // namespace scrivlet::PromptMatrix
