#pragma once
// Copying the frontmost application's selection through the clipboard with a synthetic ⌘C. Each
// waits at most 0.35 s for the pasteboard to change, turning the main queue when called on the
// main thread (else sleeping) in 10 ms steps. Plain text and HTML above 8 MiB read as none.
// A terminal gets only a copy key known to copy in it: where no copy key is known, or selecting is
// the only copy (the xterm family, whose selection may be older than the trigger), nothing is
// copied.
#include <optional>
#include <string>

#include "core/formats/WebCustomData.h"

namespace scrivlet {

namespace SelectionCopier {
// The selected text (untrimmed), with the clipboard saved and restored 0.05 s later; none when
// nothing was copied or fewer than 3 characters remain once white space is trimmed.
std::optional<std::string> copySelection();
}  // namespace SelectionCopier

namespace TextWriter {

// ⌘C and wait up to `within` seconds for the plain text; no clipboard scope (the caller holds
// one), no log line.
std::optional<std::string> copySelectionText(double within);

// ⌘C and wait up to `within` seconds, then the HTML the copy gave; none when nothing was copied
// or the copy gave no HTML. No clipboard scope (the caller holds one), no log line.
std::optional<std::string> copySelectionHTML(double within);

struct CopiedFormats {
    std::optional<std::string> html;
    ChromiumCustomData::Table custom;
};
// The selection's HTML and web custom types, with the clipboard saved and restored 0.05 s
// later; none when the copy produced no text.
std::optional<CopiedFormats> copySelectionFormats();

}  // namespace TextWriter

}  // namespace scrivlet
