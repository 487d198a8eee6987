#pragma once
// The main window's Team tab: the team's name as the title, a banner, the people of the team with
// their rewrites, the team's rewrites over 30 days (for the owner), the first team rules with a
// way into the rules editor, a note for the team's IT staff and the team's name, which the owner
// can change.
//
// Every view() builds a new tree and starts two loads: the roster and the team's rules. The
// account's calls block on the network, so they run on a background thread; their answers come
// back through the main queue and fill the views the pane holds at that moment (nothing once the
// pane is gone). A rename is sent only when the account knows this person owns the team, and the
// name row shows only once the roster says so.
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/account/Team.h"
#include "core/account/TeamRoster.h"
#include "desktop/windows/Pane.h"
#include "desktop/windows/rules/TeamPaneModel.h"
#include "desktop/windows/rules/TeamRules.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace scrivlet::kit {
class BarSpark;
class CountUpLabel;
class HeroBanner;
class PillButton;
class WrappingLabel;
}  // namespace scrivlet::kit

namespace scrivlet::rules {

class TeamPane final : public windows::Pane {
public:
    // The calls the pane makes. Defaults: the account's own, on threads of the platform's thread
    // starter, and the desktop's browser.
    struct Calls {
        std::function<std::optional<Account::Roster>()> devices;
        std::function<std::optional<Account::Rules>()> loadRules;
        std::function<bool(const std::string&)> setTeamName;
        std::function<TeamFacts()> facts;
        std::function<void(std::function<void()>)> background;
        std::function<void(const std::string&)> openURL;

        static Calls account();
    };

    explicit TeamPane(Calls calls = Calls::account());
    ~TeamPane() override;
    TeamPane(const TeamPane&) = delete;
    TeamPane& operator=(const TeamPane&) = delete;

    // A new tree on every call; the window owns it.
    QWidget* view() override;
    bool isBuilt() const override { return !root_.isNull(); }
    bool keepsView() const override { return false; }
    void playFigures() override;
    void setCallbacks(windows::PaneCallbacks callbacks) override;

    // Set by the window: the team's rules in the editor, and the same with the team's quiz.
    std::function<void()> onEditRules;
    std::function<void()> onHouseStyle;

    // Return in the name field, or its "Save".
    void saveName();

    // What tests and renders look at (the current tree).
    struct Parts {
        QPointer<kit::WrappingLabel> title;
        QPointer<kit::HeroBanner> hero;
        QPointer<kit::WrappingLabel> status;
        QPointer<QWidget> people;
        QPointer<QWidget> rulesBox;
        QPointer<kit::CountUpLabel> teamCount;
        QPointer<kit::BarSpark> teamBars;
        QPointer<QLabel> teamCaption;
        QPointer<QLineEdit> nameField;
        QPointer<QWidget> nameRow;
        QPointer<kit::WrappingLabel> nameReadOnly;
        QPointer<kit::PillButton> editRules;
        QPointer<QWidget> privacy;
    };
    const Parts& parts() const { return parts_; }

private:
    struct Life {
        TeamPane* self;
    };
    QWidget* figures();
    QWidget* peopleCard();
    QWidget* rulesCard(const TeamFacts& facts, double width);
    QWidget* itCard(double width);
    QWidget* detailsCard(const TeamFacts& facts);
    void load();
    void loadRules();
    void fillPeople(const std::vector<TeamPaneModel::Person>& people, QWidget* footer);
    QWidget* personRow(const TeamPaneModel::Person& person, std::size_t index, long long most, double width);
    void fillRules(const std::vector<Rule>& rules);
    // Runs `work` off the main thread and `then` with its answer on the main queue while the pane lives.
    template <typename T>
    void offMain(std::function<T()> work, std::function<void(TeamPane&, T)> then);

    Calls calls_;
    std::shared_ptr<Life> life_;
    QPointer<QWidget> root_;
    Parts parts_;
    bool owner_ = false;
    bool member_ = false;
};

}  // namespace scrivlet::rules
