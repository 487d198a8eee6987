#pragma once
// The account block at the foot of the main window's sidebar: who is signed in (an avatar with
// the initial, the name or address and "Log out"), or a "Log in" button; above it, the team's name
// while the account belongs to a team. It rebuilds itself whenever the account changes.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/account/AccountProfile.h"
#include "desktop/kit/ButtonHandler.h"
#include "platform/Notifications.h"

class QHBoxLayout;
class QLabel;

namespace scrivlet::account {

// What the block reads of the account, and its sign-out (which blocks on the network).
class BlockAccount {
public:
    virtual ~BlockAccount() = default;
    virtual std::optional<Account::Profile> profile() = 0;
    virtual std::optional<std::string> teamName() = 0;
    virtual bool onTeam() = 0;
    virtual void signOut() = 0;
};
std::shared_ptr<BlockAccount> liveBlockAccount();

// The avatar's letter: the first grapheme cluster of the shown text, upper-cased (full mapping).
std::string avatarInitial(const std::string& shown);

class AccountBlock final : public QWidget {
public:
    struct Options {
        std::shared_ptr<BlockAccount> account;  // the live account unless set
        std::function<void()> logIn;            // shows the sign-in window
        // Runs the sign-out away from the main thread; a ThreadStarter worker unless set.
        std::function<void(std::function<void()>)> background;
    };

    explicit AccountBlock(Options options, QWidget* parent = nullptr);
    ~AccountBlock() override;

    // Refills the block from the account.
    void rebuild();

    // How many times the block was filled (the first fill included).
    int builds() const { return builds_; }

private:
    void signOut();

    Options options_;
    QHBoxLayout* stack_ = nullptr;
    QWidget* teamLine_ = nullptr;
    QLabel* teamLabel_ = nullptr;
    kit::ButtonHandlers handlers_;
    platform::Observer observer_;
    int builds_ = 0;
};

}  // namespace scrivlet::account
