#pragma once
// Measures of pictures the window tests share: how much of two pictures differs, and how strongly
// text stands out from what it is drawn on, as a contrast ratio of relative luminances.
#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace scrivlet::testing {

// The share of pixels where some colour channel differs by more than `tolerance` of 255; 1 for
// pictures of different sizes.
inline double differingShare(const QImage& a, const QImage& b, int tolerance = 8) {
    if (a.size() != b.size() || a.isNull()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long long n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += std::abs(qRed(p[col]) - qRed(q[col])) > tolerance || std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance ||
                 std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance;
    }
    return double(n) / (double(x.width()) * x.height());
}

inline double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two opaque colours, 1 to 21.
inline double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// How strongly the text in a region of a picture is drawn: its most distinct pixel against the
// colour most of the region shows.
inline double inkContrast(const QImage& picture, const QRect& region) {
    const QRect r = region.intersected(picture.rect());
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, background = colour;
    double best = 1;
    for (const auto& [colour, n] : counts) best = std::max(best, contrast(QColor(colour), QColor(background)));
    return best;
}

}  // namespace scrivlet::testing
