#pragma once
// The writing-preferences survey without widgets: five short questions about how the person
// writes (spelling, emoji, how an email opens, length, contractions), narrowed to those the rules
// quiz has not settled, one page each and a recap. A pick moves on 0.18 s later on the main
// queue; the last pick saves the answers into the writing memory (or hands them to a save of the
// owner's own). The view follows the model through its two callbacks; a test steps the delay on
// the virtual clock.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/MainQueue.h"

namespace scrivlet::onboarding {

struct SurveyOption {
    std::string label;
    std::string detail;
    std::string symbol;
    std::optional<std::string> preference;  // the sentence kept in the profile; none keeps nothing
    std::optional<std::string> recap;       // the line on the recap page; none shows no line

    bool operator==(const SurveyOption&) const = default;
};

struct SurveyQuestion {
    std::string title;
    std::string why;
    std::vector<SurveyOption> options;
    std::optional<std::string> surface;  // the surface the answer is about ("email"), none: everywhere

    bool operator==(const SurveyQuestion&) const = default;
};

class WritingSurveyModel {
public:
    using Question = SurveyQuestion;
    using Option = SurveyOption;
    using Answers = std::vector<std::pair<Question, Option>>;
    using Save = std::function<void(const Answers&)>;

    static constexpr double kAdvance = 0.18;  // from a pick to the next page
    static constexpr double kFillWidth = 476;
    static constexpr const char* kDefaultsText =
        "You picked the defaults throughout, so nothing needed saying. That is a real answer: it means there is "
        "nothing to correct.";

    // The five writing questions, in order.
    static const std::vector<Question>& writingQuestions();
    // Each writing question's title beside the title of the rules-quiz question that settles it.
    static const std::vector<std::pair<std::string, std::string>>& askedInSetup();
    // Whether a rule of the person's (the posed, else the preview, else the stored list, any app)
    // is one an answer of the paired quiz question writes, or starts as its typed answer does.
    static bool answeredInSetup(const Question& question);
    // The writing questions the rules quiz has not settled, in order.
    static std::vector<Question> unanswered();

    // No question list: the writing questions, narrowed afresh at every opening. A given list is
    // asked as it is and, with its picks, carries over from one opening to the next.
    WritingSurveyModel(std::optional<std::vector<Question>> questions, std::string recapTitle, std::string recapLede,
                       std::string doneLabel, Save save = {});
    ~WritingSurveyModel();
    WritingSurveyModel(const WritingSurveyModel&) = delete;
    WritingSurveyModel& operator=(const WritingSurveyModel&) = delete;

    // Called after the answers are saved.
    std::function<void()> onFinish;
    // The view: a page to show (the page before it, and whether to slide), and a pick to mark.
    std::function<void(int from, bool animated)> onPage;
    std::function<void(int question)> onPicked;

    bool asksWritingQuestions() const { return asksWritingQuestions_; }
    const std::vector<Question>& questions() const { return questions_; }
    const std::vector<std::optional<int>>& picked() const { return picked_; }
    int count() const { return static_cast<int>(questions_.size()); }
    int index() const { return index_; }
    bool onRecap() const { return index_ == count(); }
    const std::string& recapTitle() const { return recapTitle_; }
    const std::string& recapLede() const { return recapLede_; }
    const std::string& doneLabel() const { return doneLabel_; }

    // A new opening: the writing questions narrowed again and every pick dropped.
    void renarrow();
    // Whether a view shows the survey; without one, moves and picks only record.
    void attach(bool attached) { attached_ = attached; }
    bool attached() const { return attached_; }
    // Shows page n (0 … count − 1 a question, count the recap); anything else, or no view, does
    // nothing and answers false.
    bool go(int n, bool animated);
    // Records a pick, marks it on the page and moves on after kAdvance (the last question saves
    // first). Further picks on the page meanwhile change the answer, not the move.
    void pick(int question, int option);
    // The poses of the survey render: the questions before `page` answered with their first
    // option, the rest not; then that page (limited to 0 … count) without sliding.
    void pose(int page);

    // "Done" on the recap, else "2 of 5".
    std::string counter() const;
    // (min(index, count) + 1) / (count + 1).
    double fraction() const;
    double fillWidth() const { return kFillWidth * fraction(); }
    bool backShown() const { return index_ > 0 && !onRecap(); }
    bool skipShown() const { return !onRecap(); }
    // The recap lines of the picked answers, in question order.
    std::vector<std::string> recapLines() const;
    // The answers as the save receives them: (question, option) for every question with a pick.
    Answers answers() const;

private:
    void save();

    std::vector<Question> questions_;
    bool asksWritingQuestions_;
    Save customSave_;
    std::string recapTitle_;
    std::string recapLede_;
    std::string doneLabel_;
    int index_ = 0;
    std::vector<std::optional<int>> picked_;
    bool attached_ = false;
    // Which opening a pending move belongs to, and the question it moves on from.
    int opening_ = 0;
    std::optional<int> advancing_;
    platform::CancelHandle pendingAdvance_;
    // Set while the model lives; the delayed move holds it weakly.
    std::shared_ptr<WritingSurveyModel*> self_;
};

}  // namespace scrivlet::onboarding
