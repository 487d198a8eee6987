#include "desktop/panel/CaretPopover.h"

#include <QApplication>
#include <QConicalGradient>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/foundation/Log.h"
#include "core/language/RewriteTrailer.h"
#include "core/session/GuardPass.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/fields/CaretBounds.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/panel/PanelReader.h"
#include "desktop/panel/RuleChip.h"
#include "desktop/panel/SignInCard.h"
#include "desktop/panel/StreakCelebration.h"
#include "platform/Pointer.h"
#include "platform/PracticeField.h"
#include "platform/Screens.h"
#include "core/text/OutsideText.h"
#include "core/text/Strings.h"

namespace scrivlet::panel {
namespace {

// A control taller than the row it stands in (the refine hint and the undo control are 42 points
// high, the row inside a 38-point body 26): placed by the row along it, and centred on the whole
// body, so its empty edges are cut evenly and its key cap never is. In a taller body it stands
// where the row would centre it anyway.
class BodyCentredItem final : public QWidgetItem {
public:
    explicit BodyCentredItem(QWidget* w) : QWidgetItem(w) { setAlignment(Qt::AlignVCenter); }
    void setGeometry(const QRect& r) override {
        QWidgetItem::setGeometry(r);
        QWidget* w = widget();
        if (QWidget* body = w->parentWidget(); body && !isEmpty()) w->move(w->x(), (body->height() - w->height()) / 2);
    }
};


constexpr const char* kNoticeSeparator = "  \u00b7  ";

QFont statusFont() { return kit::Fonts::system(11.5, kit::Weight::medium); }

double seconds(platform::MonoTime since) {
    return std::chrono::duration<double>(platform::Clock::current().monotonic() - since).count();
}

bool shows(const QWidget* w) { return w && !w->isHidden(); }


std::vector<std::string> split(const std::string& text, std::string_view sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(sep, start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The views only the panel uses

// The glass body: the veil over the light window background, reporting the pointer over it.
class PanelBody final : public QWidget {
public:
    explicit PanelBody(CaretPopover* panel, QWidget* parent) : QWidget(parent), panel_(panel) {}
    double radius = 19;

protected:
    void paintEvent(QPaintEvent* e) override {
        kept_.paint(*this, e->region(), {radius, 0, 0, 0}, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            paintVeil(p, QRectF(rect()), radius);
        });
    }
    void enterEvent(QEnterEvent*) override {
        if (panel_) panel_->bodyEntered();
    }
    void leaveEvent(QEvent*) override {
        if (panel_) panel_->bodyExited();
    }

private:
    QPointer<CaretPopover> panel_;
    KeptDrawing kept_;
};

// The ring: a conic gradient seen through a 1.75-point outline on the body's edge.
class RingView final : public QWidget {
public:
    RingView(const kit::AnimationLayer& layer, QWidget* parent) : QWidget(parent), layer_(layer) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double radius = 19;
    double modelOpacity = 0;

    static const std::vector<QColor>& colours() {
        static const std::vector<QColor> c{kit::Brand::emberLight(), kit::Brand::ember(), QColor::fromRgbF(1.0, 0.31, 0.48),
                                           QColor::fromRgbF(0.7, 0.42, 1.0), kit::Brand::ember(), kit::Brand::emberLight()};
        return c;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        const double opacity = layer_.value("opacity", modelOpacity);
        if (opacity <= 0) return;
        QPainter p(this);
        // In steps of 1/32: the raster engine keeps a colour table (12 KB) for each gradient and
        // opacity it draws, up to 60 of them, then drops one at random for each new one. A fade
        // through every opacity made and freed a table each frame, and the heap they were cut
        // from kept growing; 33 steps stay within the tables it keeps, and a fade looks the same.
        p.setOpacity(std::ceil(opacity * 32) / 32);
        // The colours run clockwise from the top; Qt's conical gradient runs counter-clockwise
        // from its angle, so the stops go in reverse, and a falling angle turns it clockwise.
        const double turn = layer_.value("transform.rotation.z", 0);
        QConicalGradient g(QRectF(rect()).center(), 90 + turn * 180 / M_PI);
        const auto& c = colours();
        for (std::size_t i = 0; i < c.size(); ++i) g.setColorAt(1.0 - double(i) / double(c.size() - 1), c[i]);
        // The outline stays while the gradient turns: kept as coverage, it is stroked once per
        // size, and each frame paints the gradient through it along the band it lies in.
        outline_.update(size(), devicePixelRatioF(), {radius}, [&](QPainter& m) {
            m.setRenderHint(QPainter::Antialiasing);
            m.setPen(QPen(Qt::white, 1.75));
            m.setBrush(Qt::NoBrush);
            m.drawPath(rounded(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), std::max(0.0, radius - 0.75)));
        });
        outline_.paint(p, QBrush(g), e->region() & rimBand(rect(), radius));
    }

private:
    const kit::AnimationLayer& layer_;
    Coverage outline_;
};

// The body's last look before a result, fading out over the new one.
class PhaseFade final : public QWidget {
public:
    explicit PhaseFade(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        layer.setFrameCallback([this] {
            if (!layer.has("phase")) {
                picture = {};
                setShown(this, false);
            }
            QWidget::update();
        });
        hide();
    }
    void start(QPixmap before) {
        picture = std::move(before);
        setGeometry(parentWidget()->rect().united(QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize())));
        layer.add("phase", kit::Animation::basic("opacity", 1, 0, 0.3, kit::kEaseInEaseOut));
        show();
        raise();
    }
    QPixmap picture;
    kit::AnimationLayer layer;

protected:
    void paintEvent(QPaintEvent*) override {
        const double opacity = layer.value("opacity", 0);
        if (opacity <= 0 || picture.isNull()) return;
        QPainter p(this);
        p.setOpacity(opacity);
        p.drawPixmap(0, 0, picture);
    }
};

// The accent copy of the status line that a soft band sweeps across.
class ShimmerView final : public QWidget {
public:
    explicit ShimmerView(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        band.setFrameCallback([this] { QWidget::update(); });
        band.setHost(this);
    }
    QString text;
    QFont font;
    kit::AnimationLayer band;

protected:
    void paintEvent(QPaintEvent*) override {
        const double w = std::max(1.0, double(width()));
        const double x = band.value("position.x", -0.25 * w);
        const double bandWidth = 0.45 * w;
        QPainter p(this);
        QLinearGradient mask(x - bandWidth / 2, 0, x + bandWidth / 2, 0);
        QColor ember = kit::Brand::ember();
        mask.setColorAt(0, kit::withAlpha(ember, 0));
        mask.setColorAt(0.5, ember);
        mask.setColorAt(1, kit::withAlpha(ember, 0));
        p.setFont(font);
        p.setPen(QPen(QBrush(mask), 1));
        const QFontMetricsF m(font);
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter,
                   m.elidedText(text, Qt::ElideRight, double(width())));
    }
};

