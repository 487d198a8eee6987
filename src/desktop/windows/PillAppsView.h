#pragma once
// The typing pill's app list on the Settings tab: a heading, one row per application the pill is
// kept out of, each with "Show here", and a pull-down of the running applications that are not
// hidden yet, from which the user hides one more. The set lives in the settings
// ("typingPillHiddenApps"); every change writes it at once and rebuilds the view. The pull-down's
// applications are a snapshot of the last rebuild.
#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QPushButton;
class QVBoxLayout;

namespace scrivlet::windows {

class PillAppsView final : public QWidget {
public:
    explicit PillAppsView(double width, QWidget* parent = nullptr);

    // Refills the rows and the pull-down from the settings and the running applications.
    void rebuild();
    // The pull-down's choice: hides the application and rebuilds.
    void hideChosen(const std::string& bundleID);

    QWidget* rows() const { return rows_; }
    QPushButton* picker() const { return picker_; }
    QMenu* menu() const { return menu_; }

    // The icon of the installed application with this identifier at 16 × 16, or none.
    static std::optional<QImage> icon(const std::string& bundleID);

private:
    double width_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QPushButton* picker_;
    QMenu* menu_;
};

}  // namespace scrivlet::windows
