#pragma once
// The small readers every part of the program uses to look into another application's interface,
// over the platform layer's accessibility interface. Each turns a failure of the interface (an
// error, a missing attribute, a value of the wrong kind, a messaging time-out) into an absent
// value or an empty list, never throws and never logs; callers need no error handling of their
// own. Beside them: the nudge that asks an application to expose its web content, and the opening
// of the desktop's accessibility settings.
//
// AXRef is the element reference a Composer carries when it was read through accessibility; code
// that must reach the element again casts the Composer's ref back to it.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/foundation/Models.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace scrivlet {

class AXRef final : public ElementRef {
public:
    explicit AXRef(platform::AXElement element) : element(std::move(element)) {}
    // Holding the reference keeps the element alive for as long as the composer exists.
    const platform::AXElement element;
};

// The element a composer's reference holds; a null element when it was not read through
// accessibility.
inline platform::AXElement elementOf(const Composer& composer) {
    const auto* ref = dynamic_cast<const AXRef*>(composer.ref().get());
    return ref ? ref->element : platform::AXElement{};
}

namespace AX {

using platform::AXElement;

// Every application element made for a read waits this long for its application at most.
inline constexpr platform::Seconds kMessagingTimeout{2.0};

// The application element of a process, with the messaging time-out set before anything is read;
// null when there is no such process.
AXElement application(std::int32_t pid);

// The attribute's text; "" for an empty text. Absent on an error, on no value and on a value that
// is not text. Bytes that are not UTF-8 read as U+FFFD.
std::optional<std::string> string(const AXElement& element, std::string_view attribute);
// "AXChildren" in the application's order; empty on any failure.
std::vector<AXElement> children(const AXElement& element);
// An address-valued attribute as its absolute text; absent when missing or empty.
std::optional<std::string> url(const AXElement& element, std::string_view attribute);
// The first value that is present and not blank, returned untrimmed.
std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> values);
// "AXSelectedTextRange" in UTF-16 units; absent when missing or not a range.
std::optional<Range16> selectedRange(const AXElement& element);
// "AXParent".
std::optional<AXElement> parent(const AXElement& element);

// Runs `read` as one batch of reads on the accessibility interface (its calls made at once
// where the interface answers, not each handed over apart) and answers what it answered. Only
// for reads that wait for nothing else: no keys, no clipboard, no main queue, no field's change.
template <class Read>
auto inOneBatch(Read&& read) {
    std::invoke_result_t<Read&> out{};
    platform::Accessibility::current()->batch([&] { out = read(); });
    return out;
}

// "AXRole", or "" when it cannot be read.
std::string role(const AXElement& element);
// The element's hint text: the first present, non-blank "AXPlaceholderValue", "AXDescription" or
// "AXTitle", untrimmed.
std::optional<std::string> hintText(const AXElement& element);

// Asks the application to switch on its accessibility mode so that its web content shows in its
// tree: the manual switch always, the enhanced-interface switch too for the applications that
// need it (with one log line). A refused switch is not an error; nothing is retried.
void enableWebContent(const AXElement& app, std::optional<std::string_view> bundleID);
// Opens the desktop's accessibility settings `afterPrompt` later, on the main queue, so that the
// settings come up once the permission prompt shown just before is up.
void openAccessibilitySettings(platform::Seconds afterPrompt);

}  // namespace AX

}  // namespace scrivlet