// ---------------------------------------------------------------------------------------------
// Building

CaretPopover::CaretPopover()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    compositing_ = platform::Screens::current()->hasCompositor();
    if (compositing_) setAttribute(Qt::WA_TranslucentBackground);
    kit::Theme::set(this, kit::Appearance::light);
    // Without a compositor the glow is not drawn, so its breathing repaints nothing; the ring
    // repaints only the band along the body's edge, not the row inside it.
    glow_.setFrameCallback([this] {
        if (root_ && compositing_) root_->QWidget::update();
    });
    ring_.setFrameCallback([this] {
        if (!ringView_) return;
        ringView_->QWidget::update(rimBand(ringView_->rect(), ringView_->radius));
    });
    controls_.setFrameCallback([this] { setControlsAlpha(controlsAlpha()); });
    bodyLayer_.setFrameCallback([this] { presentationChanged(); });
    windowLayer_.setFrameCallback([this] { setWindowOpacity(windowLayer_.value("alphaValue", 1)); });
    lerpFrames_.setFrameCallback([this] { lerpTick(); });
    // The breathing glow and the turning ring go on while the panel is hidden, without frames.
    glow_.setHost(this);
    ring_.setHost(this);
    build();
}

CaretPopover::~CaretPopover() {
    for (auto* h : {&dismissTimer_, &clickMonitor_, &examplesTimer_, &follow_, &controlsFade_, &verifyTimer_})
        if (*h) (*h)->cancel();
    removeSignInCard();
    // Gone at once: nothing may be left on the main queue for a panel that no longer exists.
    if (ruleChipWatch_) ruleChipWatch_->cancel();
    delete ruleChip_;
    delete droppedChip_;
    // The body's presentation reads this panel's layers: it goes before they do. (An embedded body
    // belongs to its host and never animates.)
    if (presentation_ && !embedded_) body_->setGraphicsEffect(nullptr);
}

void CaretPopover::build() {
    root_ = this;
    body_ = new PanelBody(this, this);
    // The glass is light whatever appearance a host or a render gives the window around it.
    kit::Theme::set(body_, kit::Appearance::light);
    body_->move(int(kMargin), int(kMargin));

    brandMark_ = new BrandBadge;
    spinner_ = new kit::MiniSpinner(13, 1.7);
    spinner_->setTint(kit::SystemColor::label().resolve(kit::Appearance::light));
    spinner_->hide();
    statusIcon_ = new StatusIcon;
    statusIcon_->hide();
    statusLabel_ = new QLabel;
    statusLabel_->setFont(statusFont());
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::secondaryLabel());
    refineReader_ = new RefineReader(statusLabel_);
    endAlert_ = new EndAlert(body_);
    streakBurst_ = new StreakBurst;
    streakBurst_->hide();
    mascot_ = new kit::MascotView(30, std::nullopt, kit::Mascot::Pose::neutral(true));
    mascot_->hide();
    noticeTail_ = new QLabel;
    noticeTail_->setFont(statusFont());
    noticeTail_->setTextFormat(Qt::PlainText);
    kit::Theme::bindTextColor(noticeTail_, kit::SystemColor::label());
    noticeTail_->hide();

    auto* cellRow = new QWidget;
    auto* cellLayout = new QHBoxLayout(cellRow);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->setSpacing(1);
    const Formality tones[] = {Formality::casual, Formality::neutral, Formality::formal};
    for (int i = 0; i < 3; ++i) {
        cells_[i] = new FormalityCell(tones[i]);
        QPointer<CaretPopover> self(this);
        cells_[i]->onClick = [self](Formality f) {
            if (self && self->onPick) self->onPick(f);
        };
        cellLayout->addWidget(cells_[i]);
    }
    cellTrack_ = new TrackView(cellRow);
    followUpHint_ = new FollowUpHint;
    followUpHint_->hide();
    hintAlpha_ = new QGraphicsOpacityEffect(followUpHint_);
    followUpHint_->setGraphicsEffect(hintAlpha_);
    askReturn_ = new kit::KeycapView(returnKeyLabel());
    askReturn_->hide();
    undoButton_ = new UndoControl;
    undoButton_->hide();
    undoAlpha_ = new QGraphicsOpacityEffect(undoButton_);
    undoButton_->setGraphicsEffect(undoAlpha_);
    {
        QPointer<CaretPopover> self(this);
        undoButton_->onClick = [self] {
            if (!self) return;
            if (self->onUndo) self->onUndo();
            if (self) self->dismiss();
        };
    }

    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(6);
    for (QWidget* w : std::initializer_list<QWidget*>{brandMark_, spinner_, statusIcon_, statusLabel_})
        row->addWidget(w, w == statusLabel_ ? 1 : 0, Qt::AlignVCenter);
    // The burst's halo reaches past its design box; the row gives it only the box.
    streakBurst_->addTo(*row, Qt::AlignVCenter);
    for (QWidget* w : std::initializer_list<QWidget*>{mascot_, noticeTail_, cellTrack_, followUpHint_, askReturn_,
                                                      undoButton_}) {
        if (w == followUpHint_ || w == undoButton_) {
            w->setParent(body_);  // an item, unlike addWidget, leaves the widget's parent to the caller
            w->hide();
            row->addItem(new BodyCentredItem(w));
        }
        else row->addWidget(w, 0, Qt::AlignVCenter);
    }

    // A new opacity effect stands at 0.7: the controls start whole, and fade only when told to.
    setControlsAlpha(1);

    shimmer_ = new ShimmerView(body_);
    shimmer_->hide();
    phaseFade_ = new PhaseFade(body_);
    glassEdge_ = new GlassEdge(body_);
    ringView_ = new RingView(ring_, body_);

    const double w = registerWidth();
    applySize(w, kRegisterBodyHeight);
    frame_ = {0, 0, w + 2 * kMargin, kRegisterBodyHeight + 2 * kMargin};
}

double CaretPopover::hintWidth() { return FollowUpHint::fittingWidth(); }

double CaretPopover::registerWidth() {
    return panel::registerWidth(badgeStyle(), FormalityCell::width(), hintWidth());
}

void CaretPopover::logGeometry() {
    Log::line(geometryLine(FormalityCell::width(), registerWidth(), promptWidth(badgeStyle())));
}

void CaretPopover::logLine(const std::string& line) const {
    // A demo's embedded copy is not the session's panel: its states are not the program's.
    if (!embedded_) Log::line(line);
}

