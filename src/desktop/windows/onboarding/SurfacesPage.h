#pragma once
// The surfaces demo: one gesture works in every app, and the rewrite fits where the user writes.
// Three examples take turns every 9.5 s (a chat message, an e-mail, meeting notes): a chip names
// the app, the rough draft types into a text box, the miniature caret panel comes up working, the
// polished text types in its place and the panel shows the tone picked for that app while the new
// text flashes. The onboarding window shows one page of it, and the sign-in window plays one in
// its demo column, each with its own headline and body.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "desktop/kit/Animation.h"
#include "desktop/windows/onboarding/StagePage.h"
#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

class MiniHUD;
class TypingLabel;

// The chip at the top of the text box: the app's icon (its installed icon, else a symbol tinted in
// the secondary label colour) and its name. It fades in from 0.2 when it changes.
class AppChip final : public QWidget {
public:
    explicit AppChip(QWidget* parent = nullptr);
    // Fades in from 0.2 when animated (and motion is not reduced).
    void set(const std::string& name, const std::string& symbol, const std::optional<std::string>& bundleID,
             bool animated = true);

    const std::string& name() const { return name_; }
    // Whether the app's own icon shows (else the symbol).
    bool showsAppIcon() const { return !icon_.isNull(); }
    const std::string& symbol() const { return symbol_; }
    double presentedOpacity() const { return layer_.value("opacity", 1); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string name_;
    std::string symbol_;
    QImage icon_;
    kit::AnimationLayer layer_;
};

class SurfacesPage final : public StagePage {
public:
    // The texts each owner shows above the demo.
    static constexpr const char* kOnboardingHeadline = "And everywhere else you write.";
    static constexpr const char* kOnboardingBody =
        "It adapts to the app you are in: looser in a chat, straighter in an email. You do not set anything.";
    static constexpr const char* kSignInHeadline = "Works in every app you write in.";
    static constexpr const char* kSignInBody =
        "Select a draft, double-tap, and it reads the way you meant it: looser in a chat, straighter in an email.";

    static constexpr double kPeriod = 9.5;
    static constexpr double kFirstDelay = 0.25;

    struct Case {
        const char* app;
        const char* symbol;
        const char* bundleID;
        const char* rough;
        const char* polished;
        const char* verdict;
    };
    static const Case kCases[3];

    SurfacesPage(const std::string& headline, const std::string& body, QWidget* parent = nullptr);
    ~SurfacesPage() override;

    void play() override;
    void pause() override;
    void poseForReview() override;

    // --- state, as tests read it
    AppChip& chip() const { return *chip_; }
    TypingLabel& draft() const { return *draft_; }
    MiniHUD& hud() const { return *hud_; }
    int index() const { return index_; }
    bool isPlaying() const { return loop_ != nullptr; }
    bool hasPendingStep() const { return opening_ != nullptr; }

private:
    void run();
    void schedule(double delay, void (SurfacesPage::*step)());
    void draftTyped();
    void startWorking();
    void typePolished();
    void polishedTyped();

    AppChip* chip_ = nullptr;
    TypingLabel* draft_ = nullptr;
    MiniHUD* hud_ = nullptr;
    platform::CancelHandle loop_;
    platform::CancelHandle opening_;
    int index_ = 0;
};

}  // namespace scrivlet::onboarding
