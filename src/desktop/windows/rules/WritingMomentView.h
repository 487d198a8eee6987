#pragma once
// The writing moment drawn: a ring fills around the wand under which "Writing your rules…"
// stands, the steps fade in and rise one by one and are ticked off, and at the end the wand turns
// into a check mark and the heading into "Done.". The timeline is the WritingMoment's; this view
// starts it the first time it is shown in a window (a moment already started is left as it is),
// and adds the ring fill and the springs as the timeline reaches them. Reduced motion leaves the
// springs out and fades the rows a little more slowly.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/windows/rules/QuizSheetModel.h"

namespace scrivlet::rules {

class WritingMomentView final : public QWidget {
public:
    // The moment must outlive the view.
    WritingMomentView(WritingMoment& moment, double width, QWidget* parent = nullptr);
    ~WritingMomentView() override;

    QSize sizeHint() const override;

    const kit::AnimationLayer& animations() const { return animations_; }
    // What shows now: the ring's drawn fraction, the centre symbol, the heading, each row's
    // opacity and bullet symbol.
    double strokeEnd() const;
    std::string centerSymbol() const;
    QString heading() const;
    double rowOpacity(int i) const;
    std::string bullet(int i) const;

    static constexpr double kRing = 64;
    static constexpr double kFillLength = WritingMoment::kLength;
    static constexpr kit::CubicTiming kFillTiming{0.45, 0, 0.25, 1};
    // Mass 1, stiffness 25π², damping 10π: critically damped.
    static kit::Spring spring();

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;

private:
    struct Row {
        QStringList lines;
        double y = 0;
        double height = 0;
    };
    void lay();
    void follow();

    WritingMoment& moment_;
    double width_;
    bool reduce_;
    QStringList titleLines_;
    double titleY_ = 0;
    std::vector<Row> rows_;
    double height_ = 0;
    // How far the timeline was when this view last looked.
    bool filling_ = false;
    int arrived_ = 0;
    int ticked_ = 0;
    bool done_ = false;
    std::shared_ptr<WritingMomentView*> alive_;
    kit::AnimationLayer animations_;
};

}  // namespace scrivlet::rules
