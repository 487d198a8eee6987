#pragma once
// The caret panel: the small floating panel beside the user's caret that shows a rewrite working,
// its result with the register cells and notes, a failure, the follow-up instruction being typed
// and notices. It never takes the keyboard: the window is a frameless tool window that accepts no
// focus and is placed only by the program. The session drives it through RewritePanel; the
// delegate wires its callbacks.
//
// Geometry is kept in the desktop's bottom-left points, as the placement rules take it; only
// setting the window's frame converts to Qt's top-left coordinates.
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account/Streak.h"
#include "core/session/RewritePanel.h"
#include "desktop/kit/Animation.h"
#include "desktop/kit/Mascot.h"
#include "desktop/panel/PanelControls.h"
#include "desktop/panel/rules/PanelMotion.h"
#include "desktop/panel/rules/PanelPlacement.h"
#include "desktop/panel/rules/PanelSizing.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {
class KeycapView;
class MascotView;
class MiniSpinner;
}  // namespace scrivlet::kit

namespace scrivlet::panel {

class BodyPresentation;
class PanelBody;
class PhaseFade;
class EndAlert;
class PanelVoice;
class RefineReader;
class RingView;
class RuleChipWindow;
class ShimmerView;
class SignInCard;
class StreakBurst;

class CaretPopover final : public QWidget, public RewritePanel {
public:
    static constexpr double kDoneDelay = 3.0;
    static constexpr double kFailedDelay = 6.0;
    static constexpr double kNoticeDelay = 5.0;
    static constexpr double kSignInDelay = 15.0;
    static constexpr double kShadowOpacity = 0.26;

    CaretPopover();
    ~CaretPopover() override;

    // --- RewritePanel
    void show(const PanelAnchor& anchor, PanelLayout layout, const PanelPhase& phase, Formality formality) override;
    void update(const PanelPhase& phase, Formality formality) override;
    void dismiss() override;
    bool isVisible() const override;
    bool isUp() const override { return up_.load(); }
    std::uint64_t showing() const override { return showing_.load(); }
    void setOnChange(std::function<void()> changed) override { onChange_ = std::move(changed); }
    void setLiveAnchor(std::function<std::optional<PanelAnchor>()> anchor) override;
    void moveClear(const Rect& written) override;
    void offerRule(const std::string& app, std::function<void()> accept) override;
    bool acceptChip() override;
    void offerSignIn(const SignInTexts::Card& card, std::function<void()> accept) override;
    void say(const std::string& text) override;
    std::optional<std::uint64_t> window() const override;

    // --- the delegate's wiring
    std::function<void(Formality)> onPick;
    std::function<void()> onUndo;
    std::function<std::optional<Rect>()> homeRect;
    std::function<void(const Rect&)> onAppear;
    std::function<void()> onReturned;
    std::optional<kit::Mascot::Motion> noticeCharacter;
    // The week a streak notice celebrates; while set, a notice naming a day count shows the burst.
    std::optional<std::vector<Streak::Day>> noticeStreak;
    bool dismissesOnOutsideClick = true;

    // Parks the hidden panel at the bottom centre of the main screen.
    void forgetPosition();
    // Finishes an exit that has run for more than 1.5 s (its completion never came); the shell
    // calls it on the second trigger tap and with its health check.
    void finishStrandedExit();
    // The panel's real on-screen state in one line, for the field report.
    std::string diagnostics() const;
    // Poses the panel still for a picture: done with the notes (working when asked), casual
    // selected, the rim at rest or holding the full accent; no layout: register without notes,
    // prompt with them.
    void renderForReview(const std::vector<std::string>& added, bool accent, bool working,
                         std::optional<PanelLayout> layout);
    // Hands the content root to a host widget, which then shows the body.
    QWidget* embeddedView();
    // For a host that shows the embedded content as a demo: renders a phase in a layout with one
    // tone's cell selected and lays the content out at once.
    void showEmbedded(const PanelPhase& phase, PanelLayout layout, Formality selected);
    // Keeps the content still while its host hides it: no glow, ring, shimmer, spinner, mascot
    // motion or example timer until the next phase is shown.
    void keepStill();
    // Ends the result's celebration at once (the settled look a still picture shows).
    void settle();
    void setGlow(bool on, std::optional<Size> size = std::nullopt);
    void setRing(bool on, std::optional<Size> size = std::nullopt);
    void setShimmer(bool on);

    static double hintWidth();
    static double registerWidth();
    static void logGeometry();

