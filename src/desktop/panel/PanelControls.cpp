/*
 * Supplies the parts a floating panel is built from: tone cells, brand mark, refine hint, undo
 * control, rim and status icon, plus the placing and painting helpers they share. Setters, pointer
 * events and animation frames change a widget's state and ask for a repaint, and the paint code
 * reads that state back. Several looks are kept and drawn again when their key of numbers changes,
 * so a key has to hold what its drawing depends on. Translucent shapes go down in short bands of
 * rows, or are stroked into a Coverage mask and coloured through it.
 */
#include "desktop/panel/PanelControls.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/kit/MascotView.h"
#include "desktop/kit/MiniSpinner.h"
#include "desktop/kit/Symbols.h"
#include "desktop/panel/rules/PanelText.h"
#include "platform/Clock.h"
#include "platform/KeyboardLayout.h"
#include "platform/Screens.h"

namespace scrivlet::panel {
namespace {

// An unknown layout counts as not ISO, so the key labels fall back to words instead of symbols.
bool isoKeyboard() {
    auto layout = platform::KeyboardLayout::current();
    return layout && layout->isISO();
}

QString toneName(Formality f) {
    switch (f) {
        case Formality::casual: return "Casual";
        case Formality::neutral: return "Neutral";
        case Formality::formal: break;
    }
    return "Formal";
}

// The key shown is the enumerator's value plus one, so value 0 reads "1"; reordering Formality
// would change the digits on the cells.
QString toneDigit(Formality f) { return QString::number(int(f) + 1); }

// A vertical stack of a caption over a key cap, its bottom 5 points above the control's bottom.
// The panel's small words (a tone not chosen, "refine" over its key): darker than the windows'
// secondary text, which a 9.5-point word on the glass shows at about 4.1:1 on a screen.
const kit::DynamicColor& smallWords() {
    static const kit::DynamicColor c{kit::withAlpha(QColor(0, 0, 0), 0.68), kit::withAlpha(QColor(255, 255, 255), 0.75)};
    return c;
}

// The stretch takes the spare height above the pair, which pins it to the bottom whatever the
// owner's height. The layout makes owner the parent of both widgets, so callers may create them
// without one.
QVBoxLayout* captionStack(QWidget* owner, QWidget* top, kit::KeycapView* key) {
    auto* v = new QVBoxLayout(owner);
    v->setContentsMargins(0, 0, 0, 5);
    v->setSpacing(3);
    v->addStretch(1);
    v->addWidget(top, 0, Qt::AlignHCenter);
    v->addWidget(key, 0, Qt::AlignHCenter);
    return v;
}

}  // namespace

// Turns a bottom-left rectangle into Qt's top-left one by the primary screen's height: on a screen
// 1080 high, y = 100 with height 68 gives a top of 1080 - 100 - 68 = 912. With no primary screen
// the height counts as 0. Position and size are rounded separately.
void placeWindow(QWidget& window, const Rect& f) {
    const auto screens = platform::Screens::current();
    const auto primary = screens ? screens->primary() : std::nullopt;
    const double height = primary ? primary->frame.height : 0;
    window.setGeometry(int(std::lround(f.x)), int(std::lround(height - f.y - f.height)), int(std::lround(f.width)),
                       int(std::lround(f.height)));
}

QPainterPath roundedPath(const QRectF& r, double radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

void paintVeil(QPainter& p, const QRectF& r, double radius) {
    const QPainterPath shape = roundedPath(r, radius);
    const QColor ground = kit::SystemColor::windowBackground().resolve(kit::Appearance::light);
    const QColor veil = kit::Brand::hudVeil();
    if (ground.alpha() < 255) {
        p.fillPath(shape, ground);
        p.fillPath(shape, veil);
        return;
    }
    // The veil over an opaque ground is one opaque colour: filled once, and without the
    // translucent fill that the raster engine hands out to its threads row by row.
    const double a = veil.alphaF();
    // The usual source-over mix, done by hand for each channel: a veil of 0.2 at alpha 0.6 over a
    // ground of 0.9 gives 0.12 + 0.36 = 0.48.
    p.fillPath(shape, QColor::fromRgbF(float(veil.redF() * a + ground.redF() * (1 - a)),
                                       float(veil.greenF() * a + ground.greenF() * (1 - a)),
                                       float(veil.blueF() * a + ground.blueF() * (1 - a))));
}

// The area a rim can touch: a frame 3 wide, plus a square at each corner because the curve cuts
// inside that frame. Radius 14 gives squares of 17. Repainting this instead of the whole rectangle
// spares the middle.
QRegion rimBand(const QRect& all, double radius) {
    constexpr int kBand = 3;
    QRegion band = QRegion(all).subtracted(QRegion(all.adjusted(kBand, kBand, -kBand, -kBand)));
    // Capped just past half of each side, so the squares of a capsule meet without growing beyond
    // it: height 40 with radius 20 gives 21, not 23, if the width allows it.
    const int corner = std::min({int(std::ceil(radius)) + kBand, all.width() / 2 + 1, all.height() / 2 + 1});
    if (corner <= kBand) return band;
    // QRect::right() and bottom() are the last column and row inside, hence the + 1: for columns 0
    // to 199 and a corner of 17 the right square starts at 183 and ends at 199.
    for (const QPoint at : {all.topLeft(), QPoint(all.right() - corner + 1, all.top()), QPoint(all.left(), all.bottom() - corner + 1),
                            QPoint(all.right() - corner + 1, all.bottom() - corner + 1)})
        band += QRect(at, QSize(corner, corner));
    return band;
}

namespace {

// The rows the raster engine blends in one call stay under the count it hands out in pieces.
constexpr int kBandRows = 64;

}  // namespace

// Runs draw once for each band, so draw has to produce the same picture on each call. An area 42
// high in bands of 8 takes six calls, the last one 2 high. rows must be above 0, or the loop would
// not advance.
void paintInBands(QPainter& p, const QRectF& area, double rows, const std::function<void()>& draw) {
    for (double top = area.top(); top < area.bottom(); top += rows) {
        // The clip is undone after each band; since clips intersect, the next band would otherwise
        // be cut against this one and come out empty.
        p.save();
        p.setClipRect(QRectF(area.left(), top, area.width(), std::min(rows, area.bottom() - top)), Qt::IntersectClip);
        draw();
        p.restore();
    }
}

void Coverage::update(QSize size, qreal ratio, const Key& key, const std::function<void(QPainter&)>& draw) {
    // Draws nothing while size, pixel ratio and key are unchanged, so the caller's key must cover
    // whatever else shapes the drawing.
    if (!mask_.isNull() && size == size_ && mask_.devicePixelRatio() == ratio && key == key_) return;
    if (kit::keepRoom(mask_, size, ratio)) {
        // The scratch image is remade together with the mask, because paint() uses the same pixel
        // rectangle in both.
        scratch_ = QImage(mask_.size(), QImage::Format_ARGB32_Premultiplied);
        scratch_.setDevicePixelRatio(ratio);
    }
    size_ = size;
    // The image may be reused, so the last drawing is wiped before the new one goes in.
    mask_.fill(Qt::transparent);
    QPainter p(&mask_);
    draw(p);
    key_ = key;
}

// Colours the mask band by band: the scratch image is filled with the brush, cut down to the
// mask's alpha, then drawn to the target. A new colour therefore needs no new stroke.
void Coverage::paint(QPainter& p, const QBrush& brush, const QRegion& area) {
    if (mask_.isNull()) return;
    const qreal ratio = mask_.devicePixelRatio();
    // The limit is in device rows while the bands are in logical ones: ratio 2 gives 32, ratio 1.5
    // gives 42, and the floor of 1 keeps the loop moving.
    const int rows = std::max(1, int(kBandRows / ratio));
    const double opacity = p.opacity();
    QPainter s(&scratch_);
    p.save();
    // The painter's opacity goes into the scratch fill instead; left on here as well, it would be
    // applied twice.
    p.setOpacity(1);
    for (const QRect& r : area & QRect(QPoint(0, 0), size_)) {
        for (int top = r.top(); top <= r.bottom(); top += rows) {
            const QRect band(r.left(), top, r.width(), std::min(rows, r.bottom() + 1 - top));
            // drawImage() takes its source rectangle in image pixels, so a band starting at row 32
            // with ratio 2 is read from row 64.
            const QRectF pixels(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio);
            // Source mode replaces what the previous band left in the scratch image instead of
            // blending over it.
            s.setCompositionMode(QPainter::CompositionMode_Source);
            s.setOpacity(opacity);
            s.fillRect(band, brush);
            s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            s.setOpacity(1);
            s.drawImage(QRectF(band), mask_, pixels);
            p.setClipRect(band);
            p.drawImage(QRectF(band), scratch_, pixels);
        }
    }
    p.restore();
}

QString returnKeyLabel() { return isoKeyboard() ? QString::fromUtf8("\u21a9") : QString("enter"); }
QString tabKeyLabel() { return isoKeyboard() ? QString::fromUtf8("\u21e5") : QString("tab"); }

std::string_view name(FormalityCell::Badge badge) {
    switch (badge) {
        case FormalityCell::Badge::working: return "working";
        case FormalityCell::Badge::done: return "done";
        case FormalityCell::Badge::none: break;
    }
    return "none";
}

// ---------------------------------------------------------------------------------------------
// Register cell

QFont FormalityCell::labelFont(bool selected) {
    return kit::Fonts::system(9.5, selected ? kit::Weight::semibold : kit::Weight::medium);
}

double FormalityCell::width() {
    // Measured once over all three names and then kept, so the cells share one width and a row of
    // them stays even.
    static const double w = [] {
        double widest = 0;
        for (auto f : {Formality::casual, Formality::neutral, Formality::formal})
            widest = std::max(widest, kit::Fonts::textWidth(labelFont(), toneName(f)));
        return cellWidth(widest);
    }();
    return w;
}

FormalityCell::FormalityCell(Formality formality, QWidget* parent)
    : QWidget(parent),
      formality_(formality),
      icon_(new kit::MascotView(26, std::nullopt, kit::Mascot::pose(formality))),
      caption_(new QLabel(toneName(formality))),
      spinner_(new kit::MiniSpinner(9, 1.5, this)),
      key_(new kit::KeycapView(toneDigit(formality), this)) {
    setFixedSize(int(width()), int(kHeight));
    caption_->setAlignment(Qt::AlignCenter);
    opacity_ = new QGraphicsOpacityEffect(icon_);
    icon_->setGraphicsEffect(opacity_);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    v->addStretch(1);
    v->addWidget(icon_, 0, Qt::AlignHCenter);
    v->addWidget(caption_, 0, Qt::AlignHCenter);
    v->addStretch(1);
    // The key cap and the spinner are placed by hand, outside the layout, so they take no room
    // from the mascot and its caption.
    key_->move(4, 3);
    spinner_->setTint(Qt::white);
    // Puts the spinner's middle 9.5 in from the right and 9.5 down, the centre of the disc that
    // paintLook() draws: a cell 60 wide has both at x = 50.5, before rounding.
    spinner_->move(int(std::lround(width() - 9.5 - 4.5)), 5);
    spinner_->hide();
    const QString label = toneName(formality) + ", press " + toneDigit(formality);
    setAccessibleName(label);
    setToolTip(toneName(formality) + QString::fromUtf8("  \u00b7  key ") + toneDigit(formality));
    refresh();
}

double FormalityCell::iconAlpha() const { return selected_ ? 1.0 : hovered_ ? 0.9 : 0.68; }

void FormalityCell::setSelected(bool on) {
    // Compared before the assignment. The notice comes after it, because accessibleState() reads
    // selected_.
    const bool changed = selected_ != on;
    selected_ = on;
    refresh();
    // Said only of a cell on screen: a panel being set up or put away changes nothing anyone sees.
    if (changed && isVisible()) kit::Accessibility::checkedChanged(this);
}

QAccessible::State FormalityCell::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = selected_;
    return s;
}

void FormalityCell::refresh() {
    caption_->setFont(labelFont(selected_));
    kit::Theme::bindTextColor(caption_, selected_ || hovered_ ? kit::SystemColor::label() : smallWords());
    key_->setProminent(selected_);
    opacity_->setOpacity(iconAlpha());
    opacity_->setEnabled(iconAlpha() < 1);  // a full-strength mascot draws straight, as it plays
    update();
}

// Handles the child widgets only; the disc and the check mark are drawn by paintLook(), which is
// why an update follows. Each call plays the mascot's motion, even if the badge is the same as
// before.
void FormalityCell::setBadge(Badge badge) {
    badge_ = badge;
    const auto resting = kit::Mascot::pose(formality_);
    switch (badge) {
        case Badge::none:
            spinner_->stop();
            icon_->play(kit::Mascot::Motion::none, resting);
            break;
        case Badge::working:
            spinner_->start();
            icon_->play(kit::Mascot::Motion::hopLight, resting);
            break;
        case Badge::done:
            spinner_->stop();
            icon_->play(kit::Mascot::Motion::nodWave, resting);
            break;
    }
    update();
}

void FormalityCell::paintEvent(QPaintEvent* e) {
    const double dark = kit::isDark(kit::Theme::effective(this)) ? 1 : 0;
    // These four numbers are what paintLook() depends on besides the size. The appearance is among
    // them because the colours are resolved for it; a new input to paintLook() belongs here too,
    // or the kept picture would go stale.
    kept_.paint(*this, e->region(), {selected_ ? 1.0 : 0.0, hovered_ ? 1.0 : 0.0, double(badge_), dark}, [&](QPainter& p) { paintLook(p); });
}

void FormalityCell::paintLook(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the edge line and for the shadow, which
    // lies 1 lower.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(shape, 8, 8);
    // The raised and the hovered looks are translucent: drawn in bands of eight rows.
    if (selected_) {
        paintInBands(p, QRectF(rect()), 8, [&] {
            // Painted from the back: the shadow, then the raised fill that hides all but its lower
            // edge, then the outline.
            p.fillPath(path.translated(0, 1), QColor(0, 0, 0, int(255 * 0.08)));  // a low shadow
            p.fillPath(path, kit::Brand::hudRaised().resolve(this));
            p.setPen(QPen(kit::Brand::hudRaisedEdge().resolve(this), 1));
            p.drawPath(path);
        });
    } else if (hovered_) {
        paintInBands(p, QRectF(rect()), 8, [&] { p.fillPath(path, kit::withAlpha(kit::SystemColor::label().resolve(this), 0.07)); });
    }
    if (badge_ != Badge::none) {
        p.setPen(Qt::NoPen);
        p.setBrush(kit::Brand::marigold());
        p.drawEllipse(QRectF(width() - 16, 3, 13, 13));
        if (badge_ == Badge::done)
            kit::Symbols::drawCentered(p, "checkmark", QPointF(width() - 9.5, 9.5), 7.5, Qt::white, kit::Weight::bold);
    }
}

void FormalityCell::mousePressEvent(QMouseEvent* e) {
    // A mouse press takes the accessible press's path, so both do the same thing, and it acts on
    // the press without waiting for the release.
    accessiblePress();
    e->accept();
}

void FormalityCell::enterEvent(QEnterEvent*) {
    hovered_ = true;
    refresh();
}

void FormalityCell::leaveEvent(QEvent*) {
    hovered_ = false;
    refresh();
}

TrackView::TrackView(QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(0);
    l->addWidget(content);
}

// ---------------------------------------------------------------------------------------------
// Brand mark

BrandBadge::BrandBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(17, 17);
    // Each chevron has its own animation layer, so their delays run independently; a frame of
    // either repaints the badge.
    for (auto& c : chevrons_) c.setFrameCallback([this] { update(); });
    apply();
}

