/*
 * Fills a column with sample observations on a timer. play() empties the column and waits, then
 * run() schedules one addition per text, and each addition puts a new ObservationRow into the
 * layout, where the row animates itself through its own layer. The handles of the start and of the
 * additions are kept so that pausing, replaying, posing and destruction can withdraw them.
 */
#include "desktop/windows/onboarding/LearningPage.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "core/memory/Memory.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/windows/onboarding/DemoSteps.h"

namespace scrivlet::onboarding {

namespace {
constexpr double kMarkSize = 12;
constexpr double kMarkGap = 9;
// Painter y grows downwards, so going from -6 to 0 starts a row 6 above its place and brings it
// down.
constexpr double kRise = 6;
constexpr double kRiseDuration = 0.34;
constexpr double kFadeDuration = 0.25;  // the default length of a view's implicit animation

QFont rowFont() { return kit::Fonts::system(13); }
}  // namespace

const std::array<const char*, 4> LearningPage::kObserved = {
    "You write in lower case.",
    "Your sentences are short.",
    "You never use emoji.",
    "You spell things the American way.",
};

// ---------------------------------------------------------------------------------------------

ObservationRow::ObservationRow(const std::string& text, bool animated, QWidget* parent)
    : QWidget(parent), text_(text) {
    // With a fixed policy the layout gives the row exactly its sizeHint(), so that size has to
    // hold the mark, the gap and the whole text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(text));
    layer_.setFrameCallback([this] { update(); });
    // A row without animations is complete at once: the layer then yields the fallbacks, opacity 1
    // and offset 0.
    if (animated && !kit::Motion::reduced()) {
        layer_.add("rise", kit::Animation::basic("transform.translation.y", -kRise, 0, kRiseDuration, kit::kEaseOut));
        layer_.add("fade", kit::Animation::basic("opacity", 0, 1, kFadeDuration));
    }
}

QSize ObservationRow::sizeHint() const {
    const double text = kit::Fonts::textWidth(rowFont(), QString::fromStdString(text_));
    const double line = kit::Fonts::lineHeight(rowFont());
    // The text starts at 12 + 9 = 21. Rounding up keeps its last part from being cut: a text 150.4
    // wide gives 171.4, so 172.
    return {int(std::ceil(kMarkSize + kMarkGap + text)), int(std::ceil(std::max(line, kMarkSize)))};
}

void ObservationRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presentedOpacity());
    p.translate(0, layer_.value("transform.translation.y", 0));
    kit::Symbols::drawCentered(p, "checkmark.circle.fill", QPointF(kMarkSize / 2, height() / 2.0), kMarkSize,
                               kit::Brand::marigold(), kit::Weight::semibold);
    p.setFont(rowFont());
    p.setPen(kit::SystemColor::label().resolve(this));
    p.drawText(QRectF(kMarkSize + kMarkGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromStdString(text_));
}

// ---------------------------------------------------------------------------------------------

LearningPage::LearningPage(QWidget* parent)
    : StagePage("The more you use it, the more it sounds like you.", std::string(PrivacyCopy::onboardingLearning),
                nullptr, parent) {
    auto* lead = new QLabel(QStringLiteral("For example, after a few days it might notice"));
    lead->setFont(kit::Fonts::system(12, kit::Weight::semibold));
    kit::Theme::bindTextColor(lead, kit::SystemColor::secondaryLabel());

    // The rows get a container and layout of their own, so clearRows() can empty it without
    // touching the lead line. Neither widget is given a parent here; the stage's layout adopts
    // both.
    rowsView_ = new QWidget;
    rows_ = new QVBoxLayout(rowsView_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(9);

    auto* column = new QVBoxLayout(&stage());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(11);
    column->addWidget(lead, 0, Qt::AlignLeft);
    column->addWidget(rowsView_, 0, Qt::AlignLeft);
    column->addStretch(1);
    // Holds room on the stage while there are no rows yet; the stretch above keeps the lead and
    // rows at the top.
    stage().setMinimumHeight(130);
}

LearningPage::~LearningPage() { cancelPending(); }

void LearningPage::cancelPending() {
    // The handle is dropped as well as cancelled, since hasPendingStart() goes by whether it is
    // null.
    if (opening_) opening_->cancel(), opening_.reset();
    for (auto& h : additions_) h->cancel();
    additions_.clear();
}

void LearningPage::play() {
    // Starting from a paused state means a second play() replaces the first instead of adding a
    // second set of rows.
    pause();
    opening_ = after(this, kFirstDelay, [](LearningPage& page) {
        // The start has come due, so it no longer counts as pending by the time the rows are
        // scheduled.
        page.opening_.reset();
        page.run();
    });
}

void LearningPage::pause() {
    cancelPending();
    clearRows();
}

void LearningPage::poseForReview() {
    cancelPending();
    clearRows();
    // All the rows are added in one go and unanimated, so a still picture never catches one half
    // faded.
    for (const char* text : kObserved) addRow(text, false);
}

void LearningPage::run() {
    clearRows();
    for (auto& h : additions_) h->cancel();
    additions_.clear();
    for (std::size_t i = 0; i < kObserved.size(); ++i) {
        // The delays are 0, 0.5, 1 and 1.5 s, which puts the rows at 0.3, 0.8, 1.3 and 1.8 s after
        // play(). The index is captured by value because the loop is over before the later steps
        // run.
        additions_.push_back(
            after(this, kRowInterval * double(i), [i](LearningPage& page) { page.addRow(kObserved[i], true); }));
    }
}

void LearningPage::clearRows() {
    // takeAt() hands the item over and returns null once the layout is empty, which ends the loop.
    // Deleting the item does not delete its widget, so the row goes first, while the item can
    // still name it.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void LearningPage::addRow(const std::string& text, bool animated) {
    rows_->addWidget(new ObservationRow(text, animated), 0, Qt::AlignLeft);
}

std::vector<std::string> LearningPage::rowTexts() const {
    std::vector<std::string> out;
    // Reads the layout itself, so it lists only the rows that have been added so far, in display
    // order.
    for (int i = 0; i < rows_->count(); ++i) {
        if (auto* row = dynamic_cast<ObservationRow*>(rows_->itemAt(i)->widget())) out.push_back(row->text());
    }
    return out;
}

}  // namespace scrivlet::onboarding
