#pragma once
// Kept words as small marigold chips that wrap onto as many lines as the row's width needs; the
// row takes the height of its lines. With a removal callback every chip carries a remove button
// that shows while the pointer is over the chip.
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "desktop/kit/LayerView.h"

class QLabel;

namespace scrivlet::windows {

class Chip final : public kit::LayerView {
public:
    static constexpr double kRest = 0.16;   // the fill's alpha at rest
    static constexpr double kHover = 0.26;  // and under the pointer
    static constexpr double kShowButton = 0.12;
    static constexpr double kHideButton = 0.18;

    Chip(const std::string& word, bool removable, std::function<void()> onRemove, QWidget* parent = nullptr);

    const std::string& word() const { return word_; }
    bool removable() const { return remove_ != nullptr; }
    // The remove button (none when the chip is not removable).
    kit::LayerView* removeButton() const { return remove_; }
    // The remove button's opacity now.
    double buttonOpacity() const;
    void pressRemove();

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hover(bool on);

    std::string word_;
    kit::LayerView* remove_ = nullptr;
    std::function<void()> onRemove_;
};

class ChipRow final : public QWidget {
public:
    static constexpr int kGap = 6;
    static constexpr int kStartHeight = 24;

    explicit ChipRow(const std::vector<std::string>& words = {}, QWidget* parent = nullptr);

    // Set before `setWords`: chips made from then on are removable and call it with their word.
    std::function<void(const std::string&)> onRemove;

    void setWords(const std::vector<std::string>& words);
    const std::vector<std::string>& words() const { return words_; }
    std::vector<Chip*> chips() const;
    // The height of the lines last laid out.
    int measured() const { return measured_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();

    std::vector<std::string> words_;
    std::vector<QPointer<Chip>> chips_;
    int measured_ = kStartHeight;
};

}  // namespace scrivlet::windows
