#pragma once
// The caret panel as the session's tests see it: every call recorded in order, with the phase
// shown, where it was shown, whether it is up, the live anchor and an offered rule chip. Called on
// the main thread.
#include <string>
#include <vector>

#include "core/session/RewritePanel.h"

namespace scrivlet::testing {

class RecordingPanel final : public RewritePanel {
public:
    void show(const PanelAnchor& at, PanelLayout layout, const PanelPhase& phase, Formality) override {
        record("show", phase);
        anchor = at;
        visible = true;
        lastLayout = layout;
    }
    void update(const PanelPhase& phase, Formality) override {
        if (!visible) return;
        record("update", phase);
    }
    void dismiss() override {
        calls.push_back("dismiss");
        visible = false;
    }
    bool isVisible() const override { return visible; }
    void setLiveAnchor(std::function<std::optional<PanelAnchor>()> a) override { liveAnchor = std::move(a); }
    void moveClear(const Rect&) override { calls.push_back("moveClear"); }
    void offerRule(const std::string& app, std::function<void()> accept) override {
        calls.push_back("offerRule " + app);
        chip = std::move(accept);
    }
    bool acceptChip() override {
        if (!chip) return false;
        chip();
        chip = nullptr;
        return true;
    }
    void offerSignIn(const SignInTexts::Card& card, std::function<void()> accept) override {
        calls.push_back("signIn " + std::string(card.headline));
        signIn = std::move(accept);
    }

    void record(const std::string& op, const PanelPhase& p) {
        phase = p;
        static const char* names[] = {"working", "done", "failed", "asking", "notice"};
        calls.push_back(op + " " + names[static_cast<int>(p.kind)] + (p.text.empty() ? "" : " " + p.text));
    }
    bool shows(PanelPhase::Kind kind) const { return visible && phase.kind == kind; }

    std::vector<std::string> calls;
    PanelPhase phase;
    PanelAnchor anchor;  // where the last show placed it
    bool visible = false;
    PanelLayout lastLayout = PanelLayout::register_;
    std::function<std::optional<PanelAnchor>()> liveAnchor;
    std::function<void()> chip;
    std::function<void()> signIn;  // the sign-in card's button
};

}  // namespace scrivlet::testing
