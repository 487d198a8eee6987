#pragma once
// The rules editor as the program holds it: one object for the life of the process, owning the
// editor's model and its pane, which it builds once and keeps (the main window moves the same
// view into every content build). It opens the person's and the team's rules quizzes and turns
// the pane to the team's list for the main window's routes.
//
// The quizzes open as the pane's own sheets unless another sheet is installed through
// `setQuizSheet` (the tests install one that records what was asked).
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "core/prompts/Rules.h"
#include "desktop/windows/rules/RulesEditorModel.h"

class QWidget;

namespace scrivlet::rules {

class RulesEditorView;

class RulesEditor : public std::enable_shared_from_this<RulesEditor> {
public:
    // Opens a quiz as a sheet over a window (none: a window of its own) and calls `onFinish` once
    // with the rules its answers wrote.
    using QuizSheet = std::function<void(bool team, QWidget* over, std::function<void(std::vector<Rule>)> onFinish)>;

    static std::shared_ptr<RulesEditor> create(RulesEditorModel::Options options = {});
    ~RulesEditor();
    RulesEditor(const RulesEditor&) = delete;
    RulesEditor& operator=(const RulesEditor&) = delete;

    // Set before the first pane(): the pane sits inside another window's pane (no title).
    void setEmbedded(bool embedded) { embedded_ = embedded; }
    void setQuizSheet(QuizSheet sheet) { quizSheet_ = std::move(sheet); }

    // Builds the pane on the first call; the same view afterwards. The editor owns it while no
    // window holds it.
    QWidget* pane();
    bool isBuilt() const { return !view_.isNull(); }

    // The person's rules quiz over a window (none: over the pane's window).
    void runSurvey(QWidget* over);
    // The team's list, and the team's rules quiz over a window.
    void showTeamList();
    void startTeamQuiz(QWidget* over);

    RulesEditorModel& model() { return model_; }
    RulesEditorView* view() const;

private:
    explicit RulesEditor(RulesEditorModel::Options options);
    void openQuiz(bool team, QWidget* over);

    RulesEditorModel model_;
    QPointer<QWidget> view_;
    bool embedded_ = false;
    QuizSheet quizSheet_;
};

}  // namespace scrivlet::rules