void BrandBadge::apply() {
    // The style is read here and not watched, so apply() has to be called again after it changes.
    setVisible(badgeStyle() != BadgeStyle::none);
    update();
}

void BrandBadge::celebrate() {
    if (badgeStyle() != BadgeStyle::chevron) return;
    for (int i = 0; i < 2; ++i) {
        // Out by 4 points and back in 0.16 s each way, the second chevron 0.07 s after the first;
        // the accent tint holds until it fades back to grey.
        auto out = kit::Animation::basic("celebrate.progress", 0, 1, 0.32, kit::kEaseInEaseOut);
        out.delay = 0.07 * i;
        chevrons_[i].add("celebrate", out);
        auto back = kit::Animation::basic("tint", 1, 0, 0.35);
        back.delay = 0.07 * i + 0.45;
        // Holds the tint at 1 through the delay; without it the chevrons would stay grey until the
        // fade began. The first fades from 0.45 to 0.80 s and the second from 0.52 to 0.87 s, each
        // after its move has ended.
        back.fillBackwards = true;
        chevrons_[i].add("tint", back);
    }
}

void BrandBadge::settle() {
    // With the animations gone, the paint code's fallbacks of 0 put both chevrons back in place
    // and grey.
    for (auto& c : chevrons_) c.removeAll();
    update();
}

