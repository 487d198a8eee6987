#include "desktop/kit/HeroBanner.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <utility>

#include "core/foundation/AppProfiles.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Blur.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Workspace.h"
#include "desktop/kit/WrappingLabel.h"
#include "platform/MainQueue.h"

namespace scrivlet::kit {

namespace {

constexpr double kBlurRadius = 26;
constexpr double kRise = 14;
constexpr double kFadeDuration = 0.3;
constexpr const char* kOpacity = "opacity";
constexpr const char* kTranslationY = "transform.translation.y";

QColor rgb(double r, double g, double b) {
    QColor c;
    c.setRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    return c;
}

struct Glow {
    QColor color;
    double x, y, r;
};
struct MoodLook {
    QColor base;
    std::array<Glow, 4> glows;
};

MoodLook look(HeroBanner::Mood mood) {
    switch (mood) {
        case HeroBanner::Mood::marigold:
            return {rgb(0.2, 0.12, 0.07),
                    {{{Brand::marigold(), 0.72, 0.3, 0.55},
                      {rgb(0.95, 0.45, 0.1), 0.95, 0.85, 0.45},
                      {rgb(1.0, 0.86, 0.62), 0.55, 0.95, 0.3},
                      {rgb(0.45, 0.22, 0.1), 0.15, 0.2, 0.5}}}};
        case HeroBanner::Mood::amber:
            return {rgb(0.18, 0.1, 0.08),
                    {{{rgb(0.93, 0.42, 0.22), 0.8, 0.4, 0.55},
                      {Brand::marigold(), 0.55, 0.9, 0.4},
                      {rgb(0.98, 0.78, 0.7), 0.95, 0.1, 0.3},
                      {rgb(0.35, 0.16, 0.14), 0.2, 0.6, 0.5}}}};
        case HeroBanner::Mood::honey:
            return {rgb(0.22, 0.15, 0.06),
                    {{{Brand::emberLight(), 0.7, 0.55, 0.6},
                      {Brand::marigold(), 0.9, 0.1, 0.4},
                      {rgb(1.0, 0.92, 0.75), 0.4, 0.95, 0.28},
                      {rgb(0.4, 0.25, 0.08), 0.1, 0.3, 0.55}}}};
    }
    return look(HeroBanner::Mood::marigold);
}

// The pictures made or being made, by mood and whole-point size. A picture is made on a worker
// thread from the moment a banner is built: blurring a banner's backdrop takes a large share of a
// window's first paint (a tenth of a second and more), which the window's content would otherwise
// wait for.
std::mutex gPicturesMutex;
std::map<std::string, std::shared_future<QImage>>& pictureCache() {
    static std::map<std::string, std::shared_future<QImage>> cache;
    return cache;
}

std::string pictureKey(HeroBanner::Mood mood, QSizeF size) {
    return std::string(HeroBanner::name(mood)) + "-" + std::to_string(static_cast<long long>(size.width())) + "x" +
           std::to_string(static_cast<long long>(size.height()));
}

}  // namespace

// --- Pills -----------------------------------------------------------------------------------

HeroBanner::Pill::Pill(const QString& title, bool primary, QWidget* parent) : QAbstractButton(parent), primary_(primary) {
    setFont(Fonts::system(13, Weight::semibold));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rename(title);
}

void HeroBanner::Pill::rename(const QString& title) {
    setText(title);
    updateGeometry();
    update();
}

QColor HeroBanner::Pill::background() const { return primary_ ? withAlpha(Qt::white, 0.9) : QColor(Qt::transparent); }
QColor HeroBanner::Pill::titleColor() const { return primary_ ? rgb(0.12, 0.09, 0.06) : QColor(Qt::white); }

QSize HeroBanner::Pill::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 28, 32);
}

