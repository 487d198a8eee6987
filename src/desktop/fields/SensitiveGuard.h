#pragma once
// The one test every reader of another application's fields applies first: a password, payment,
// identity-number or one-time-code field is never read, sent or rewritten. Stateless; callable
// from any thread; never logs.
#include <span>
#include <string_view>

#include "platform/Accessibility.h"

namespace scrivlet::SensitiveGuard {

// The lower-case words that mark a sensitive field (19), tested as plain substrings.
std::span<const std::string_view> flags();

// True for a secure text field (by role or subrole) and for a field whose title, description,
// placeholder or help text holds one of the flags, whatever the case. The value is never looked
// at; an element whose attributes cannot be read is not sensitive.
bool isSensitive(const platform::AXElement& element);

}  // namespace scrivlet::SensitiveGuard
