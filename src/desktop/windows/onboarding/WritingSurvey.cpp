/*
 * Shows the survey in a dialog and keeps its pages in step with a WritingSurveyModel. Clicks go
 * into the model, which answers through onPage and onPicked; the view then builds the page or
 * marks the card, so the answers and the page number live in the model. One model serves all
 * openings, while each opening makes a new dialog and view. The order matters there: the model
 * narrows its questions, the view measures them as it is built, then the first page is shown.
 * Closing cuts the view off from the model before the dialog itself goes away.
 */
#include "desktop/windows/onboarding/WritingSurvey.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/onboarding/PagedSheet.h"

namespace scrivlet::onboarding {
namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont titleFont() {
    QFont f = kit::Fonts::system(27, Weight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    return f;
}

}  // namespace

// --- The content -------------------------------------------------------------------------

SurveyView::SurveyView(WritingSurveyModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model), close_(std::move(close)) {
    setFixedSize(WritingSurvey::kWidth, WritingSurvey::kHeight);
    setFocusPolicy(Qt::StrongFocus);

    const SheetHead head = makeSheetHead(this, QStringLiteral("HOW YOU WRITE"), kColumn);
    eyebrow_ = head.eyebrow;
    counter_ = head.counter;
    track_ = head.track;

    // The sheet is 410 points tall unless its tallest page needs more (a title or a why line
    // that wraps once more in this desktop's font): then it grows, so that no card is cut off.
    const int stageTop = head.stageTop;
    const int footerAt410 = WritingSurvey::kHeight - static_cast<int>(kSheetButtonBottom + kSheetButtonHeight);
    const int stageAt410 = footerAt410 - 12 - stageTop;
    // Only a shortfall counts. With 300 points of stage, say, a tallest page of 318 gives 18,
    // which the sheet's height, the footer and the stage all take on; a tallest page of 280 gives
    // 0.
    const int grow = std::max(0, tallestPage() - stageAt410);
    setFixedSize(WritingSurvey::kWidth, WritingSurvey::kHeight + grow);
    const int footerTop = footerAt410 + grow;
    stage_ = new QWidget(this);
    stage_->setGeometry(static_cast<int>(kSheetSide), stageTop, static_cast<int>(kColumn), stageAt410 + grow);

    back_ = kit::WindowKit::quietButton("Back", [this] {
        if (attached_) model_.go(model_.index() - 1, true);
    });
    skip_ = kit::WindowKit::quietButton("Not now", [this] {
        if (close_) close_();
    });
    for (kit::PillButton* b : {back_, skip_}) {
        b->setParent(this);
        b->setFixedSize(b->sizeHint().width(), static_cast<int>(kSheetButtonHeight));
    }
    back_->move(static_cast<int>(kSheetButtonSide), footerTop);
    skip_->move(WritingSurvey::kWidth - static_cast<int>(kSheetButtonSide) - skip_->width(), footerTop);

    slide_ = new PageSlide(kSlide, kSheetSlideShift);
    // The callbacks are in place before the model is attached. No page is built here: page_ stays
    // null until the model's go() or pose() runs.
    model_.onPage = [this](int from, bool animated) { showPage(from, animated); };
    model_.onPicked = [this](int question) { markPick(question); };
    model_.attach(true);
}

SurveyView::~SurveyView() {
    detach();
    delete slide_;
}

// Works once; later calls stop at the flag. This matters after a close: the old view may be
// destroyed when a new one has already set its callbacks on the same model, and clearing them
// again would leave the new view without pages.
void SurveyView::detach() {
    if (!attached_) return;
    attached_ = false;
    model_.attach(false);
    model_.onPage = nullptr;
    model_.onPicked = nullptr;
}

kit::PillButton* SurveyView::doneButton() const { return static_cast<kit::PillButton*>(done_.data()); }

double SurveyView::fillWidth() const { return track_->fillWidth(); }
bool SurveyView::sliding() const { return slide_->running(); }

std::vector<OptionCard*> SurveyView::cards() const {
    // The card has no meta-object of its own: findChildren<OptionCard*> would answer any widget.
    std::vector<OptionCard*> found;
    if (!page_) return found;
    for (QWidget* w : page_->findChildren<QWidget*>())
        if (auto* card = dynamic_cast<OptionCard*>(w)) found.push_back(card);
    return found;
}

void SurveyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SystemColor::windowBackground().resolve(this));
}

