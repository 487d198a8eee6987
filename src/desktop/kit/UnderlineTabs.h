#pragma once
// A row of text tabs with an underline that slides to the chosen tab.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/kit/Animation.h"
#include "desktop/kit/TextButton.h"

class QHBoxLayout;

namespace scrivlet::kit {

class UnderlineTabs final : public QWidget {
public:
    static constexpr double kSlideDuration = 0.28;
    static constexpr int kTabSpacing = 26;
    static constexpr int kRuleGap = 9;  // from the bottom of the tabs to the top of the rule

    UnderlineTabs(const QStringList& titles, int selected, std::function<void(int)> onPick, QWidget* parent = nullptr);

    const std::vector<TextButton*>& buttons() const { return buttons_; }
    int selected() const { return selected_; }

    void restyle(bool animated);
    // What every tab does when clicked.
    void tap(TextButton* sender);

    // Where the underline is drawn now (none until a valid tab was chosen), and the base rule.
    std::optional<QRectF> underlineRect() const;
    QRectF ruleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    QRectF modelUnderlineRect() const;

    std::vector<TextButton*> buttons_;
    QWidget* strip_;
    QHBoxLayout* row_;
    std::function<void(int)> onPick_;
    int selected_;
    std::optional<int> underlineOn_;
    AnimationLayer slide_;
};

}  // namespace scrivlet::kit
