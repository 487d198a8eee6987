#include "desktop/windows/rules/QuizSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/prompts/RuleGroups.h"
#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/PillButton.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/windows/onboarding/OptionCard.h"
#include "desktop/windows/onboarding/PagedSheet.h"
#include "desktop/windows/rules/WritingMomentView.h"
#include "platform/MainQueue.h"

namespace scrivlet::rules {
namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

using onboarding::kSheetButtonBottom;
using onboarding::kSheetButtonHeight;
using onboarding::kSheetButtonSide;
using onboarding::kSheetHeaderTop;
using onboarding::kSheetSide;

constexpr double kSlide = 0.24;

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont kerned(QFont f, double kern) {
    f.setLetterSpacing(QFont::AbsoluteSpacing, kern);
    return f;
}

// An app's icon at a square size: "every app" and the surfaces as symbols in the label colour,
// an app by its own picture when there is one, else its tile.
void paintAppIcon(QPainter& p, const std::string& app, const QRectF& rect, const QColor& ink) {
    if (app.empty() || app.starts_with("surface:")) {
        kit::Symbols::drawCentered(p, app.empty() ? "square.grid.2x2" : "sparkles", rect.center(), 0.8 * rect.height(), ink);
        return;
    }
    if (const auto icon = kit::AppMark::icon(app)) {
        p.drawImage(rect, *icon);
        return;
    }
    kit::AppMark::tile(app).paint(&p, rect.toRect());
}

// One app of the app picker: its icon, its name and a plus, or a check mark once ticked. To a
// screen reader it is a check box, ticked or not.
class AppTickChip final : public QAbstractButton, public kit::Accessibility::Control {
public:
    AppTickChip(const std::string& app, int option, bool on, std::function<void()> action)
        : app_(app), option_(option), on_(on) {
        const QFont measure = kit::Fonts::system(13, Weight::semibold);
        width_ = std::floor(kit::Fonts::textWidth(measure, q(app))) + 72;
        setFixedSize(static_cast<int>(width_), 34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(q(app));
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    double chipWidth() const { return width_; }
    bool ticked() const { return on_; }
    int option() const { return option_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override {
        QAccessible::State s;
        s.checkable = true;
        s.checked = on_;
        return s;
    }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const kit::Appearance a = kit::Theme::effective(this);
        const double border = on_ ? 1.5 : 1;
        const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QPainterPath shape;
        shape.addRoundedRect(box, 17 - border / 2, 17 - border / 2);
        p.fillPath(shape, on_ ? kit::withAlpha(kit::Brand::marigold(), 0.16) : kit::Brand::hudRaised().at(a, 0.55));
        p.setPen(QPen(on_ ? kit::Brand::marigold() : kit::Brand::hudRaisedEdge().resolve(a), border));
        p.drawPath(shape);
        paintAppIcon(p, app_, QRectF(10, (height() - 20) / 2.0, 20, 20), SystemColor::label().resolve(this));
        p.setFont(kit::Fonts::system(13, on_ ? Weight::semibold : Weight::regular));
        p.setPen(SystemColor::label().resolve(this));
        p.drawText(QRectF(38, 0, width() - 38 - 26, height()), Qt::AlignLeft | Qt::AlignVCenter, q(app_));
        const QColor tint = on_ ? kit::Brand::marigoldText().resolve(a) : SystemColor::tertiaryLabel().resolve(this);
        kit::Symbols::drawCentered(p, on_ ? "checkmark" : "plus", QPointF(width() - 12 - 7, height() / 2.0), 10, tint,
                                   Weight::bold);
    }

private:
    std::string app_;
    int option_;
    bool on_;
    double width_;
};

// One icon of a question's app strip, named by its tool tip.
class StripIcon final : public QWidget {
public:
    explicit StripIcon(std::string app) : app_(std::move(app)) {
        setFixedSize(22, 22);
        setToolTip(app_.empty() ? QStringLiteral("Every app") : q(app_));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintAppIcon(p, app_, QRectF(rect()), SystemColor::label().resolve(this));
    }

private:
    std::string app_;
};

// The page's group of answer cards, if it has one (the group has no meta-object of its own, so
// the toolkit's search would take any widget for it).
onboarding::OptionGroup* groupOn(QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>())
        if (auto* group = dynamic_cast<onboarding::OptionGroup*>(w)) return group;
    return nullptr;
}

QWidget* appStrip(const RulesQuizData::Question& question) {
    auto* strip = new QWidget;
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const std::vector<std::string> apps = question.apps.empty() ? std::vector<std::string>{""} : question.apps;
    for (const auto& app : apps) line->addWidget(new StripIcon(app));
    line->addSpacing(4);  // 10 after the last icon
    std::string names;
    for (const auto& app : question.apps) names += (names.empty() ? "" : ", ") + app;
    auto* label = new QLabel(question.apps.empty() ? QStringLiteral("Every app") : q(names));
    label->setFont(kit::Fonts::system(11.5));
    kit::Theme::bindTextColor(label, SystemColor::secondaryLabel());
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    line->addWidget(label, 1);
    strip->setFixedWidth(static_cast<int>(QuizSheetView::kColumn));
    return strip;
}

}  // namespace

// --- The content -------------------------------------------------------------------------

QuizSheetView::QuizSheetView(QuizSheetModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMinimumSize(RulesQuiz::kWidth, RulesQuiz::kMinHeight);
    resize(RulesQuiz::kWidth, RulesQuiz::kHeight);
    // It holds the focus only while a page is rebuilt under it, and is named for that moment.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);

    const QString eyebrow = model_.team() ? QString::fromUtf8("YOUR COMPANY’S HOUSE STYLE") : QStringLiteral("YOUR RULES");
    setAccessibleName(model_.team() ? QStringLiteral("Team rules quiz") : QStringLiteral("Rules quiz"));
    const onboarding::SheetHead head = onboarding::makeSheetHead(this, eyebrow, kColumn);
    // The eyebrow keeps 70 % of the column, the counter the rest.
    head.eyebrow->setGeometry(static_cast<int>(kSheetSide), static_cast<int>(kSheetHeaderTop), static_cast<int>(kColumn * 0.7),
                              head.lineHeight);
    counter_ = head.counter;
    counter_->setGeometry(static_cast<int>(kSheetSide + kColumn * 0.7), static_cast<int>(kSheetHeaderTop),
                          static_cast<int>(kColumn * 0.3), head.lineHeight);
    track_ = head.track;

    stageTop_ = head.stageTop;
    stageScroll_ = new QScrollArea(this);
    stageScroll_->setFrameShape(QFrame::NoFrame);
    stageScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stageScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stageScroll_->setFocusPolicy(Qt::NoFocus);
    stageScroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    stageScroll_->viewport()->setAutoFillBackground(false);
    stage_ = new QWidget;
    stage_->setAutoFillBackground(false);
    stage_->resize(static_cast<int>(kColumn), 1);
    stageScroll_->setWidget(stage_);
    stageScroll_->setWidgetResizable(false);
    // After setWidget, which gives the stage the window's background over the head's wash.
    stage_->setAutoFillBackground(false);
    // Arrows and Tab may reach an answer below the stage's fold.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && stage_->isAncestorOf(now)) stageScroll_->ensureWidgetVisible(now, 0, 8);
    });

    back_ = kit::WindowKit::quietButton("Back", [this] { model_.back(); });
    skip_ = kit::WindowKit::quietButton("Not now", [this] { model_.notNow(); });
    next_ = kit::WindowKit::filledButton("Continue", [this] { model_.advance(); });
    for (kit::PillButton* b : {back_, skip_, next_}) {
        b->setParent(this);
        b->setFixedHeight(static_cast<int>(kSheetButtonHeight));
    }
    back_->setFixedWidth(back_->sizeHint().width());

    slide_ = new onboarding::PageSlide(kSlide, onboarding::kSheetSlideShift);
    model_.onChanged = [this] { modelChanged(); };
    layOut();
}