void BrandBadge::paintEvent(QPaintEvent* e) {
    // The badge sits in the body's corner, inside the band a turning ring repaints on every frame:
    // its drawing is kept and drawn again only when the chevrons move or change colour.
    if (badgeStyle() == BadgeStyle::square) {
        // The chevron look's key begins with a shift that is not negative, so -1 keeps the two
        // styles' pictures apart when the style changes.
        kept_.paint(*this, e->region(), {-1}, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 4.5, 4.5);
            p.fillPath(path, kit::Brand::marigold());
            const QImage mark = kit::Brand::tinted(kit::Brand::menuBarMark(12), kit::Brand::onMarigold());
            p.drawImage(QRectF(2.5, 2.5, 12, 12), mark);
        });
        return;
    }
    const QColor grey = kit::SystemColor::tertiaryLabel().resolve(this);
    double shift[2], tint[2];
    for (int i = 0; i < 2; ++i) {
        // Half a sine wave turns steady progress into out and back: 0 at the start, 4 at progress
        // 0.5, 0 again at 1.
        shift[i] = 4 * std::sin(M_PI * chevrons_[i].value("celebrate.progress", 0));
        tint[i] = chevrons_[i].value("tint", 0);
    }
    kept_.paint(*this, e->region(), {shift[0], shift[1], tint[0], tint[1], double(grey.rgba())}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const auto mark = kit::Brand::chevronShape(17);
        for (int i = 0; i < 2; ++i) {
            // In the 17-point badge the chevrons rest at 6 and 11, evenly about the middle at 8.5,
            // and reach 10 and 15 at the far end of the move.
            const double centreX = width() / 2 - 2.5 + 5 * i + shift[i];
            kit::Brand::draw(p, mark, QPointF(centreX - mark.size.width() / 2, 0), kit::blended(grey, kit::Brand::marigold(), tint[i]));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Follow-up hint and undo

FollowUpHint::FollowUpHint(QWidget* parent) : QWidget(parent) {
    auto* label = new QLabel("refine");
    label->setFont(kit::Fonts::system(9.5, kit::Weight::medium));
    label->setAlignment(Qt::AlignCenter);
    kit::Theme::bindTextColor(label, smallWords());
    captionStack(this, label, new kit::KeycapView(tabKeyLabel()));
    setFixedHeight(42);
    setMinimumWidth(38);
    kit::Accessibility::expose(this, QAccessible::StaticText, "Press tab to add an instruction and rewrite again");
    setToolTip(QString::fromUtf8("Add an instruction and rewrite again  \u00b7  tab"));
}

double FollowUpHint::fittingWidth() {
    // Laid out once on a probe that is not shown. The layout's size hint does not include the
    // minimum width of 38, hence the larger of the two.
    static const double w = [] {
        FollowUpHint probe;
        return std::ceil(double(std::max(probe.sizeHint().width(), probe.minimumWidth())));
    }();
    return w;
}

UndoControl::UndoControl(QWidget* parent) : QWidget(parent), icon_(new QWidget), caption_(new kit::KeycapView("esc")) {
    setFixedSize(38, 42);
    // An empty widget that only reserves the symbol's space in the stack; paintEvent() draws the
    // arrow at the place the layout gives it.
    icon_->setFixedSize(int(std::ceil(kit::Symbols::size("arrow.uturn.backward", 13).width())), 13);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    captionStack(this, icon_, caption_);
    setAccessibleName(QStringLiteral("Undo rewrite, press escape"));
    setToolTip(QString::fromUtf8("Undo this rewrite  \u00b7  esc"));
    refresh();
}

void UndoControl::refresh() {
    caption_->setProminent(hovered_);
    update();
}

void UndoControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
        p.fillPath(path, kit::withAlpha(kit::SystemColor::label().resolve(this), 0.1));
    }
    const QColor tint = (hovered_ ? kit::SystemColor::label() : kit::SystemColor::secondaryLabel()).resolve(this);
    kit::Symbols::drawCentered(p, "arrow.uturn.backward", QRectF(icon_->geometry()).center(), 13, tint,
                               kit::Weight::medium);
}