// Builds each page without a parent, lays it out at the column's width and throws it away, keeping
// the greatest height. With five questions n runs from 0 to 5, and 5 is the recap. The model's
// question list must be final before this runs, or the sheet is sized for the wrong pages.
int SurveyView::tallestPage() {
    // The recap at its longest: a line for every question (each answer's line is short).
    std::vector<std::string> longest;
    for (const auto& question : model_.questions())
        if (!question.options.empty() && question.options.front().recap) longest.push_back(*question.options.front().recap);
    int tallest = 0;
    for (int n = 0; n <= model_.count(); ++n) {
        const std::unique_ptr<QWidget> page(n == model_.count() ? recapPage(longest) : questionPage(n));
        page->setFixedWidth(static_cast<int>(kColumn));
        page->adjustSize();
        tallest = std::max(tallest, page->height());
    }
    done_ = nullptr;
    return tallest;
}

void SurveyView::showPage(int from, bool animated) {
    const int n = model_.index();
    slide_->finish();
    QWidget* old = page_;
    // Cleared before the page is built, because recapPage stores its new button here; clearing
    // afterwards would lose it.
    done_ = nullptr;
    page_ = n == model_.count() ? recapPage(model_.recapLines()) : questionPage(n);
    const bool moving = animated && !kit::Motion::reduced();
    // The first page has no predecessor, so it appears at once. The last argument is the
    // direction: true from page 1 to 2, false from 2 back to 1.
    slide_->show(stage_, page_, moving && old, n >= from);
    back_->setVisible(model_.backShown());
    skip_->setVisible(model_.skipShown());
    counter_->setText(q(model_.counter()));
    fillTarget_ = model_.fillWidth();
    track_->moveTo(fillTarget_, moving);
}

void SurveyView::markPick(int question) {
    if (question != model_.index() || !page_) return;
    const auto& pick = model_.picked()[static_cast<std::size_t>(question)];
    // Every card is set, not just the picked one, so that an earlier choice loses its mark. An
    // unanswered question holds nullopt, which equals no index.
    for (OptionCard* card : cards()) {
        card->setChosen(pick == card->index());
        card->restyle();
    }
}

QWidget* SurveyView::questionPage(int n) {
    const auto& question = model_.questions()[static_cast<std::size_t>(n)];
    const auto& pick = model_.picked()[static_cast<std::size_t>(n)];
    auto* page = new QWidget;
    SheetColumn column(page);
    column.add(sheetText(q(question.title), titleFont(), SystemColor::label(), kTextWidth), 6);
    column.add(sheetText(q(question.why), kit::Fonts::system(12.5), SystemColor::secondaryLabel(), kTextWidth), 22);
    OptionCard::Options look;
    look.width = kCardWidth;
    auto* group = new OptionGroup(q(question.title), 10);
    for (std::size_t i = 0; i < question.options.size(); ++i) {
        const auto& option = question.options[i];
        const int index = static_cast<int>(i);
        // The handler only tells the model; the mark comes back through onPicked and markPick. It
        // keeps its own n, so a late click on a page sliding away cannot count for the question
        // that replaced it.
        group->add(new OptionCard(index, q(option.label), q(option.detail), option.symbol, pick == index,
                                  [this, n](OptionCard& card) {
                                      if (attached_) model_.pick(n, card.index());
                                  },
                                  look));
    }
    column.add(group, 10);
    return page;
}

