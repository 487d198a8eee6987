#include "desktop/windows/onboarding/AccessibilityGuide.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/DesktopWindows.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/WrappingLabel.h"
#include "desktop/panel/PanelControls.h"

namespace scrivlet::onboarding {

namespace {

using kit::Weight;
namespace SystemColor = kit::SystemColor;

constexpr double kCardRadius = 16;

bool compositorRuns() {
    const auto screens = platform::Screens::current();
    return screens && screens->hasCompositor();
}

QImage programIcon(double points) { return kit::Brand::applicationIcon(static_cast<int>(points * kit::kImageScale)); }

// The program's icon, drawn over its bounds.
class IconView final : public QWidget {
public:
    IconView(double side, QWidget* parent) : QWidget(parent), image_(programIcon(side)) {
        setFixedSize(static_cast<int>(side), static_cast<int>(side));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), image_);
    }

private:
    QImage image_;
};

// The card's close control: the filled circle with a cross, in the tertiary label colour.
class CloseButton final : public QAbstractButton {
public:
    explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(18, 18);
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = SystemColor::tertiaryLabel().resolve(this);
        if (isDown()) tint = SystemColor::secondaryLabel().resolve(this);
        kit::Symbols::drawCentered(p, "xmark.circle.fill", QRectF(rect()).center(), 15, tint);
    }
};

// The card: the window background inside a 1-point border of the raised-surface edge, round
// corners; a press on its background moves the window.
class GuideCard final : public QWidget {
public:
    GuideCard(AccessibilityGuide::Variant variant, std::function<void()> close) {
        using Variant = AccessibilityGuide::Variant;
        setObjectName(QStringLiteral("guideCard"));
        const int w = static_cast<int>(AccessibilityGuide::kWidth);
        setFixedSize(w, static_cast<int>(AccessibilityGuide::height(variant)));

        auto* icon = new IconView(36, this);
        icon->setObjectName(QStringLiteral("icon"));
        icon->move(16, 16);

        auto* closeButton = new CloseButton(this);
        closeButton->setObjectName(QStringLiteral("close"));
        closeButton->move(w - 10 - closeButton->width(), 10);
        kit::connectHandler(closeButton, handlers_, std::move(close));

        QFont titleFont = kit::Fonts::system(14, Weight::semibold);
        titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.08);
        auto* title = new kit::WrappingLabel(QString::fromStdString(AccessibilityGuide::title(variant)), 200, 0, this);
        title->setObjectName(QStringLiteral("title"));
        title->setFont(titleFont);
        kit::Theme::bindTextColor(title, SystemColor::label());
        const int titleX = 16 + 36 + 10;
        title->setPreferredMaxLayoutWidth(std::min(200, closeButton->x() - 6 - titleX));
        title->adjustSize();
        title->move(titleX, 16 + 18 - title->height() / 2);

        const int demoHeight = variant == Variant::turnOn ? 44 : 72;
        demo_ = new SwitchDemo(this);
        demo_->setObjectName(QStringLiteral("demo"));
        demo_->setGeometry(16, 16 + 36 + 14, w - 32, demoHeight);
        // A desktop whose accessibility bus does not answer needs a new session, not the switch:
        // the picture shows the switch as it already stands.
        if (variant == Variant::remove) demo_->setLoops(false);

        const int separatorY = demo_->geometry().bottom() + 1 + 14;
        separator_ = QRect(16, separatorY, w - 32, 1);

        auto* appIcon = new IconView(40, this);
        appIcon->setObjectName(QStringLiteral("appIcon"));
        appIcon->move(16, separatorY + 1 + 12);

