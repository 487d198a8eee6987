// Two developer-facing operations of the caret panel: the one-line description of its real state
// for the field report, and the still pose the panel render takes its picture of.
#include <cmath>
#include <cstdio>

#include "desktop/panel/CaretPopover.h"
#include <QLayout>

#include "platform/Screens.h"
#include "core/text/Strings.h"

namespace scrivlet::panel {
namespace {

std::string quotedList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

std::string flag(bool b) { return b ? "true" : "false"; }
long long whole(double v) { return static_cast<long long>(std::trunc(v)); }

std::string fixed(const char* pattern, double v) { return text::format(pattern, v); }

}  // namespace

std::string CaretPopover::diagnostics() const {
    std::vector<std::string> keys = bodyLayer_.keys();
    for (const auto& key : phaseFade().keys()) keys.push_back(key);
    const auto all = screens();
    std::vector<std::string> screenList;
    const bool displayed = platform::Screens::current()->showsWindows();
    bool onScreen = false;
    for (const auto& s : all) {
        onScreen = onScreen || (displayed && intersects(s.frame, frame_));
        screenList.push_back(std::to_string(whole(s.frame.width)) + "x" + std::to_string(whole(s.frame.height)) + "@" +
                             std::to_string(whole(s.frame.x)) + "," + std::to_string(whole(s.frame.y)));
    }
    const bool shows = windowShows();
    std::string line = "panel: visible=" + flag(QWidget::isVisible()) + " meant=" + flag(meantToBeShown_);
    line += " alpha=" + fixed("%.2f", windowAlpha());
    // The body's model opacity is always 1; what it presents is read from its layer.
    line += " layer=" + fixed("%.2f", 1.0) + "/" + fixed("%.2f", presentedOpacity());
    line += " animations=" + quotedList(keys);
    line += " exiting=" + (exitingSince_ ? fixed("%.0fs", std::chrono::duration<double>(
                                                                 platform::Clock::current().monotonic() - *exitingSince_)
                                                                 .count())
                                         : std::string("no"));
    line += " occluded=" + flag(!shows);
    line += " home=" + flag(home_.has_value());
    line += " frame=" + std::to_string(whole(frame_.x)) + "," + std::to_string(whole(frame_.y)) + " " +
            std::to_string(whole(frame_.width)) + "x" + std::to_string(whole(frame_.height));
    line += " onScreen=" + flag(onScreen);
    line += " screens=" + quotedList(screenList);
    if (!displayed) line += " display=none";
    return line;
}

void CaretPopover::renderForReview(const std::vector<std::string>& added, bool accent, bool working,
                                   std::optional<PanelLayout> layout) {
    const PanelLayout chosen = layout ? *layout : added.empty() ? PanelLayout::register_ : PanelLayout::prompt;
    layout_ = chosen;
    if (working) {
        apply(PanelPhase::working(), chosen, Formality::casual);
    } else {
        apply(PanelPhase::done(added), chosen, Formality::casual);
    }
    for (auto* c : cells_) c->setSelected(c->formality() == Formality::casual);
    body()->layout()->activate();
    if (working) {
        setGlow(true, bodySize());
        // A still glow: no breathing, the strength a picture reads well at.
        glow_.remove("breathe");
        auto hold = kit::Animation::basic("opacity", 0.6, 0.6, 0);
        hold.removedOnCompletion = false;
        glow_.add("review", hold);
    } else {
        // The completion's celebration and pop-in end at once: the picture is of the settled look.
        settle();
        if (accent) glassEdge_->setAccent(1);
    }
    body()->layout()->activate();
}

}  // namespace scrivlet::panel
