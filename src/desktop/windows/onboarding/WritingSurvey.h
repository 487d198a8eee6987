#pragma once
// The writing-preferences survey as a small paged dialog of 540 × 410 points (taller only when a
// page needs it): a wash across the
// top, the eyebrow "HOW YOU WRITE" and the page counter, the progress track, the stage with one
// page per question (three option cards) and the recap, and "Back" and "Not now" at the foot.
// The main window owns one for the life of the process and opens it window-modal over itself (a
// centred window of its own without one); pages slide and the fill grows on the kit's animation
// engine, at once with reduced motion. Main thread only.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/windows/onboarding/WritingSurveyModel.h"

class QDialog;
class QLabel;

namespace scrivlet::kit {
class PillButton;
}

namespace scrivlet::onboarding {

class OptionCard;
class PageSlide;
class ProgressTrack;
class SurveyView;

class WritingSurvey {
public:
    using Question = SurveyQuestion;
    using Option = SurveyOption;
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 410;

    // No question list: the writing questions that the rules quiz has not settled, narrowed at
    // every opening. No save: the answers go into the writing memory.
    WritingSurvey(std::optional<std::vector<Question>> questions, std::string recapTitle, std::string recapLede,
                  std::string doneLabel, WritingSurveyModel::Save save = {});
    ~WritingSurvey();
    WritingSurvey(const WritingSurvey&) = delete;
    WritingSurvey& operator=(const WritingSurvey&) = delete;

    // Called after the answers are saved (also when the survey was closed meanwhile).
    std::function<void()> onFinish;

    // Opens the survey on its first page, window-modal over `over`'s window, or centred on its
    // own without one. While it is open, only brings it to the front.
    void show(QWidget* over);
    // The content posed on a page (the questions before it answered with their first option; a
    // page beyond the last is the recap), laid out, without a window; the caller owns it.
    std::unique_ptr<SurveyView> renderForReview(int page);

    WritingSurveyModel& model() { return *model_; }
    // The open dialog and its content; none while closed.
    QWidget* sheet() const;
    SurveyView* content() const { return content_.data(); }

private:
    void close();
    void tearDown();

    std::optional<std::vector<Question>> given_;
    std::unique_ptr<WritingSurveyModel> model_;
    QPointer<QDialog> sheet_;
    QPointer<SurveyView> content_;
};

// The survey's content, following its model.
class SurveyView final : public QWidget {
public:
    // `close` runs for "Not now" and the recap's button.
    SurveyView(WritingSurveyModel& model, std::function<void()> close, QWidget* parent = nullptr);
    ~SurveyView() override;

    // Lets go of the model: no more pages or picks reach this view.
    void detach();

    QLabel* eyebrow() const { return eyebrow_; }
    QLabel* counter() const { return counter_; }
    kit::PillButton* backButton() const { return back_; }
    kit::PillButton* skipButton() const { return skip_; }
    // The recap's button, while the recap shows.
    kit::PillButton* doneButton() const;
    QWidget* stage() const { return stage_; }
    // The page showing (the newest one while a slide runs).
    QWidget* page() const { return page_; }
    // The option cards of the page showing.
    std::vector<OptionCard*> cards() const;
    double fillWidth() const;
    double fillTarget() const { return fillTarget_; }
    bool sliding() const;

    static constexpr double kColumn = WritingSurveyModel::kFillWidth;  // the track's and the stage's width
    static constexpr double kCardWidth = 440;
    static constexpr double kTextWidth = 430;
    static constexpr double kSlide = 0.22;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showPage(int from, bool animated);
    void markPick(int question);
    QWidget* questionPage(int n);
    QWidget* recapPage(const std::vector<std::string>& lines);
    int tallestPage();

    WritingSurveyModel& model_;
    bool attached_ = true;
    std::function<void()> close_;
    QLabel* eyebrow_ = nullptr;
    QLabel* counter_ = nullptr;
    ProgressTrack* track_ = nullptr;
    QWidget* stage_ = nullptr;
    QWidget* page_ = nullptr;
    PageSlide* slide_ = nullptr;
    kit::PillButton* back_ = nullptr;
    kit::PillButton* skip_ = nullptr;
    QPointer<QWidget> done_;
    double fillTarget_ = 0;
    // The render's own model, when the view was made for one.
    std::unique_ptr<WritingSurveyModel> owned_;
    friend class WritingSurvey;
};

}  // namespace scrivlet::onboarding