std::vector<platform::ScreenInfo> CaretPopover::screens() const { return platform::Screens::current()->screens(); }

FormalityCell& CaretPopover::cell(Formality f) const { return *cells_[int(f)]; }
QWidget* CaretPopover::body() const { return body_; }
Size CaretPopover::bodySize() const { return {double(body_->width()), double(body_->height())}; }
QString CaretPopover::statusText() const { return statusLabel_->text(); }
const kit::AnimationLayer& CaretPopover::shimmerBand() const { return shimmer_->band; }
const kit::AnimationLayer& CaretPopover::phaseFade() const { return phaseFade_->layer; }
bool CaretPopover::isShimmering() const { return shows(shimmer_); }
double CaretPopover::glowOpacity() const { return glowOn_ ? glow_.value("opacity", 0.34) : 0; }
double CaretPopover::ringOpacity() const { return ring_.value("opacity", ringView_->modelOpacity); }
double CaretPopover::controlsAlpha() const { return controls_.value("opacity", 1); }

void CaretPopover::setControlsAlpha(double a) {
    // At full strength the controls draw straight, not through an effect's cached picture.
    for (auto* effect : {hintAlpha_, undoAlpha_}) {
        effect->setOpacity(a);
        effect->setEnabled(a < 1);
    }
}

bool CaretPopover::isVisible() const { return QWidget::isVisible(); }

void CaretPopover::setLiveAnchor(std::function<std::optional<PanelAnchor>()> anchor) { liveAnchor_ = std::move(anchor); }

// ---------------------------------------------------------------------------------------------
// Window frame

void CaretPopover::setFrame(const Rect& f) {
    frame_ = f;
    if (embedded_) return;
    auto primary = platform::Screens::current()->primary();
    const double height = primary ? primary->frame.height : 0;
    setGeometry(int(std::lround(f.x)), int(std::lround(height - f.y - f.height)), int(std::lround(f.width)),
                int(std::lround(f.height)));
    placeSignInCard();
    placeRuleChip();
}

void CaretPopover::setOrigin(Point origin) { setFrame({origin.x, origin.y, frame_.width, frame_.height}); }

void CaretPopover::resizeEvent(QResizeEvent*) {}

void CaretPopover::paintEvent(QPaintEvent*) {
    if (!compositing_ || embedded_) return;
    // With a compositor the shadow and the glow fall into the margin around the body.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b(body_->geometry());
    // The shadow and the glow follow the body through its entrance and exit; the shadow is blurred
    // once per body size and drawn through the body's transform on every frame.
    p.save();
    p.setTransform(presentedMatrix() * QTransform::fromTranslate(b.x(), b.y()), true);
    p.setOpacity(presentedOpacity() * bodyLayer_.value("shadowOpacity", kShadowOpacity) / kShadowOpacity);
    paintRestingShadow(p);
    p.restore();
    const QPainterPath shape = (presentedMatrix() * QTransform::fromTranslate(b.x(), b.y()))
                                   .map(rounded(QRectF(QPointF(0, 0), b.size()), body_->radius));
    p.setOpacity(presentedOpacity());
    if (const double glow = glowOpacity(); glow > 0)
        kit::Blur::paintShadow(p, shape, kit::withAlpha(kit::Brand::marigold(), glow), 11, QPointF(0, 0));
}

// ---------------------------------------------------------------------------------------------
// Show, update, dismiss

void CaretPopover::show(const PanelAnchor& anchor, PanelLayout layout, const PanelPhase& phase, Formality formality) {
    const bool visible = QWidget::isVisible();
    Trail::note(text::format("panel: show (visible=%s alpha=%.2f layer=%.2f exiting=%s)", visible ? "true" : "false",
                       windowAlpha(), presentedOpacity(), exitingSince_ ? "true" : "false"));
    if (phase.kind != PanelPhase::Kind::notice) removeSignInCard();
    layout_ = layout;
    shownCaret_ = anchor.caret;
    apply(phase, layout, formality);
    wasWorking_ = phase.kind == PanelPhase::Kind::working;
    for (auto* c : cells_) c->setSelected(c->formality() == formality);

    // A panel on its way out is not up: it is shown anew.
    const bool alreadyUp = visible && windowAlpha() > 0.99 && !exitingSince_ && !bodyLayer_.has("dematerialise");
    exitingSince_.reset();
    if (alreadyUp && parked_) {
        setOrigin(*parked_);
    } else {
        if (!alreadyUp) {
            home_ = homeRect ? homeRect() : std::nullopt;
            parked_.reset();
        }
        if (!home_) {
            position(anchor);
            startFollowing(anchor);
        } else {
            placeAtHome(*home_);
        }
    }
    ++showGeneration_;
    meantToBeShown_ = true;
    if (!alreadyUp) resetPresentation();
    if (!embedded_) {
        QWidget::show();
        raise();
        windowId_ = static_cast<std::uint64_t>(winId());
    }
    if (Log::enabled()) {
        const auto all = screens();
        // On a platform that draws into memory the window is shown to Qt and on no screen.
        const bool displayed = platform::Screens::current()->showsWindows();
        const bool onScreen =
            displayed && std::any_of(all.begin(), all.end(), [&](const auto& s) { return intersects(s.frame, frame_); });
        logLine(text::format("  popover shown at (%.0f,%.0f %.0fx%.0f) visible=%s onScreen=%s alpha=%.2f screens=%d%s",
                             frame_.x, frame_.y, frame_.width, frame_.height, QWidget::isVisible() ? "yes" : "NO",
                             onScreen ? "yes" : "NO", windowAlpha(), int(all.size()),
                             displayed ? "" : (" display=none (Qt platform " + QGuiApplication::platformName().toStdString() + ")").c_str()));
    }
    if (!alreadyUp) {
        animateIn();
        if (onAppear) onAppear(bodyOf(frame_));
    }
    resetDismissTimer(phase);
    if (!clickMonitor_ && dismissesOnOutsideClick) startClickMonitor();
    verifyShown(showGeneration_);
    if (!embedded_) {
        up_ = true;
        ++showing_;
        if (onChange_) onChange_();
    }
}

