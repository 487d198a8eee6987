#pragma once
// A captioned progress bar: a 6-point track with a fill, a caption under it and a note at the
// right end of the caption line. Its owner sets the fill's width and colour and both texts.
#include <QLabel>
#include <QWidget>

#include "desktop/kit/LayerView.h"

namespace scrivlet::kit {

class UsageBar final : public QWidget {
public:
    static constexpr int kCaptionGap = 7;   // from the track to the caption
    static constexpr int kMinimumNoteGap = 8;  // kept between the caption and the note

    explicit UsageBar(QWidget* parent = nullptr);

    LayerView& track() { return *track_; }
    LayerView& fill() { return *fill_; }
    QLabel& caption() { return *caption_; }
    QLabel& note() { return *note_; }

    double fillWidth() const { return fillWidth_; }
    void setFillWidth(double width);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    LayerView* track_;
    LayerView* fill_;
    QLabel* caption_;
    QLabel* note_;
    double fillWidth_ = 0;
};

}  // namespace scrivlet::kit