void QuizSheetView::resizeEvent(QResizeEvent*) { layOut(); }

void QuizSheetView::layOut() {
    const int rowTop = height() - static_cast<int>(kSheetButtonBottom + kSheetButtonHeight);
    // The scroller stands in the right margin, clear of the column.
    stageScroll_->setGeometry(static_cast<int>(kSheetSide), stageTop_, width() - static_cast<int>(kSheetSide) - 6,
                              std::max(0, rowTop - 12 - stageTop_));
    back_->move(static_cast<int>(kSheetButtonSide), rowTop);
    fitStage();
    refreshNext();
}

void QuizSheetView::fitStage() {
    const int room = stageScroll_->height();
    const int tall = page_ ? page_->height() : 0;
    stage_->resize(static_cast<int>(kColumn), std::max(room, tall));
    if (page_ && !slide_->running()) page_->move(page_->x(), std::max(0, (stage_->height() - tall) / 2));
}

void QuizSheetView::focusPage() {
    if (!page_ || !window()->isVisible()) return;
    if (model_.page() == QuizSheetModel::Page::question) {
        if (field_) return;  // the answer field takes it on the next turn
        if (auto* group = groupOn(page_)) {
            if (onboarding::OptionCard* stop = group->tabStop()) stop->setFocus(Qt::OtherFocusReason);
            return;
        }
        for (auto* button : page_->findChildren<QAbstractButton*>())
            if (dynamic_cast<AppTickChip*>(button)) {
                button->setFocus(Qt::OtherFocusReason);
                return;
            }
        return;
    }
    // The writing page and the recap say their heading; the focus waits on the way on.
    if (model_.page() == QuizSheetModel::Page::recap)
        kit::Accessibility::announce(this, q(model_.recapTitle()) + QLatin1Char(' ') + q(model_.recapNote()));
    if (next_->isVisible() && next_->isEnabled()) next_->setFocus(Qt::OtherFocusReason);
    else setFocus(Qt::OtherFocusReason);
}