void CaretPopover::update(const PanelPhase& phase, Formality formality) {
    if (!QWidget::isVisible()) return;
    const bool reduced = kit::Motion::reduced();
    bool animate = false;
    bool doneAfterWorking = false;
    if (phase.kind == PanelPhase::Kind::working) {
        animate = !wasWorking_ && layout_ == PanelLayout::register_ && shows(undoButton_) && !reduced;
        wasWorking_ = true;
    } else {
        doneAfterWorking = phase.kind == PanelPhase::Kind::done && wasWorking_;
        animate = doneAfterWorking && !reduced;
        wasWorking_ = false;
    }
    if (phase.kind != PanelPhase::Kind::notice) removeSignInCard();
    // The result cross-fades in over the working look.
    if (doneAfterWorking && !reduced) phaseFade_->start(body_->grab());
    lerpNextResize_ = animate;
    apply(phase, layout_, formality);
    lerpNextResize_ = false;
    for (auto* c : cells_) c->setSelected(c->formality() == formality);

    if (parked_) setOrigin(*parked_);
    else if (home_) placeAtHome(*home_);
    keepOnScreen();

    if (controlsFade_) controlsFade_->cancel(), controlsFade_.reset();
    controls_.removeAll();
    if (doneAfterWorking && layout_ == PanelLayout::register_ && !reduced) {
        // The hint and the undo control fade in once the body has mostly grown.
        setControlsAlpha(0);
        auto fade = kit::Animation::basic("opacity", 0, 1, 0.28, kit::CubicTiming{0, 0, 0.58, 1});
        fade.delay = 0.18;
        fade.fillBackwards = true;
        controls_.add("fade", fade);
    } else {
        setControlsAlpha(1);
    }
    resetDismissTimer(phase);
}

void CaretPopover::markHidden() {
    if (!up_.exchange(false)) return;
    ++showing_;
    if (onChange_) onChange_();
}

void CaretPopover::dismiss() {
    markHidden();
    meantToBeShown_ = false;
    parked_.reset();
    noticeCharacter.reset();
    noticeStreak.reset();
    stopFollowing();
    if (dismissTimer_) dismissTimer_->cancel(), dismissTimer_.reset();
    pendingDelay_.reset();
    stopClickMonitor();
    // A panel not meant to be shown is not checked.
    if (verifyTimer_) verifyTimer_->cancel(), verifyTimer_.reset();
    removeSignInCard();
    // An exit already running goes on; its start stays what a stranded exit is measured from.
    if (!QWidget::isVisible() || exitingSince_) return;
    if (!animates()) {
        orderOut();
        if (home_) {
            home_.reset();
            if (onReturned) onReturned();
        }
        return;
    }
    exitingSince_ = platform::Clock::current().monotonic();
    if (home_) shrink(*home_);
    else dematerialise();
}

void CaretPopover::orderOut() {
    // The result's controls go with the window, not after it: every next phase starts without
    // them, and hidden again on a hidden window they would tell a screen reader once more that
    // their parts no longer show.
    setShown(undoButton_, false);
    setShown(followUpHint_, false);
    endAlert_->clear();
    markHidden();
    // A pointer that was over the body gets no leave event from a hidden window.
    hide();
    hovered_ = false;
    // The chip's window stands apart from the panel's: left to the watch, an offer could outlive
    // a quick hide and show and stand by the next run.
    dropRuleChip();
    if (examplesTimer_) examplesTimer_->cancel(), examplesTimer_.reset();
    stopLerp();
    setGlow(false);
    setShimmer(false);
    stopSpinner();
    // A hidden panel runs no timer and draws no frame.
    glassEdge_->settleForReview();
    phaseFade_->layer.removeAll();
    setShown(phaseFade_, false);
    controls_.removeAll();
    statusIcon_->layer().removeAll();
    brandMark_->settle();
    setControlsAlpha(1);
}

void CaretPopover::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The follow-up field holds the keyboard on this window, which the desktop then makes the
    // active one: a reader that passed over the field's focus in a window not yet active is
    // told again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && refineReader_->isOpen())
        refineReader_->tellFocus();
}

std::optional<std::uint64_t> CaretPopover::window() const {
    const std::uint64_t id = windowId_.load();
    return up_.load() && id ? std::optional(id) : std::nullopt;
}

void CaretPopover::say(const std::string& text) {
    if (embedded_) return;  // a demo's copy says nothing of its own
    if (!voice_) voice_ = std::make_unique<PanelVoice>();
    voice_->say(QString::fromStdString(text::oneLine(text)));
}

void CaretPopover::forgetPosition() {
    exitingSince_.reset();
    stopFollowing();
    auto all = screens();
    if (all.empty()) return;
    const Rect vf = all.front().visibleFrame;
    setOrigin({vf.midX() - frame_.width / 2, vf.y + 96});
    markHidden();
    if (QWidget::isVisible()) hide();
    resetPresentation();
}

QWidget* CaretPopover::embeddedView() {
    if (embedded_) return body_;
    embedded_ = true;
    // The host shows the body alone: no window margin, no mask, no shadow.
    body_->setParent(nullptr);
    body_->move(0, 0);
    kit::Theme::set(body_, kit::Appearance::light);
    readAsPicture(body_);
    return body_;
}

void CaretPopover::showEmbedded(const PanelPhase& phase, PanelLayout layout, Formality selected) {
    layout_ = layout;
    apply(phase, layout, selected);
    for (auto* c : cells_) c->setSelected(c->formality() == selected);
    statusLabel_->updateGeometry();
    body_->layout()->activate();
    statusLabel_->update();
}

void CaretPopover::keepStill() {
    setGlow(false);
    clearBadges();
    setShimmer(false);
    stopSpinner();
    mascot_->play(kit::Mascot::Motion::none);
    settle();
    if (examplesTimer_) examplesTimer_->cancel(), examplesTimer_.reset();
}

void CaretPopover::settle() {
    brandMark_->settle();
    statusIcon_->layer().removeAll();
    glassEdge_->settleForReview();
}

// ---------------------------------------------------------------------------------------------
// Auto-dismissal, hover and clicks elsewhere

void CaretPopover::resetDismissTimer(const PanelPhase& phase) {
    if (dismissTimer_) dismissTimer_->cancel(), dismissTimer_.reset();
    std::optional<double> delay;
    switch (phase.kind) {
        case PanelPhase::Kind::done: delay = kDoneDelay; break;
        case PanelPhase::Kind::failed: delay = kFailedDelay; break;
        case PanelPhase::Kind::notice: delay = card_ ? kSignInDelay : kNoticeDelay; break;
        case PanelPhase::Kind::working:
        case PanelPhase::Kind::asking: break;
    }
    pendingDelay_ = delay;
    if (delay && !hovered_) scheduleDismiss(*delay);
}

void CaretPopover::scheduleDismiss(double delay) {
    if (dismissTimer_) dismissTimer_->cancel();
    QPointer<CaretPopover> self(this);
    const int generation = showGeneration_;
    dismissTimer_ = platform::MainQueue::current().postAfter(platform::Seconds(delay), [self, generation] {
        if (!self || self->showGeneration_ != generation) return;
        self->dismissTimer_.reset();
        self->dismiss();
    });
}

