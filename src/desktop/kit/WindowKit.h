#pragma once
// The builders from which the titled windows and panes are assembled in code: the text roles, the
// section header with its symbol badge, the rounded card that holds every block of a pane, the
// bullet paragraph, the filled and quiet pill buttons, and the wash. Every builder returns a new
// widget with no parent; the caller places it in a layout and owns it from then on.
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "desktop/kit/LayerView.h"
#include "desktop/kit/PillButton.h"

namespace scrivlet::kit::WindowKit {

enum class Role { display, headline, title, heading, body, footnote, label };
QFont font(Role role);

// Section titles (exact texts) and the symbols of their header badges.
const std::map<std::string, std::string, std::less<>>& sectionSymbols();

// The title label beside a symbol badge (an empty badge for a symbol the set does not know).
QWidget* sectionHeader(QLabel* title, const std::string& symbol);

// The rounded card that holds `views` top to bottom. When the first view is a label whose text is
// a section title, the titled header takes its place.
class Card final : public LayerView {
public:
    Card(const std::vector<QWidget*>& views, double width, bool separated, bool accent);
    // The views the card stacks (separators and a header included), top to bottom.
    const std::vector<QWidget*>& items() const { return items_; }

private:
    std::vector<QWidget*> items_;
};
Card* card(const std::vector<QWidget*>& views, double width, bool separated, bool accent);

// A wrapping paragraph with a bullet and a hanging indent: wrapped lines start under the first
// letter of the text, 13 points in.
class BulletLabel final : public QWidget {
public:
    BulletLabel(const QString& text, double width, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    static constexpr double kIndent = 13;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    double width_;
};
BulletLabel* bullet(const QString& text, double width);

// The primary and the secondary pill button; `action` runs on every click.
PillButton* filledButton(const QString& title, std::function<void()> action = {});
PillButton* quietButton(const QString& title, std::function<void()> action = {});

// Takes every item out of a layout that is about to be refilled; its widgets leave the tree at
// once and are deleted once the current event has returned (a button whose click refills the
// layout is still running).
void empty(QLayout* layout);

// A band of brand colour, strongest along its top edge and clear at its bottom edge.
class Wash final : public QWidget {
public:
    Wash(double height, double strength, QWidget* parent = nullptr);
    double strength() const { return strength_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double strength_;
};
Wash* wash(double height, double strength);

}  // namespace scrivlet::kit::WindowKit