QuizSheetView::~QuizSheetView() {
    model_.onChanged = nullptr;
    delete slide_;
}

QLineEdit* QuizSheetView::customField() const { return field_.data(); }

double QuizSheetView::fillWidth() const { return track_->fillWidth(); }
bool QuizSheetView::sliding() const { return slide_->running(); }

void QuizSheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SystemColor::windowBackground().resolve(this));
}

void QuizSheetView::modelChanged() {
    const bool question = model_.page() == QuizSheetModel::Page::question;
    if (model_.index() != shownIndex_ || model_.questions().size() != shownQuestions_) {
        go(true);
    } else if (question && model_.answers().picked[static_cast<std::size_t>(model_.index())] != shownPicks_) {
        redraw();
    } else {
        refreshNext();
    }
}

QWidget* QuizSheetView::buildPage() {
    switch (model_.page()) {
        case QuizSheetModel::Page::question: return questionPage();
        case QuizSheetModel::Page::writing: return writingPage();
        case QuizSheetModel::Page::recap: return recapPage();
    }
    return nullptr;
}

void QuizSheetView::go(bool animated) {
    const int from = shownIndex_;
    QWidget* old = page_;
    slide_->finish();
    shownIndex_ = model_.index();
    shownQuestions_ = model_.questions().size();
    const bool question = model_.page() == QuizSheetModel::Page::question;
    shownPicks_ = question ? model_.answers().picked[static_cast<std::size_t>(shownIndex_)] : std::set<int>{};
    field_ = nullptr;
    page_ = buildPage();
    slide_->show(stage_, page_, animated && !kit::Motion::reduced() && !posing_ && old, shownIndex_ >= from);
    fitStage();
    stageScroll_->verticalScrollBar()->setValue(0);
    back_->setVisible(model_.backShown());
    skip_->setVisible(model_.notNowShown());
    refreshNext();
    updateHead(animated);
    focusPage();
}

void QuizSheetView::redraw() {
    if (field_) model_.typed(field_->text().toStdString());
    // The chip or card just picked goes with the old page: the focus waits on the sheet meanwhile
    // (not passed along to the first one) and comes back to the chip or card of the same option.
    std::optional<int> focusedChip;
    std::optional<int> focusedCard;
    if (page_)
        for (QWidget* w : page_->findChildren<QWidget*>()) {
            if (!w->hasFocus()) continue;
            if (auto* chip = dynamic_cast<AppTickChip*>(w)) focusedChip = chip->option();
            if (auto* card = dynamic_cast<onboarding::OptionCard*>(w)) focusedCard = card->index();
        }
    if (focusedChip || focusedCard) setFocus(Qt::OtherFocusReason);
    const int scrolled = stageScroll_->verticalScrollBar()->value();
    slide_->finish();
    shownPicks_ = model_.answers().picked[static_cast<std::size_t>(model_.index())];
    field_ = nullptr;
    page_ = buildPage();
    slide_->show(stage_, page_, false, true);
    fitStage();
    stageScroll_->verticalScrollBar()->setValue(scrolled);
    refreshNext();
    if (model_.questions()[static_cast<std::size_t>(model_.index())].picksApps) updateHead(true);
    QWidget* again = nullptr;
    if (focusedChip)
        for (auto* button : page_->findChildren<QAbstractButton*>())
            if (auto* chip = dynamic_cast<AppTickChip*>(button); chip && chip->option() == *focusedChip) again = chip;
    if (focusedCard)
        if (auto* group = groupOn(page_)) again = group->card(*focusedCard);
    if (again) {
        again->setFocus(Qt::OtherFocusReason);
        kit::Accessibility::checkedChanged(again);
    }
}

