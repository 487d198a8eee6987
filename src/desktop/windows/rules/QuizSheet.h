#pragma once
// The rules quiz as a sheet: the app picker and the questions one page at a time, the writing
// moment and the recap, over the QuizSheetModel. The content is 580 points wide and 660 tall, or
// less on a short screen: a wash across the top, the eyebrow and the counter, the progress track,
// the stage that holds the page (scrolling when the page is taller), and the "Back", "Not now" and
// "Continue" buttons along the bottom. Pages slide and fade in, the progress fill grows
// and the recap rows fade in on the kit's animation engine; with reduced motion pages change and
// the fill moves at once.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts/Rules.h"
#include "desktop/windows/rules/QuizSheetModel.h"

class QDialog;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace scrivlet::kit {
class PillButton;
}
namespace scrivlet::onboarding {
class PageSlide;
class ProgressTrack;
}  // namespace scrivlet::onboarding

namespace scrivlet::rules {

class QuizSheetView;

// The quiz an editor opens and keeps until it opens another.
class RulesQuiz {
public:
    explicit RulesQuiz(bool team, const std::optional<std::string>& teamName = std::nullopt);
    ~RulesQuiz();
    RulesQuiz(const RulesQuiz&) = delete;
    RulesQuiz& operator=(const RulesQuiz&) = delete;

    // Called with the rules written on reaching the writing page (also when there are none).
    std::function<void(const std::vector<Rule>&)> onFinish;

    // A window-modal sheet over `over`'s window, or a centred free window without one. A second
    // call while the window exists only brings it to the front.
    void show(QWidget* over);
    // The content posed at a page with sample answers (the first option of every question, no
    // app ticked), without a window; the caller owns it.
    std::unique_ptr<QuizSheetView> renderForReview(int page);

    QuizSheetModel& model() { return *model_; }
    QWidget* window() const;
    QuizSheetView* content() const { return content_; }

    static constexpr int kWidth = 580;
    static constexpr int kHeight = 660;
    // The shortest the sheet goes on a small screen; its stage scrolls.
    static constexpr int kMinHeight = 360;

private:
    void close();
    void tearDown();

    std::unique_ptr<QuizSheetModel> model_;
    QPointer<QDialog> window_;
    QPointer<QuizSheetView> content_;
};

// The sheet's content.
class QuizSheetView final : public QWidget {
public:
    explicit QuizSheetView(QuizSheetModel& model, QWidget* parent = nullptr);
    ~QuizSheetView() override;

    // Shows the model's current page; `animated` slides it in from the page shown before.
    void go(bool animated);
    // In a window on screen, the page takes the focus to its first answer (or says what it is and
    // hands the focus to the button that moves on).
    void focusPage();

    QLabel* counter() const { return counter_; }
    kit::PillButton* backButton() const { return back_; }
    kit::PillButton* skipButton() const { return skip_; }
    kit::PillButton* nextButton() const { return next_; }
    QLineEdit* customField() const;
    // The page showing (the newest one while a slide runs).
    QWidget* page() const { return page_; }
    QWidget* stage() const { return stage_; }
    QScrollArea* stageScroll() const { return stageScroll_; }
    // The progress fill's width now, and the width it is heading for.
    double fillWidth() const;
    double fillTarget() const { return fillTarget_; }
    bool sliding() const;
    // Render poses show every recap row at once.
    void setPosing(bool posing) { posing_ = posing; }

    static constexpr double kColumn = 516;

protected:
    void keyPressEvent(QKeyEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layOut();
    // The stage as tall as the page, or as the room it has; the page centred in it.
    void fitStage();

    void modelChanged();
    void redraw();
    QWidget* buildPage();
    QWidget* questionPage();
    QWidget* writingPage();
    QWidget* recapPage();
    void refreshNext();
    void updateHead(bool animated);

    QuizSheetModel& model_;
    bool posing_ = false;
    // What the page showing was built for.
    int shownIndex_ = -1;
    std::size_t shownQuestions_ = 0;
    std::set<int> shownPicks_;
    QWidget* stage_ = nullptr;
    QScrollArea* stageScroll_ = nullptr;
    int stageTop_ = 0;
    QWidget* page_ = nullptr;
    onboarding::PageSlide* slide_ = nullptr;
    onboarding::ProgressTrack* track_ = nullptr;
    QLabel* counter_ = nullptr;
    kit::PillButton* back_ = nullptr;
    kit::PillButton* skip_ = nullptr;
    kit::PillButton* next_ = nullptr;
    QPointer<QLineEdit> field_;
    double fillTarget_ = 0;
};

}  // namespace scrivlet::rules
