#pragma once
// The miniature caret panel of the demo pages: a caret panel of its own, made with the plain
// initialiser and never shown as a window, whose content is re-parented into this view, so the
// demo shows the real panel's content drawn by the same code in the working, done and asking
// phases. It comes with its own entrance (from 90 % and a fade) and exit (to 90 % and a fade).
//
// Qt cannot transform child widgets, so while the entrance or exit runs the view paints a picture
// of the content scaled about its centre at the animation's opacity, with the live content hidden;
// at rest the live content shows. Hidden (alpha 0) the content keeps still: the panel's breathing
// glow, ring, spinner and example timer stop, and they start again when it shows.
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/Enums.h"
#include "core/foundation/Models.h"
#include "core/session/RewritePanel.h"
#include "desktop/kit/Animation.h"

namespace scrivlet::panel {
class CaretPopover;
}

namespace scrivlet::onboarding {

class MiniHUD final : public QWidget {
public:
    static constexpr double kExitDuration = 0.3;

    MiniHUD(PanelLayout layout, Formality tone, QWidget* parent = nullptr);
    ~MiniHUD() override;

    void working();
    // A name that is a tone's name ("Casual", "Neutral", "Formal", any case) selects that tone;
    // any other name ("", "Done") keeps the tone.
    void done(const std::string& name, const std::vector<std::string>& added);
    void asking(const std::string& text);

    void appear();
    void leave();
    // Hides it at once: an exit in progress is dropped and the alpha becomes 0.
    void hideNow();
    // Shows it at once without animation.
    void showNow();
    // Ends the result's celebration at once, for a still picture.
    void settle();

    // --- state, as tests read it
    double alpha() const { return alpha_; }
    // The opacity drawn now (the animations over the alpha).
    double presentedOpacity() const;
    double presentedScale() const;
    bool isLeaving() const { return layer_.has("out"); }
    Formality tone() const { return tone_; }
    PanelLayout panelLayout() const { return layout_; }
    const PanelPhase& phase() const { return phase_; }
    panel::CaretPopover& panel() const { return *panel_; }
    const kit::AnimationLayer& layer() const { return layer_; }
    // Whether the live content shows (at rest and not hidden).
    bool showsLiveContent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showPhase(const PanelPhase& phase);
    void render();
    void fitToContent();
    void setAlpha(double alpha);
    void presentationChanged();
    void quiesce();
    bool transitioning() const;
    QImage pictureOfContent() const;

    std::unique_ptr<panel::CaretPopover> panel_;
    QWidget* content_ = nullptr;
    PanelLayout layout_;
    Formality tone_;
    PanelPhase phase_ = PanelPhase::done({});
    double alpha_ = 1;
    QImage picture_;  // the content while it animates
    kit::AnimationLayer layer_;
};

}  // namespace scrivlet::onboarding