void UndoControl::mousePressEvent(QMouseEvent* e) {
    accessiblePress();
    e->accept();
}

void UndoControl::enterEvent(QEnterEvent*) {
    hovered_ = true;
    refresh();
}

void UndoControl::leaveEvent(QEvent*) {
    hovered_ = false;
    refresh();
}

// ---------------------------------------------------------------------------------------------
// Rim

GlassEdge::GlassEdge(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    flash_.setFrameCallback([this] { tick(); });
}

void GlassEdge::setRadius(double r) {
    radius_ = r;
    // Repaints everything, unlike the accent changes: the old rim may lie outside the new radius's
    // band.
    update();
}

void GlassEdge::setAccent(double a) {
    // While a flash runs, its next tick writes over this value.
    accent_ = a;
    update(rimBand(rect(), radius_));
}

void GlassEdge::flashAccent() {
    // Full accent at once, so a paint before the first animation frame already shows the flash.
    accent_ = 1;
    flashing_ = true;
    flash_.add("flash", kit::Animation::basic("progress", 0, 1, 0.5));
    update(rimBand(rect(), radius_));
}

void GlassEdge::tick() {
    // A frame that still arrives after settleForReview() must not touch the accent.
    if (!flashing_) return;
    // Fades as 1 - t² over half a second; the frame after the last shows the rim at rest.
    const double t = flash_.value("progress", 1);
    accent_ = t >= 1 ? 0 : 1 - t * t;
    flashing_ = t < 1;
    update(rimBand(rect(), radius_));
}

