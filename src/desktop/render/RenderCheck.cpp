#include "desktop/render/RenderCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "desktop/kit/HeroBanner.h"
#include "desktop/kit/LayerView.h"

namespace scrivlet::render::RenderCheck {
namespace {

// How far (on any channel, 0–255) a pixel may stray from the background and still count as it:
// enough for the rounding of a gradient's last step, too little for any drawn text or line.
constexpr int kTolerance = 8;
// Below this share of pixels that stand out from the background, a picture counts as blank.
constexpr double kLeastDrawnShare = 0.02;
// A picture with fewer colours than this holds no text (antialiased text alone brings more).
constexpr int kLeastColours = 8;

struct DesignedEdges {
    std::string_view flag;
    Edges edges;
};

// The one table of views whose design fills an edge. A view not named here keeps a margin on its
// right and bottom, and anything drawn there is taken as cut off.
constexpr DesignedEdges kDesignedEdges[] = {
    // The sidebar's own background fills its column.
    {"--render-sidebar", {.right = true, .bottom = true}},
    // The sidebar runs down the window's whole left side, and the panes' backdrop fills the rest
    // of the window to its right and bottom edges (in dark a veil lighter than the window).
    {"--render-window", {.right = true, .bottom = true}},
    // The steps bar across the top, and the warm panel down to the bottom right.
    {"--render-signin", {.right = true, .bottom = true}},
    // The hairline over the page bar runs from edge to edge.
    {"--render-welcome", {.right = true, .bottom = false}},
    // A wash across the top, from edge to edge.
    {"--render-reveal", {.right = true, .bottom = false}},
    {"--render-quiz", {.right = true, .bottom = false}},
    {"--render-survey", {.right = true, .bottom = false}},
};

QRgb over(QRgb pixel, QRgb background) {
    const int a = qAlpha(pixel);
    if (a == 255) return pixel;
    // The premultiplied form keeps the arithmetic to one multiply per channel.
    const QRgb p = qPremultiply(pixel);
    const auto mix = [&](int top, int below) { return top + below * (255 - a) / 255; };
    return qRgb(mix(qRed(p), qRed(background)), mix(qGreen(p), qGreen(background)), mix(qBlue(p), qBlue(background)));
}

bool differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
           std::abs(qBlue(a) - qBlue(b)) > kTolerance;
}

// The picture as opaque pixels over the appearance's window background.
QImage flattened(const QImage& picture, kit::Appearance appearance) {
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb background = kit::SystemColor::windowBackground().resolve(appearance).rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = over(line[x], background);
    }
    return image;
}

// The commonest colour of the picture's outermost ring of pixels: where the window background
// shows in every view, whatever fills its middle.
QRgb edgeBackground(const QImage& image) {
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = 0;
    const auto count = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        if (const int n = ++counts[pixel]; n > bestCount) {
            bestCount = n;
            best = pixel;
        }
    };
    for (int x = 0; x < image.width(); ++x) {
        count(x, 0);
        count(x, image.height() - 1);
    }
    for (int y = 1; y + 1 < image.height(); ++y) {
        count(0, y);
        count(image.width() - 1, y);
    }
    return best;
}

std::string percent(double share) {
    std::ostringstream out;
    out.precision(2);
    out << std::fixed << share * 100;
    return out.str();
}

std::vector<std::string> flatFaults(const QImage& image, kit::Appearance appearance, Edges filled) {
    std::vector<std::string> faults;
    if (image.isNull() || image.width() == 0 || image.height() == 0) return {"no picture"};
    const QRgb background = kit::SystemColor::windowBackground().resolve(appearance).rgb();
    long long drawn = 0;
    QSet<QRgb> colours;
    bool rightTouched = false;
    bool bottomTouched = false;
    const int last = image.width() - 1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool bottomRow = y == image.height() - 1;
        for (int x = 0; x < image.width(); ++x) {
            if (colours.size() < kLeastColours) colours.insert(line[x]);
            if (!differs(line[x], background)) continue;
            ++drawn;
            if (x == last) rightTouched = true;
            if (bottomRow) bottomTouched = true;
        }
    }
    const double share = static_cast<double>(drawn) / (static_cast<double>(image.width()) * image.height());
    if (share < kLeastDrawnShare)
        faults.push_back("blank: only " + percent(share) + " % of the pixels differ from the window background");
    if (colours.size() < kLeastColours) faults.push_back("blank: only " + std::to_string(colours.size()) + " colours");
    if (rightTouched && !filled.right) faults.push_back("clipped: the picture is drawn up to its right edge");
    if (bottomTouched && !filled.bottom) faults.push_back("clipped: the picture is drawn up to its bottom edge");
    return faults;
}

