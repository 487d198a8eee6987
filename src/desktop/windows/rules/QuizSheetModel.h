#pragma once
// The rules quiz sheet without widgets: its pages (the app picker and questions, the writing page,
// the recap), the counter and progress, the buttons, the answers and the timed moves, and the
// writing moment's timeline. Delayed steps run on the main queue, so tests step them on the
// virtual clock; each holds the model weakly and does nothing once it is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts/RulesQuiz.h"
#include "platform/MainQueue.h"

namespace scrivlet::rules {

// The writing moment's timeline: rows arrive one by one, each is ticked 0.35 s later, and the
// moment ends at 4.8 s with "Done.".
class WritingMoment {
public:
    static constexpr double kLength = 4.8;
    explicit WritingMoment(std::vector<std::string> steps);
    ~WritingMoment();
    WritingMoment(const WritingMoment&) = delete;
    WritingMoment& operator=(const WritingMoment&) = delete;

    // Starts once; later calls do nothing.
    void start();
    std::function<void()> onChanged;

    const std::vector<std::string>& steps() const { return steps_; }
    // The timeline has begun (the turn after start()): the ring fills from now on.
    bool playing() const { return playing_; }
    int arrived() const { return arrived_; }
    int ticked() const { return ticked_; }
    bool done() const { return done_; }
    std::string heading() const { return done_ ? "Done." : "Writing your rules…"; }
    // When row i arrives: 0.25 + i × 4.2 / max(n, 1) seconds after the start.
    static double arrival(int i, int steps);

private:
    struct Life {
        WritingMoment* self;
    };
    void changed();
    std::vector<std::string> steps_;
    std::shared_ptr<Life> life_;
    bool started_ = false;
    bool playing_ = false;
    int arrived_ = 0;
    int ticked_ = 0;
    bool done_ = false;
};

class QuizSheetModel {
public:
    enum class Page { question, writing, recap };
    struct Forward {
        bool shown = false;
        bool enabled = false;
        std::string title;
    };

    // The team's quiz asks the team's questions; the person's starts with the app picker, ticked
    // as the stored chosen apps say.
    QuizSheetModel(bool team, const std::optional<std::string>& teamName = std::nullopt);
    ~QuizSheetModel();
    QuizSheetModel(const QuizSheetModel&) = delete;
    QuizSheetModel& operator=(const QuizSheetModel&) = delete;

    // Called once, with the rules written, on reaching the writing page.
    std::function<void(const std::vector<Rule>&)> onFinish;
    std::function<void()> onChanged;
    std::function<void()> onClose;

    bool team() const { return team_; }
    int index() const { return index_; }
    Page page() const;
    const std::vector<RulesQuizData::Question>& questions() const { return questions_; }
    const RulesQuizData::Answers& answers() const { return answers_; }
    std::string counter() const;
    double fill() const;  // the progress bar's filled fraction
    Forward forward() const;
    bool backShown() const;
    bool notNowShown() const;
    // The answer field shows when the page's custom option is picked.
    bool fieldShown() const;
    const WritingMoment* moment() const { return moment_.get(); }
    WritingMoment* moment() { return moment_.get(); }
    const std::vector<Rule>& written() const { return written_; }
    std::string recapTitle() const;
    std::string recapNote() const;
    std::vector<std::string> recapLines() const;

    void choose(int option);
    void typed(const std::string& text);
    // Return in the answer field: moves on only when the forward button is there and enabled.
    void fieldReturn();
    void advance();
    void back();
    void notNow();
    // The review pose of a page: every question before it answered with its first option, the
    // app picker left with no app ticked (narrowed without storing), then that page shown. Beyond
    // the writing page the rules are written without the writing page (and without onFinish).
    void poseForReview(int page);

private:
    struct Life {
        QuizSheetModel* self;
    };
    void go(int page);
    void narrow(bool keep);
    void startWriting();
    void changed();
    int stepCount() const;

    bool team_;
    std::vector<RulesQuizData::Question> questions_;
    RulesQuizData::Answers answers_;
    int index_ = 0;
    std::vector<Rule> written_;
    std::unique_ptr<WritingMoment> moment_;
    std::shared_ptr<Life> life_;
    platform::CancelHandle pendingMove_;
};

}  // namespace scrivlet::rules
