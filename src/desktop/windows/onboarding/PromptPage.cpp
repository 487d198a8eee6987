/*
 * Runs a looping demo as a chain of steps in which the end of one starts the next. run() types the
 * short request, and the end of that typing leads through two timed steps to the full prompt,
 * whose own end brings up the result. The repeating handle starts the chain again, while a second
 * handle holds the step that is waiting. play() begins with pause(), so both handles are empty and
 * the views are quiet before a new round.
 */
#include "desktop/windows/onboarding/PromptPage.h"

#include <QPointer>
#include <QVBoxLayout>

#include "desktop/kit/Fonts.h"
#include "desktop/windows/onboarding/BeforeLine.h"
#include "desktop/windows/onboarding/DemoSteps.h"
#include "desktop/windows/onboarding/DraftBox.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/TypingLabel.h"

namespace scrivlet::onboarding {

const std::vector<std::string>& PromptPage::changed() {
    static const std::vector<std::string> notes{"named the deliverable", "set a size floor"};
    return notes;
}

PromptPage::PromptPage(QWidget* parent)
    : StagePage("Turn a half-thought into a real prompt.",
                "The difference between a weak answer and a good one is usually the prompt. Lumeno writes the parts "
                "you left out.",
                nullptr, parent) {
    draft_ = new TypingLabel(kit::Fonts::system(12.5));
    before_ = new BeforeLine;
    hud_ = new MiniHUD(PanelLayout::prompt, Formality::neutral);

    auto* box = DraftBox::around(draft_, kStageWidth, 96);
    hud_->hideNow();

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* beforeRow = new QHBoxLayout;
    beforeRow->setContentsMargins(2, 0, 0, 0);
    beforeRow->addWidget(before_);
    column->addLayout(beforeRow);
    column->addSpacing(6);
    column->addWidget(box);
    column->addSpacing(14);
    column->addWidget(hud_, 0, Qt::AlignLeft);
}

PromptPage::~PromptPage() {
    for (auto* h : {&loop_, &opening_})
        if (*h) (*h)->cancel();
}

void PromptPage::play() {
    pause();
    // The first round comes from this one-shot step; the loop below supplies the repeats.
    schedule(kFirstDelay, &PromptPage::run);
    loop_ = every(this, kPeriod, [](PromptPage& page) { page.run(); });
}

void PromptPage::pause() {
    // The handles are emptied as well as cancelled, because isPlaying() and hasPendingStep() read
    // a null handle as idle.
    if (opening_) opening_->cancel(), opening_.reset();
    if (loop_) loop_->cancel(), loop_.reset();
    draft_->stop();
    hud_->hideNow();
    before_->setAlpha(0);
}

void PromptPage::poseForReview() {
    before_->show(kRequest, false);
    draft_->setInstantly(kPrompt);
    hud_->showNow();
    hud_->done("", changed());
    hud_->settle();
}

void PromptPage::schedule(double delay, void (PromptPage::*step)()) {
    if (opening_) opening_->cancel();
    opening_ = after(this, delay, [step](PromptPage& page) {
        // Emptied before the step runs: startWorking() schedules its successor, and clearing
        // afterwards would drop that new handle.
        page.opening_.reset();
        (page.*step)();
    });
}

void PromptPage::run() {
    hud_->hideNow();
    before_->setAlpha(0);
    draft_->stop();
    draft_->setInstantly("");
    // The same label types both texts, so each typing sets its own follow-up before it starts.
    draft_->onFinish = [this] { requestTyped(); };
    draft_->type(kRequest);
}

void PromptPage::requestTyped() { schedule(0.5, &PromptPage::startWorking); }

void PromptPage::startWorking() {
    hud_->working();
    hud_->appear();
    schedule(0.6, &PromptPage::typePrompt);
}

void PromptPage::typePrompt() {
    before_->show(kRequest, true);
    draft_->onFinish = [this] { promptTyped(); };
    draft_->type(kPrompt);
}

void PromptPage::promptTyped() {
    hud_->done("", changed());
    draft_->flashHighlight();
}

}  // namespace scrivlet::onboarding