    // --- state, as tests and the diagnostics read it
    Rect frame() const { return frame_; }  // the window, bottom-left points
    Size bodySize() const;
    PanelLayout layout() const { return layout_; }
    double growthAnchorX() const { return growthAnchorX_; }
    std::optional<double> pendingDelay() const { return pendingDelay_; }
    bool hasDismissTimer() const { return dismissTimer_ != nullptr; }
    bool isFollowing() const { return follow_ != nullptr; }
    bool isResizing() const { return lerp_.has_value(); }
    bool wasWorking() const { return wasWorking_; }
    bool compositing() const { return compositing_; }
    int showGeneration() const { return showGeneration_; }
    bool meantToBeShown() const { return meantToBeShown_; }
    const std::optional<platform::MonoTime>& exitingSince() const { return exitingSince_; }
    const std::optional<Rect>& home() const { return home_; }
    // The glass body's entrance and exit ("materialise", "home", …) and what they show now.
    const kit::AnimationLayer& bodyLayer() const { return bodyLayer_; }
    BodyTransform presentedTransform() const;
    QTransform presentedMatrix() const;  // the same, in the body's own coordinates
    double presentedOpacity() const;
    double windowAlpha() const;
    // Whether show and dismiss animate: with a compositor and without reduced motion.
    bool animates() const;
    const std::vector<std::string>& addedNote() const { return addedNote_; }
    const std::optional<std::string>& noticeText() const { return noticeText_; }
    QString statusText() const;
    QLabel& statusLabel() const { return *statusLabel_; }
    RefineReader& refineReader() const { return *refineReader_; }
    EndAlert& endAlert() const { return *endAlert_; }
    // What the panel said after it had gone; none before its first word.
    PanelVoice* voice() const { return voice_.get(); }
    QLabel& noticeTail() const { return *noticeTail_; }
    StreakBurst& streakBurst() const { return *streakBurst_; }
    StatusIcon& statusIcon() const { return *statusIcon_; }
    kit::MascotView& mascot() const { return *mascot_; }
    kit::MiniSpinner& spinner() const { return *spinner_; }
    FormalityCell& cell(Formality f) const;
    QWidget& cellTrack() const { return *cellTrack_; }
    FollowUpHint& followUpHint() const { return *followUpHint_; }
    UndoControl& undoButton() const { return *undoButton_; }
    kit::KeycapView& askReturn() const { return *askReturn_; }
    BrandBadge& brandMark() const { return *brandMark_; }
    GlassEdge& glassEdge() const { return *glassEdge_; }
    const kit::AnimationLayer& glow() const { return glow_; }
    const kit::AnimationLayer& ring() const { return ring_; }
    // The cross-fade from the working look to the result ("phase").
    const kit::AnimationLayer& phaseFade() const;
    const kit::AnimationLayer& shimmerBand() const;
    bool isShimmering() const;
    double glowOpacity() const;    // the glow's opacity now
    double ringOpacity() const;    // the ring's opacity now
    double ringRadius() const { return ringRadius_; }
    double controlsAlpha() const;  // of the follow-up hint and the undo control
    QWidget* body() const;
    SignInCard* signInCard() const { return card_; }
    // The rule chip's window while an offer stands; its watch runs as long.
    RuleChipWindow* ruleChip() const;
    bool hasRuleChipWatch() const { return ruleChipWatch_ != nullptr; }
    // Takes the chip away (fading out) and stops its watch.
    void dropRuleChip();
    // The body's hover, as the pointer entering and leaving it reports it.
    void bodyEntered();
    void bodyExited();
    int resizesApplied() const { return resizesApplied_; }
    // One tick of a running size animation, as its timer makes it (the bench times it alone).
    void lerpTick();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    friend class PanelBody;
    void build();
    void apply(const PanelPhase& phase, PanelLayout layout, Formality selected);
    void renderWorking(PanelLayout layout, Formality selected);
    void renderDone(const std::vector<std::string>& added, PanelLayout layout, Formality selected);
    void renderFailed(const std::string& message);
    void renderAsking(const std::string& typed, PanelLayout layout);
    void renderNotice(const std::string& text);
    void markCompletion();
    void stopSpinner();
    void setControlsAlpha(double a);
    void clearBadges();
    void setBadges(PanelLayout layout, Formality selected, FormalityCell::Badge badge);
    void showMascot(kit::Mascot::Motion motion);
    void fitBody(PanelLayout layout, bool isError);
    void applySize(double w, double h);
    void applyMaterialShape(double w, double h);
    void lerpSize(double w, double h);
    void stopLerp();
    void resetDismissTimer(const PanelPhase& phase);
    void scheduleDismiss(double delay);
    void startClickMonitor();
    void stopClickMonitor();
    void pointerPressed(Point p);
    void position(const PanelAnchor& anchor);
    void placeAtHome(const Rect& home);
    void keepOnScreen();
    void startFollowing(const PanelAnchor& anchor);
    void stopFollowing();
    void followTick();
    void setOrigin(Point origin);
    void setFrame(const Rect& frame);
    void removeSignInCard();
    void placeSignInCard();
    void placeRuleChip();
    bool onRuleChip(Point p) const;
    // Whether the exit animation runs; the chip does not outlive the panel's leaving.
    bool exiting() const { return exitingSince_.has_value(); }
    // Show and hide animations
    void resetPresentation();
    void animateIn();
    void shrink(const Rect& home);
    void dematerialise();
    void addTransform(const std::string& key, kit::Animation animation, BodyTransform from, BodyTransform to);
    void presentationChanged();
    void orderOut();
    void verifyShown(int generation);
    bool windowShows() const;
    void paintRestingShadow(QPainter& p);  // in the body's own coordinates
    void logLine(const std::string& line) const;
    std::vector<platform::ScreenInfo> screens() const;
    TextMeasure measure() const;