void CaretPopover::bodyEntered() {
    hovered_ = true;
    if (dismissTimer_) dismissTimer_->cancel(), dismissTimer_.reset();
}

void CaretPopover::bodyExited() {
    hovered_ = false;
    if (pendingDelay_ && QWidget::isVisible()) scheduleDismiss(*pendingDelay_);
}

void CaretPopover::startClickMonitor() {
    QPointer<CaretPopover> self(this);
    clickMonitor_ = platform::PointerMonitor::current()->watch([self](Point p) {
        if (self) self->pointerPressed(p);
    });
}

void CaretPopover::stopClickMonitor() {
    if (clickMonitor_) clickMonitor_->cancel(), clickMonitor_.reset();
}

void CaretPopover::pointerPressed(Point p) {
    if (!QWidget::isVisible() || frame_.contains(p) || onRuleChip(p)) return;
    Trail::note("panel: dismissed by a click outside it");
    QPointer<CaretPopover> self(this);
    platform::MainQueue::current().post([self] {
        if (self) self->dismiss();
    });
}

// ---------------------------------------------------------------------------------------------
// Rendering

void CaretPopover::stopSpinner() { spinner_->stop(); }

void CaretPopover::setBadges(PanelLayout layout, Formality selected, FormalityCell::Badge badge) {
    for (auto* c : cells_) {
        const auto b = layout == PanelLayout::register_ && c->formality() == selected ? badge : FormalityCell::Badge::none;
        if (c->badge() != b || b != FormalityCell::Badge::none) c->setBadge(b);
    }
    if (layout == PanelLayout::register_) {
        static const char* names[] = {"Casual", "Neutral", "Formal"};
        logLine(std::string("  badge ") + std::string(name(badge)) + " on " + names[int(selected)] + " cell");
    }
}

void CaretPopover::clearBadges() {
    for (auto* c : cells_)
        if (c->badge() != FormalityCell::Badge::none) c->setBadge(FormalityCell::Badge::none);
}

void CaretPopover::showMascot(kit::Mascot::Motion motion) {
    mascot_->setWidthConstant(30);
    setShown(mascot_, true);
    mascot_->play(motion, kit::Mascot::Pose::neutral(true));
}

void CaretPopover::apply(const PanelPhase& phase, PanelLayout layout, Formality selected) {
    setShown(noticeTail_, false);
    setShown(streakBurst_, false);
    noticeText_.reset();
    setShown(followUpHint_, false);
    setShown(askReturn_, false);
    setShimmer(false);
    setShown(cellTrack_, layout == PanelLayout::register_);
    if (examplesTimer_) examplesTimer_->cancel(), examplesTimer_.reset();
    if (phase.kind != PanelPhase::Kind::asking) {
        refineReader_->close();
        statusLabel_->setAccessibleName({});  // read by its text again
    }
    // Each phase says its own words once: a phase that says nothing takes the last one's away, or
    // a screen reader would hear that again as the panel shows it.
    if (phase.kind != PanelPhase::Kind::done && phase.kind != PanelPhase::Kind::failed) endAlert_->clear();
    // The status line takes the row's spare room, except in a notice, whose mascot and tail
    // follow its head.
    statusLabel_->setSizePolicy(phase.kind == PanelPhase::Kind::notice ? QSizePolicy::Maximum : QSizePolicy::Expanding,
                                QSizePolicy::Preferred);

    switch (phase.kind) {
        case PanelPhase::Kind::working: renderWorking(layout, selected); break;
        case PanelPhase::Kind::done: renderDone(phase.added, layout, selected); break;
        case PanelPhase::Kind::failed: renderFailed(phase.text); break;
        case PanelPhase::Kind::asking: renderAsking(phase.text, layout); break;
        case PanelPhase::Kind::notice: renderNotice(phase.text); break;
    }
}

void CaretPopover::renderWorking(PanelLayout layout, Formality selected) {
    setGlow(true);
    addedNote_.clear();
    setShown(undoButton_, false);
    setBadges(layout, selected, FormalityCell::Badge::working);
    if (layout == PanelLayout::register_) stopSpinner();
    else spinner_->start();
    setShown(statusIcon_, false);
    setShown(statusLabel_, layout == PanelLayout::prompt);
    kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::secondaryLabel());
    statusLabel_->setWordWrap(false);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setText(QString::fromUtf8("Improving prompt\u2026"));
    if (layout == PanelLayout::register_) {
        setShown(mascot_, false);
    } else {
        showMascot(kit::Mascot::Motion::think);
        setShimmer(true);
    }
    fitBody(layout, false);
}

void CaretPopover::renderDone(const std::vector<std::string>& added, PanelLayout layout, Formality selected) {
    if (layout == PanelLayout::prompt) showMascot(kit::Mascot::Motion::nodWave);
    else setShown(mascot_, false);
    setGlow(false);
    setShown(undoButton_, true);
    setShown(followUpHint_, true);
    setBadges(layout, selected, FormalityCell::Badge::done);
    stopSpinner();
    // A field left as it was gets no tick: the line that says so shows in every layout instead.
    const bool leftAlone = std::find(added.begin(), added.end(), RewritePass::kLeftAlone) != added.end();
    if (leftAlone) {
        statusIcon_->setSymbol("minus.circle", 13, kit::Weight::semibold, kit::SystemColor::secondaryLabel().resolve(this));
        statusIcon_->setAccessibleName("Left as it was");
    } else {
        statusIcon_->setSymbol("checkmark.circle.fill", 13, kit::Weight::semibold, kit::Brand::marigold());
        statusIcon_->setAccessibleName("Done");
    }
    markCompletion();
    kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::secondaryLabel());

    addedNote_.clear();
    for (const auto& line : added) {
        const bool program = RewriteTrailer::isProgramNote(line) || line == RewritePass::kLeftAlone;
        if (layout == PanelLayout::register_ && !program && !RewriteTrailer::isFlagged(line)) continue;
        addedNote_.push_back(RewriteTrailer::marked(line));
    }
    const bool showRow = layout == PanelLayout::prompt || !addedNote_.empty();
    setShown(statusIcon_, showRow);
    setShown(statusLabel_, showRow);
    statusLabel_->setTextFormat(Qt::PlainText);
    if (!addedNote_.empty()) {
        // One paragraph a note, indented so a wrapped line continues under the text, not under
        // the bullet; the same lines as the plain bulleted block the sizing measures.
        const double indent = kit::Fonts::textWidth(statusFont(), QString::fromUtf8(kBullet.data(), int(kBullet.size())));
        QString html;
        for (const auto& line : split(bulleted(addedNote_), "\n"))
            html += QString("<p style=\"margin:0; margin-left:%1px; text-indent:-%1px\">").arg(indent) +
                    QString::fromUtf8("\u2022&nbsp; ") + QString::fromStdString(line.substr(kBullet.size())).toHtmlEscaped() +
                    "</p>";
        statusLabel_->setTextFormat(Qt::RichText);
        statusLabel_->setWordWrap(true);
        statusLabel_->setText(html);
        // Read as the notes' words, one after the other, not as the markup that lays them out.
        QStringList notes;
        for (const auto& line : addedNote_) notes << QString::fromStdString(line);
        statusLabel_->setAccessibleName(notes.join(QStringLiteral(". ")));
    } else {
        statusLabel_->setWordWrap(false);
        statusLabel_->setText("Prompt expanded");
        statusLabel_->setAccessibleName({});
    }
    std::string tip;
    for (const auto& line : added) tip += (tip.empty() ? "" : "\n") + line;
    statusLabel_->setToolTip(QString::fromStdString(tip));
    fitBody(layout, false);
    // The run's end is said to a screen reader, the panel never having the focus: its headline
    // and the notes shown, which the reader can then read again in the alert.
    QStringList said{statusIcon_->accessibleName()};
    if (addedNote_.empty() && showRow) said << statusLabel_->text();
    for (const auto& line : addedNote_) said << QString::fromStdString(line);
    // A demo's embedded copy stands in another window and says nothing of its own.
    if (!embedded_) endAlert_->say(said.join(QStringLiteral(". ")));
}

