#pragma once
// The program's presence as its windows come and go. There is no dock and no global menu bar on
// this desktop: while a titled window is open the program is an ordinary application whose
// window comes to the front when it appears, otherwise it is its tray item and panels. The
// decision is the shell's, over every top-level window; it runs on the next turn of the loop
// after a window shows or closes, when the window has reached or left the screen.
//
// The menu's shortcuts are the titled windows' own: Ctrl+, (settings), Ctrl+W (close), Ctrl+M
// (minimise) and Ctrl+Q (quit); the text fields keep their own edit keys.
#include <QObject>
#include <functional>

#include "desktop/shell/Presence.h"

class QWidget;

namespace scrivlet::app {

class PresenceWatcher final : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> showSettings;
        std::function<void()> quit;
    };
    explicit PresenceWatcher(Handlers handlers, QObject* parent = nullptr);
    // Watches the application's windows; once.
    void begin();
    shell::ActivationPolicy policy() const { return policy_; }
    // What the shell sees of one window.
    static shell::WindowPresence presenceOf(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedule(QWidget* shown);
    void update(QWidget* shown);
    void addShortcuts(QWidget& window);

    Handlers handlers_;
    shell::ActivationPolicy policy_ = shell::ActivationPolicy::accessory;
    bool watching_ = false;
};

}  // namespace scrivlet::app