QWidget* QuizSheetView::questionPage() {
    const auto at = static_cast<std::size_t>(model_.index());
    const auto& question = model_.questions()[at];
    const auto& picked = model_.answers().picked[at];
    auto* page = new QWidget;
    onboarding::SheetColumn column(page);
    if (!question.picksApps) column.add(appStrip(question), 8);
    column.add(onboarding::sheetText(q(question.title), kerned(kit::Fonts::system(22, Weight::bold), -0.7), SystemColor::label(), kColumn), 6);
    column.add(onboarding::sheetText(q(question.why), kit::Fonts::system(12.5), SystemColor::secondaryLabel(), kColumn), 18);

    if (question.picksApps) {
        auto* chips = new QWidget;
        auto* rows = new QVBoxLayout(chips);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        QHBoxLayout* row = nullptr;
        double running = 0;
        for (std::size_t i = 0; i < question.options.size(); ++i) {
            const int option = static_cast<int>(i);
            auto* chip = new AppTickChip(question.options[i].label, option, picked.count(option) > 0,
                                         [this, option] { model_.choose(option); });
            if (!row || running + chip->chipWidth() > kColumn) {
                row = new QHBoxLayout;
                row->setSpacing(8);
                rows->addLayout(row);
                running = 0;
            }
            row->addWidget(chip);
            running += chip->chipWidth() + 8;
        }
        for (int r = 0; r < rows->count(); ++r)
            if (auto* line = qobject_cast<QHBoxLayout*>(rows->itemAt(r)->layout())) line->addStretch(1);
        chips->setFixedWidth(static_cast<int>(kColumn));
        column.add(chips, 8);
    } else {
        auto* group = new onboarding::OptionGroup(q(question.title), 8);
        for (std::size_t i = 0; i < question.options.size(); ++i) {
            const auto& option = question.options[i];
            const int index = static_cast<int>(i);
            onboarding::OptionCard::Options look;
            look.width = kColumn;
            look.compact = true;
            look.checkbox = question.multi;
            group->add(new onboarding::OptionCard(index, q(option.label), q(option.detail), option.symbol,
                                                  picked.count(index) > 0,
                                                  [this](onboarding::OptionCard& card) { model_.choose(card.index()); }, look));
        }
        column.add(group, 8);
    }

    if (model_.fieldShown()) {
        const auto custom = std::find_if(question.options.begin(), question.options.end(),
                                         [](const auto& o) { return o.custom.has_value(); });
        auto* field = new QLineEdit(q(model_.answers().typed[at]));
        field->setFont(kit::Fonts::system(14));
        field->setPlaceholderText(q(custom->custom->placeholder));
        field->setFixedWidth(static_cast<int>(kColumn));
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { model_.typed(text.toStdString()); });
        connect(field, &QLineEdit::returnPressed, this, [this] { model_.fieldReturn(); });
        column.add(field, 0);
        field_ = field;
        // Focus on the next turn, once the page stands in the window.
        platform::MainQueue::current().post([weak = QPointer<QLineEdit>(field)] {
            if (weak) weak->setFocus(Qt::OtherFocusReason);
        });
    }
    return page;
}

QWidget* QuizSheetView::writingPage() {
    WritingMoment* moment = model_.moment();
    if (!moment) return new QWidget;
    return new WritingMomentView(*moment, kColumn);
}

