#pragma once
// The small card at the foot of the main window's sidebar: the mascot beside one line about
// today's rewrites. It refreshes when a rewrite finishes, when the account's statistics change
// and when the day changes, fidgets every 9 s while on screen, and reacts to the pointer.
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/session/Rewriter.h"
#include "desktop/kit/Mascot.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/WrappingLabel.h"
#include "platform/MainQueue.h"
#include "platform/Notifications.h"

namespace scrivlet::kit {

class SidebarDaily final : public QWidget {
public:
    static constexpr const char* kRewriteDidFinish = Rewriter::didFinish;
    static constexpr const char* kAccountDataChanged = "io.harborkit.scrivlet.accountDataChanged";
    static constexpr double kFidgetInterval = 9;

    // Today's count of rewrites, or none when the statistics have no entry for today. The card
    // reads the account's statistics unless another source is set (renders set sample figures);
    // an empty function goes back to the account's.
    using TodayCount = std::function<std::optional<int>()>;
    static void setTodayCount(TodayCount provider);

    explicit SidebarDaily(QWidget* parent = nullptr);
    ~SidebarDaily() override;

    // Recomputes today's line, pose and motion.
    void refresh();

    MascotView& character() { return *character_; }
    WrappingLabel& line() { return *line_; }
    const Mascot::DailyNote& loop() const { return loop_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    static int todayCount();
    void fidget();
    void once(Mascot::Motion motion);
    void watchDay();
    void startIdle();
    void stopIdle();
    // The card's window went to the background (or came back): its loop and fidgets wait.
    void setAway(bool away);

    MascotView* character_;
    WrappingLabel* line_;
    platform::CancelHandle idle_;
    bool away_ = false;
    platform::CancelHandle dayWatch_;
    Mascot::DailyNote loop_;
    std::vector<platform::Observer> observers_;
};

}  // namespace scrivlet::kit