        auto* detail = new kit::WrappingLabel(QString::fromStdString(AccessibilityGuide::detail(variant)), 210, 0, this);
        detail->setObjectName(QStringLiteral("detail"));
        detail->setFont(kit::Fonts::system(11.5));
        kit::Theme::bindTextColor(detail, SystemColor::secondaryLabel());
        const int detailX = appIcon->geometry().right() + 1 + 12;
        detail->setPreferredMaxLayoutWidth(std::min(210, w - 16 - detailX));
        detail->adjustSize();
        detail->move(detailX, appIcon->y() + appIcon->height() / 2 - detail->height() / 2);
    }

    SwitchDemo& demo() const { return *demo_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, kCardRadius - 0.5, kCardRadius - 0.5);
        p.fillPath(shape, SystemColor::windowBackground().resolve(this));
        p.setPen(QPen(kit::Brand::hudRaisedEdge().resolve(this), 1));
        p.drawPath(shape);
        // The separator: the label colour at the strength of a hairline.
        p.fillRect(separator_, kit::withAlpha(SystemColor::label().resolve(this), 0.1));
    }

    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) update();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        QWidget* top = window();
        // The window manager moves it where it can; otherwise the card follows the pointer itself.
        if (top->windowHandle() && top->windowHandle()->startSystemMove()) return;
        dragFrom_ = e->globalPosition() - QPointF(top->pos());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragFrom_) return;
        window()->move((e->globalPosition() - *dragFrom_).toPoint());
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragFrom_.reset(); }

private:
    SwitchDemo* demo_ = nullptr;
    QRect separator_;
    std::optional<QPointF> dragFrom_;
    kit::ButtonHandlers handlers_;
};

// The guide's window: frameless, never focused, above ordinary windows, on every desktop, out of
// the taskbar and the window switcher. Where a compositing manager runs its corners are clear and
// its opacity fades; otherwise the window is cut to the card's rounded shape.
class GuidePanel final : public QWidget {
public:
    GuidePanel(AccessibilityGuide::Variant variant, std::function<void()> close)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                               Qt::WindowStaysOnTopHint) {
        setObjectName(QStringLiteral("accessibilityGuide"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose, false);
        setFocusPolicy(Qt::NoFocus);
        compositing_ = compositorRuns();
        if (compositing_) setAttribute(Qt::WA_TranslucentBackground);
        card_ = new GuideCard(variant, std::move(close));
        card_->setParent(this);
        card_->move(0, 0);
        setFixedSize(card_->size());
        if (!compositing_) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
            setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        kit::DesktopWindows::showOnEveryDesktop(*this);
        motion_.setFrameCallback([this] { applyAlpha(); });
    }

    bool compositing() const { return compositing_; }

    // Fades the window's opacity to `to`; at once without a compositor. `done` runs at the end.
    void fade(double to, double duration, std::function<void()> done) {
        if (fadeDone_) fadeDone_->cancel(), fadeDone_.reset();
        const double from = alpha();
        alpha_ = to;
        if (!compositing_ || duration <= 0) {
            motion_.remove("alpha");
            applyAlpha();
            if (done) done();
            return;
        }
        motion_.add("alpha", kit::Animation::basic("alpha", from, to, duration, to > from ? kit::kEaseOut : kit::kEaseIn));
        applyAlpha();
        QPointer<GuidePanel> self(this);
        fadeDone_ = platform::MainQueue::current().postAfter(platform::Seconds(duration), [self, done = std::move(done)] {
            if (!self) return;
            self->fadeDone_.reset();
            if (done) done();
        });
    }
    void setAlphaNow(double a) {
        motion_.remove("alpha");
        alpha_ = a;
        applyAlpha();
    }
    double alpha() const { return motion_.value("alpha", alpha_); }

    ~GuidePanel() override {
        if (fadeDone_) fadeDone_->cancel();
    }

private:
    void applyAlpha() {
        if (compositing_ && windowOpacity() != alpha()) setWindowOpacity(alpha());
    }

    GuideCard* card_ = nullptr;
    bool compositing_ = false;
    double alpha_ = 1;
    kit::AnimationLayer motion_;
    platform::CancelHandle fadeDone_;
};

}  // namespace

// --- the switch picture

SwitchDemo::SwitchDemo(QWidget* parent) : QWidget(parent), name_(QStringLiteral("Accessibility")) {
    setObjectName(QStringLiteral("switchDemo"));
    setMinimumSize(120, 32);
    motion_.setFrameCallback([this] { update(); });
}

void SwitchDemo::setLoops(bool on) {
    if (on == loops_) return;
    loops_ = on;
    if (on) startLoop();
    else motion_.removeAll();
    update();
}

