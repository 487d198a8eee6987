#pragma once
// Sections of the guard suite over the shape of a rewrite and the fields it lands in: blocks,
// lines and selections, replies and their quoted threads, clipboard scopes, placeholders, app
// profiles, rich text, media and the write target. Each reports through the suite's check
// operation and never stops early.
#include <functional>
#include <string_view>

#include "tools/CheckPrinter.h"

namespace scrivlet::GuardChecks {

// Blocks and lines a rewrite must keep, blank lines put back, a live selection still the draft, a
// reply's draft replaced above its thread, and the thread read with its line breaks.
void blocksAndSelections(const tools::Check& check);
// A pending clipboard restore handed from scope to scope (on the installed pasteboard and main
// queue), answers that say nothing changed, and the correspondent's first name.
void clipboardAndCorrespondents(const tools::Check& check);
// A reply's greeting and sign-off in the prompt, greeting-only drafts, and the marks and bullets
// of the panel's change notes.
void greetingsAndNoteMarks(const tools::Check& check);
// The retry that asks for the draft's shape, splices, placeholders, the body a write uses, a
// selection's edges, greetings to the signer and replies split at their thread.
void reshapesAndSplits(const tools::Check& check);
// The model's reasoning caught as commentary, edge spaces, the line rule, and what the prompt's
// readable tail says about a chat's shape.
void reasoningAndChatShape(const tools::Check& check);

// Per-app shares, this process's application element, the profiles of known applications, and a
// rewrite pasted below its draft.
void appsAndAppends(const tools::Check& check);
// Light Markdown to HTML blocks, the markup test, separators and title promotion.
void markdownAndSeparators(const tools::Check& check);
// A prompt for an image or video tool resolved to a still, a video or neither; the AI sites.
void mediaResolution(const tools::Check& check);
// The last on-screen marker decision and the stream-safe prefix.
void streamMarker(const tools::Check& check);
// The frontmost application as the suite's lead line; false, after "no frontmost app", when
// there is none.
bool frontmostLead(const std::function<void(std::string_view)>& out);
// Writes refused against a stale target, leaving the clipboard alone (on the installed desktop).
void writeTargets(const tools::Check& check);
// The model-routing header line.
bool modelRoutingLead(const std::function<void(std::string_view)>& out);
// The model each surface is routed to.
void modelRouting(const tools::Check& check);
// The program's SHA-256 and the device fingerprint.
void deviceFingerprint(const tools::Check& check);
// Learned notes worded for the user.
void learnedNotes(const tools::Check& check);
// The word-list language guess.
void languageGuess(const tools::Check& check);

}  // namespace scrivlet::GuardChecks
