#pragma once
// The accessibility guide: a small floating card that stands beside the desktop's accessibility
// settings while the user turns accessibility support on, and says what to do there, with a
// picture of the switch. It never takes the keyboard, floats above ordinary windows on every
// desktop, moves when its background is dragged, and fades in and out where a compositing
// manager draws window opacity (it shows and hides at once otherwise).
//
// The permission page owns one guide, decides when to show it and with which variant, and closes
// it. The page shows a `SwitchDemo` of its own and freezes it through setLoops().
//
// Frames are the desktop's points with the origin at the bottom left of the primary screen.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/kit/ButtonHandler.h"
#include "platform/Geometry.h"
#include "platform/MainQueue.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace scrivlet::onboarding {

// One row of an accessibility settings list: the program's icon, a name and a switch whose knob
// slides on and off in a 2.6 s loop (off for the first 32 %, sliding on until 42 %, on until
// 90 %, sliding off by the end). Frozen, or under reduced motion, it stands still with the switch
// on. It animates only while it is shown.
class SwitchDemo final : public QWidget {
public:
    static constexpr double kCycle = 2.6;

    explicit SwitchDemo(QWidget* parent = nullptr);

    bool loops() const { return loops_; }
    void setLoops(bool on);

    // How far the knob is towards "on" now (0 off, 1 on), and whether the loop runs.
    double knobProgress() const;
    bool isLooping() const { return motion_.has("move"); }
    // The track's rectangle in the view.
    QRectF trackRect() const;
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void startLoop();

    QString name_;
    bool loops_ = true;
    kit::AnimationLayer motion_;
};

class AccessibilityGuide {
public:
    enum class Variant { turnOn, remove };

    static constexpr double kWidth = 316;
    static constexpr double kGap = 14;
    static constexpr double kBelowTop = 60;
    static constexpr double kCornerInset = 24;
    static constexpr double kScreenMargin = 12;
    static constexpr double kFadeIn = 0.25;
    static constexpr double kFadeOut = 0.18;
    static constexpr double kFirstReplace = 0.8;
    static constexpr double kSecondReplace = 1.8;
    // The identifier the desktop's settings programs go by in the app table.
    static constexpr const char* kSettingsIdentifier = "com.apple.systempreferences";

    static double height(Variant variant) { return variant == Variant::turnOn ? 194 : 222; }
    static std::string title(Variant variant);
    static std::string detail(Variant variant);

    AccessibilityGuide();
    ~AccessibilityGuide();
    AccessibilityGuide(const AccessibilityGuide&) = delete;
    AccessibilityGuide& operator=(const AccessibilityGuide&) = delete;

    // Shows the card for a variant beside the settings window: a repeat of the variant on screen
    // only raises it; the other variant replaces the card at once.
    void show(Variant variant);
    // Cancels pending placements and fades the card out. Safe when nothing is shown.
    void close();

    // The card alone; `close` runs when its close button is pressed.
    static QWidget* content(Variant variant, std::function<void()> close);

    // --- placement, pure
    // The settings window's frame: among the windows of the running settings programs, those of
    // layer 0 larger than 200 × 200 points, the one of largest area (the first listed on a tie),
    // its top-left bounds turned into bottom-left ones with the primary screen (the first of
    // `screens`). None without a program, a window or a screen.
    static std::optional<Rect> settingsFrameIn(const std::vector<platform::RunningApp>& apps,
                                               const std::vector<platform::WindowInfo>& windows,
                                               const std::vector<platform::ScreenInfo>& screens);
    // Where a card of `size` goes: to the right of the settings window, else to its left, its top
    // 60 points below the window's top; else (or without a window) the bottom-right corner of the
    // screen's visible frame, 24 points in; y kept 12 points inside the visible frame. The screen
    // is the first that meets the settings window, else `main`, else the first screen.
    static Rect placement(Size size, const std::optional<Rect>& settings,
                          const std::vector<platform::ScreenInfo>& screens,
                          const std::optional<platform::ScreenInfo>& main);

    // --- state, as the page and tests read it
    bool isShown() const { return panel_ != nullptr; }
    Variant variant() const { return variant_; }
    std::optional<Rect> lastPlaced() const { return lastPlaced_; }
    std::size_t pendingPlacements() const { return placeTimers_.size(); }
    // The card's window while shown.
    QWidget* panel() const { return panel_; }
    // The panel's frame on screen now.
    static Rect frameOf(const QWidget& panel);

private:
    void place(QWidget& panel);
    void replaceIfUntouched();
    static std::optional<Rect> systemSettingsFrame();

    QWidget* panel_ = nullptr;
    std::vector<platform::CancelHandle> placeTimers_;
    std::optional<Rect> lastPlaced_;
    Variant variant_ = Variant::turnOn;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace scrivlet::onboarding
