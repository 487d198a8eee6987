#pragma once
// The caret panel as the session's tests see it: every call recorded in order, with the phase
// shown, where it was shown, whether it is up, the live anchor and an offered rule chip. Called on
// the main thread (isUp and showing on any). As the real panel does, it hides itself when its
// phase's time is up (done 3 s, failed 6 s, a notice 5 s; a working or asking panel stays) and on
// a click elsewhere, and tells the one who listens at every show and hide.
#include <atomic>
#include <string>
#include <vector>

#include "core/session/RewritePanel.h"
#include "platform/MainQueue.h"

namespace scrivlet::testing {

class RecordingPanel final : public RewritePanel {
public:
    static constexpr double kDoneDelay = 3.0;
    static constexpr double kFailedDelay = 6.0;
    static constexpr double kNoticeDelay = 5.0;

    RecordingPanel() = default;
    ~RecordingPanel() override {
        if (timer_) timer_->cancel();
    }

    void show(const PanelAnchor& at, PanelLayout layout, const PanelPhase& phase, Formality) override {
        if (onShow) onShow(phase);
        record("show", phase);
        anchor = at;
        visible = true;
        lastLayout = layout;
        up_ = true;
        ++showing_;
        scheduleDismiss();
        if (onChange_) onChange_();
    }
    void update(const PanelPhase& phase, Formality) override {
        if (!visible) return;
        record("update", phase);
        scheduleDismiss();
    }
    void dismiss() override {
        calls.push_back("dismiss");
        hide();
    }
    bool isVisible() const override { return visible; }
    bool isUp() const override { return up_.load(); }
    std::uint64_t showing() const override { return showing_.load(); }
    void setOnChange(std::function<void()> changed) override { onChange_ = std::move(changed); }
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

    void say(const std::string& text) override { calls.push_back("say " + text); }
    static constexpr std::uint64_t kWindow = 0x5a0001;
    std::optional<std::uint64_t> window() const override { return up_.load() ? std::optional(kWindow) : std::nullopt; }

    // A click outside the panel: it hides, as the real one does.
    void clickElsewhere() {
        if (!visible) return;
        calls.push_back("click elsewhere");
        hide();
    }
    // Whether the panel hides itself when its phase's time is up (a test that reads it at leisure
    // may keep it).
    bool hidesOnTimer = true;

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
    // Called as a show begins, on the thread that shows the panel (a slow panel, for one).
    std::function<void(const PanelPhase&)> onShow;

private:
    void hide() {
        visible = false;
        if (timer_) timer_->cancel(), timer_.reset();
        if (!up_.exchange(false)) return;
        ++showing_;
        if (onChange_) onChange_();
    }
    void scheduleDismiss() {
        if (timer_) timer_->cancel(), timer_.reset();
        double delay = 0;
        switch (phase.kind) {
            case PanelPhase::Kind::done: delay = kDoneDelay; break;
            case PanelPhase::Kind::failed: delay = kFailedDelay; break;
            case PanelPhase::Kind::notice: delay = kNoticeDelay; break;
            default: return;
        }
        if (!hidesOnTimer) return;
        const std::uint64_t shown = showing_.load();
        timer_ = platform::MainQueue::current().postAfter(platform::Seconds(delay), [this, shown] {
            if (showing_.load() != shown) return;
            timer_.reset();
            calls.push_back("hid itself");
            hide();
        });
    }

    std::atomic<bool> up_{false};
    std::atomic<std::uint64_t> showing_{0};
    std::function<void()> onChange_;
    platform::CancelHandle timer_;
};

}  // namespace scrivlet::testing
