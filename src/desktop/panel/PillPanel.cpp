// The typing pill: its widths, its three looks, the anchor it grows from, clicks on it and on its
// More button, and the key caps that light with the trigger's taps.
#include "desktop/panel/PillPanel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/panel/PanelControls.h"

namespace scrivlet::panel {
namespace {

constexpr double kChevronHeight = 13;
constexpr double kChevronGap = 2;
constexpr double kRowLeft = 11, kRowRight = 7, kRowSpacing = 8;
constexpr double kCapSpacing = 3;
constexpr double kMinCapWidth = 18;
constexpr double kCapLabelRoom = 6;
constexpr double kFadeOutParts = 0.08;

QFont capFont() { return kit::Fonts::system(10, kit::Weight::semibold); }
QFont wordFont() { return kit::Fonts::system(12, kit::Weight::semibold); }
// The chevron's width follows from its height at 5 to 16: 13 points high gives 4.0625 wide. Two of
// them with the 2-point gap make markFit() 10.125, which build() rounds up to 11 for the widths of
// the mark and word looks.
double chevronWidth() { return kChevronHeight * 5 / 16; }
double markFit() { return 2 * chevronWidth() + kChevronGap; }

// The brand mark: two chevrons, the first in the secondary label colour, the second in marigold.
class PillMark final : public QWidget {
public:
    explicit PillMark(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Both images are tinted once, at the first paint, and kept for the life of the program,
        // so a later change of the colours would not reach them.
        static const QImage first =
            kit::Brand::tinted(kit::Brand::chevron(kChevronHeight), kit::SystemColor::secondaryLabel().light);
        static const QImage second = kit::Brand::tinted(kit::Brand::chevron(kChevronHeight), kit::Brand::marigold());
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double y = (height() - kChevronHeight) / 2;
        p.drawImage(QRectF(0, y, chevronWidth(), kChevronHeight), first);
        p.drawImage(QRectF(chevronWidth() + kChevronGap, y, chevronWidth(), kChevronHeight), second);
    }
};

// Holds the key caps and draws their glow under them.
class KeysBox final : public QWidget {
public:
    explicit KeysBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    std::vector<PillKey*> keys;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A parent paints before its children, so a glow drawn here lies under the caps. A key's
        // geometry is already in this box's coordinates, because the keys are its direct children.
        for (const PillKey* key : keys) {
            const double glow = key->glowOpacity();
            if (glow <= 0) continue;
            kit::Blur::paintShadow(p, roundedPath(QRectF(key->geometry()), 4), kit::withAlpha(kit::Brand::marigold(), glow),
                                   5, QPointF(0, 0));
        }
    }
};

// The 1-point line before the More button.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.12)); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Key cap

PillKey::PillKey(double width, QWidget* parent) : QWidget(parent) {
    // The cap takes no mouse input; a click on it counts as a click on the pill.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(std::lround(width)), int(kHeight));
    // A frame repaints the key; the box under it only where its glow changed, so a press (which
    // keeps the glow) repaints the key's own square, not the whole pill.
    motion_.setFrameCallback([this] {
        update();
        updateGlow();
    });
    // The size has to be fixed before this call, since setLabel() centres the text by width(). The
    // rest(false) after it gives from_ and to_ their first colours.
    setLabel(QStringLiteral("Ctrl"));
    rest(false);
}

PillKey::~PillKey() {
    // The rest timer is cancelled with the key. Its callback also holds the key through a
    // QPointer, so a run after the key is gone does nothing.
    if (restTimer_) restTimer_->cancel();
}

void PillKey::setLabel(const QString& text) {
    // Each depth its own text: copies would share one layout and lay it out again in turn.
    for (auto& laid : labelTexts_) {
        laid = QStaticText(text);
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), capFont());
    }
    // As a line of the font stands centred in that band (its height without the leading).
    labelAt_ = QPointF((width() - labelTexts_[0].size().width()) / 2, 1 + (13 - QFontMetricsF(capFont()).height()) / 2);
    update();
}

std::pair<QColor, QColor> PillKey::colours(bool lit) {
    if (lit) return {kit::Brand::emberDeep(), kit::Brand::emberDeep()};
    const QColor label = kit::SystemColor::label().light;
    return {kit::withAlpha(label, 0.08), kit::withAlpha(label, 0.18)};
}

