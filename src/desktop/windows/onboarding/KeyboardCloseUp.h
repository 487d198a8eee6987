#pragma once
// A close-up of the bottom row of a PC keyboard around the user's trigger key, built from key caps:
// for right Ctrl (and right Alt) the space bar, right Alt, right Super, right Ctrl and the arrow
// keys; for left Ctrl the left Ctrl, Super and Alt keys and the space bar. The trigger key is the
// subject, emphasised; the others are faint. Labels are what the keymap has at those keys. A
// caption below names the key and where it sits.
#include <QWidget>
#include <string>
#include <vector>

#include "desktop/shell/HotkeyMonitor.h"

namespace scrivlet::onboarding {

class KeyCapView;

class KeyboardCloseUp final : public QWidget {
public:
    static constexpr double kKeyHeight = 52;
    static constexpr double kSpacing = 8;

    struct Cap {
        std::string label;
        double width = 0;
        bool isSubject = false;
        bool operator==(const Cap&) const = default;
    };
    // The caps for a trigger in the current keyboard layout, left to right.
    static std::vector<Cap> caps(HotkeyMonitor::Trigger trigger);
    // "Tap it twice, quickly: the Right Ctrl key, at the right end of the bottom row."
    static std::string caption(HotkeyMonitor::Trigger trigger);

    explicit KeyboardCloseUp(HotkeyMonitor::Trigger trigger, QWidget* parent = nullptr);

    // The key to tap; the gesture page plays its taps on it.
    KeyCapView* subject() const { return subject_; }
    const std::vector<KeyCapView*>& keys() const { return keys_; }
    const std::string& captionText() const { return caption_; }

private:
    KeyCapView* subject_ = nullptr;
    std::vector<KeyCapView*> keys_;
    std::string caption_;
};

}  // namespace scrivlet::onboarding