void HeroBanner::Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    p.fillPath(shape, background());
    p.setFont(font());
    p.setPen(titleColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// --- Bubbles ---------------------------------------------------------------------------------

HeroBanner::Bubble::Bubble(QImage icon, double side, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), animations_([this] {
          update();
          if (auto* banner = parentWidget()) banner->update();
      }) {
    const int s = static_cast<int>(std::lround(side));
    setFixedSize(s, s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double HeroBanner::Bubble::alpha() const { return std::clamp(animations_.value(kOpacity, modelAlpha_), 0.0, 1.0); }

// The spring runs in the picture's upward y (from −14 to 0), so the distance below the place is
// its negation.
double HeroBanner::Bubble::rise() const { return -animations_.value(kTranslationY, 0); }

void HeroBanner::Bubble::setModelAlpha(double a) {
    modelAlpha_ = a;
    update();
}

void HeroBanner::Bubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(alpha());
    const double side = width();
    QPainterPath circle;
    circle.addEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
    p.fillPath(circle, withAlpha(Qt::white, 0.22));
    p.setPen(QPen(withAlpha(Qt::white, 0.35), 1));
    p.drawPath(circle);
    if (!icon_.isNull()) {
        // Scaled proportionally into a square of 0.66 of the side.
        const double box = 0.66 * side;
        QSizeF s = icon_.deviceIndependentSize();
        s.scale(box, box, Qt::KeepAspectRatio);
        p.drawImage(QRectF((side - s.width()) / 2, (side - s.height()) / 2, s.width(), s.height()), icon_);
    }
}

// --- The banner ------------------------------------------------------------------------------

const std::array<HeroBanner::Place, 6>& HeroBanner::places() {
    static const std::array<Place, 6> table = {{
        {150, 18, 46},
        {64, 34, 52},
        {196, 92, 40},
        {110, 104, 48},
        {36, 128, 44},
        {172, 150, 38},
    }};
    return table;
}

const std::map<std::string, std::string, std::less<>>& HeroBanner::knownBundles() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"Mail", "com.apple.mail"},         {"Messages", "com.apple.MobileSMS"}, {"Notes", "com.apple.Notes"},
        {"Safari", "com.apple.Safari"},     {"Chrome", "com.google.Chrome"},
    };
    return table;
}

const char* HeroBanner::name(Mood mood) {
    switch (mood) {
        case Mood::marigold: return "marigold";
        case Mood::amber: return "amber";
        case Mood::honey: return "honey";
    }
    return "marigold";
}

HeroBanner::HeroBanner(const std::string& title, const std::string& body, std::vector<Action> actions,
                       const std::vector<std::string>& apps, Mood mood, double width, double height, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    // The backdrop is blurred on a worker thread from now on; the first paint takes it (waiting
    // for it only if it is not done yet), and the main thread never blurs.
    mood_ = mood;
    pictureSize_ = QSizeF(width, height);
    picturePending_ = pictureOf(mood_, pictureSize_);

    auto* titleLabel = new AttributedLabel(serif(title, 28));
    titleLabel->setMaximumNumberOfLines(2);
    titleLabel->setPreferredMaxLayoutWidth(0.62 * width);

    auto* bodyLabel = new WrappingLabel(QString::fromStdString(body), 0.58 * width);
    bodyLabel->setFont(Fonts::system(13.5));
    bodyLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = bodyLabel->palette();
    palette.setColor(QPalette::WindowText, withAlpha(Qt::white, 0.88));
    bodyLabel->setPalette(palette);

    auto* pillRow = new QHBoxLayout;
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(10);
    for (Action& action : actions) {
        auto* pill = new Pill(QString::fromStdString(action.title), action.primary);
        connectHandler(pill, actions_, std::move(action.run));
        pills_.push_back(pill);
        pillRow->addWidget(pill);
    }
    pillRow->addStretch(1);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(titleLabel, 0, Qt::AlignLeft);
    column->addWidget(bodyLabel, 0, Qt::AlignLeft);
    column->addSpacing(16 - 8);
    column->addLayout(pillRow);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 0, 0, 0);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);

    for (std::size_t i = 0; i < apps.size() && i < places().size(); ++i) {
        const double side = places()[i].diameter;
        QImage icon;
        if (auto found = appIcon(apps[i])) icon = *found;
        else icon = AppMark::tile(apps[i]).pixmap(QSize(64, 64), kImageScale).toImage();
        auto* bubble = new Bubble(icon, side, this);
        bubble->setModelAlpha(0);
        bubbles_.push_back(bubble);
        placeBubble(i);
        bubble->raise();
    }
}

HeroBanner::~HeroBanner() {
    // A worker still drawing while the application is taken down would paint with what is gone;
    // banners go before the application does.
    if (picturePending_.valid()) picturePending_.wait();
}

QRect HeroBanner::restingFrame(std::size_t i) const {
    const Place& place = places()[i];
    const double left = width() - place.x - place.diameter / 2;
    return QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(place.y)),
                 static_cast<int>(std::lround(place.diameter)), static_cast<int>(std::lround(place.diameter)));
}

void HeroBanner::placeBubble(std::size_t i) {
    Bubble* b = bubbles_[i];
    b->move(restingFrame(i).topLeft() + QPoint(0, static_cast<int>(std::lround(b->rise()))));
}

void HeroBanner::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    playEntrance();
}

