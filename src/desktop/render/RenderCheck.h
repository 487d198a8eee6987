#pragma once
// Faults of a rendered picture that no reviewer should have to spot by eye: a blank picture, and
// a clipped one. Two levels:
//
// - the widgets, before the picture is written: a visible label or button that lies partly
//   outside the written view (or outside the parent that clips it), or a label whose text does
//   not fit in the room its layout gave it;
// - the written PNG: blank when fewer than 2 % of its pixels stand out from the window background
//   of its appearance or it has fewer than 8 colours; clipped when something other than
//   background touches its right or bottom edge, unless the view's design fills that edge (the
//   table of designed edges in RenderCheck.cpp, by render flag).
//
// A light and a dark render of the same view must differ in their background.
#include <QImage>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/kit/Appearance.h"

class QWidget;

namespace scrivlet::render::RenderCheck {

struct Edges {
    bool right = false;
    bool bottom = false;
};

// The edges a view's design fills (a wash or a bar across the top reaching the right edge, a
// panel down to the bottom), named by the flag that renders it; none for a view not in the table.
Edges designedEdges(std::string_view flag);

// The faults of a picture in an appearance, one line each; none when it is sound. Edges in
// `filled` are not checked for clipping.
std::vector<std::string> pictureFaults(const QImage& picture, kit::Appearance appearance, Edges filled);

// The faults of a light and a dark picture of the same view, the pictures' own faults included
// (each line starts with "light: " or "dark: " for those).
std::vector<std::string> pairFaults(const QImage& light, const QImage& dark, Edges filled);

// The clipped labels and buttons of a laid-out view, one line each naming the widget.
std::vector<std::string> widgetFaults(const QWidget& view);

}  // namespace scrivlet::render::RenderCheck