QWidget* SurveyView::recapPage(const std::vector<std::string>& lines) {
    auto* page = new QWidget;
    SheetColumn column(page);
    column.add(sheetText(q(model_.recapTitle()), titleFont(), SystemColor::label(), kTextWidth), 6);
    column.add(sheetText(q(model_.recapLede()), kit::Fonts::system(12.5), SystemColor::secondaryLabel(), kTextWidth), 20);

    // The card's rows fill its width less its 14-point insets.
    const double inner = kCardWidth - 28;
    auto* rows = new QWidget;
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(7);
    for (const auto& line : lines) stack->addWidget(new TickRow(q(line), inner, inner - 22), 0, Qt::AlignLeft);
    // No lines means nothing was answered, or no chosen option has a recap. The default text then
    // fills the card, 412 points wide, the smaller of the two limits.
    if (lines.empty())
        stack->addWidget(sheetText(QString::fromUtf8(WritingSurveyModel::kDefaultsText), kit::Fonts::system(12.5),
                                   SystemColor::secondaryLabel(), std::min(420.0, inner)),
                         0, Qt::AlignLeft);
    rows->setFixedWidth(static_cast<int>(inner));
    column.add(kit::WindowKit::card({rows}, kCardWidth, false, true), 14);

    auto* done = kit::WindowKit::filledButton(q(model_.doneLabel()), [this] {
        if (close_) close_();
    });
    done->setFixedSize(std::max(170, done->sizeHint().width()), 34);
    done_ = done;
    column.add(done, 0);
    return page;
}

// --- The survey --------------------------------------------------------------------------

WritingSurvey::WritingSurvey(std::optional<std::vector<Question>> questions, std::string recapTitle,
                             std::string recapLede, std::string doneLabel, WritingSurveyModel::Save save)
    : given_(questions),
      model_(std::make_unique<WritingSurveyModel>(std::move(questions), std::move(recapTitle), std::move(recapLede),
                                                  std::move(doneLabel), std::move(save))) {
    // The save may come after the dialog is gone; the survey itself is kept for the process.
    model_->onFinish = [this] {
        if (onFinish) onFinish();
    };
}

// The dialog is deleted here while model_ still exists, since members are destroyed after this
// body. Detaching first keeps the model from calling a dying view.
WritingSurvey::~WritingSurvey() {
    model_->onFinish = nullptr;
    if (content_) content_->detach();
    delete sheet_.data();
}

QWidget* WritingSurvey::sheet() const { return sheet_.data(); }

void WritingSurvey::show(QWidget* over) {
    if (sheet_) {
        sheet_->raise();
        sheet_->activateWindow();
        return;
    }
    // Has to come before the view, whose constructor sizes the sheet from the narrowed list.
    model_->renarrow();
    QWidget* parent = over ? over->window() : nullptr;
    // Titled, with no close button: it closes through its own buttons.
    auto* dialog = new QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString());
    sheet_ = dialog;
    content_ = new SurveyView(*model_, [this] { close(); }, dialog);
    dialog->setFixedSize(content_->size());
    // Needs the view attached, or the model refuses the move. If setup has settled every question,
    // count() is 0 and page 0 is already the recap.
    model_->go(0, false);
    // Covers a dialog that ends without close(), as with the Escape key. After close() sheet_ no
    // longer equals this dialog, so neither a second teardown nor one of a newer dialog can
    // happen.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
        if (sheet_ == dialog) tearDown();
    });
    presentSheet(dialog, parent);
    content_->setFocus(Qt::OtherFocusReason);
}

std::unique_ptr<SurveyView> WritingSurvey::renderForReview(int page) {
    // A model of its own, so that a render never disturbs an open survey.
    auto model = std::make_unique<WritingSurveyModel>(model_->asksWritingQuestions() ? std::nullopt : given_,
                                                      model_->recapTitle(), model_->recapLede(), model_->doneLabel(),
                                                      [](const WritingSurveyModel::Answers&) {});
    auto view = std::make_unique<SurveyView>(*model, nullptr);
    // Ownership passes over only after the view is built. Moving the unique_ptr leaves the model
    // at its address, so the view's model_ reference stays valid.
    view->owned_ = std::move(model);
    view->ensurePolished();
    view->owned_->pose(page);
    view->ensurePolished();
    return view;
}

// The pointer is read first because tearDown clears it. Tearing down before dialog->close() makes
// the finished handler see a different sheet_ and do nothing.
void WritingSurvey::close() {
    QDialog* dialog = sheet_.data();
    tearDown();
    if (dialog) dialog->close();
}

// Neither closes nor deletes the dialog; it only lets go of it, after which show() can open a new
// one. A delayed move already queued in the model stays queued.
void WritingSurvey::tearDown() {
    if (content_) content_->detach();
    sheet_ = nullptr;
    content_ = nullptr;
}

}  // namespace scrivlet::onboarding
