/*
 * Reads single facts from accessibility elements: each reader turns a null element away, asks the
 * platform interface and tidies the answer. Text and addresses pass through validUtf8(), and
 * role() and hintText() build on string(). Only selectedRange() prefers a current OneReading; the
 * other readers go straight to the interface.
 */
#include "desktop/fields/AX.h"

#include "core/foundation/AppProfiles.h"
#include "core/foundation/Log.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AXReading.h"
#include "platform/MainQueue.h"

namespace scrivlet::AX {

namespace {

platform::Accessibility& ax() { return *platform::Accessibility::current(); }

// Valid text is moved through unchanged; only invalid text is rebuilt.
std::string validUtf8(std::string s) { return text::isValidUtf8(s) ? std::move(s) : text::sanitizeUtf8(s); }

}  // namespace

AXElement application(std::int32_t pid) {
    auto app = ax().application(pid);
    if (app) ax().setMessagingTimeout(app, kMessagingTimeout);
    return app;
}

std::optional<std::string> string(const AXElement& element, std::string_view attribute) {
    if (!element) return std::nullopt;
    auto value = ax().string(element, attribute);
    if (!value) return std::nullopt;
    return validUtf8(std::move(*value));
}

std::vector<AXElement> children(const AXElement& element) {
    if (!element) return {};
    auto list = ax().children(element);
    // Null entries are dropped, so positions can shift: {a, null, b} comes back as {a, b}.
    std::erase_if(list, [](const AXElement& e) { return e.isNull(); });
    return list;
}

std::optional<std::string> url(const AXElement& element, std::string_view attribute) {
    if (!element) return std::nullopt;
    auto value = ax().url(element, attribute);
    // Unlike string(), which keeps "", an empty address counts as absent.
    if (!value || value->empty()) return std::nullopt;
    return validUtf8(std::move(*value));
}

std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> values) {
    for (const auto& v : values)
        if (v && !text::isBlank(*v)) return v;
    return std::nullopt;
}

std::optional<Range16> selectedRange(const AXElement& element) {
    if (!element) return std::nullopt;
    if (auto* reading = OneReading::current()) return reading->selectedRange(element);
    return ax().selectedRange(element);
}

std::optional<AXElement> parent(const AXElement& element) {
    if (!element) return std::nullopt;
    auto p = ax().parent(element);
    // A present but null parent becomes absent, so a walk upwards needs just one stop test.
    if (p && p->isNull()) return std::nullopt;
    return p;
}

std::string role(const AXElement& element) { return string(element, platform::AXAttribute::role).value_or(""); }

std::optional<std::string> hintText(const AXElement& element) {
    using namespace platform::AXAttribute;
    // All three attributes are read before the choice is made, even when the first would do. A
    // placeholder of spaces with the description "Message" gives "Message".
    return firstNonEmpty({string(element, placeholder), string(element, description), string(element, title)});
}

void enableWebContent(const AXElement& app, std::optional<std::string_view> bundleID) {
    if (!app) return;
    const int manual = ax().setAppSwitch(app, platform::AXAppSwitch::manualAccessibility, true);
    // The manual switch has been sent by now; an unknown or unlisted application stops here,
    // without a log line.
    if (!bundleID || !AppProfiles::enhancedUserInterfaceApps().contains(*bundleID)) return;
    const int enhanced = ax().setAppSwitch(app, platform::AXAppSwitch::enhancedUserInterface, true);
    Log::line("  accessibility for " + std::string(*bundleID) + ": manual=" + std::to_string(manual) +
              " enhanced=" + std::to_string(enhanced) + " (0 is taken)");
}

void openAccessibilitySettings(platform::Seconds afterPrompt) {
    // The interface is looked up when the task runs, so nothing is held during the delay.
    platform::MainQueue::current().postAfter(afterPrompt, [] { ax().openAccessibilitySettings(); });
}

}  // namespace scrivlet::AX