// Without a running colour change the progress falls back to 1, which gives the target colour to_.
// During a change the result lies between from_ and to_.
QColor PillKey::fill() const { return kit::blended(from_.first, to_.first, motion_.value("colour.progress", 1)); }
QColor PillKey::border() const { return kit::blended(from_.second, to_.second, motion_.value("colour.progress", 1)); }
// The label's colour switches at once with lit_; only the fill and border are blended.
QColor PillKey::labelColour() const {
    return lit_ ? kit::Brand::onEmber() : kit::SystemColor::secondaryLabel().light;
}
double PillKey::glowOpacity() const { return motion_.value("shadowOpacity", glow_); }
// The exact scale at this moment, 0.92 at full depth. The drawing rounds the depth to eighths, so
// it can differ slightly from this value.
double PillKey::dipScale() const { return 1 - 0.08 * motion_.value("dip", 0); }

void PillKey::animateTo(std::pair<QColor, QColor> colours, double duration) {
    // The start is the colour as drawn now, read before to_ is replaced because fill() and
    // border() depend on both pairs. A cap lit again halfway through its fade to rest therefore
    // continues from the half-faded colour and doesn't jump.
    from_ = {fill(), border()};
    to_ = colours;
    motion_.add("colour", kit::Animation::basic("colour.progress", 0, 1, duration));
    update();
}

void PillKey::light() {
    if (restTimer_) restTimer_->cancel(), restTimer_.reset();
    animateTo(colours(true), 0.06);
    lit_ = true;
    if (!kit::Motion::reduced()) {
        // A glow still fading from an earlier rest would hide the new glow_, as glowOpacity()
        // prefers the running animation; it is removed first. With reduced motion neither glow nor
        // dip starts, and only the colours show the light.
        motion_.remove("glow");
        glow_ = 0.85;
        // A press: down to 92 % and a point lower, and back.
        motion_.add("dip", kit::Animation::keyframed("dip", {0, 1, 0}, {0, 0.3, 1}, 0.22));
        updateGlow();
    }
    // Each light has to be seen anew, even on a cap that is already lit, so the flag is cleared
    // before the rest is timed. A second tap restarts the full 0.55 s.
    drawnLit_ = false;
    restLater();
}

void PillKey::restLater() {
    restAfterDrawn_ = false;
    QPointer<PillKey> self(this);
    restTimer_ = platform::MainQueue::current().postAfter(platform::Seconds(kRestAfter), [self] {
        if (!self) return;
        // A visible cap whose light has not been drawn yet gives up its timer and waits;
        // paintEvent() starts a new 0.55 s at the first fully lit frame. A hidden cap may never
        // get a paint, so it goes straight to rest.
        if (!self->drawnLit_ && self->isVisible()) {
            self->restTimer_.reset();
            self->restAfterDrawn_ = true;
            return;
        }
        self->rest(true);
    });
}

void PillKey::rest(bool animated) {
    if (restTimer_) restTimer_->cancel(), restTimer_.reset();
    if (animated) {
        // The glow's present strength is read before glow_ becomes 0 below, so that the fade
        // starts from what is on screen. A cap without a glow gets no fade.
        const double from = glowOpacity();
        if (from > 0) motion_.add("glow", kit::Animation::basic("shadowOpacity", from, 0, 0.3));
        animateTo(colours(false), 0.3);
    } else {
        // Going to rest at once drops the running glow and colour changes, which would otherwise
        // still override the values set here. A dip under way is left to finish in both cases.
        motion_.remove("glow");
        motion_.remove("colour");
        from_ = to_ = colours(false);
    }
    glow_ = 0;
    lit_ = false;
    restAfterDrawn_ = false;
    update();
    updateGlow();
}

void PillKey::updateGlow() {
    const double glow = glowOpacity();
    // Equal strength means the box already shows the right glow, as on the frames of a press,
    // where it stays at 0.85. A fall to 0 still differs from the last value, so the box is asked
    // once more and the glow is erased.
    if (!parentWidget() || glow == glowAsked_) return;
    glowAsked_ = glow;
    // The box blurs the glow 9 points past the key's edge.
    constexpr int kReach = 10;
    parentWidget()->update(geometry().adjusted(-kReach, -kReach, kReach, kReach));
}

