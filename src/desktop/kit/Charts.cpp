#include "desktop/kit/Charts.h"

#include <QHBoxLayout>
#include <QLocale>
#include <atomic>
#include <cmath>
#include <mutex>

#include "core/text/Unicode.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"

namespace scrivlet::kit::Charts {

namespace {
std::atomic<bool> gStill{false};
std::mutex gGroupingMutex;
std::function<std::string(long long)>& grouping() {
    static std::function<std::string(long long)> f;
    return f;
}
}  // namespace

const std::array<Fill, 6>& palette() {
    static const std::array<Fill, 6> colors = {
        Brand::ember(),
        Brand::emberDeep(),
        Brand::emberLight(),
        QColor(0x7A, 0x33, 0x04),
        QColor(0xFF, 0xD2, 0xB0),
        DynamicColor{withAlpha(SystemColor::label().light, 0.18), withAlpha(SystemColor::label().dark, 0.18)},
    };
    return colors;
}

const Fill& paletteColor(std::size_t index) { return palette()[std::min<std::size_t>(index, palette().size() - 1)]; }

bool still() { return gStill.load(); }
void setStill(bool on) { gStill.store(on); }
bool mayAnimate() { return !still() && !Motion::reduced(); }

std::string grouped(long long n) {
    std::function<std::string(long long)> f;
    {
        std::lock_guard lock(gGroupingMutex);
        f = grouping();
    }
    if (f) {
        std::string s = f(n);
        if (!s.empty()) return s;
    }
    const QString s = QLocale().toString(n);
    return s.isEmpty() ? std::to_string(n) : s.toStdString();
}

void setGrouping(std::function<std::string(long long)> formatter) {
    std::lock_guard lock(gGroupingMutex);
    grouping() = std::move(formatter);
}

LayerView* statTile(QWidget* content, double width, double height) {
    auto* tile = new LayerView;
    tile->setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    tile->setCornerRadius(16);
    tile->setBorder(1, Brand::hudRaisedEdge());
    tile->setFill(Brand::hudRaised().faded(0.5));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(content, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return tile;
}

QLabel* capsCaption(const QString& text, std::optional<double> width) {
    const QString upper = QString::fromStdString(text::upper(text.toStdString()));
    QFont f = Fonts::system(10.5, Weight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    QLabel* label = nullptr;
    if (width) {
        label = new WrappingLabel(upper, *width, 2);
        label->setFont(f);
    } else {
        // One line that keeps its width; a narrower slot clips it (no ellipsis).
        label = new QLabel(upper);
        label->setFont(f);
        label->setWordWrap(false);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    Theme::bindTextColor(label, SystemColor::secondaryLabel());
    return label;
}

}  // namespace scrivlet::kit::Charts