void SwitchDemo::startLoop() {
    if (!loops_ || kit::Motion::reduced() || !isVisible() || motion_.has("move")) return;
    // One cycle: off, off, on, on, off at 0, 0.32, 0.42, 0.9 and 1 of 2.6 s.
    kit::Animation move = kit::Animation::keyframed("knob", {0, 0, 1, 1, 0}, {0, 0.32, 0.42, 0.9, 1}, kCycle);
    move.repeatForever = true;
    motion_.add("move", std::move(move));
}

double SwitchDemo::knobProgress() const {
    const double linear = motion_.value("knob", 1);
    // Each slide eases in and out: the curve is symmetric, so easing the value eases either way.
    return kit::kEaseInEaseOut(std::clamp(linear, 0.0, 1.0));
}

QRectF SwitchDemo::trackRect() const { return {width() - 38.0 - 12.0, (height() - 22.0) / 2, 38, 22}; }

void SwitchDemo::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    startLoop();
}

void SwitchDemo::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    motion_.removeAll();
}

void SwitchDemo::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) update();
}

void SwitchDemo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor label = SystemColor::label().resolve(this);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(label, 0.05));
    p.drawRoundedRect(QRectF(rect()), 10, 10);

    const double midY = height() / 2.0;
    p.drawImage(QRectF(10, midY - 11, 22, 22), programIcon(22));
    const QFont font = kit::Fonts::system(13);
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(label);
    p.drawText(QPointF(10 + 22 + 8, midY + (metrics.ascent() - metrics.descent()) / 2), name_);

    const double t = knobProgress();
    const QRectF track = trackRect();
    const QColor off = kit::withAlpha(label, 0.18);
    const QColor on = kit::Brand::action();
    const QColor fill = kit::blended(off, on, motion_.has("move") ? std::clamp(motion_.value("knob", 1), 0.0, 1.0) : 1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, 11, 11);
    const QPointF knob(track.left() + 11 + 16 * t, track.top() + 11);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.25));
    p.drawEllipse(knob + QPointF(0, 0.5), 9.5, 9.5);
    p.setBrush(Qt::white);
    p.drawEllipse(knob, 9, 9);
}

// --- the guide

std::string AccessibilityGuide::title(Variant variant) {
    return variant == Variant::turnOn ? "Turn on accessibility support" : "Accessibility is on but not answering";
}

std::string AccessibilityGuide::detail(Variant variant) {
    return variant == Variant::turnOn
               ? "Still off? In a terminal: gsettings set org.gnome.desktop.interface toolkit-accessibility true"
               : "Log out and back in, then open Lumeno again.";
}

AccessibilityGuide::AccessibilityGuide() = default;

AccessibilityGuide::~AccessibilityGuide() {
    for (auto& timer : placeTimers_)
        if (timer) timer->cancel();
    delete panel_;
}

QWidget* AccessibilityGuide::content(Variant variant, std::function<void()> close) {
    return new GuideCard(variant, close ? std::move(close) : [] {});
}

std::optional<Rect> AccessibilityGuide::settingsFrameIn(const std::vector<platform::RunningApp>& apps,
                                                        const std::vector<platform::WindowInfo>& windows,
                                                        const std::vector<platform::ScreenInfo>& screens) {
    std::vector<std::int32_t> pids;
    for (const auto& app : apps)
        if (app.bundleID == kSettingsIdentifier) pids.push_back(app.pid);
    if (pids.empty() || screens.empty()) return std::nullopt;
    const platform::WindowInfo* best = nullptr;
    double bestArea = 0;
    for (const auto& w : windows) {
        if (!w.ownerPid || std::find(pids.begin(), pids.end(), *w.ownerPid) == pids.end()) continue;
        if (w.layer != 0 || !w.bounds || !(w.bounds->width > 200) || !(w.bounds->height > 200)) continue;
        const double area = w.bounds->width * w.bounds->height;
        if (!best || area > bestArea) best = &w, bestArea = area;
    }
    if (!best) return std::nullopt;
    const Rect& b = *best->bounds;
    return Rect{b.x, screens.front().frame.maxY() - b.maxY(), b.width, b.height};
}

