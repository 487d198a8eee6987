#pragma once
// A label that types its text in like a typewriter (two grapheme clusters every 1/90 s, with the
// caret "▏" after them), renders the kit's light markup (bold spans, "## " headings) over the
// part typed so far, and can flash a marigold highlight over what it shows. Its timers are main
// queue timers that hold the label weakly.
#include <QFont>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/kit/AttributedText.h"
#include "desktop/kit/Markup.h"
#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

class TypingLabel final : public QWidget {
public:
    static constexpr double kTypeInterval = 1.0 / 90.0;
    static constexpr double kFlashInterval = 1.0 / 30.0;
    static constexpr const char* kCaret = "\u258F";

    explicit TypingLabel(const QFont& font, QWidget* parent = nullptr);
    ~TypingLabel() override;

    // Shows the text at once (a running highlight keeps running over it).
    void setInstantly(const std::string& text);
    // Types the text in from empty, then runs onFinish.
    void type(const std::string& text);
    // Stops typing and highlighting without redrawing; onFinish does not run.
    void stop();
    // Flashes the highlight over the shown text: full for a third of a second, gone after one.
    void flashHighlight();

    // Runs each time a typing run completes; kept across runs.
    std::function<void()> onFinish;

    // The width the text wraps at; the label's height follows from it.
    void setWrapWidth(double width);

    // --- state, as tests and benches read it
    const std::string& wanted() const { return wanted_; }
    const std::string& shown() const { return shown_; }
    const std::optional<kit::Markup::Parsed>& markup() const { return markup_; }
    bool isTyping() const { return timer_ != nullptr; }
    bool isFlashing() const { return flash_ != nullptr; }
    double wash() const { return wash_; }
    // What the label draws now; the highlight's range is highlight() (UTF-16 units), empty
    // without one.
    const kit::AttributedText& displayed() const { return displayed_; }
    Range16 highlight() const { return highlight_; }
    QColor highlightColor() const;
    // One typing tick, as the timer makes it (the bench times it alone).
    void tick();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string_view prefixOf(std::size_t clusters) const;
    void draw(std::size_t clusters, bool caret);
    void drawPlain(const std::string& text);
    void flashTick();
    void cancelTimer();
    void cancelFlash();

    QFont font_;
    std::string wanted_;
    std::string shown_;
    std::size_t shownClusters_ = 0;
    std::vector<std::size_t> bounds_{0};  // byte offsets of the wanted text's cluster boundaries
    std::size_t wantedClusters_ = 0;
    std::optional<kit::Markup::Parsed> markup_;
    platform::CancelHandle timer_;
    platform::CancelHandle flash_;
    int flashTicks_ = 0;
    double wash_ = 0;
    kit::AttributedText displayed_;
    Range16 highlight_{0, 0};
    double wrapWidth_ = 0;
    QSize hint_;
};

}  // namespace scrivlet::onboarding
