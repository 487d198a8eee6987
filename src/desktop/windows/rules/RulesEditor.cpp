#include "desktop/windows/rules/RulesEditor.h"

#include <QWidget>

#include "desktop/render/RenderHarness.h"
#include "desktop/windows/rules/RulesEditorView.h"
#include "platform/Defaults.h"

namespace scrivlet::rules {

std::shared_ptr<RulesEditor> RulesEditor::create(RulesEditorModel::Options options) {
    return std::shared_ptr<RulesEditor>(new RulesEditor(std::move(options)));
}

RulesEditor::RulesEditor(RulesEditorModel::Options options) : model_(std::move(options)) {}

RulesEditor::~RulesEditor() {
    // A view no window holds is the editor's; one a window still holds goes with that window.
    if (view_ && !view_->parent()) delete view_.data();
}

RulesEditorView* RulesEditor::view() const { return static_cast<RulesEditorView*>(view_.data()); }

QWidget* RulesEditor::pane() {
    if (view_) return view_;
    auto* view = new RulesEditorView(model_, embedded_);
    std::weak_ptr<RulesEditor> weak = weak_from_this();
    view->onPersonalQuiz = [weak] {
        if (auto self = weak.lock()) self->runSurvey(nullptr);
    };
    view->onTeamQuiz = [weak] {
        if (auto self = weak.lock()) self->startTeamQuiz(nullptr);
    };
    render::layOut(*view);
    view_ = view;
    return view;
}

void RulesEditor::runSurvey(QWidget* over) { openQuiz(false, over); }

void RulesEditor::showTeamList() { model_.showTeamList(); }

void RulesEditor::startTeamQuiz(QWidget* over) { openQuiz(true, over); }

void RulesEditor::openQuiz(bool team, QWidget* over) {
    if (!quizSheet_) {
        // The pane's own quiz sheet: its answers go straight to the model.
        pane();
        if (team) view()->startTeamQuiz(over);
        else view()->runSurvey(over);
        return;
    }
    if (!over && view_) over = view_->window() != view_.data() ? view_->window() : nullptr;
    std::weak_ptr<RulesEditor> weak = weak_from_this();
    quizSheet_(team, over, [weak, team](std::vector<Rule> rules) {
        auto self = weak.lock();
        if (!self) {
            // The person's answers are theirs whether or not the editor is still there.
            if (team) return;
            for (const auto& rule : rules) PersonalRules::add(rule.text, rule.app);
            platform::Defaults::standard().setBool(kIntroOfferedKey, true);
            return;
        }
        if (team) self->model_.teamQuizFinished(rules);
        else self->model_.personalQuizFinished(rules);
    });
}

}  // namespace scrivlet::rules