Rect AccessibilityGuide::placement(Size size, const std::optional<Rect>& settings,
                                   const std::vector<platform::ScreenInfo>& screens,
                                   const std::optional<platform::ScreenInfo>& main) {
    std::optional<Rect> visible;
    if (settings)
        for (const auto& s : screens)
            if (intersects(s.frame, *settings)) {
                visible = s.visibleFrame;
                break;
            }
    if (!visible && main) visible = main->visibleFrame;
    if (!visible && !screens.empty()) visible = screens.front().visibleFrame;
    const Rect v = visible.value_or(Rect{0, 0, 1440, 900});
    const double w = size.width, h = size.height;

    double x = v.maxX() - w - kCornerInset;
    double y = v.y + kCornerInset;
    if (settings) {
        const Rect& s = *settings;
        if (s.maxX() + kGap + w <= v.maxX()) {
            x = s.maxX() + kGap;
            y = s.maxY() - h - kBelowTop;
        } else if (const double left = s.x - kGap - w; v.x <= left) {
            x = left;
            y = s.maxY() - h - kBelowTop;
        }
    }
    y = std::max(y, v.y + kScreenMargin);
    y = std::min(y, v.maxY() - h - kScreenMargin);
    return {x, y, w, h};
}

Rect AccessibilityGuide::frameOf(const QWidget& panel) {
    const auto screens = platform::Screens::current();
    const auto primary = screens ? screens->primary() : std::nullopt;
    const double height = primary ? primary->frame.height : 0;
    const QRect g = panel.geometry();
    return {double(g.x()), height - g.y() - g.height(), double(g.width()), double(g.height())};
}

std::optional<Rect> AccessibilityGuide::systemSettingsFrame() {
    const auto workspace = platform::Workspace::current();
    const auto screens = platform::Screens::current();
    if (!workspace || !screens) return std::nullopt;
    const auto apps = workspace->running();
    if (std::none_of(apps.begin(), apps.end(), [](const auto& a) { return a.bundleID == kSettingsIdentifier; }))
        return std::nullopt;
    return settingsFrameIn(apps, screens->windows(), screens->screens());
}

void AccessibilityGuide::place(QWidget& panel) {
    const auto screens = platform::Screens::current();
    std::vector<platform::ScreenInfo> list;
    std::optional<platform::ScreenInfo> main;
    if (screens) {
        list = screens->screens();
        // The screen the user works on: the one under the pointer.
        if (const auto mouse = screens->mouseLocation())
            for (const auto& s : list)
                if (s.frame.contains(*mouse)) {
                    main = s;
                    break;
                }
    }
    const Rect frame = placement({double(panel.width()), double(panel.height())}, systemSettingsFrame(), list, main);
    panel::placeWindow(panel, frame);
    lastPlaced_ = frameOf(panel);
}

void AccessibilityGuide::replaceIfUntouched() {
    if (!panel_) return;
    const Rect now = frameOf(*panel_);
    if (!lastPlaced_ || (now.x == lastPlaced_->x && now.y == lastPlaced_->y)) place(*panel_);
}

void AccessibilityGuide::show(Variant variant) {
    if (panel_ && variant_ == variant) {
        panel_->raise();
        return;
    }
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_ = nullptr;
        lastPlaced_.reset();
    }
    variant_ = variant;
    std::weak_ptr<int> life = life_;
    auto* panel = new GuidePanel(variant, [this, life] {
        if (life.lock()) close();
    });
    panel_ = panel;
    place(*panel);
    panel->setAlphaNow(0);
    panel->show();
    panel->raise();
    panel->fade(1, kFadeIn, {});
    for (double delay : {kFirstReplace, kSecondReplace})
        placeTimers_.push_back(platform::MainQueue::current().postAfter(platform::Seconds(delay), [this, life] {
            if (life.lock()) replaceIfUntouched();
        }));
}

void AccessibilityGuide::close() {
    for (auto& timer : placeTimers_)
        if (timer) timer->cancel();
    placeTimers_.clear();
    if (!panel_) return;
    auto* panel = static_cast<GuidePanel*>(panel_);
    panel_ = nullptr;
    lastPlaced_.reset();
    QPointer<GuidePanel> guard(panel);
    panel->fade(0, kFadeOut, [guard] {
        if (!guard) return;
        guard->hide();
        guard->deleteLater();
    });
}

}  // namespace scrivlet::onboarding
