#pragma once
// The links of a target field, so that a rewrite keeps them: read from the field's attributed
// text, else from the link elements of its accessibility tree, or (a developer fallback) from a
// rich copy of the whole field. Nothing here raises; unreadable attributes count as absent.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/Models.h"
#include "platform/Accessibility.h"

namespace scrivlet::LinkScan {

// One link: its visible text (trimmed, never empty) and its address (never empty).
using Link = TextLink;

// Every link of the field in text order. When the field answers its attributed text, its link
// runs are the answer, even none; otherwise the tree is walked.
std::vector<Link> links(const platform::AXElement& field);
// The same with the field's value already read ("" reads the text under it instead).
std::vector<Link> links(const platform::AXElement& field, const std::string& value);
// How much of a field's text the scan reads.
inline constexpr std::size_t kScannedText = 20000;
// The link elements under the field (2000 nodes, 15 levels) with their anchor texts.
std::vector<Link> linksViaTree(const platform::AXElement& field);
// The links whose text occurs in the draft, ignoring case, in their order.
std::vector<Link> within(std::string_view draft, const std::vector<Link>& links);
// The links of the frontmost application's focused field through ⌘A and a copy waited for up to
// `timeout` seconds. The user's clipboard is saved first and put back 0.05 s after the read, and
// the selection is collapsed at its end afterwards, so neither the clipboard nor the draft is lost.
std::vector<Link> linksViaClipboard(double timeout);

}  // namespace scrivlet::LinkScan