void CaretPopover::renderFailed(const std::string& message) {
    setShown(mascot_, false);
    setGlow(false);
    setShown(undoButton_, false);
    clearBadges();
    stopSpinner();
    statusIcon_->setSymbol("exclamationmark.triangle.fill", 11, kit::Weight::semibold, kit::Brand::alert());
    statusIcon_->setAccessibleName("Error");
    setShown(statusIcon_, true);
    setShown(statusLabel_, true);
    statusLabel_->setTextFormat(Qt::PlainText);
    kit::Theme::bindTextColor(statusLabel_, kit::Brand::alertText());
    statusLabel_->setWordWrap(false);
    // A failure may quote a server's words: shown as one line of text, with no control
    // character or line break of its own.
    const QString shown = QString::fromStdString(text::oneLine(message));
    statusLabel_->setText(shown);
    statusLabel_->setToolTip(shown);
    setShown(cellTrack_, false);
    fitBody(layout_, true);
    if (!embedded_) endAlert_->say(statusIcon_->accessibleName() + QStringLiteral(". ") + shown);
}

void CaretPopover::renderAsking(const std::string& typed, PanelLayout layout) {
    setShown(mascot_, false);
    setGlow(false);
    setShown(undoButton_, false);
    setShown(followUpHint_, false);
    clearBadges();
    stopSpinner();
    statusIcon_->setSymbol("chevron.right", 10, kit::Weight::bold, kit::Brand::marigold());
    statusIcon_->setAccessibleName("Follow-up instruction");
    setShown(statusIcon_, true);
    setShown(statusLabel_, true);
    const bool prompt = layout == PanelLayout::prompt;
    if (typed.empty()) {
        kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::tertiaryLabel());
        statusLabel_->setTextFormat(Qt::PlainText);
        auto example = [prompt](double t) {
            return QString::fromUtf8("e.g. \u201c") + QString::fromUtf8(FollowUpExamples::at(t, prompt).data(),
                                                                       int(FollowUpExamples::at(t, prompt).size())) +
                   QString::fromUtf8("\u201d");
        };
        statusLabel_->setText(example(0));
        statusLabel_->setAccessibleName({});
        // A demo's embedded copy is a picture of the box, nothing a reader could type into.
        if (!embedded_) refineReader_->open({});
        QPointer<CaretPopover> self(this);
        const auto start = platform::Clock::current().monotonic();
        auto handle = std::make_shared<platform::CancelHandle>();
        *handle = platform::MainQueue::current().repeating(
            platform::Seconds(FollowUpExamples::kInterval), [self, start, handle, example] {
                if (!self || self->examplesTimer_ != *handle) {
                    if (*handle) (*handle)->cancel();
                    return;
                }
                self->statusLabel_->setText(example(seconds(start) + 0.05));
            });
        examplesTimer_ = *handle;
    } else {
        kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::label());
        statusLabel_->setTextFormat(Qt::RichText);
        const QString caret = kit::Brand::marigold().name(QColor::HexRgb);
        statusLabel_->setText(QString::fromStdString(typed).toHtmlEscaped() + "<span style=\"color:" + caret +
                              QString::fromUtf8("\">\u258f</span>"));
        // Read as what was typed, never with the drawn caret.
        statusLabel_->setAccessibleName(QString::fromStdString(typed));
        if (!embedded_) refineReader_->open(QString::fromStdString(typed));
    }
    setShown(askReturn_, true);
    statusLabel_->setToolTip({});
    setShown(cellTrack_, false);
    fitBody(layout, true);
}

void CaretPopover::renderNotice(const std::string& text) {
    if (noticeCharacter) showMascot(*noticeCharacter);
    else setShown(mascot_, false);
    setGlow(false);
    setShown(undoButton_, false);
    clearBadges();
    stopSpinner();
    setShown(statusIcon_, false);
    setShown(statusLabel_, true);
    statusLabel_->setTextFormat(Qt::PlainText);
    kit::Theme::bindTextColor(statusLabel_, kit::SystemColor::label());
    statusLabel_->setWordWrap(false);
    const auto parts = split(text, kNoticeSeparator);
    if (noticeCharacter && parts.size() == 2) {
        statusLabel_->setText(QString::fromStdString(parts[0]));
        noticeTail_->setText(QString::fromStdString(parts[1]));
        setShown(noticeTail_, true);
    } else {
        statusLabel_->setText(QString::fromStdString(text));
        noticeTail_->setText({});
        setShown(noticeTail_, false);
    }
    statusLabel_->setToolTip(QString::fromStdString(text));
    noticeText_ = statusLabel_->text().toStdString();
    // Said in its own words, its head and tail as one line.
    if (!embedded_)
        endAlert_->say(QString::fromStdString(text::oneLine(parts.size() == 2 ? parts[0] + " " + parts[1] : text)));
    setShown(cellTrack_, false);
    if (noticeStreak) {
        if (auto n = Streak::count(text)) {
            auto [headline, tail] = Streak::parts(text);
            setShown(statusLabel_, false);
            setShown(streakBurst_, true);
            streakBurst_->set(*noticeStreak, *n, headline);
            const bool withTail = tail && noticeCharacter;
            noticeTail_->setText(withTail ? QString::fromStdString(*tail) : QString());
            setShown(noticeTail_, withTail);
            noticeText_ = std::string();
            streakBurst_->play(StreakBurst::kPlayDelay);
        }
    }
    fitBody(layout_, true);
}

