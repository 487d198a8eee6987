#pragma once
// The "Your writing" tab: its heading, the banner into the rules quiz, and under them the rules
// editor's pane (with the learnt-profile pane behind a second tab once that pane is handed over).
// The editor keeps its own view; this pane holds it for as long as a window shows the tab.
#include <QPointer>
#include <functional>
#include <memory>

#include "desktop/windows/Pane.h"
#include "platform/Notifications.h"

class QVBoxLayout;

namespace scrivlet::kit {
class HeroBanner;
}

namespace scrivlet::windows {

class WritingPane final : public Pane {
public:
    struct Parts {
        std::function<QWidget*()> rules;                 // the rules editor's kept view
        std::function<QWidget*()> profile;               // the learnt-profile pane's view; empty: none yet
        std::function<void(QWidget* over)> runSurvey;    // the person's rules quiz
    };
    explicit WritingPane(Parts parts);
    ~WritingPane() override;
    // Hands over the learnt-profile pane's view; the tab row shows from the next build.
    void setProfile(std::function<QWidget*()> profile) { parts_.profile = std::move(profile); }

    QWidget* view() override;
    bool isBuilt() const override { return !root_.isNull(); }

    // The banner's action title for the person's stored rules.
    static const char* actionTitle(std::size_t storedRules);
    kit::HeroBanner* banner() const;

private:
    void show(QWidget* view);

    Parts parts_;
    QPointer<QWidget> root_;
    QPointer<QWidget> holder_;
    QPointer<kit::HeroBanner> banner_;
    platform::Observer rulesWatch_;
};

}  // namespace scrivlet::windows