void PillKey::paintEvent(QPaintEvent*) {
    // The light counts from the first frame that shows it whole: the frames of its short colour
    // change come late on a busy machine, and the first of them still shows the resting colour.
    if (lit_ && !drawnLit_ && motion_.value("colour.progress", 1) >= 1) {
        drawnLit_ = true;
        if (restAfterDrawn_) restLater();
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // The press is drawn in eighths of its depth: the label's glyphs go through the key's scale,
    // and the raster engine keeps its glyph images by scale, so a scale of its own on each frame
    // drew every glyph afresh; nine depths are drawn once each and kept.
    const int depth = std::clamp(int(std::lround(motion_.value("dip", 0) * kDepthSteps)), 0, kDepthSteps);
    const double dip = double(depth) / kDepthSteps;
    if (depth != 0) {
        const double s = 1 - 0.08 * dip;
        // Moving to the centre, scaling and moving back makes the cap shrink around its middle;
        // the dip is added only on the way in, which leaves the downward shift.
        p.translate(r.center() + QPointF(0, dip));
        p.scale(s, s);
        p.translate(-r.center());
    }
    p.setPen(QPen(border(), 0.5));
    p.setBrush(fill());
    // The path is inset by half the pen's width, so the 0.5-point border stays inside the widget
    // and isn't cut off.
    p.drawPath(roundedPath(r.adjusted(0.25, 0.25, -0.25, -0.25), 4));
    p.setPen(labelColour());
    p.setFont(capFont());
    p.drawStaticText(labelAt_, labelTexts_[std::size_t(depth)]);
}

void PillKey::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // A palette change puts the cap at rest without a fade, even when it was lit.
    if (e->type() == QEvent::PaletteChange) rest(false);
}

// ---------------------------------------------------------------------------------------------
// More button

PillMoreButton::PillMoreButton(QWidget* parent) : QWidget(parent) {
    // The button receives no mouse events of its own. The pill tests its hit area and calls
    // setHovered() or onMore for it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(kSize), int(kSize));
    kit::Accessibility::expose(this, QAccessible::Button, QStringLiteral("More: hide the pill here, or turn it off"));
}

// The area runs from -3 to 23 across and from -4 to 24 down. With the button 3 points below the
// body's top it spans -1 to 27, so the whole 26-point height of the pill answers there.
QRectF PillMoreButton::hitArea() { return QRectF(0, 0, kSize, kSize).adjusted(-3, -4, 3, 4); }

void PillMoreButton::setHovered(bool on) {
    if (on == hovered_) return;
    // The state is stored before the callback runs, so an owner that asks hovered() from inside
    // onHover gets the new value.
    hovered_ = on;
    update();
    if (onHover) onHover(on);
}

void PillMoreButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor label = kit::SystemColor::label().light;
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::withAlpha(label, 0.1));
        p.drawEllipse(QRectF(rect()));
    }
    kit::Symbols::drawCentered(p, "ellipsis", QRectF(rect()).center(), 11,
                               hovered_ ? label : kit::SystemColor::secondaryLabel().light, kit::Weight::bold);
}

// ---------------------------------------------------------------------------------------------
// The pill

PillPanel::PillPanel(const std::vector<QString>& offeredLabels) : FloatingPanel(Size{100, kHeight}, kHeight / 2) {
    build(offeredLabels);
}

PillPanel::~PillPanel() = default;

