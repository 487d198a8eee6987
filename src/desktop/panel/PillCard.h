#pragma once
// The pill's menu card: the small floating card above the typing pill that says what a rewrite
// will do in the field at hand (a heading and one sentence), how to trigger it ("Double-tap",
// the side, a key cap, "or click") and offers three actions: hide the pill in this application,
// turn it off, and move it to the next corner. It decides nothing itself: its owner gives it the
// texts and the place and receives the actions.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/panel/FloatingPanel.h"
#include "platform/Geometry.h"

class QHBoxLayout;
class QLabel;

namespace scrivlet::panel {

class CardButton;

class PillCard final : public FloatingPanel {
public:
    static constexpr double kWidth = 264;
    static constexpr double kRise = 0.24;
    static constexpr double kSink = 0.14;
    static constexpr double kFollow = 0.18;

    PillCard();
    ~PillCard() override;

    std::function<void()> onHideHere;
    std::function<void()> onTurnOff;
    std::function<void()> onMove;

    // Sets the heading, the explaining sentence and the hide-here title, and sizes the card to
    // them (264 points wide, as high as the text needs).
    void configure(const std::string& heading, const std::string& detail, const std::string& hideHereTitle);
    // The move button's title ("Move to top right", …).
    void setMoveTitle(const std::string& title);
    // Rebuilds the how-to line: "Double-tap", the side when given, a key cap, "or click".
    void setTrigger(const std::optional<std::string>& side, const std::string& glyph);

    // Configures the card and shows it with its body at `bodyOrigin` (screen, bottom-left), rising
    // into place; a card already showing only follows there.
    void open(const std::string& heading, const std::string& detail, const std::string& hideHereTitle,
              Point bodyOrigin);
    // Hides the card with a short sink and fade.
    void dismiss();
    // Moves a showing card so that its body stands at `bodyOrigin`.
    void follow(Point bodyOrigin);

    // --- state, as the owner and tests read it
    bool leaving() const { return leaving_; }
    bool arriving() const { return arriving_; }
    // Visible, not fully faded and not leaving.
    bool showing() const;
    QLabel& heading() const { return *heading_; }
    QLabel& detail() const { return *detail_; }
    CardButton& hideHereButton() const { return *hideHere_; }
    CardButton& turnOffButton() const { return *turnOff_; }
    CardButton& moveButton() const { return *move_; }
    // The texts of the how-to line, in order, with the key cap's label as it shows.
    std::vector<std::string> howLine() const;

private:
    void slideTo(Point windowOrigin, double duration, kit::CubicTiming timing);
    QWidget* stack_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* detail_ = nullptr;
    QWidget* how_ = nullptr;
    QHBoxLayout* howLayout_ = nullptr;
    CardButton* hideHere_ = nullptr;
    CardButton* turnOff_ = nullptr;
    CardButton* move_ = nullptr;
    bool leaving_ = false;
    bool arriving_ = false;
    int generation_ = 0;
    Point slideFrom_;
    Point slideTo_;
    kit::AnimationLayer slide_;
};

}  // namespace scrivlet::panel