std::string describe(const QWidget& widget) {
    std::string kind = widget.metaObject()->className();
    std::string text;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) text = label->text().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) text = button->text().toStdString();
    if (text.size() > 40) text = text.substr(0, 40) + "…";
    std::string name = kind;
    if (!widget.objectName().isEmpty()) name += " " + widget.objectName().toStdString();
    if (!text.empty()) name += " \"" + text + "\"";
    return name;
}

std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

bool isScrollViewport(const QWidget* w) {
    const auto* area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// A scroll area that never scrolls sideways shows nothing past its sides: what lies there runs
// under its scroll bar or off the sheet, and is cut.
bool scrollsSideways(const QWidget* viewport) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
    return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

// Where the widget's own rectangle is cut by a parent that clips it on the way up to the view: the
// part that shows, in the view's coordinates, and whether anything was cut. Content inside a
// scroll area is meant to be cut at the scroll area's edges, so that cut does not count.
// `sidewaysOnly`: only a cut by a scroll area's sides counts, or by the sides of what it scrolls (a
// card may clip its own layers).
std::optional<std::string> cutOnTheWayUp(const QWidget& widget, const QWidget& view, bool sidewaysOnly = false) {
    QRect shown = widget.geometry();  // in the parent's coordinates
    const QWidget* parent = widget.parentWidget();
    while (parent) {
        const QRect inside = shown & parent->rect();
        const bool cutSideways = inside.left() != shown.left() || inside.right() != shown.right();
        const bool byViewport = isScrollViewport(parent);
        // What a scroll area scrolls is as wide as its viewport when it never scrolls sideways.
        const bool byScrolled = parent->parentWidget() && isScrollViewport(parent->parentWidget()) &&
                                !scrollsSideways(parent->parentWidget());
        const bool counts = byViewport ? cutSideways && !scrollsSideways(parent) : !sidewaysOnly || (byScrolled && cutSideways);
        if (inside != shown && counts) {
            if (inside.isEmpty()) return std::nullopt;  // wholly hidden: not drawn at all
            return "lies partly outside " + (parent == &view ? std::string("the view") : describe(*parent)) + " (" +
                   rectText(shown) + " in " + rectText(parent->rect()) + ")";
        }
        if (inside.isEmpty()) return std::nullopt;
        if (parent == &view) return std::nullopt;
        shown = inside.translated(parent->pos());
        parent = parent->parentWidget();
    }
    return std::nullopt;
}

// A label's text that needs more room than its layout gave it is cut inside the label.
std::optional<std::string> squeezed(const QLabel& label) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) return std::nullopt;
    const QSize size = label.size();
    if (label.wordWrap()) {
        const int needed = label.heightForWidth(size.width());
        if (needed > size.height() + 1)
            return "needs " + std::to_string(needed) + " points of height and has " + std::to_string(size.height());
        return std::nullopt;
    }
    const int needed = label.minimumSizeHint().width();
    if (needed > size.width() + 1)
        return "needs " + std::to_string(needed) + " points of width and has " + std::to_string(size.width());
    return std::nullopt;
}

}  // namespace

Edges designedEdges(std::string_view flag) {
    for (const DesignedEdges& row : kDesignedEdges)
        if (row.flag == flag) return row.edges;
    return {};
}

std::vector<std::string> pictureFaults(const QImage& picture, kit::Appearance appearance, Edges filled) {
    return flatFaults(flattened(picture, appearance), appearance, filled);
}

std::vector<std::string> pairFaults(const QImage& light, const QImage& dark, Edges filled) {
    std::vector<std::string> faults;
    const QImage flatLight = flattened(light, kit::Appearance::light);
    const QImage flatDark = flattened(dark, kit::Appearance::dark);
    for (const std::string& f : flatFaults(flatLight, kit::Appearance::light, filled)) faults.push_back("light: " + f);
    for (const std::string& f : flatFaults(flatDark, kit::Appearance::dark, filled)) faults.push_back("dark: " + f);
    if (!flatLight.isNull() && !flatDark.isNull() && !differs(edgeBackground(flatLight), edgeBackground(flatDark)))
        faults.push_back("the light and the dark picture have the same background");
    return faults;
}

std::vector<std::string> widgetFaults(const QWidget& view) {
    std::vector<std::string> faults;
    for (const QWidget* w : view.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        // A card, tile or banner that runs under a scroll bar or off the sheet is cut too.
        const bool layer = dynamic_cast<const kit::LayerView*>(w) || dynamic_cast<const kit::HeroBanner*>(w);
        if (!label && !layer && !qobject_cast<const QAbstractButton*>(w)) continue;
        if (!w->isVisibleTo(&view) || w->size().isEmpty()) continue;
        if (const auto cut = cutOnTheWayUp(*w, view, layer)) faults.push_back(describe(*w) + " " + *cut);
        else if (label)
            if (const auto tight = squeezed(*label)) faults.push_back(describe(*w) + " is cut: its text " + *tight);
    }
    return faults;
}

}  // namespace scrivlet::render::RenderCheck
