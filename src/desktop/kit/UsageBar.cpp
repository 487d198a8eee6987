#include "desktop/kit/UsageBar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/kit/Brand.h"

namespace scrivlet::kit {

UsageBar::UsageBar(QWidget* parent)
    : QWidget(parent), track_(new LayerView), fill_(new LayerView(track_)), caption_(new QLabel), note_(new QLabel) {
    track_->setFixedHeight(6);
    track_->setCornerRadius(3);
    track_->setFill(Brand::hudTrack());
    fill_->setCornerRadius(3);
    caption_->setFont(Fonts::system(11.5, Weight::medium));
    Theme::bindTextColor(caption_, SystemColor::label());
    note_->setFont(Fonts::system(11));
    Theme::bindTextColor(note_, SystemColor::secondaryLabel());

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(kMinimumNoteGap);
    line->addWidget(caption_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(note_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCaptionGap);
    column->addWidget(track_);
    column->addLayout(line);
    setFillWidth(0);
}

void UsageBar::setFillWidth(double width) {
    fillWidth_ = width;
    fill_->setGeometry(0, 0, static_cast<int>(std::lround(width)), 6);
}

void UsageBar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    setFillWidth(fillWidth_);
}

}  // namespace scrivlet::kit
