#pragma once
// The clickable answer tile: a rounded box with a symbol, a bold label and a short detail, which
// shows whether it is the chosen answer and lights up under the pointer. The writing-preferences
// survey uses the full form; the rules quiz uses the compact form, with a check box on questions
// that take several answers. The card acts on the press itself and leaves the meaning of the press
// to its owner, who sets `chosen` and asks for a restyle. Space or Return presses a focused card;
// assistive technology hears a radio button, or a check box on a question of several answers.
#include <QColor>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "desktop/kit/Accessibility.h"

namespace scrivlet::kit {
class WrappingLabel;
}

namespace scrivlet::onboarding {

class OptionCard final : public QWidget, public kit::Accessibility::Control {
public:
    struct Options {
        double width = 516;
        bool compact = false;   // 9 points above and below the text instead of 13
        bool checkbox = false;  // a check box square at the trailing edge
    };

    OptionCard(int index, const QString& label, const QString& detail, std::string symbol, bool chosen,
               std::function<void(OptionCard&)> action, Options options, QWidget* parent = nullptr);

    int index() const { return index_; }
    bool chosen() const { return chosen_; }
    void setChosen(bool chosen);
    bool hovered() const { return hovered_; }
    bool hasCheckbox() const { return hasCheckbox_; }
    bool compact() const { return compact_; }
    const std::string& symbol() const { return symbol_; }
    kit::WrappingLabel& label() const { return *label_; }
    kit::WrappingLabel& detail() const { return *detail_; }

    // The colours the card paints with now; chosen wins over hovered.
    struct Style {
        QColor border;
        QColor background;
        QColor icon;
        QColor tickFill;    // clear when not chosen
        QColor tickBorder;
        bool tickMark = false;
    };
    Style style() const { return style_; }
    // Repaints from `chosen`, `hovered` and the appearance.
    void restyle();

    QAccessible::Role accessibleRole() const override;
    QAccessible::State accessibleState() const override;
    void accessiblePress() override;

    // The box's scale while the pointer presses it (1 otherwise).
    double pressScale() const { return pressScale_; }
    static constexpr double kPressScale = 0.985;
    static constexpr double kRadius = 12;
    static constexpr double kBorder = 1.5;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QRectF tickRect() const;

    int index_;
    bool chosen_;
    bool hovered_ = false;
    bool hasCheckbox_ = false;
    bool compact_;
    std::string symbol_;
    QWidget* icon_;
    kit::WrappingLabel* label_;
    kit::WrappingLabel* detail_;
    std::function<void(OptionCard&)> action_;
    Style style_;
    double pressScale_ = 1;
};

// The cards of one question, stacked `spacing` points apart: to a screen reader a group named by the
// question. Cards that take one answer are one Tab stop (the chosen card, else the first); the
// arrow keys move the focus from card to card, round from the last to the first, without
// choosing: a choice moves the sheet on, so it is left to Space and Return.
class OptionGroup final : public QWidget {
public:
    OptionGroup(const QString& question, int spacing, QWidget* parent = nullptr);
    void add(OptionCard* card);
    const std::vector<OptionCard*>& cards() const { return cards_; }
    // The card with this index, if any.
    OptionCard* card(int index) const;
    // The card Tab stops at: the focused one, else the chosen one, else the first.
    OptionCard* tabStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void settle(OptionCard* stop);

    std::vector<OptionCard*> cards_;
};

}  // namespace scrivlet::onboarding