QWidget* QuizSheetView::recapPage() {
    auto* page = new QWidget;
    onboarding::SheetColumn column(page);
    column.add(onboarding::sheetText(q(model_.recapTitle()), kerned(kit::Fonts::system(27, Weight::semibold), -0.7), SystemColor::label(),
                         kColumn),
               6);
    column.add(onboarding::sheetText(q(model_.recapNote()), kit::Fonts::system(12.5), SystemColor::secondaryLabel(), kColumn), 12);
    const auto lines = model_.recapLines();
    if (!lines.empty()) {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setAttribute(Qt::WA_TranslucentBackground);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(7);
        for (std::size_t i = 0; i < lines.size(); ++i)
            rows->addWidget(new onboarding::TickRow(q(lines[i]), kColumn - 16, 480,
                                                   posing_ ? std::nullopt : std::optional<double>(0.25 + 0.3 * static_cast<double>(i))),
                          0, Qt::AlignLeft);
        rows->addStretch(1);
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFixedSize(static_cast<int>(kColumn),
                             static_cast<int>(std::min(320.0, 24.0 * static_cast<double>(lines.size()) + 8)));
        column.add(scroll, 0);
    }
    return page;
}

void QuizSheetView::refreshNext() {
    const auto f = model_.forward();
    next_->setText(q(f.title));
    next_->setVisible(f.shown);
    next_->setEnabled(f.enabled);
    next_->setFixedWidth(next_->sizeHint().width());
    const int rowTop = height() - static_cast<int>(kSheetButtonBottom + kSheetButtonHeight);
    next_->move(width() - static_cast<int>(kSheetButtonSide) - next_->width(), rowTop);
    skip_->setFixedWidth(skip_->sizeHint().width());
    skip_->move(next_->x() - 10 - skip_->width(), rowTop);
}

void QuizSheetView::updateHead(bool animated) {
    counter_->setText(q(model_.counter()));
    fillTarget_ = kColumn * model_.fill();
    track_->moveTo(fillTarget_, animated && !kit::Motion::reduced() && !posing_);
}

void QuizSheetView::keyPressEvent(QKeyEvent* e) {
    // Return presses "Continue" when it is there and enabled; the answer field answers its own.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !qobject_cast<QLineEdit*>(focusWidget())) {
        if (next_->isVisible() && next_->isEnabled()) model_.advance();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- The quiz ----------------------------------------------------------------------------

RulesQuiz::RulesQuiz(bool team, const std::optional<std::string>& teamName)
    : model_(std::make_unique<QuizSheetModel>(team, teamName)) {
    model_->onFinish = [this](const std::vector<Rule>& rules) {
        if (onFinish) onFinish(rules);
    };
    model_->onClose = [this] { close(); };
}

RulesQuiz::~RulesQuiz() {
    model_->onClose = nullptr;
    model_->onFinish = nullptr;
    delete window_.data();
    delete content_.data();
}

QWidget* RulesQuiz::window() const { return window_.data(); }

void RulesQuiz::show(QWidget* over) {
    if (window_) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    QWidget* parent = over ? over->window() : nullptr;
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The title names the sheet to a screen reader (the sheet itself draws its heading).
    dialog->setWindowTitle(model_->team() ? QStringLiteral("Team rules quiz") : QStringLiteral("Rules quiz"));
    content_ = new QuizSheetView(*model_, dialog);
    auto* fill = new QVBoxLayout(dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(content_);
    // As wide as the sheet; as tall as it, or as the screen leaves room for (presentSheet fits it).
    dialog->setMinimumSize(kWidth, kMinHeight);
    dialog->setMaximumSize(kWidth, kHeight);
    dialog->resize(kWidth, kHeight);
    content_->go(false);
    window_ = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog] {
        if (window_ == dialog) tearDown();
    });
    onboarding::presentSheet(dialog, parent);
    content_->focusPage();
}

std::unique_ptr<QuizSheetView> RulesQuiz::renderForReview(int page) {
    model_->poseForReview(page);
    auto view = std::make_unique<QuizSheetView>(*model_);
    view->setPosing(true);
    view->go(false);
    view->ensurePolished();
    return view;
}

void RulesQuiz::close() {
    if (QDialog* dialog = window_.data()) {
        tearDown();
        dialog->close();
        return;
    }
    tearDown();
}

void RulesQuiz::tearDown() {
    window_ = nullptr;
    content_ = nullptr;
}

}  // namespace scrivlet::rules