void GlassEdge::settleForReview() {
    flash_.removeAll();
    flashing_ = false;
    accent_ = 0;
    update(rimBand(rect(), radius_));
}

void GlassEdge::paintEvent(QPaintEvent* e) {
    const bool dark = kit::isDark(kit::Theme::effective(this));
    kept_.paint(*this, e->region(), {radius_, accent_, dark ? 1.0 : 0.0, 0}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        const qreal ratio = devicePixelRatioF();
        // Both lines are translucent. A line of a pixel is drawn in bands of rows; a wider one
        // (the flash widens the light line and changes its colour on every frame) is stroked in
        // white as coverage and painted through in its colour, along the band the rim lies in.
        const auto line = [&](Coverage& coverage, const QColor& colour, double width) {
            // The width is compared in device pixels: at ratio 1 the resting line takes the bands,
            // while at ratio 2 a line of width 1 already covers 2 pixels and goes through the
            // mask.
            if (width * ratio <= 1) {
                p.setPen(QPen(colour, width));
                paintInBands(p, QRectF(rect()), 32, [&] { p.drawPath(path); });
                return;
            }
            // The colour is left out of the key, as the mask holds shape only. Each line has its
            // own Coverage: the dark one stays 1 wide, so a flash does not make it redraw its
            // mask.
            coverage.update(size(), ratio, {radius_, width}, [&](QPainter& m) {
                m.setRenderHint(QPainter::Antialiasing);
                m.setPen(QPen(Qt::white, width));
                m.drawPath(path);
            });
            coverage.paint(p, colour, rimBand(rect(), radius_));
        };
        line(hairline_, QColor(0, 0, 0, int(255 * (dark ? 0.10 : 0.22))), 1);
        QColor light(255, 255, 255, int(255 * (dark ? 0.45 : 0.6)));
        double width = 1;
        if (accent_ > 0) {
            light = kit::blended(light, kit::Brand::marigold(), accent_);
            width = 1 + accent_;
        }
        line(light_, light, width);
    });
}

