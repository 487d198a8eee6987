#include "desktop/kit/Blur.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "desktop/kit/Brand.h"

namespace scrivlet::kit::Blur {

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of standard deviation sigma
// (pixels).
std::array<int, 3> boxWidths(double sigma) {
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> out{};
    for (int i = 0; i < n; ++i) out[i] = i < smaller ? lower : upper;
    return out;
}

// The rounded mean of a box's channel sum, (sum + window / 2) / window, by a multiply and a shift:
// a division per channel and pixel was most of a large blur's time. Exact for every sum of a box
// of 8-bit values while window² · 256 stays under 2⁴⁰.
class Mean {
public:
    explicit Mean(int window)
        : window_(window), half_(window / 2), multiplier_(((std::uint64_t(1) << 40) + std::uint64_t(window) - 1) / std::uint64_t(window)),
          exact_(window < 65536) {}
    int operator()(long sum) const {
        const long n = sum + half_;
        return exact_ ? static_cast<int>((static_cast<std::uint64_t>(n) * multiplier_) >> 40) : static_cast<int>(n / window_);
    }

private:
    long window_;
    long half_;
    std::uint64_t multiplier_;
    bool exact_;
};

// One box blur of radius r along a line of `count` pixels `stride` apart, edges clamped.
void boxLine(const QRgb* src, QRgb* dst, int count, int stride, int r) {
    if (r <= 0) {
        for (int i = 0; i < count; ++i) dst[i * stride] = src[i * stride];
        return;
    }
    const Mean mean(2 * r + 1);
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
    long sa = 0, sr = 0, sg = 0, sb = 0;
    for (int i = -r; i <= r; ++i) {
        const QRgb c = at(i);
        sa += qAlpha(c), sr += qRed(c), sg += qGreen(c), sb += qBlue(c);
    }
    for (int i = 0; i < count; ++i) {
        dst[i * stride] = qRgba(mean(sr), mean(sg), mean(sb), mean(sa));
        const QRgb out = at(i - r), in = at(i + r + 1);
        sa += qAlpha(in) - qAlpha(out);
        sr += qRed(in) - qRed(out);
        sg += qGreen(in) - qGreen(out);
        sb += qBlue(in) - qBlue(out);
    }
}

// The same box blur down every column of a `width` × `height` picture at once, a row at a time:
// the per-column sums walk down together, so each step reads and writes whole rows (walking one
// column at a time touches a new cache line for every pixel).
void boxColumns(const QRgb* src, QRgb* dst, int width, int height, int stride, int r) {
    if (r <= 0) {
        for (int y = 0; y < height; ++y) std::copy_n(src + y * stride, width, dst + y * stride);
        return;
    }
    const Mean mean(2 * r + 1);
    auto row = [&](int y) { return src + std::clamp(y, 0, height - 1) * stride; };
    std::vector<long> sums(static_cast<std::size_t>(width) * 4, 0);
    for (int y = -r; y <= r; ++y) {
        const QRgb* line = row(y);
        for (int x = 0; x < width; ++x) {
            long* s = &sums[static_cast<std::size_t>(x) * 4];
            const QRgb c = line[x];
            s[0] += qAlpha(c), s[1] += qRed(c), s[2] += qGreen(c), s[3] += qBlue(c);
        }
    }
    for (int y = 0; y < height; ++y) {
        QRgb* out = dst + y * stride;
        const QRgb* leaving = row(y - r);
        const QRgb* entering = row(y + r + 1);
        for (int x = 0; x < width; ++x) {
            long* s = &sums[static_cast<std::size_t>(x) * 4];
            out[x] = qRgba(mean(s[1]), mean(s[2]), mean(s[3]), mean(s[0]));
            const QRgb o = leaving[x], i = entering[x];
            s[0] += qAlpha(i) - qAlpha(o);
            s[1] += qRed(i) - qRed(o);
            s[2] += qGreen(i) - qGreen(o);
            s[3] += qBlue(i) - qBlue(o);
        }
    }
}

}  // namespace

