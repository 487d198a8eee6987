// Soft shadows: one painted again, elsewhere, from the kept blur matches a fresh one.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "KitTestSupport.h"
#include "desktop/kit/Blur.h"

namespace scrivlet::kit {
namespace {

TEST(Blur, AShadowPaintedAgainElsewhereMatchesAFreshOne) {
    const QColor ink = QColor::fromRgbF(0, 0, 0, 0.18);
    const auto paint = [&](QPointF at, double size, bool fresh) {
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
    const QImage first = paint({10.5, 12}, 30, false);
    EXPECT_EQ(first, paint({10.5, 12}, 30, true));
    EXPECT_EQ(paint({70.5, 52}, 30, false), paint({70.5, 52}, 30, true)) << "the kept blur, moved";
    EXPECT_EQ(paint({70.5, 52}, 44, false), paint({70.5, 52}, 44, true)) << "another size is blurred anew";
    EXPECT_GT(first.pixelColor(25, 30).alpha(), 0);
}

}  // namespace
}  // namespace scrivlet::kit