void CaretPopover::markCompletion() {
    if (kit::Motion::reduced()) return;
    glassEdge_->flashAccent();
    brandMark_->celebrate();
    statusIcon_->layer().add("completionPop", kit::Animation::springy("transform.scale", 0.55, 1, {1, 520, 26}));
}

// ---------------------------------------------------------------------------------------------
// Sizing

TextMeasure CaretPopover::measure() const {
    TextMeasure m;
    const QFont font = statusFont();
    m.width = [font](std::string_view s) {
        return kit::Fonts::textWidth(font, QString::fromUtf8(s.data(), int(s.size())));
    };
    m.wrappedHeight = [font](std::string_view s, double width) {
        const QFontMetricsF metrics(font);
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, QString::fromUtf8(s.data(), int(s.size())))
            .height();
    };
    m.lineHeight = std::ceil(kit::Fonts::lineHeight(font));
    return m;
}

void CaretPopover::fitBody(PanelLayout layout, bool isError) {
    Chrome chrome;
    chrome.brand = shows(brandMark_);
    if (shows(statusIcon_)) chrome.icon = statusIcon_->width();
    if (shows(mascot_)) chrome.mascot = mascot_->width();
    if (shows(followUpHint_)) chrome.hint = hintWidth();

    SizingInput in;
    in.layout = layout;
    in.isError = isError;
    in.chrome = addedChrome(chrome);
    in.statusShown = shows(statusLabel_);
    in.statusText = statusLabel_->text().toStdString();
    if (statusLabel_->textFormat() == Qt::RichText) {
        // The typed follow-up with its caret glyph, measured as the plain text it shows.
        QTextDocument doc;
        doc.setHtml(statusLabel_->text());
        in.statusText = doc.toPlainText().toStdString();
    }
    in.notes = addedNote_;
    in.noticeText = noticeText_;
    if (shows(noticeTail_)) in.tail = noticeTail_->text().toStdString();
    if (shows(streakBurst_)) in.streak = StreakContent{int(streakBurst_->days().size()), streakBurst_->headWidth()};
    in.undoShown = shows(undoButton_);
    in.trackWidth = 3 * FormalityCell::width() + 2 + 8;
    in.style = badgeStyle();
    in.cellWidth = FormalityCell::width();
    in.hintWidth = hintWidth();

    const SizeDecision d = decideSize(in, measure());
    if (!d.log.empty()) logLine(d.log);
    if (d.hideTail) setShown(noticeTail_, false);
    if (d.labelLines) {
        statusLabel_->setWordWrap(*d.labelLines > 1);
    }
    // The wrapping width the rule chose is the most the label takes, so the controls after it
    // keep their room.
    statusLabel_->setMaximumWidth(d.labelWidth > 0 ? int(std::floor(d.labelWidth)) : QWIDGETSIZE_MAX);
    if (d.notice) {
        if (bodySize() != Size{d.width, d.height}) applySize(d.width, d.height);
        applyMaterialShape(d.width, d.height);
        return;
    }
    if (lerpNextResize_ && QWidget::isVisible() && bodySize() != Size{d.width, d.height}) {
        lerpSize(d.width, d.height);
        return;
    }
    stopLerp();
    if (bodySize() != Size{d.width, d.height}) applySize(d.width, d.height);
    applyMaterialShape(d.width, d.height);
}

void CaretPopover::applySize(double w, double h) {
    ++resizesApplied_;
    body_->setFixedSize(int(w), int(h));
    for (QWidget* overlay : std::initializer_list<QWidget*>{glassEdge_, ringView_}) overlay->setGeometry(0, 0, int(w), int(h));
    body_->layout()->activate();
    if (shows(shimmer_)) shimmer_->setGeometry(statusLabel_->geometry());
    if (!embedded_) setFrame({frame_.x, frame_.y, w + 2 * kMargin, h + 2 * kMargin});
}

