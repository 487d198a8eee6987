#pragma once
// platform::Accessibility over AT-SPI2. libatspi is neither thread-safe nor per-call in its
// time-out, so every call runs on one accessibility thread of this backend, which sets the
// caller's time-out before each call. Nothing connects until the first use.
#include <memory>

#include "platform/Accessibility.h"

namespace scrivlet::x11 {

class AtspiAccessibility final : public platform::Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    platform::AXElement application(std::int32_t pid) override;
    void setMessagingTimeout(const platform::AXElement& element, platform::Seconds timeout) override;
    bool isEqual(const platform::AXElement& a, const platform::AXElement& b) override;
    std::optional<std::int32_t> pid(const platform::AXElement& element) override;
    std::optional<std::string> string(const platform::AXElement& element, std::string_view attribute) override;
    std::optional<std::string> url(const platform::AXElement& element, std::string_view attribute) override;
    std::vector<std::string> attributeNames(const platform::AXElement& element) override;
    bool isSettable(const platform::AXElement& element, std::string_view attribute) override;
    bool isEditable(const platform::AXElement& element) override;
    std::optional<bool> isShowing(const platform::AXElement& element) override;
    std::vector<platform::AXElement> children(const platform::AXElement& element) override;
    std::optional<platform::AXElement> parent(const platform::AXElement& element) override;
    std::optional<platform::AXElement> window(const platform::AXElement& element) override;
    std::optional<platform::AXElement> focusedWindow(const platform::AXElement& application) override;
    std::optional<platform::AXElement> focusedElement(const platform::AXElement& application) override;
    std::optional<std::uintptr_t> focusMark(std::int32_t pid) override;
    std::optional<Range16> selectedRange(const platform::AXElement& element) override;
    std::optional<std::size_t> caretOffset(const platform::AXElement& element) override;
    bool setSelectedRange(const platform::AXElement& element, Range16 range) override;
    std::optional<std::size_t> numberOfCharacters(const platform::AXElement& element) override;
    std::optional<Point> position(const platform::AXElement& element) override;
    std::optional<Size> size(const platform::AXElement& element) override;
    std::optional<Rect> frame(const platform::AXElement& element) override;
    std::optional<Rect> boundsForRange(const platform::AXElement& element, Range16 range) override;
    std::optional<platform::AXAttributedText> attributedText(const platform::AXElement& element, Range16 range) override;
    std::optional<platform::AXElement> objectAt(const platform::AXElement& element, std::size_t offset) override;
    bool setValue(const platform::AXElement& element, std::string_view value) override;
    int setAppSwitch(const platform::AXElement& application, platform::AXAppSwitch which, bool on) override;
    void batch(const std::function<void()>& work) override;
    bool isTrusted() override;
    bool requestTrust() override;
    void openAccessibilitySettings() override;
    // The toolkit name ("GTK", "Qt", …) of the application with that process, or absent.
    std::optional<std::string> toolkitName(std::int32_t pid);

    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};

namespace testing {
// libatspi's own wait for an application set to `factor` times each call's time-out (1, the
// default, restores it): a libatspi that waits two rounds of its time-out, which it does when its
// millisecond clock reads the first round as exactly the time-out, made to do so every time.
void setLibraryWaitFactor(int factor);
}  // namespace testing

}  // namespace scrivlet::x11
