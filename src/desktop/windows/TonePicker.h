#pragma once
// The default-tone control of the Settings tab: three tiles, casual, neutral and formal, each with
// the mascot in that tone's pose above its key cap and name. The chosen tile carries the accent
// edge; a click picks a tile, nods its mascot and reports the tone.
#include <QWidget>
#include <functional>
#include <vector>

#include "core/foundation/Enums.h"

namespace scrivlet::kit {
class LayerView;
class MascotView;
}  // namespace scrivlet::kit

namespace scrivlet::windows {

class TonePicker final : public QWidget {
public:
    static constexpr double kTileWidth = 120;

    TonePicker(Formality selected, std::function<void(Formality)> onPick, QWidget* parent = nullptr);

    struct Tile {
        Formality tone;
        kit::LayerView* tile;
        kit::MascotView* mascot;
    };
    const std::vector<Tile>& tiles() const { return tiles_; }
    Formality selected() const { return selected_; }
    // What a click on a tile does.
    void pick(Formality tone);

protected:
    void changeEvent(QEvent* e) override;

private:
    void restyle();

    std::vector<Tile> tiles_;
    std::function<void(Formality)> onPick_;
    Formality selected_;
};

}  // namespace scrivlet::windows
