#pragma once
// More sections of the guard suite, in the shape of GuardChecks: each a fixed run of checks over
// one topic, reported through the suite's check operation, never stopping early.
#include "tools/CheckPrinter.h"

namespace scrivlet::GuardChecks {

// The crop of a window capture around the composer, for prompts to AI tools that take images.
void windowCapture(const tools::Check& check);
// When the writer rebuilds a rewrite from minimal edits rather than writing the field whole.
void editsPath(const tools::Check& check);
// Links in the HTML of a rewrite and of a selection, vocabulary, the check that a field took the
// rewrite, handles put back, soft line breaks.
void linksAndSoftBreaks(const tools::Check& check);
// Conversation lines, signatures, commentary and drift (prompt injections included), lists and
// typed capitals.
void contextAndCommentary(const tools::Check& check);
// A chat application's Quill delta on the clipboard and the browser engine's web custom data.
void chatClipboardFormats(const tools::Check& check);
// HTML marks, drift on a normal reply, the rollback of a reply fragment, appends, the log and
// sharing switches, model names, invented blank lines and promises.
void richTextAndRepairs(const tools::Check& check);
// The other speaker of a chat, AI sites and browser locations, the marker in a draft, the dash
// filter and the text shipped into a field.
void speakersSitesAndDashes(const tools::Check& check);
// The input box of a program running in a terminal, and the composer made for it.
void terminalInputBox(const tools::Check& check);
// Commentary, references, placeholders and where the program runs from.
void commentaryReferencesAndInstall(const tools::Check& check);
// Sentences of the system prompt, an assistant that asks instead of rewriting, readable tails and
// the closing line of the user message.
void promptWording(const tools::Check& check);
// Registers and their keys, the chat greeting rule, terminal pieces and chips, typed capitals,
// chips in a prompt and sign-offs.
void registersChipsAndSignOffs(const tools::Check& check);
// Sign-offs and greetings, the e-mail prompt's closings, sentence counts.
void closingsAndSentences(const tools::Check& check);
// Commentary told from a rewrite, the prompt on unchanged drafts, the watch that stops a stream,
// a rewrite pasted below its draft, and the tray menu's open hook across rebuilds.
void commentaryStreamsAndAppends(const tools::Check& check);

}  // namespace scrivlet::GuardChecks
