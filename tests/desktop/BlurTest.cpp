// Soft shadows: one painted again, elsewhere, from the kept blur matches a fresh one.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

#include "KitTestSupport.h"
#include "desktop/kit/Blur.h"

namespace scrivlet::kit {
namespace {

// The largest difference of any channel of any pixel of two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                             std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// The kept blur is kept at full strength and drawn at the colour's alpha: a shadow painted again
// elsewhere, or at another alpha (a glow breathing), matches a fresh blur of that colour within
// the step of rounding that blurring the fainter colour itself brings.
TEST(Blur, AShadowPaintedAgainElsewhereOrFainterMatchesAFreshOne) {
    const auto paint = [&](QPointF at, double size, double alpha, bool fresh) {
        const QColor ink = QColor::fromRgbF(0.9, 0.6, 0.1, alpha);
        QPainterPath circle;
        circle.addEllipse(QRectF(at, QSizeF(size, size)));
        QImage img(160, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        if (fresh) {
            QPointF corner;
            const QImage shadow = Blur::shadowImage(circle, ink, 8, &corner);
            p.drawImage(corner + QPointF(0, 3), shadow);
        } else {
            Blur::paintShadow(p, circle, ink, 8, QPointF(0, 3));
        }
        return img;
    };
    const std::size_t blurred = Blur::shadowsBlurred();
    const QImage first = paint({10.5, 12}, 30, 0.18, false);
    for (double alpha = 0.2; alpha < 0.5; alpha += 0.01) paint({10.5, 12}, 30, alpha, false);
    EXPECT_EQ(Blur::shadowsBlurred(), blurred + 1) << "one blur for a shadow that only fades";
    EXPECT_LE(largestDifference(first, paint({10.5, 12}, 30, 0.18, true)), 2);
    EXPECT_LE(largestDifference(paint({70.5, 52}, 30, 0.18, false), paint({70.5, 52}, 30, 0.18, true)), 2)
        << "the kept blur, moved";
    EXPECT_LE(largestDifference(paint({70.5, 52}, 30, 0.6, false), paint({70.5, 52}, 30, 0.6, true)), 2)
        << "the kept blur, stronger";
    EXPECT_LE(largestDifference(paint({70.5, 52}, 44, 0.18, false), paint({70.5, 52}, 44, 0.18, true)), 2)
        << "another size is blurred anew";
    EXPECT_GT(first.pixelColor(25, 30).alpha(), 0);
}

// A closed window's shadows are let go, but for the small ones: a bubble's is painted again on
// the next show without a blur, a large one is blurred anew.
TEST(Blur, ForgettingKeepsOnlySmallShadows) {
    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const auto paint = [&](double size) {
        QPainterPath circle;
        circle.addEllipse(QRectF(10, 10, size, size));
        Blur::paintShadow(p, circle, QColor::fromRgbF(0, 0, 0, 0.18), 8, QPointF(0, 3));
    };
    paint(37);
    paint(330);
    const std::size_t blurred = Blur::shadowsBlurred();
    Blur::forgetKept();
    paint(37);
    EXPECT_EQ(Blur::shadowsBlurred(), blurred) << "the small one is kept";
    paint(330);
    EXPECT_EQ(Blur::shadowsBlurred(), blurred + 1) << "the large one is blurred anew";
}

// The blur goes along the rows and then down the columns, each its own loop: the same picture on
// its side must blur to the same picture on its side, edges included, within the one step of
// rounding that the passes' other order brings. The picture handed in stays as it was.
TEST(Blur, RowsAndColumnsBlurAlike) {
    const auto turned = [](const QImage& in) {
        QImage out(in.height(), in.width(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) out.setPixel(y, x, in.pixel(x, y));
        return out;
    };
    QImage picture(97, 41, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 97, 6), QColor(200, 40, 10));  // against one edge
        p.setBrush(QColor::fromRgbF(0.1, 0.6, 0.9, 0.7));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(60, 10, 50, 40));  // past the other two
        p.fillRect(QRectF(5, 20, 3, 3), Qt::white);
    }
    for (double sigma : {0.3, 2.0, 7.5, 30.0}) {  // boxes of radius 0, inside, and wider than a side
        const QImage blurred = Blur::gaussian(picture, sigma);
        const QImage other = turned(Blur::gaussian(turned(picture), sigma));
        EXPECT_LE(largestDifference(blurred, other), 1) << sigma;
        if (sigma > 1) {
            EXPECT_NE(blurred, picture) << sigma;
        }
    }
}

}  // namespace
}  // namespace scrivlet::kit
