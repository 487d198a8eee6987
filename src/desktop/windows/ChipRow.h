#pragma once
// Kept words as a row of chips that wraps onto further lines: the profile reveal shows them, and
// the learnt-profile pane lets the user remove them (a chip is then removable: its "xmark" fades
// in under the pointer).
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "desktop/kit/Animation.h"

namespace scrivlet::windows {

class Chip final : public QWidget {
public:
    static constexpr double kRadius = 6;
    static constexpr double kFontSize = 11.5;
    static constexpr double kRestAlpha = 0.16;
    static constexpr double kHoverAlpha = 0.26;
    static constexpr double kFadeIn = 0.12;
    static constexpr double kFadeOut = 0.18;

    Chip(const std::string& word, bool removable, std::function<void()> onRemove, QWidget* parent = nullptr);

    const QString& word() const { return word_; }
    bool removable() const { return removable_; }
    // The remove button; none when the chip is not removable.
    QAbstractButton* remove() const { return remove_; }
    bool hovering() const { return hovering_; }
    QColor background() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString word_;
    bool removable_;
    bool hovering_ = false;
    std::function<void()> onRemove_;
    QAbstractButton* remove_ = nullptr;
};

class ChipRow final : public QWidget {
public:
    static constexpr double kGap = 6;
    static constexpr double kStartHeight = 24;

    explicit ChipRow(std::vector<std::string> words = {}, QWidget* parent = nullptr);

    // When set before setWords, the chips are removable and a removal calls this with the word.
    std::function<void(const std::string& word)> onRemove;
    void setWords(std::vector<std::string> words);
    const std::vector<std::string>& words() const { return words_; }
    std::vector<Chip*> chips() const;

    // The height last laid out (24 before the first layout).
    double measured() const { return measured_; }
    // The height the chips take at a width.
    double heightFor(double width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutChips();

    std::vector<std::string> words_;
    std::vector<QPointer<Chip>> chips_;
    double measured_ = kStartHeight;
};

}  // namespace scrivlet::windows