void PillPanel::build(const std::vector<QString>& offeredLabels) {
    // The caps fit the widest label the trigger can show.
    double widest = 0;
    for (const QString& label : offeredLabels) widest = std::max(widest, kit::Fonts::textWidth(capFont(), label));
    // A widest label of 20.3 points gives ceil(26.3) = 27. An empty list gives 6, which the
    // minimum raises to 18.
    capWidth_ = std::max(kMinCapWidth, std::ceil(widest + kCapLabelRoom));

    const double keysFit = 2 * capWidth_ + kCapSpacing;
    markWidth_ = std::ceil(markFit());
    // With caps of 18 points the keys take 39, so the full width is ceil(11 + 10.125 + 8 + 39 + 7)
    // = 76.
    fullWidth_ = std::ceil(kRowLeft + markFit() + kRowSpacing + keysFit + kRowRight);
    wordLeft_ = markWidth_ + kRowLeft + kRowSpacing;
    const QString wordText = QStringLiteral("Rewrite");
    const double wordFit = kit::Fonts::textWidth(wordFont(), wordText);
    // After the word come 8 points, the 1-point divider, 4 points, the button and 3 points of end
    // room. The divider and button are placed below with the same 8, 1 and 4, so these numbers
    // have to change together.
    wordWidth_ = std::ceil(wordLeft_ + wordFit + 8 + 1 + 4 + PillMoreButton::kSize + 3);
    windowWidth_ = std::max(fullWidth_, wordWidth_);
    compactWidth_ = markWidth_ + 22;
    resizeTo(Size{windowWidth_, kHeight});

    // The attribute covers the content's children too, so pointer events reach the panel, which
    // handles them in body points.
    content().setAttribute(Qt::WA_TransparentForMouseEvents);
    clip_ = new QWidget(&content());
    clip_->setAttribute(Qt::WA_TransparentForMouseEvents);

    row_ = new QWidget(clip_);
    row_->setGeometry(0, 0, int(fullWidth_), int(kHeight));
    auto* mark = new PillMark(row_);
    mark->setGeometry(QRectF(kRowLeft, 0, markFit() + 1, kHeight).toAlignedRect());

    auto* keysBox = new KeysBox(row_);
    keysBox_ = keysBox;
    // The box covers the whole row and not just the caps. This leaves room for the glow around
    // them, since a widget's drawing is cut at its own edges.
    keysBox_->setGeometry(0, 0, int(fullWidth_), int(kHeight));
    const double capsLeft = kRowLeft + markFit() + kRowSpacing;
    for (int i = 0; i < 2; ++i) {
        auto* key = new PillKey(capWidth_, keysBox_);
        key->move(int(std::lround(capsLeft + i * (capWidth_ + kCapSpacing))), int((kHeight - PillKey::kHeight) / 2));
        keys_.push_back(key);
    }
    // The box gets a copy of the list, so it is handed over only after both keys exist.
    keysBox->keys = keys_;

    wordBox_ = new QWidget(clip_);
    wordBox_->setGeometry(0, 0, int(windowWidth_), int(kHeight));
    word_ = new QLabel(wordText, wordBox_);
    word_->setFont(wordFont());
    kit::Theme::bindTextColor(word_, kit::SystemColor::label());
    const double wordHeight = std::ceil(kit::Fonts::lineHeight(wordFont()));
    word_->setGeometry(QRectF(wordLeft_, (kHeight - wordHeight) / 2, std::ceil(wordFit), wordHeight).toAlignedRect());
    divider_ = new Divider(wordBox_);
    const double dividerX = wordLeft_ + wordFit + 8;
    divider_->setGeometry(QRectF(dividerX, 6, 1, 14).toAlignedRect());
    more_ = new PillMoreButton(wordBox_);
    more_->move(int(std::lround(dividerX + 1 + 4)), 3);

    // Each widget takes ownership of its effect. Separate effects let the keys and the word fade
    // independently, while the mark in row_ stays opaque.
    keysEffect_ = new QGraphicsOpacityEffect(keysBox_);
    keysBox_->setGraphicsEffect(keysEffect_);
    wordEffect_ = new QGraphicsOpacityEffect(wordBox_);
    wordBox_->setGraphicsEffect(wordEffect_);
    looks_.setFrameCallback([this] { applyAlphas(); });
    // Both alphas start at 0, which matches the initial mark look: the keys and the word begin
    // hidden.
    applyAlphas();

    setBody(bodyRect(), false, 0);
    setAccessibleName(QStringLiteral("Rewrite with Lumeno"));
}

QRectF PillPanel::bodyRect() const {
    const double width = look_ == Reveal::mark ? compactWidth_ : look_ == Reveal::word ? wordWidth_ : fullWidth_;
    // Growing left, the body is pushed to the window's right end. In a 110-point window the
    // 33-point mark look starts at kMargin + 77 and a 76-point keys look at kMargin + 34; both end
    // at kMargin + 110.
    const double x = kMargin + (growsRight_ ? 0 : windowWidth_ - width);
    return {x, kMargin, width, kHeight};
}

// The button's geometry serves as body points because wordBox_ and clip_ both start at the body's
// top left corner.
QRectF PillPanel::moreRect() const { return QRectF(more_->geometry()); }

double PillPanel::keysAlpha() const { return looks_.value("keys.alpha", keysAlpha_); }
double PillPanel::wordAlpha() const { return looks_.value("word.alpha", wordAlpha_); }

void PillPanel::applyAlphas() {
    const auto apply = [](QWidget* part, QGraphicsOpacityEffect* effect, double alpha) {
        // A part at 0 is hidden altogether, and at 1 its effect is switched off, so that it is
        // drawn directly and not through an offscreen image.
        setShown(part, alpha > 0);
        effect->setEnabled(alpha < 1);
        effect->setOpacity(alpha);
    };
    apply(keysBox_, keysEffect_, keysAlpha());
    apply(wordBox_, wordEffect_, wordAlpha());
}

void PillPanel::setKeyLabel(const QString& label) {
    for (PillKey* key : keys_) key->setLabel(label);
}

