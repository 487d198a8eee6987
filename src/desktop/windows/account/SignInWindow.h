#pragma once
// The window where a person signs in: a steps bar across the top, a column with the mascot, a
// title, a short text and one action on the left, and a warm panel on the right that plays the
// example-drafts demo. The sign-in itself happens in the browser; the controller drives it.
//
// The object lives for the whole process; its window is made by the first show() and kept when
// closed. An off-screen render builds a fresh window that is never shown.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

#include "desktop/windows/account/SignInController.h"

namespace scrivlet::kit {
class MascotView;
class ButtonHandler;
}  // namespace scrivlet::kit

namespace scrivlet::account {

// The demo the warm panel plays: a view and its three page operations.
struct SignInDemo {
    QWidget* view = nullptr;  // handed to the panel, which owns it from then on
    std::function<void()> play;
    std::function<void()> pause;
    std::function<void()> poseForReview;
};
using SignInDemoFactory = std::function<SignInDemo()>;

inline constexpr int kWindowWidth = 980;
inline constexpr int kWindowHeight = 620;
inline constexpr int kStepsBarHeight = 52;
inline constexpr int kLeftWidth = 400;
inline constexpr double kColumnWidth = 320;

// Where the window opens on a screen's free area `area`, its frame `frame` wider and taller than
// its content: the designed size, cut down to what the area holds (a small screen gets a smaller
// window, and a minimum no larger), centred, with the whole frame inside the area. Answers the
// frame's top left corner and the content's size.
QRect placedOn(const QRect& area, QSize frame = {});

// The warm gradient behind the demo: top left to bottom right, following light and dark.
class WarmPanel final : public QWidget {
public:
    explicit WarmPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
};

class SignInWindow {
public:
    struct Options {
        std::shared_ptr<SignInAccount> account;  // the live account unless set
        SignInDemoFactory demo;                   // the example-drafts page unless set
        std::function<bool()> everCompleted;      // onboarding was ever completed here
        // A test's worker runner; ThreadStarter workers unless set.
        std::function<void(std::string, std::function<void()>)> background;
    };

    explicit SignInWindow(Options options);
    ~SignInWindow();
    SignInWindow(const SignInWindow&) = delete;
    SignInWindow& operator=(const SignInWindow&) = delete;

    void show();
    // Shows the window with a line saying why it shows.
    void showExplaining(const std::string& note);
    bool isVisible() const;
    void setOnSignedIn(std::function<void()> onSignedIn);

    // Builds a new window's content in the named stage and answers its content view (never shown).
    QWidget* renderForReview(std::string_view state);

    // The window, once made (tests read its controls by object name).
    QWidget* window() const { return window_.get(); }
    SignInController& controller() const { return *controller_; }

private:
    class Root;
    void build();
    void rebuild();
    // Sizes and places the window inside the screen's free area (see placedOn); unless `always`,
    // only when its frame sticks out.
    void fitOnScreen(bool always);
    void closing();
    QWidget* primary(const QString& title, std::function<void()> action);
    QWidget* link(const QString& title, const char* name, std::function<void()> action);
    QWidget* addressRow(const std::string& address, const std::string& copyTitle);
    QWidget* termsLine();

    Options options_;
    std::shared_ptr<SignInController> controller_;
    std::unique_ptr<QWidget> window_;
    QPointer<QWidget> column_;
    QPointer<kit::MascotView> mascot_;
    SignInDemo demo_;
    std::vector<std::shared_ptr<kit::ButtonHandler>> handlers_;
};

}  // namespace scrivlet::account