    // Views
    QWidget* root_ = nullptr;  // the content root; the body is its first child
    PanelBody* body_ = nullptr;
    BrandBadge* brandMark_ = nullptr;
    kit::MiniSpinner* spinner_ = nullptr;
    StatusIcon* statusIcon_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    RefineReader* refineReader_ = nullptr;  // the refine box to a screen reader, over the status line
    EndAlert* endAlert_ = nullptr;          // a run's end to a screen reader
    std::unique_ptr<PanelVoice> voice_;     // what is said once the panel has gone
    ShimmerView* shimmer_ = nullptr;
    kit::MascotView* mascot_ = nullptr;
    QLabel* noticeTail_ = nullptr;
    StreakBurst* streakBurst_ = nullptr;
    FormalityCell* cells_[3] = {};
    QWidget* cellTrack_ = nullptr;
    FollowUpHint* followUpHint_ = nullptr;
    kit::KeycapView* askReturn_ = nullptr;
    UndoControl* undoButton_ = nullptr;
    GlassEdge* glassEdge_ = nullptr;
    RingView* ringView_ = nullptr;
    PhaseFade* phaseFade_ = nullptr;
    QGraphicsOpacityEffect* hintAlpha_ = nullptr;
    QGraphicsOpacityEffect* undoAlpha_ = nullptr;
    SignInCard* card_ = nullptr;
    QPointer<RuleChipWindow> ruleChip_;
    QPointer<RuleChipWindow> droppedChip_;  // fading out
    platform::CancelHandle ruleChipWatch_;

    // State
    Rect frame_;
    PanelLayout layout_ = PanelLayout::register_;
    std::vector<std::string> addedNote_;
    std::optional<std::string> noticeText_;
    bool wasWorking_ = false;
    bool lerpNextResize_ = false;
    int showGeneration_ = 0;
    bool meantToBeShown_ = false;
    // What a key asks of the panel, set where it shows and where it hides (see markHidden).
    std::atomic<bool> up_{false};
    std::atomic<std::uint64_t> showing_{0};
    std::atomic<std::uint64_t> windowId_{0};  // the native window's, once made
    std::function<void()> onChange_;
    // The panel is no longer up: its keys end now, whatever the exit's animation still draws.
    void markHidden();
    std::optional<double> pendingDelay_;
    platform::CancelHandle dismissTimer_;
    platform::CancelHandle clickMonitor_;
    platform::CancelHandle examplesTimer_;
    platform::CancelHandle follow_;
    platform::CancelHandle controlsFade_;
    std::optional<SizeLerp> lerp_;
    platform::MonoTime lerpStart_;
    std::optional<Rect> home_;
    std::optional<Point> parked_;
    std::optional<Rect> shownCaret_;  // the caret the panel was last shown by; moving clear keeps to it
    std::optional<Rect> placedAgainst_;
    double growthAnchorX_ = 0;
    std::function<std::optional<PanelAnchor>()> liveAnchor_;
    bool compositing_ = false;
    bool embedded_ = false;
    kit::AnimationLayer glow_;
    kit::AnimationLayer ring_;
    kit::AnimationLayer controls_;  // the result's controls fading in
    bool glowOn_ = false;
    bool ringOn_ = false;
    double ringRadius_ = 19;
    int resizesApplied_ = 0;
    Size maskSize_;
    bool hovered_ = false;
    // Show and hide animations: the body's transform and opacity, the window's alpha.
    kit::AnimationLayer bodyLayer_;
    kit::AnimationLayer lerpFrames_;  // the size animation's frames
    kit::AnimationLayer windowLayer_;
    std::map<std::string, std::pair<BodyTransform, BodyTransform>> transforms_;  // by animation key
    std::optional<platform::MonoTime> exitingSince_;
    platform::CancelHandle verifyTimer_;
    BodyPresentation* presentation_ = nullptr;
    QImage restingShadow_;
    QPointF restingShadowAt_;
    QSizeF restingShadowFor_;
    double restingShadowRadius_ = 0;
};

}  // namespace scrivlet::panel