QImage gaussian(QImage image, double sigma) {
    if (image.isNull() || sigma <= 0) return image;
    // Premultiplied pixels blur without dark fringes around transparent areas. A picture handed
    // over (moved) in that format is blurred in its own pixels, without a copy.
    const double dpr = image.devicePixelRatio();
    QImage a = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = a.width(), h = a.height();
    QImage b(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int box : boxWidths(sigma * dpr)) {
        const int r = (box - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(reinterpret_cast<const QRgb*>(a.constScanLine(y)), reinterpret_cast<QRgb*>(b.scanLine(y)), w, 1, r);
        const int stride = static_cast<int>(b.bytesPerLine() / sizeof(QRgb));
        boxColumns(reinterpret_cast<const QRgb*>(b.constBits()), reinterpret_cast<QRgb*>(a.bits()), w, h, stride, r);
    }
    a.setDevicePixelRatio(dpr);
    return a;
}

QImage shadowImage(const QPainterPath& shape, const QColor& color, double radius, QPointF* topLeft) {
    const double sigma = radius / 2;
    const double pad = std::ceil(3 * sigma) + 1;
    const QRectF box = shape.boundingRect().adjusted(-pad, -pad, pad, pad);
    if (topLeft) *topLeft = box.topLeft();
    QImage img = blankImage(box.size());
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.translate(-box.topLeft());
        ip.fillPath(shape, color);
    }
    return gaussian(std::move(img), sigma);
}

namespace {

// The shadows drawn lately, by shape (moved to the origin), opaque colour and radius: a view that
// paints the same shadow every frame (a bubble fading in, a thumb sliding, a glow breathing)
// blurs it once. The shadow is kept at full opacity and drawn at the colour's alpha, so a fading
// or breathing colour finds the same picture on every frame.
struct KeptShadow {
    QPainterPath shape;
    QRgb color;
    double radius;
    QImage image;
    QPointF at;  // the image's top left relative to the shape's bounds
};
constexpr std::size_t kKeptShadows = 48;
std::mutex gKeptMutex;
std::size_t gBlurred = 0;
std::deque<KeptShadow>& keptShadows() {
    static std::deque<KeptShadow> kept;
    return kept;
}

void drawAtAlpha(QPainter& p, QPointF at, const QImage& image, double alpha) {
    const double was = p.opacity();
    p.setOpacity(was * alpha);
    p.drawImage(at, image);
    p.setOpacity(was);
}

}  // namespace

void forgetKept() {
    // A small picture (a bubble's, a thumb's) costs less to keep than to blur again on the next
    // show; the large ones go, and the small ones only up to a budget.
    constexpr qsizetype kSmall = 128 << 10;   // bytes, one picture
    constexpr qsizetype kBudget = 512 << 10;  // bytes, all the small ones kept
    std::lock_guard lock(gKeptMutex);
    std::deque<KeptShadow> small;
    qsizetype bytes = 0;
    for (KeptShadow& k : keptShadows()) {
        const qsizetype size = k.image.sizeInBytes();
        if (size > kSmall || bytes + size > kBudget) continue;
        bytes += size;
        small.push_back(std::move(k));
    }
    keptShadows().swap(small);
}

std::size_t shadowsBlurred() {
    std::lock_guard lock(gKeptMutex);
    return gBlurred;
}

void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, QPointF offset) {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const QPointF corner = shape.boundingRect().topLeft();
    const QPainterPath moved = shape.translated(-corner);
    QColor opaque = color;
    opaque.setAlpha(255);
    const QRgb rgb = opaque.rgba();
    const double alpha = color.alphaF();
    {
        std::lock_guard lock(gKeptMutex);
        for (const KeptShadow& k : keptShadows())
            if (k.color == rgb && k.radius == radius && k.shape == moved) {
                drawAtAlpha(p, corner + k.at + offset, k.image, alpha);
                return;
            }
    }
    QPointF at;
    const QImage image = shadowImage(moved, opaque, radius, &at);
    drawAtAlpha(p, corner + at + offset, image, alpha);
    std::lock_guard lock(gKeptMutex);
    ++gBlurred;
    auto& kept = keptShadows();
    kept.push_front(KeptShadow{moved, rgb, radius, image, at});
    if (kept.size() > kKeptShadows) kept.pop_back();
}

}  // namespace scrivlet::kit::Blur
