/*
 * Passes questions about elements, text ranges and text markers, and requests to change them,
 * straight to a wrapped backend and returns its answers unaltered. The wrapper keeps no state
 * besides the shared pointer to that backend, so whatever one call changes for a later one is held
 * there. A derived class changes the answer to a call by overriding its method; the rest still
 * reach the wrapped object.
 */
#pragma once
// An accessibility backend that hands every call to another one (the fixture's, in tests): a test
// derives from it and overrides the one or two calls it wants to watch or change.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"

namespace scrivlet::testing {

// An override here is seen only by callers that hold the wrapper. When the wrapped backend calls
// one of its own methods, that call runs on itself and does not come back through the derived
// class. A virtual added to the interface with a default body needs a forwarding line here too, or
// calls would stop at that default.
class ForwardingAccessibility : public platform::Accessibility {
public:
    using AXElement = platform::AXElement;
    // The pointer must not be null, since the methods use it without a test. Ownership is shared,
    // so a test can keep its own pointer and set up the backend while the wrapper is in use.
    explicit ForwardingAccessibility(std::shared_ptr<platform::Accessibility> inner) : inner_(std::move(inner)) {}

    AXElement application(std::int32_t pid) override { return inner_->application(pid); }
    void setMessagingTimeout(const AXElement& e, platform::Seconds t) override { inner_->setMessagingTimeout(e, t); }
    // Equality is decided by the wrapped backend, as it is the one that handed out the elements.
    bool isEqual(const AXElement& a, const AXElement& b) override { return inner_->isEqual(a, b); }
    std::optional<std::int32_t> pid(const AXElement& e) override { return inner_->pid(e); }
    std::optional<std::string> string(const AXElement& e, std::string_view a) override { return inner_->string(e, a); }
    std::optional<std::string> url(const AXElement& e, std::string_view a) override { return inner_->url(e, a); }
    std::vector<std::string> attributeNames(const AXElement& e) override { return inner_->attributeNames(e); }
    bool isSettable(const AXElement& e, std::string_view a) override { return inner_->isSettable(e, a); }
    bool isEditable(const AXElement& e) override { return inner_->isEditable(e); }
    std::optional<bool> isShowing(const AXElement& e) override { return inner_->isShowing(e); }
    std::vector<AXElement> children(const AXElement& e) override { return inner_->children(e); }
    std::optional<AXElement> parent(const AXElement& e) override { return inner_->parent(e); }
    std::optional<AXElement> window(const AXElement& e) override { return inner_->window(e); }
    std::optional<AXElement> focusedWindow(const AXElement& e) override { return inner_->focusedWindow(e); }
    std::optional<AXElement> focusedElement(const AXElement& e) override { return inner_->focusedElement(e); }
    std::optional<Range16> selectedRange(const AXElement& e) override { return inner_->selectedRange(e); }
    // The range goes on as given, with no clamping to numberOfCharacters.
    bool setSelectedRange(const AXElement& e, Range16 r) override { return inner_->setSelectedRange(e, r); }
    std::optional<std::size_t> numberOfCharacters(const AXElement& e) override { return inner_->numberOfCharacters(e); }
    std::optional<Point> position(const AXElement& e) override { return inner_->position(e); }
    std::optional<Size> size(const AXElement& e) override { return inner_->size(e); }
    // Geometry calls are independent here: an override that shifts position by 10 leaves the
    // rectangle from this call where it was.
    std::optional<Rect> boundsForRange(const AXElement& e, Range16 r) override { return inner_->boundsForRange(e, r); }
    std::optional<platform::AXAttributedText> attributedText(const AXElement& e, Range16 r) override {
        return inner_->attributedText(e, r);
    }
    bool setValue(const AXElement& e, std::string_view v) override { return inner_->setValue(e, v); }
    int setAppSwitch(const AXElement& e, platform::AXAppSwitch w, bool on) override {
        return inner_->setAppSwitch(e, w, on);
    }
    std::optional<platform::AXTextMarkerRange> selectedTextMarkerRange(const AXElement& e) override {
        return inner_->selectedTextMarkerRange(e);
    }
    std::optional<platform::AXTextMarkerRange> textMarkerRange(const AXElement& e) override {
        return inner_->textMarkerRange(e);
    }
    std::optional<platform::AXTextMarker> nextTextMarker(const AXElement& e, const platform::AXTextMarker& m) override {
        return inner_->nextTextMarker(e, m);
    }
    std::optional<platform::AXTextMarker> previousTextMarker(const AXElement& e,
                                                             const platform::AXTextMarker& m) override {
        return inner_->previousTextMarker(e, m);
    }
    std::optional<Rect> boundsForTextMarkerRange(const AXElement& e, const platform::AXTextMarkerRange& r) override {
        return inner_->boundsForTextMarkerRange(e, r);
    }
    std::optional<std::string> stringForTextMarkerRange(const AXElement& e,
                                                        const platform::AXTextMarkerRange& r) override {
        return inner_->stringForTextMarkerRange(e, r);
    }
    std::optional<AXElement> elementForTextMarker(const AXElement& e, const platform::AXTextMarker& m) override {
        return inner_->elementForTextMarker(e, m);
    }
    // Overriding this alone does not affect requestTrust, which still asks the wrapped backend.
    bool isTrusted() override { return inner_->isTrusted(); }
    bool requestTrust() override { return inner_->requestTrust(); }
    void openAccessibilitySettings() override { inner_->openAccessibilitySettings(); }

protected:
    // Protected so that an override can count or delay a call and then get the ordinary answer
    // from it.
    std::shared_ptr<platform::Accessibility> inner_;
};

}  // namespace scrivlet::testing
