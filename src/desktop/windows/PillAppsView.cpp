/*
 * Shows the hidden applications as rows and offers others in a pull-down menu, both filled from
 * the settings page's functions. A row's button or a menu choice changes the stored set first and
 * then calls rebuild(), which drops the rows and menu items and makes them anew instead of
 * patching them. A rebuild can therefore run inside the signal of an action it is replacing, so
 * the callbacks hold the view weakly and carry their own copy of the identifier.
 */
#include "desktop/windows/PillAppsView.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Brand.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/MenuStyle.h"
#include "desktop/kit/WindowKit.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/Workspace.h"
#include "desktop/windows/SettingsModel.h"
#include "desktop/windows/SettingsWidgets.h"

namespace scrivlet::windows {

using namespace kit;
namespace Page = SettingsPage;

namespace {

constexpr int kIconSide = 16;

// Scales in device pixels and then records the ratio, so the icon keeps its detail yet takes up at
// most 16 points a side; a scale of 2 would mean 32 pixels. An icon that is not square stays
// smaller on one side.
QImage sized(const QImage& image) {
    QImage out = image.scaled(QSize(kIconSide, kIconSide) * kImageScale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.setDevicePixelRatio(kImageScale);
    return out;
}

// An application's icon: the installed application's by identifier, else the running one's by name.
std::optional<QImage> runningIcon(const Page::OfferedApp& app) {
    if (auto icon = PillAppsView::icon(app.bundleID)) return icon;
    auto lookup = Workspace::current().runningApplicationIcon;
    // The workspace's lookup may be unset. That, no answer and a null image all come out as no
    // icon, and the menu item then shows its title alone.
    if (!lookup) return std::nullopt;
    auto icon = lookup(app.title);
    if (!icon || icon->isNull()) return std::nullopt;
    return sized(*icon);
}

}  // namespace

PillAppsView::PillAppsView(double width, QWidget* parent) : QWidget(parent), width_(width) {
    setFixedWidth(static_cast<int>(width));
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    // A pull-down: the button keeps its title, its menu lists the applications.
    picker_ = new QPushButton(QString::fromUtf8(Page::kHideInAnApp));
    picker_->setFont(Fonts::system(12));
    menu_ = new QMenu(picker_);
    kit::MenuStyle::apply(*menu_);
    picker_->setMenu(menu_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(rows_, 0, Qt::AlignLeft);
    column->addWidget(picker_, 0, Qt::AlignLeft);
    // Comes last because it fills rowsLayout_ and menu_ and enables picker_, which must exist by
    // now.
    rebuild();
}

std::optional<QImage> PillAppsView::icon(const std::string& bundleID) {
    auto lookup = Workspace::current().applicationIconForBundleID;
    if (!lookup) return std::nullopt;
    auto icon = lookup(bundleID);
    if (!icon || icon->isNull()) return std::nullopt;
    return sized(*icon);
}

void PillAppsView::rebuild() {
    WindowKit::empty(rowsLayout_);
    const auto hidden = Page::hiddenApps();
    rowsLayout_->addWidget(
        SettingsWidgets::listHeading(QString::fromUtf8(hidden.empty() ? Page::kNoHiddenApps : Page::kHiddenIn), hidden.empty()));
    QPointer<PillAppsView> weak = this;
    for (const auto& app : hidden) {
        auto* image = new QLabel;
        image->setFixedSize(kIconSide, kIconSide);
        if (auto found = icon(app.bundleID)) {
            // The symbol is drawn in the colour of the moment and stays so until the next rebuild.
            // If it cannot be made either, the label remains blank at its fixed size, which keeps
            // the names aligned.
            image->setPixmap(QPixmap::fromImage(*found));
        } else if (auto symbol = Symbols::image("app", 14, Weight::regular, SystemColor::secondaryLabel().resolve(this))) {
            image->setPixmap(QPixmap::fromImage(*symbol));
            image->setAlignment(Qt::AlignCenter);
        }
        auto* name = SettingsWidgets::label(QString::fromStdString(app.name), 12.5, Weight::regular, SystemColor::label());
        const std::string id = app.bundleID;
        rowsLayout_->addWidget(SettingsWidgets::buttonRow({image, name}, QString::fromUtf8(Page::kShowHere),
                                                          [weak, id] {
                                                              if (!weak) return;
                                                              Page::showApp(id);
                                                              weak->rebuild();
                                                          },
                                                          width_));
    }

    // The item that was chosen may be the one running this rebuild: out of the menu now, gone later.
    for (QAction* item : menu_->actions()) {
        menu_->removeAction(item);
        item->deleteLater();
    }
    const auto offered = Page::offeredApps();
    for (const auto& app : offered) {
        QAction* item = menu_->addAction(QString::fromStdString(app.title));
        item->setData(QString::fromStdString(app.bundleID));
        if (auto found = runningIcon(app)) item->setIcon(QIcon(QPixmap::fromImage(*found)));
        // The loop's app refers into a list that ends with this call, while the action lives on,
        // so the handler needs a copy.
        const std::string id = app.bundleID;
        QObject::connect(item, &QAction::triggered, this, [weak, id] {
            if (weak) weak->hideChosen(id);
        });
    }
    // With nothing to offer, the button would only open an empty menu.
    picker_->setEnabled(!offered.empty());
    adjustSize();
}

void PillAppsView::hideChosen(const std::string& bundleID) {
    // An empty identifier names no application, so nothing is written and the view stays as it is.
    if (bundleID.empty()) return;
    Page::hideApp(bundleID);
    rebuild();
}

}  // namespace scrivlet::windows
