/*
 * Plays a scripted demo of a follow-up request on a row of drawn keys, a small panel and a draft.
 * Unlike a chain of steps, run() queues the whole script at once, with each delay counted from the
 * start of the run. The handles gather in a list that is emptied before the next run and by
 * pause(). Only the closing result waits for an event, the end of the second typing, instead of a
 * time.
 */
#include "desktop/windows/onboarding/TabPage.h"

#include <QPointer>
#include <QVBoxLayout>

#include "core/text/Unicode.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeyboardLabels.h"
#include "desktop/windows/onboarding/BeforeLine.h"
#include "desktop/windows/onboarding/DemoSteps.h"
#include "desktop/windows/onboarding/DraftBox.h"
#include "desktop/windows/onboarding/KeyCapView.h"
#include "desktop/windows/onboarding/MiniHUD.h"
#include "desktop/windows/onboarding/TypingLabel.h"
#include "platform/KeyboardLayout.h"

namespace scrivlet::onboarding {

namespace {
constexpr std::uint16_t kRightOfTab = 12;
constexpr double kKeyGap = 8;
constexpr double kNeighbourAlpha = 0.35;

std::string tabLabel() {
    const auto layout = platform::KeyboardLayout::current();
    // An ISO keyboard gets the arrow symbol; other layouts, or none found, get the word.
    return layout && layout->isISO() ? "\u21E5" : "tab";
}
}  // namespace

TabPage::TabPage(QWidget* parent)
    : StagePage("Not quite right? Press Tab and say how.",
                "After a rewrite, press Tab and type what you want: shorter, friendlier, in English, add a deadline. "
                "Press Return and it rewrites again with your note.",
                nullptr, parent) {
    draft_ = new TypingLabel(kit::Fonts::system(12.5));
    hud_ = new MiniHUD(PanelLayout::register_, Formality::neutral);
    before_ = new BeforeLine(2);

    // The key row: the key above Tab, Tab below it, the key right of Tab beside it; the neighbours
    // faint, so Tab stands out among the user's own keys.
    auto* keys = new QWidget;
    const double m = KeyCapView::kMargin;
    aboveKey_ = new KeyCapView(kit::KeyboardLabels::aboveTab(), 44, 38, keys);
    tabKey_ = new KeyCapView(tabLabel(), 76, 38, keys);
    // A layout that yields no character for this key falls back to Q.
    rightKey_ = new KeyCapView(kit::KeyboardLabels::character(kRightOfTab).value_or("Q"), 44, 38, keys);
    aboveKey_->move(0, 0);
    tabKey_->move(0, int(38 + kKeyGap));
    // Tab is 76 wide and the gap 8, so this key starts at 84; the lower row starts at 38 + 8 = 46.
    rightKey_->move(int(76 + kKeyGap), int(38 + kKeyGap));
    aboveKey_->setAlpha(kNeighbourAlpha);
    rightKey_->setAlpha(kNeighbourAlpha);
    // The views overlap by their margins, so Tab goes on top to keep its glow uncovered.
    tabKey_->raise();
    keys->setFixedSize(int(76 + kKeyGap + 44 + 2 * m), int(2 * 38 + kKeyGap + 2 * m));

    auto* card = DraftBox::around(draft_, kStageWidth, 60);

    hud_->hideNow();

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hud_, 0, Qt::AlignLeft);
    column->addSpacing(12);
    column->addWidget(before_);
    column->addSpacing(6);
    column->addWidget(card);
    // The caps' views reach a margin beyond the keys, room for their glow.
    column->addSpacing(int(12 - m));
    // The keys line up with the card's edge; the glow's margin left of them is cut.
    auto* holder = new QWidget;
    // Narrower by the same margin that the move below pushes out of the holder, where a child is
    // clipped.
    holder->setFixedSize(keys->width() - int(m), keys->height());
    keys->setParent(holder);
    keys->move(int(-m), 0);
    column->addWidget(holder, 0, Qt::AlignLeft);
    column->addStretch(1);
}

TabPage::~TabPage() {
    if (loop_) loop_->cancel();
    cancelSteps();
}

void TabPage::cancelSteps() {
    // The list also keeps steps that have already run, so cancel() reaches those as well.
    for (auto& step : steps_) step->cancel();
    steps_.clear();
}

void TabPage::at(double delay, std::function<void(TabPage&)> action) { steps_.push_back(after(this, delay, action)); }

void TabPage::play() {
    pause();
    // The first run starts at once; the loop brings the repeats.
    run();
    loop_ = every(this, kPeriod, [](TabPage& page) { page.run(); });
}

void TabPage::pause() {
    if (loop_) loop_->cancel(), loop_.reset();
    cancelSteps();
    draft_->stop();
    hud_->hideNow();
    before_->setAlpha(0);
}

void TabPage::poseForReview() {
    before_->show(kDraft, false);
    draft_->setInstantly(kRewrite);
    hud_->showNow();
    hud_->done(kRegister, {});
    hud_->settle();
}

void TabPage::run() {
    cancelSteps();
    // A run cut off between 1.0 and 2.4 s did not reach the step that clears the emphasis, so it
    // is cleared here.
    tabKey_->setEmphasised(false);
    before_->setAlpha(0);
    draft_->stop();
    draft_->setInstantly(kDraft);
    hud_->done(kRegister, {});
    hud_->appear();

    at(1.0, [](TabPage& p) { p.tabKey_->setEmphasised(true); });
    at(1.3, [](TabPage& p) {
        p.tabKey_->tap(0);
        p.hud_->asking("");
    });
    // One step for each of the 7 letters of the instruction: "s" at 2.0 s, "sh" at 2.09 s and the
    // whole word at 2.54 s. A different instruction needs a matching count.
    for (std::size_t i = 0; i < 7; ++i) {
        const std::string typed(text::graphemePrefix(kInstruction, i + 1));
        at(2.0 + 0.09 * double(i), [typed](TabPage& p) { p.hud_->asking(typed); });
    }
    // Fires by its delay, not by its place in the list: the key dims while the last letters are
    // still being typed.
    at(2.4, [](TabPage& p) { p.tabKey_->setEmphasised(false); });
    at(3.1, [](TabPage& p) { p.hud_->working(); });
    at(3.8, [](TabPage& p) {
        p.before_->show(kDraft, true);
        // Set before type(), so the result appears when the text is complete, however long the
        // typing takes.
        p.draft_->onFinish = [&p] {
            p.hud_->done(kRegister, {});
            p.draft_->flashHighlight();
        };
        p.draft_->type(kRewrite);
    });
    // Leaves 0.9 s before the loop starts the next run at 9.5 s.
    at(8.6, [](TabPage& p) { p.hud_->leave(); });
}

}  // namespace scrivlet::onboarding
