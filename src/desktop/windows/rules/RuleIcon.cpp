/*
 * Finds a picture for a rule's app by trying sources in a fixed order: the two special kinds of
 * name first, then the workspace's icon lookup, the kit's own icon and last a drawn tile. The
 * first usable image wins and is drawn into a square of the asked size. Only the symbol cases can
 * return none, since the tile is the fallback for every other name.
 */
#include "desktop/windows/rules/RuleIcon.h"

#include <QPainter>

#include "core/foundation/AppProfiles.h"
#include "desktop/kit/AppMark.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/Workspace.h"

namespace scrivlet::rules {
namespace {

// An image drawn into a square of `size` points at the kit's image scale.
QImage square(double size) { return kit::blankImage(QSizeF(size, size)); }

std::optional<QImage> symbol(const char* name, double size, const QColor& ink) {
    if (!kit::Symbols::has(name)) return std::nullopt;
    QImage img = square(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol takes 80% of the square: at size 20 it is drawn at 16 around the point (10, 10).
    kit::Symbols::drawCentered(p, name, QPointF(size / 2, size / 2), 0.8 * size, ink);
    return img;
}

QImage scaled(const QImage& icon, double size) {
    QImage img = square(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, size, size), icon);
    return img;
}

}  // namespace

std::optional<QImage> appIcon(const std::string& app, double size, const QColor& ink) {
    if (app.empty()) return symbol("square.grid.2x2", size, ink);
    if (app.rfind("surface:", 0) == 0) return symbol("sparkles", size, ink);
    // The lookup may be unset, and then the search goes straight to the kit's icon. Otherwise the
    // identifiers are tried in order, and a null image counts as not found.
    if (const auto lookup = kit::Workspace::current().applicationIconForBundleID) {
        for (const auto& id : AppProfiles::bundleIDs(app))
            if (auto icon = lookup(id); icon && !icon->isNull()) return scaled(*icon, size);
    }
    if (auto icon = kit::AppMark::icon(app); icon && !icon->isNull()) return scaled(*icon, size);
    QImage img = square(size);
    QPainter p(&img);
    kit::AppMark::tile(app).paint(&p, QRect(0, 0, static_cast<int>(size), static_cast<int>(size)));
    return img;
}

}  // namespace scrivlet::rules