void HeroBanner::playEntrance() {
    if (played_) return;
    played_ = true;
    const bool reduce = Motion::reduced();  // read once for the whole entrance
    QPointer<HeroBanner> self(this);
    for (std::size_t i = 0; i < bubbles_.size(); ++i) {
        const double delay = 0.08 + 0.07 * static_cast<double>(i);
        platform::MainQueue::current().postAfter(platform::Seconds(delay), [self, i, reduce] {
            if (!self) return;
            Bubble* b = self->bubbles_[i];
            b->setModelAlpha(1);
            b->animations().add("fade", Animation::basic(kOpacity, 0, 1, kFadeDuration, kEaseInEaseOut));
            if (!reduce) {
                b->animations().setFrameCallback([self, i] {
                    if (!self) return;
                    self->placeBubble(i);
                    self->bubbles_[i]->update();
                    self->update();
                });
                b->animations().add("rise", spring(kTranslationY, -kRise, 0));
            }
            self->placeBubble(i);
            self->update();
        });
    }
}

void HeroBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    p.setClipPath(shape);
    if (picture_.isNull()) picture_ = picturePending_.valid() ? picturePending_.get() : picture(mood_, pictureSize_);
    p.drawImage(QRectF(rect()), picture_);
    // The bubbles' shadows lie under them, on the picture.
    for (const Bubble* b : bubbles_) {
        const double a = b->alpha();
        if (a <= 0) continue;
        QPainterPath circle;
        circle.addEllipse(QRectF(b->geometry()));
        // One shadow for every step of the fade: the fade is the painter's opacity.
        p.setOpacity(std::min(a, 1.0));
        Blur::paintShadow(p, circle, withAlpha(Qt::black, 0.18), 8, QPointF(0, 3));
    }
    p.setOpacity(1);
}

QImage HeroBanner::picture(Mood mood, QSizeF size) { return pictureOf(mood, size).get(); }

std::shared_future<QImage> HeroBanner::pictureOf(Mood mood, QSizeF size) {
    const std::lock_guard<std::mutex> lock(gPicturesMutex);
    auto& cache = pictureCache();
    const std::string key = pictureKey(mood, size);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_future<QImage> made = std::async(std::launch::async, [mood, size] { return drawPicture(mood, size); }).share();
    cache.emplace(key, made);
    return made;
}

QImage HeroBanner::drawPicture(Mood mood, QSizeF size) {
    const MoodLook m = look(mood);
    const double W = size.width(), H = size.height();
    QImage drawn = blankImage(size);
    {
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, W, H), m.base);
        for (const Glow& g : m.glows) {
            // Glow centres are given from the bottom left.
            const QPointF centre(g.x * W, H - g.y * H);
            const double radius = g.r * W;
            QRadialGradient gradient(centre, radius);
            gradient.setColorAt(0, withAlpha(g.color, 0.95));
            gradient.setColorAt(1, withAlpha(g.color, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawEllipse(centre, radius, radius);
        }
    }
    const QImage blurred = Blur::gaussian(std::move(drawn), kBlurRadius);
    QImage final = blankImage(size);
    {
        QPainter p(&final);
        p.drawImage(QRectF(0, 0, W, H), blurred);
        QLinearGradient shade(QPointF(0, 0), QPointF(0.7 * W, 0));
        shade.setColorAt(0, withAlpha(Qt::black, 0.42));
        shade.setColorAt(1, withAlpha(Qt::black, 0));
        p.fillRect(QRectF(0, 0, 0.7 * W, H), shade);
    }
    return final;
}

AttributedText HeroBanner::serif(const std::string& title, double size) {
    QFont regular = Fonts::serif(size);
    regular.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    const QFont emphasis = Fonts::italic(regular);
    AttributedText out;
    const QStringList pieces = QString::fromStdString(title).split(QLatin1Char('*'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) continue;  // still counts in the alternation
        out.append(pieces[i], i % 2 == 0 ? regular : emphasis, Qt::white);
    }
    return out;
}

std::optional<QImage> HeroBanner::appIcon(const std::string& name) {
    std::optional<std::string> id = AppProfiles::bundleID(name);
    if (!id) {
        const auto& known = knownBundles();
        if (auto it = known.find(name); it != known.end()) id = it->second;
    }
    if (!id) return std::nullopt;
    const Workspace::Lookups ws = Workspace::current();
    if (!ws.applicationIconForBundleID) return std::nullopt;
    return ws.applicationIconForBundleID(*id);
}

Animation HeroBanner::spring(const std::string& keyPath, double from, double to) {
    return Animation::springy(keyPath, from, to, Spring::withResponse(0.45, 1));
}

}  // namespace scrivlet::kit
