#include "desktop/kit/PaneRoot.h"

#include <QVBoxLayout>
#include <QWidget>

namespace scrivlet::kit {

QVBoxLayout* paneColumn(QWidget* root, double width, const QMargins& margins, int spacing) {
    root->setFixedWidth(static_cast<int>(width));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    return column;
}

}  // namespace scrivlet::kit
