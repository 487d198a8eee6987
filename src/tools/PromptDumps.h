#pragma once
// The request texts a developer reads from the command line: the fixed head of every system
// prompt ("--dump-prefix") and the whole system prompt of one mode ("--dump-system"), both with
// their block placeholders expanded from the local block folder when it can be read; and a fixed
// Markdown document staged on the clipboard as HTML and as plain text ("--stage-doc"), to see
// which flavour a document editor takes when it pastes.
#include <string>
#include <string_view>

#include "core/foundation/CommandLine.h"
#include "core/foundation/Enums.h"

namespace scrivlet::DryRun {

// The text with its block placeholders expanded from the local block folder; the text as it
// stands when the folder or one of its blocks cannot be read (the dumps are for reading).
std::string expandedOrRaw(const std::string& text);

// Prints the prefix, expanded; the bare placeholders when the block folder cannot be read. 0.
int dumpPrefix();

// The mode a "--dump-system" command line asks for: "chat", else "email", else "plain" (the
// generic text), else the AI prompt.
RewriteMode systemDumpMode(const CommandLine::Args& args);
// Prints that mode's system prompt (engineered, conversational target, no screenshot),
// expanded as the prefix is. 0.
int dumpSystem(const CommandLine::Args& args);

// The staged document: 280 characters of Markdown with a heading, two lists and bold text.
std::string_view stagedMarkdown();

// Stages the document on the clipboard, prints what was staged, then keeps serving the clipboard
// (polled every 0.1 s on the main queue) until another program takes it or SIGINT or SIGTERM
// arrives: 0. When the clipboard does not hold the document right after the write (no desktop),
// prints "✗ no clipboard to stage the document on": 1.
int stageDocument();

}  // namespace scrivlet::DryRun