void PillPanel::setLook(Reveal look, bool animated) {
    if (look == look_) return;
    // bodyRect() reads look_, so the new look must be stored before the body is given its new
    // target.
    look_ = look;
    setBody(bodyRect(), animated, kLookDuration);
    const double keysTo = look == Reveal::keys ? 1 : 0;
    const double wordTo = look == Reveal::word ? 1 : 0;
    const bool immediate = !animated || kit::Motion::reduced();
    const auto fadePart = [&](const char* key, const char* path, double from, double to) {
        // A part whose shown alpha is already the target needs no fade, such as the keys when
        // going from mark to word. Any leftover animation is removed, so the stored alpha counts.
        if (immediate || from == to) {
            looks_.remove(key);
            return;
        }
        looks_.add(key, to == 0 ? kit::Animation::basic(path, from, 0, kFadeOutParts)
                                : kit::Animation::basic(path, from, 1, kLookDuration, kit::kEaseIn));
    };
    // The starting alphas are what is shown now, so they are read before keysAlpha_ and wordAlpha_
    // take the new values. A word reversed at 0.4 fades on from 0.4. Parts leave in 0.08 s but
    // arrive over 0.22 s.
    fadePart("keys", "keys.alpha", keysAlpha(), keysTo);
    fadePart("word", "word.alpha", wordAlpha(), wordTo);
    keysAlpha_ = keysTo;
    wordAlpha_ = wordTo;
    applyAlphas();
    // The button is leaving with the word, so its hover ends here and is reported through onHover.
    // Caps also go to rest, or the next keys look could open with an old light.
    if (look != Reveal::word) more_->setHovered(false);
    if (look != Reveal::keys)
        for (PillKey* key : keys_) key->rest(animated);
}

void PillPanel::dock(Point point, bool growsRight, bool fadeIn) {
    anchor_ = {point, growsRight};
    // A change of direction moves the body to the window's other end at once; the frame set below
    // moves the window to match, keeping the fixed edge at the point.
    if (growsRight != growsRight_) {
        growsRight_ = growsRight;
        setBody(bodyRect(), false, 0);
    }
    // Growing left from x = 500 with a 110-point window, the frame starts at 500 - kMargin - 110,
    // and the body's right edge comes out at 500.
    setFrame({point.x - kMargin - (growsRight ? 0 : windowWidth_), point.y - kMargin, frame().width, frame().height});
    if (fadeIn) fade(false);
    else showNow();
    // The window manager keeps no unmanaged window on top: an application raised over the pill
    // is covered again at the next dock.
    raise();
}

void PillPanel::bodyLaidOut() {
    // There is nothing to cut until build() has made the clip widget.
    if (!clip_) return;
    // The content keeps its place from the body's left edge and is cut to the capsule.
    const QSize size = glass().size();
    clip_->setGeometry(QRect(QPoint(0, 0), size));
    clip_->setMask(QRegion(roundedPath(QRectF(QPointF(0, 0), QSizeF(size)), kHeight / 2).toFillPolygon().toPolygon()));
}

void PillPanel::clicked(QPointF inBody) {
    // While the word fades in, the button counts only once it is more than half visible; before
    // that the click goes to the pill. A click on the button never reaches onClick, even when
    // onMore is empty.
    const bool onButton = look_ == Reveal::word && wordAlpha() > 0.5 &&
                        PillMoreButton::hitArea().translated(moreRect().topLeft()).contains(inBody);
    if (onButton) {
        if (onMore) onMore();
        return;
    }
    if (onClick) onClick();
}

void PillPanel::bodyPointerMoved(QPointF inBody) {
    // Unlike a click, the hover doesn't wait for the word to become visible. Outside the word look
    // it is always switched off.
    more_->setHovered(look_ == Reveal::word && PillMoreButton::hitArea().translated(moreRect().topLeft()).contains(inBody));
}

void PillPanel::bodyEntered() {
    // The base class runs first because hovered() is read right after it; the glow starts only if
    // the pill then counts as hovered.
    FloatingPanel::bodyEntered();
    if (hovered()) glow(true);
}

void PillPanel::settleHover() {
    FloatingPanel::settleHover();
    // If the pill still counts as hovered after the base class has settled it, the glow and the
    // button's state stay as they are.
    if (hovered()) return;
    more_->setHovered(false);
    glow(false);
}

void PillPanel::bodyExited() {
    FloatingPanel::bodyExited();
    // The button's hover ends with every exit, but the glow goes out only when the pill no longer
    // counts as hovered.
    more_->setHovered(false);
    if (!hovered()) glow(false);
}

}  // namespace scrivlet::panel
