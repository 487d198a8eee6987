#include "desktop/fields/AXReading.h"

namespace scrivlet::AX {

namespace {

platform::Accessibility& ax() { return *platform::Accessibility::current(); }

thread_local OneReading* open = nullptr;

}  // namespace

OneReading::OneReading() : outer_(open) { open = this; }

OneReading::~OneReading() { open = outer_; }

OneReading* OneReading::current() { return open; }

OneReading::Entry& OneReading::entryFor(const platform::AXElement& element) {
    for (auto& e : entries_)
        if (ax().isEqual(e.element, element)) return e;
    return entries_.emplace_back(Entry{element, std::nullopt, std::nullopt, {}});
}

std::optional<Rect> OneReading::frame(const platform::AXElement& element) {
    Entry& e = entryFor(element);
    if (!e.frame) e.frame = ax().frame(element);
    return *e.frame;
}

std::optional<Range16> OneReading::selectedRange(const platform::AXElement& element) {
    Entry& e = entryFor(element);
    if (!e.range) e.range = ax().selectedRange(element);
    return *e.range;
}

std::optional<Rect> OneReading::boundsForRange(const platform::AXElement& element, Range16 range) {
    Entry& e = entryFor(element);
    for (const auto& [asked, answer] : e.bounds)
        if (asked == range) return answer;
    auto answer = ax().boundsForRange(element, range);
    e.bounds.emplace_back(range, answer);
    return answer;
}

}  // namespace scrivlet::AX