void CaretPopover::applyMaterialShape(double w, double h) {
    const double r = std::min(19.0, h / 2);
    glassEdge_->setRadius(r);
    body_->radius = r;
    ringView_->radius = r;
    ringRadius_ = r;
    body_->QWidget::update();
    if (!compositing_ && !embedded_ && maskSize_ != Size{w, h}) {
        // No translucency: the window is cut to the body, so clicks in the margin reach the
        // application below.
        maskSize_ = Size{w, h};
        const QPainterPath shape = rounded(QRectF(kMargin, kMargin, w, h), r);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    if (glowOn_) setGlow(true, Size{w, h});
}

void CaretPopover::lerpSize(double w, double h) {
    lerp_ = SizeLerp{bodySize(), {w, h}, std::nullopt};
    lerpStart_ = platform::Clock::current().monotonic();
    // The frames every animation shares step the growth: the animation keeps them coming for as
    // long as it lasts, and its last frame finds the growth finished.
    lerpFrames_.add("size", kit::Animation::basic("progress", 0, 1, SizeLerp::kDuration));
}

void CaretPopover::stopLerp() {
    lerpFrames_.removeAll();
    lerp_.reset();
}

void CaretPopover::lerpTick() {
    if (!lerp_) return;
    const LerpFrame f = lerpFrame(*lerp_, seconds(lerpStart_));
    if (f.origin) frame_.x = f.origin->x, frame_.y = f.origin->y;
    applySize(f.body.width, f.body.height);
    applyMaterialShape(f.body.width, f.body.height);
    if (f.finished) {
        stopLerp();
        keepOnScreen();
    }
}

// ---------------------------------------------------------------------------------------------
// Placement

void CaretPopover::position(const PanelAnchor& anchor) {
    const auto placed = panel::position(anchor, frame_, layout_, screens(), platform::Screens::current()->mouseLocation());
    if (placed.origin) setOrigin(*placed.origin);
    growthAnchorX_ = placed.growthAnchorX;
    for (const auto& line : placed.log) logLine(line);
}

namespace {
// By the program's own practice field, the page's texts around it stay readable.
std::vector<Rect> practiceLabels() {
    std::vector<Rect> labels;
    if (const auto practice = platform::PracticeField::current())
        for (const auto& label : practice->labels()) labels.push_back(CaretBounds::cocoa(label));
    return labels;
}
}  // namespace

void CaretPopover::placeAtHome(const Rect& home) {
    const auto placed = panel::placeAtHome(home, frame_, screens(), practiceLabels());
    if (placed.origin) setOrigin(*placed.origin);
    growthAnchorX_ = placed.growthAnchorX;
}

void CaretPopover::keepOnScreen() {
    const auto nudge = panel::keepOnScreen(frame_, screens());
    if (!nudge || !nudge->log) return;
    setOrigin(nudge->origin);
    logLine(*nudge->log);
}

void CaretPopover::startFollowing(const PanelAnchor& anchor) {
    placedAgainst_ = anchor.field ? anchor.field : anchor.caret;
    if (follow_) follow_->cancel(), follow_.reset();
    if (!liveAnchor_) return;
    QPointer<CaretPopover> self(this);
    follow_ = platform::MainQueue::current().repeating(platform::Seconds(kFollowInterval), [self] {
        if (self) self->followTick();
    });
}

void CaretPopover::stopFollowing() {
    if (follow_) follow_->cancel(), follow_.reset();
    placedAgainst_.reset();
}

void CaretPopover::followTick() {
    if (!QWidget::isVisible() || !liveAnchor_) return;
    const auto anchor = liveAnchor_();
    if (!anchor || (!anchor->field && !anchor->caret)) return;
    const Rect r = anchor->field ? *anchor->field : *anchor->caret;
    if (!placedAgainst_) {
        placedAgainst_ = r;
        return;
    }
    if (!movedEnough(*placedAgainst_, r)) return;
    placedAgainst_ = r;
    position(*anchor);
}

void CaretPopover::moveClear(const Rect& written) {
    if (!QWidget::isVisible() || exitingSince_) {
        logLine("  panel gone before it could move");
        return;
    }
    const Size body = lerp_ ? lerp_->to : bodySize();
    const auto origin = panel::moveClear(written, body, screens(), shownCaret_, practiceLabels());
    if (!origin) {
        logLine(kNoRoomLine);
        return;
    }
    parked_ = *origin;
    stopFollowing();
    if (kit::Motion::reduced()) {
        setOrigin(*origin);
        return;
    }
    const Point from{frame_.x, frame_.y};
    if (lerp_) {
        lerp_->move = std::pair{from, *origin};
        logLine(text::format("  popover moves clear of the rewrite to (%.0f,%.0f) as it stretches", origin->x, origin->y));
        return;
    }
    if (from == *origin) return;
    lerpSize(body.width, body.height);
    lerp_->move = std::pair{from, *origin};
    logLine(text::format("  popover moved clear of the rewrite to (%.0f,%.0f)", origin->x, origin->y));
}

// ---------------------------------------------------------------------------------------------
// Glow, ring, shimmer

void CaretPopover::setGlow(bool on, std::optional<Size> size) {
    setRing(on, size);
    if (!on) {
        glow_.remove("breathe");
        glowOn_ = false;
        root_->QWidget::update();
        return;
    }
    glowOn_ = true;
    if (!kit::Motion::reduced()) {
        auto breathe = kit::Animation::basic("opacity", 0.18, 0.5, 1.05, kit::kEaseInEaseOut);
        breathe.repeatForever = true;
        breathe.autoreverses = true;
        glow_.add("breathe", breathe);
    } else {
        glow_.remove("breathe");
    }
    root_->QWidget::update();
}

void CaretPopover::setRing(bool on, std::optional<Size> size) {
    if (!on) {
        ring_.removeAll();
        ringView_->modelOpacity = 0;
        ringView_->QWidget::update();
        ringOn_ = false;
        return;
    }
    const Size s = size ? *size : bodySize();
    ringView_->setGeometry(0, 0, int(s.width), int(s.height));
    ringView_->raise();
    ringRadius_ = std::min(s.height / 2, 19.0);
    ringView_->radius = ringRadius_;
    const double from = ring_.value("opacity", ringView_->modelOpacity);
    ring_.add("fade", kit::Animation::basic("opacity", from, 0.95, 0.25));
    ringView_->modelOpacity = 0.95;
    if (!kit::Motion::reduced() && !ring_.has("turn")) {
        auto turn = kit::Animation::basic("transform.rotation.z", 0, -2 * M_PI, 2.4);
        turn.repeatForever = true;
        ring_.add("turn", turn);
    }
    ringOn_ = true;
    ringView_->QWidget::update();
}

void CaretPopover::setShimmer(bool on) {
    shimmer_->band.removeAll();
    if (!on) {
        setShown(shimmer_, false);
        return;
    }
    shimmer_->text = statusLabel_->text();
    shimmer_->font = statusLabel_->font();
    body_->layout()->activate();
    shimmer_->setGeometry(statusLabel_->geometry());
    if (kit::Motion::reduced()) {
        setShown(shimmer_, false);
        return;
    }
    setShown(shimmer_, true);
    shimmer_->raise();
    ringView_->raise();
    const double w = std::max(1.0, double(shimmer_->width()));
    auto sweep = kit::Animation::basic("position.x", -0.25 * w, 1.25 * w, 1.15, kit::kEaseInEaseOut);
    sweep.repeatForever = true;
    shimmer_->band.add("sweep", sweep);
}

// ---------------------------------------------------------------------------------------------
// The sign-in card

void CaretPopover::offerSignIn(const SignInTexts::Card& card, std::function<void()> accept) {
    removeSignInCard();
    card_ = new SignInCard(card, std::move(accept));
    placeSignInCard();
    if (QWidget::isVisible()) card_->QWidget::show();
    if (pendingDelay_) {
        pendingDelay_ = kSignInDelay;
        if (!hovered_) scheduleDismiss(kSignInDelay);
    }
}

void CaretPopover::removeSignInCard() {
    if (!card_) return;
    card_->hide();
    card_->deleteLater();
    card_ = nullptr;
    if (pendingDelay_ && *pendingDelay_ == kSignInDelay) pendingDelay_ = kNoticeDelay;
}

void CaretPopover::placeSignInCard() {
    if (!card_) return;
    const Rect body = bodyOf(frame_);
    const Size size = card_->cardSize();
    const auto all = screens();
    Rect vf = all.empty() ? body.grownBy(2000, 2000) : all.front().visibleFrame;
    for (const auto& s : all)
        if (intersects(s.frame, body)) {
            vf = s.visibleFrame;
            break;
        }
    // Under the body, or above it when there is no room below.
    double y = body.y - 6 - size.height;
    if (y < vf.y + 4) y = body.maxY() + 6;
    const double x = std::min(std::max(body.x, vf.x + 4), vf.maxX() - size.width - 4);
    card_->place({x, y, size.width, size.height});
}

}  // namespace scrivlet::panel
