/*
 * Shows the tones as a row of tiles with one of them chosen. A mouse click, a key press and an
 * assistive press on a `ToneTile` all end in `accessiblePress()`, which calls
 * `TonePicker::pick()`. That updates `selected_`, restyles the tiles, announces the change and
 * reports the tone last. The tiles keep no checked state of their own: they ask the picker each
 * time, so `selected_` is the single source.
 */
#include "desktop/windows/TonePicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <array>

#include "desktop/kit/Accessibility.h"
#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/KeycapView.h"
#include "desktop/kit/Keyboard.h"
#include "desktop/kit/LayerView.h"
#include "desktop/kit/Mascot.h"
#include "desktop/kit/MascotView.h"

namespace scrivlet::windows {

using namespace kit;

namespace {

// This order sets both the tiles' order and the digits on their key caps: casual is 1, neutral 2,
// formal 3.
constexpr std::array<Formality, 3> kTones{Formality::casual, Formality::neutral, Formality::formal};

const char* toneName(Formality tone) {
    switch (tone) {
        case Formality::casual: return "Casual";
        case Formality::neutral: return "Neutral";
        case Formality::formal: return "Formal";
    }
    // Reached only by a value without a case above; callers still get a valid string, not null.
    return "";
}

// A tile that reports a click released over it, or Space or Return while it has the focus; to
// assistive technology it is one of three radio buttons.
class ToneTile final : public LayerView, public Accessibility::Control {
public:
    ToneTile(const QString& name, std::function<void()> clicked, std::function<bool()> chosen)
        : clicked_(std::move(clicked)), chosen_(std::move(chosen)) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(name);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    QAccessible::State accessibleState() const override {
        QAccessible::State s;
        s.checkable = true;
        s.checked = chosen_ && chosen_();
        return s;
    }
    void accessiblePress() override {
        if (clicked_) clicked_();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the tile cancels the click: on a tile 120 wide, a release at x = 130
        // does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) accessiblePress();
    }
    // Accepting the press makes this tile the one that receives the matching release. An ignored
    // press would pass to the parent, and the release would go with it.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (Keyboard::isPressKey(e)) accessiblePress();
        else LayerView::keyPressEvent(e);
    }

private:
    std::function<void()> clicked_;
    std::function<bool()> chosen_;
};

}  // namespace

TonePicker::TonePicker(Formality selected, std::function<void(Formality)> onPick, QWidget* parent)
    : QWidget(parent), onPick_(std::move(onPick)), selected_(selected) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QPointer<TonePicker> weak = this;
    for (std::size_t i = 0; i < kTones.size(); ++i) {
        const Formality tone = kTones[i];
        auto* tile = new ToneTile(
            toneName(tone),
            [weak, tone] {
                if (weak) weak->pick(tone);
            },
            [weak, tone] { return weak && weak->selected() == tone; });
        auto* mascot = new MascotView(40, std::nullopt, Mascot::pose(tone));
        mascot->play(Mascot::Motion::none, Mascot::pose(tone));
        auto* caption = new QWidget;
        auto* captionRow = new QHBoxLayout(caption);
        captionRow->setContentsMargins(0, 0, 0, 0);
        captionRow->setSpacing(6);
        captionRow->addWidget(new KeycapView(QString::number(i + 1)), 0, Qt::AlignVCenter);
        auto* name = new QLabel(toneName(tone));
        name->setFont(Fonts::system(13, Weight::semibold));
        Theme::bindTextColor(name, SystemColor::label());
        captionRow->addWidget(name, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(18, 14, 18, 12);
        column->setSpacing(8);
        column->addWidget(mascot, 0, Qt::AlignHCenter);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        tile->setFixedWidth(static_cast<int>(kTileWidth));
        tile->setCornerRadius(14);
        row->addWidget(tile);
        // These are plain pointers; the widgets belong to the picker through Qt's parent chain and
        // live as long as it does.
        tiles_.push_back({tone, tile, mascot});
    }
    row->addStretch(1);
    // Has to follow the loop, since it styles only what is already in `tiles_`.
    restyle();
}

// `selected_` changes first because the tiles' checked state is read from it, and `onPick_` comes
// last so that the receiver finds the control up to date. Picking the chosen tone again runs all
// the steps and reports again.
void TonePicker::pick(Formality tone) {
    selected_ = tone;
    restyle();
    // Every tile is announced because a pick can change two: going from neutral to formal unchecks
    // one and checks the other.
    for (const auto& t : tiles_) Accessibility::checkedChanged(t.tile);
    for (const auto& t : tiles_)
        if (t.tone == tone) t.mascot->play(Mascot::Motion::nodWave, Mascot::pose(tone));
    if (onPick_) onPick_(tone);
}

void TonePicker::restyle() {
    const Appearance a = Theme::effective(this);
    for (const auto& t : tiles_) {
        if (t.tone == selected_) {
            t.tile->setBorder(1.5, Brand::marigold());
            t.tile->setFill(withAlpha(Brand::marigold(), 0.12));
        } else {
            // The edge is given as a colour already resolved for one appearance, so it has to be
            // set again when the appearance changes. The fill below carries both its light and its
            // dark value.
            t.tile->setBorder(1.5, Brand::hudRaisedEdge().resolve(a));
            t.tile->setFill(DynamicColor{Brand::hudRaised().at(Appearance::light, 0.3), Brand::hudRaised().at(Appearance::dark, 0.3)});
        }
    }
}

void TonePicker::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The unchosen tiles' edge follows the appearance.
    if (e->type() == QEvent::PaletteChange) restyle();
}

}  // namespace scrivlet::windows