// ---------------------------------------------------------------------------------------------
// Status icon

StatusIcon::StatusIcon(QWidget* parent) : QWidget(parent) {
    layer_.setFrameCallback([this] { update(); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusIcon::setSymbol(std::string name, double pointSize, kit::Weight weight, QColor tint) {
    symbol_ = std::move(name);
    size_ = pointSize;
    weight_ = weight;
    tint_ = tint;
    const QSizeF s = kit::Symbols::size(symbol_, size_);
    // Rounded up so that the symbol is not cut, and at least 13 high so that low symbols keep the
    // same height: 10.2 by 9 becomes 11 by 13.
    setFixedSize(int(std::ceil(s.width())), int(std::ceil(std::max(s.height(), 13.0))));
    updateGeometry();
    update();
}

// The size fixed by setSymbol() is also the hint, so a layout follows the symbol; updateGeometry()
// there tells it to ask again.
QSize StatusIcon::sizeHint() const { return size(); }

void StatusIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With no scale animation on the layer this is 1 and the symbol is drawn at its own size.
    // Scaling goes about the centre, so the icon grows and shrinks in place.
    const double scale = layer_.value("transform.scale", 1);
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    kit::Symbols::drawCentered(p, symbol_, c, size_, tint_, weight_);
}

}  // namespace scrivlet::panel
