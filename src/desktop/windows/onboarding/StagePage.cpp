/*
 * Builds a column of headline, body and an empty stage, and positions it by hand inside the page.
 * Subclasses put their own layout on the stage. The column sizes itself to its contents, so
 * place() only has to work out its position, and it runs again on every resize and layout request.
 */
#include "desktop/windows/onboarding/StagePage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/WrappingLabel.h"

namespace scrivlet::onboarding {

namespace {
constexpr double kLeading = 48;
constexpr double kTopAtLeast = 40;
constexpr double kAboveCentre = 10;
}  // namespace

QString StagePage::spokenOnArrival() const {
    // Line breaks and runs of spaces become single spaces, so a body of several paragraphs reads
    // as one line.
    const QString headline = headline_->fullText().simplified();
    const QString body = body_->fullText().simplified();
    return body.isEmpty() ? headline : headline + QLatin1Char(' ') + body;
}

StagePage::StagePage(const std::string& headline, const std::string& body, QWidget* companion, QWidget* parent)
    : OnboardingPage(parent) {
    headlineWidth_ = companion ? 330 : 500;
    column_ = new QWidget(this);
    stage_ = new QWidget;
    stage_->setFixedWidth(int(kStageWidth));

    QFont headlineFont = kit::Fonts::system(27, kit::Weight::semibold);
    headlineFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    headline_ = new kit::WrappingLabel(QString::fromStdString(headline), headlineWidth_);
    headline_->setFont(headlineFont);
    kit::Theme::bindTextColor(headline_, kit::SystemColor::label());

    body_ = new kit::WrappingLabel(QString::fromStdString(body), kStageWidth);
    body_->setFont(kit::Fonts::system(12.5));
    kit::Theme::bindTextColor(body_, kit::SystemColor::secondaryLabel());

    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    if (companion) {
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        row->addWidget(headline_, 0, Qt::AlignVCenter);
        row->addWidget(companion, 0, Qt::AlignVCenter);
        row->addStretch(1);
        stack->addLayout(row);
    } else {
        stack->addWidget(headline_, 0, Qt::AlignLeft);
    }
    stack->addWidget(body_, 0, Qt::AlignLeft);
    // The layout's own spacing already puts 12 between body and stage; 22 more make the gap 34.
    stack->addSpacing(34 - 12);
    stack->addWidget(stage_, 0, Qt::AlignLeft);
    // Keeps the column at its size hint, so longer text makes it grow.
    stack->setSizeConstraint(QLayout::SetFixedSize);
}

QSize StagePage::sizeHint() const {
    const QSize c = column_->sizeHint();
    return {int(c.width() + 2 * kLeading), int(c.height() + 2 * kTopAtLeast)};
}

void StagePage::place() {
    const QSize c = column_->sizeHint();
    // In a page 500 high, a column of 300 starts at 90; one of 440 would start at 20 and is held
    // at 40.
    const double y = std::max(kTopAtLeast, (height() - c.height()) / 2.0 - kAboveCentre);
    column_->setGeometry(int(kLeading), int(y), c.width(), c.height());
}

void StagePage::resizeEvent(QResizeEvent* e) {
    OnboardingPage::resizeEvent(e);
    place();
}

bool StagePage::event(QEvent* e) {
    // Sent when the contents change their size, which can happen without a resize of the page.
    if (e->type() == QEvent::LayoutRequest) place();
    return OnboardingPage::event(e);
}

}  // namespace scrivlet::onboarding
