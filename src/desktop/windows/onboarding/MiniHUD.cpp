/*
 * Embeds the content of a caret panel it owns and switches between the live content and a painted
 * picture of it. Each phase change goes through showPhase() and render(), which hand phase, layout
 * and tone to the panel and then adopt the content's size. alpha_ is the visibility at rest and
 * the layer holds the entrance or exit over it; presentationChanged() decides from both whether
 * the live content shows.
 */
#include "desktop/windows/onboarding/MiniHUD.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>

#include "core/text/Unicode.h"
#include "desktop/kit/Appearance.h"
#include "desktop/panel/CaretPopover.h"
#include "desktop/windows/onboarding/DemoSteps.h"

namespace scrivlet::onboarding {

namespace {
constexpr double kFrom = 0.9;
constexpr kit::Spring kEntrance{1, 341, 37};
constexpr double kFadeIn = 0.26;
constexpr kit::CubicTiming kExitTiming{0.4, 0, 0.7, 0.2};
// The exit is one group of two animations: the scale under "out", the fade beside it.
constexpr const char* kOut = "out";
constexpr const char* kOutFade = "out.opacity";
}  // namespace

MiniHUD::MiniHUD(PanelLayout layout, Formality tone, QWidget* parent)
    : QWidget(parent), panel_(std::make_unique<panel::CaretPopover>()), layout_(layout), tone_(tone) {
    panel_->dismissesOnOutsideClick = false;
    content_ = panel_->embeddedView();
    content_->setParent(this);
    content_->move(0, 0);
    content_->show();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layer_.setFrameCallback([this] { presentationChanged(); });
    // Gives the panel a phase and this view a size before an owner asks for anything.
    showPhase(PanelPhase::done({}));
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete the content would outlive panel_. The pointer is cleared because sizeHint() and
// presentationChanged() test it.
MiniHUD::~MiniHUD() {
    // The content calls back into its panel while it goes: it goes first.
    delete content_;
    content_ = nullptr;
    panel_.reset();
}

void MiniHUD::working() { showPhase(PanelPhase::working()); }

// The tone is set before the phase is shown because render() passes it on, and it stays for later
// phases. "CASUAL" is lowered to "casual" and matches; "Done" matches no tone and leaves tone_
// alone.
void MiniHUD::done(const std::string& name, const std::vector<std::string>& added) {
    const std::string lowered = text::lower(name);
    for (Formality f : {Formality::casual, Formality::neutral, Formality::formal}) {
        if (lowered == scrivlet::name(f)) {
            tone_ = f;
            break;
        }
    }
    showPhase(PanelPhase::done(added));
}

void MiniHUD::asking(const std::string& text) { showPhase(PanelPhase::asking(text)); }

void MiniHUD::showPhase(const PanelPhase& phase) {
    phase_ = phase;
    render();
}

void MiniHUD::render() {
    panel_->showEmbedded(phase_, layout_, tone_);
    // A phase may be set while the view is hidden, so the panel is stilled again after each
    // showing. Fitting comes last, as the new phase can change the content's size.
    if (alpha_ <= 0) quiesce();
    fitToContent();
}

void MiniHUD::fitToContent() {
    const QSize size = content_->size();
    if (size != this->size() || sizeHint() != size) {
        setFixedSize(size);
        updateGeometry();
    }
    // A phase that changes during an entrance or exit needs a new picture, or the animation would
    // go on painting the old phase.
    if (transitioning()) picture_ = pictureOfContent();
    update();
}

// The content drawn alone on a clear ground (its rounded corners stay clear), at the screen's
// pixel density.
QImage MiniHUD::pictureOfContent() const {
    // At a ratio of 2, content of 200 by 100 becomes an image of 400 by 200 pixels that still
    // draws at 200 by 100.
    const double ratio = std::max(1.0, devicePixelRatioF());
    QImage image(content_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    content_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QSize MiniHUD::sizeHint() const { return content_ ? content_->size() : QSize(); }

void MiniHUD::quiesce() { panel_->keepStill(); }

void MiniHUD::setAlpha(double alpha) {
    // Read before alpha_ is overwritten, to tell a real return from hiding. alpha_ in turn must be
    // set before render(), which would still the panel again if it saw 0.
    const bool wasHidden = alpha_ <= 0;
    alpha_ = alpha;
    if (alpha_ <= 0) {
        quiesce();
    } else if (wasHidden) {
        // What moves in the phase was stopped while hidden.
        render();
    }
    presentationChanged();
}

void MiniHUD::hideNow() {
    // Without its key the exit's pending timer finds nothing to end, so it cannot hide a view
    // shown again in the meantime.
    layer_.remove(kOut);
    layer_.remove(kOutFade);
    setAlpha(0);
}

void MiniHUD::showNow() { setAlpha(1); }

void MiniHUD::settle() {
    panel_->settle();
    update();
}

void MiniHUD::appear() {
    // An exit in progress no longer ends by hiding the view.
    layer_.remove(kOut);
    layer_.remove(kOutFade);
    if (kit::Motion::reduced()) {
        setAlpha(1);
        return;
    }
    // Comes before the picture: if the view was hidden, this renders the phase again, and the
    // picture must show that state.
    setAlpha(1);
    picture_ = pictureOfContent();
    layer_.add("in", kit::Animation::springy("transform.scale", kFrom, 1, kEntrance));
    layer_.add("fade", kit::Animation::basic("opacity", 0, 1, kFadeIn, kit::kEaseOut));
    presentationChanged();
}

void MiniHUD::leave() {
    if (alpha_ <= 0) return;
    if (kit::Motion::reduced()) {
        setAlpha(0);
        return;
    }
    picture_ = pictureOfContent();
    auto scale = kit::Animation::basic("transform.scale", 1, kFrom, kExitDuration, kExitTiming);
    auto fade = kit::Animation::basic("opacity", 1, 0, kExitDuration, kExitTiming);
    // The finished exit stays in the layer until the timer removes it. Otherwise the opacity would
    // fall back to alpha_, still 1, and the panel could flash before it is hidden.
    scale.removedOnCompletion = fade.removedOnCompletion = false;
    layer_.add(kOut, scale);
    layer_.add(kOutFade, fade);
    presentationChanged();
    // Only an exit still under way ends hidden: an entrance since then took its key away.
    after(this, kExitDuration, [](MiniHUD& hud) {
        if (!hud.layer_.has(kOut)) return;
        hud.layer_.remove(kOut);
        hud.layer_.remove(kOutFade);
        hud.setAlpha(0);
    });
}

double MiniHUD::presentedOpacity() const { return layer_.value("opacity", alpha_); }
double MiniHUD::presentedScale() const { return layer_.value("transform.scale", 1); }

// The second test also counts an exit whose animations have run out but whose timer has not yet
// fired.
bool MiniHUD::transitioning() const { return layer_.isAnimating() || layer_.has(kOut); }

bool MiniHUD::showsLiveContent() const { return alpha_ > 0 && !transitioning(); }

void MiniHUD::presentationChanged() {
    if (content_) content_->setVisible(showsLiveContent());
    update();
}

void MiniHUD::paintEvent(QPaintEvent*) {
    // At rest the content draws itself as a child widget, and a hidden view draws nothing, so only
    // a transition with a picture is painted here.
    if (showsLiveContent() || !transitioning() || picture_.isNull()) return;
    const double opacity = presentedOpacity();
    if (opacity <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    const double s = presentedScale();
    p.translate(centre);
    p.scale(s, s);
    p.translate(-centre);
    // Dividing the pixel size by the ratio gives the content's own size, so the picture lies
    // exactly where the live content was when the scale is 1.
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(picture_.size()) / picture_.devicePixelRatio()), picture_);
}

}  // namespace scrivlet::onboarding
