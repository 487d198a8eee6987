#pragma once
// The one-time reveal of the first learnt profile: a small titled window with "It has learned how
// you write", how many drafts it learnt from, what it noticed, the words it keeps as written, and
// "Not now" beside "See the whole profile" (Return). The memory's one-time claim makes it appear
// once in the life of the install, 4.5 s after the memory change that first holds a profile, and
// not at all when a rewrite is under way by then. Main thread only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/memory/MemoryStore.h"

namespace scrivlet::windows {

class ProfileReveal : public std::enable_shared_from_this<ProfileReveal> {
public:
    static constexpr double kDelay = 4.5;
    static constexpr double kWidth = 460;
    static constexpr std::size_t kMostChips = 8;

    static std::shared_ptr<ProfileReveal> create();
    ~ProfileReveal();
    ProfileReveal(const ProfileReveal&) = delete;
    ProfileReveal& operator=(const ProfileReveal&) = delete;

    // Opens the main window on "Your writing".
    std::function<void()> onOpenProfile;
    // Whether a rewrite is in flight.
    std::function<bool()> isBusy;

    // After every memory change: claims the one reveal and, once claimed, shows it 4.5 s later
    // unless a rewrite is in flight then.
    void offerIfFirstTime();
    // Opens the window on the stored profile.
    void show();
    // "See the whole profile": closes the window, then opens the profile.
    void openProfile();
    // "Not now": closes the window.
    void dismiss();

    // The open window, or none.
    QWidget* window() const { return window_; }
    // The content for the stored profile, laid out at its fitting size, with no window; the
    // caller owns it.
    QWidget* renderForReview();
    // The content for a profile (what it noticed falls back on the memory's counted habits).
    QWidget* build(const Memory::Profile& profile);

    class Window;

private:
    ProfileReveal() = default;
    void closed(QWidget* window);

    QPointer<QWidget> window_;
};

}  // namespace scrivlet::windows
