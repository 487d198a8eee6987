#pragma once
// The rules editor's pane: draws what RulesEditorModel::view() answers with the interface kit and
// hands every click and keystroke to the model. One column 964 points wide inside a 1020-point
// root: title and subtitle (left out when the pane sits inside another window), the "Just me" /
// "My team" picker, the scope note, the tabs, the list (rows, the empty state or a note), the team
// box, the add card, the status line and the quiz button. After each change the list part (and the
// add card's suggestions) is made again from the model's view; the add card (while the list takes
// additions), the status line and the quiz button stay and take the new texts. The control that had the focus, or its
// neighbour, keeps it.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/windows/rules/RulesEditorModel.h"

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace scrivlet::kit {
class WrappingLabel;
}

namespace scrivlet::rules {

class RulesQuiz;

class RulesEditorView final : public QWidget {
public:
    RulesEditorView(RulesEditorModel& model, bool embedded, QWidget* parent = nullptr);
    ~RulesEditorView() override;

    // The person's quiz, or the team's, as a sheet over the given window, or over the pane's own
    // window when given none (a free window when the pane stands in none). The quiz is kept until
    // the next one replaces it; its rules go to the person's list or the team's.
    void runSurvey(QWidget* over);
    void startTeamQuiz(QWidget* over);
    RulesQuiz* quiz() const { return quiz_.get(); }
    // When set, the quiz button and the empty state's buttons ask the owner instead of opening the
    // quizzes here.
    std::function<void()> onPersonalQuiz;
    std::function<void()> onTeamQuiz;

    // Fills the pane again from the model's view.
    void rebuild();
    // The add card's field, while the card is there.
    QLineEdit* addField() const;
    QLineEdit* editField() const { return editField_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void chainTabStops();
    QWidget* rowWidget(const RowView& row, const QString& place);
    QWidget* editWidget(const RowView& row);
    void buildLastingParts();
    void buildAddCard();
    void dropAddCard();

    RulesEditorModel& model_;
    bool embedded_;
    double listWidth_;  // the rules' column
    QVBoxLayout* column_ = nullptr;
    QVBoxLayout* list_ = nullptr;   // everything above the add card, refilled
    QHBoxLayout* chips_ = nullptr;  // the add card's suggestions, refilled
    QWidget* addCard_ = nullptr;
    kit::WrappingLabel* addTitle_ = nullptr;
    QLineEdit* addField_ = nullptr;
    kit::WrappingLabel* status_ = nullptr;
    QAbstractButton* quizButton_ = nullptr;
    QLineEdit* editField_ = nullptr;
    QString typedAdd_;  // what the add field held when its card was put away
    bool editOpen_ = false;
    std::optional<std::string> statusShown_;  // the status line as last made
    std::optional<EditorView> shown_;          // what the widgets were last built from
    TabSelector tabs_;
    std::unique_ptr<RulesQuiz> quiz_;
    // Lets a quiz's late answer find out whether this pane still exists.
    std::shared_ptr<RulesEditorView*> alive_;
};

// The empty state: the blurred collage of sample rule cards with the invitation panel over it.
QWidget* emptyHero(const HeroView& hero, double width, std::function<void()> primary, std::function<void()> team,
                   std::function<void()> byHand);

}  // namespace scrivlet::rules
