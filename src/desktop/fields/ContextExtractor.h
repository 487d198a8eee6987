#pragma once
// The conversation around a composer (the messages of a chat, the thread of an email, the
// paragraphs around a document's caret), read from the other application's accessibility tree so
// that a rewrite's prompt can carry it. The read climbs from the composer up to its window, never
// above (no other application's text is read), gathers the text of text-bearing elements under
// each ancestor and keeps the richest level. It is bounded in time, nodes, depth and characters,
// never fails loudly, never reads the composer's own text and never reads a neighbouring
// sensitive field (a card number, a one-time code).
#include <cstddef>
#include <string>
#include <vector>

#include "core/foundation/Models.h"

namespace scrivlet::ContextExtractor {

// Which end of a thread is kept when the character limit cuts it.
enum class ThreadOrder {
    fromEnd = 0,  // the newest messages (chats and everything but email)
    topDown = 1,  // the top of the thread (email)
};

// The conversation lines around the composer in reading order, joined into lines; empty when
// nothing was found or the composer was not read through accessibility. Counts are characters
// (grapheme clusters); the last fragment kept may carry the total past `maxChars`.
std::vector<std::string> conversation(const Composer& composer, std::size_t maxChars, ThreadOrder order);

}  // namespace scrivlet::ContextExtractor
