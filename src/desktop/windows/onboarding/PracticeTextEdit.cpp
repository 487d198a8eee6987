/*
 * Implements a plain-text edit box that code outside the widget can read and write through a
 * shared adapter object. Calls on the adapter pass through a guarded pointer to the widget, which
 * answers with its text, its selection in UTF-16 units and rectangles in global coordinates.
 * Writes from the program raise a flag while they change the document, so the text-changed handler
 * reports only the user's edits. Caret and selection geometry depends on the field having its
 * window's focus. Colours come from a style sheet that is rebuilt when the appearance or enabled
 * state differs from the last one drawn.
 */
#include "desktop/windows/onboarding/PracticeTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include "desktop/kit/Appearance.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Markup.h"
#include "platform/PracticeField.h"

namespace scrivlet::onboarding {

namespace {

constexpr double kFontSize = 13;

// Alpha is written as a fraction with three decimals: white at 0.45 gives "rgba(255, 255, 255,
// 0.450)".
QString rgba(const QColor& c) {
    return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

Rect toRect(const QRect& r) { return {double(r.x()), double(r.y()), double(r.width()), double(r.height())}; }

// The interface the field reader, the writer and the undo reach the field through.
class Link final : public platform::PracticeField {
public:
    explicit Link(PracticeTextEdit* edit) : edit_(edit) {}
    bool setMarkup(std::string_view lightMarkup, double pointSize) override {
        return edit_ && edit_->setMarkup(lightMarkup, pointSize);
    }
    void setPlainText(std::string_view text) override {
        // Goes through setText rather than the base class's setPlainText, so the write is not
        // reported as a user edit.
        if (edit_) edit_->setText(text);
    }
    std::string value() override { return edit_ ? edit_->value() : std::string(); }
    std::optional<Rect> frame() override { return edit_ ? edit_->screenFrame() : std::nullopt; }
    std::optional<Range16> selection() override {
        if (!edit_) return std::nullopt;
        return edit_->selectedRange();
    }
    std::optional<Rect> caretRect() override { return edit_ ? edit_->caretRect() : std::nullopt; }
    std::optional<Rect> selectionRect() override { return edit_ ? edit_->selectionRect() : std::nullopt; }
    std::vector<Rect> labels() override { return edit_ && edit_->labels ? edit_->labels() : std::vector<Rect>{}; }
    bool holdsKeyboard() override { return edit_ && edit_->isEditing(); }

private:
    // Becomes null when the widget is destroyed, which is what lets holders of the shared link
    // outlive it.
    QPointer<PracticeTextEdit> edit_;
};

}  // namespace

PracticeTextEdit::PracticeTextEdit(QWidget* parent) : QTextEdit(parent), link_(std::make_shared<Link>(this)) {
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(kit::Fonts::system(kFontSize));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(5);
    // Qt emits textChanged synchronously, and for formatting changes too, so the flag must stay up
    // for the whole of a program's write.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!programmatic_ && onUserEdit) onUserEdit();
    });
    restyle();
}

QSize PracticeTextEdit::sizeHint() const {
    const QSize base = QTextEdit::sizeHint();
    return minimumHeight() > 0 ? QSize(base.width(), minimumHeight()) : base;
}

PracticeTextEdit::~PracticeTextEdit() {
    // Withdraws only its own link: if another field has been installed since, that one stays
    // current.
    if (platform::PracticeField::current() == link_) platform::PracticeField::install(nullptr);
}

void PracticeTextEdit::setText(std::string_view text) {
    programmatic_ = true;
    setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    moveCursor(QTextCursor::End);
    programmatic_ = false;
}

bool PracticeTextEdit::setMarkup(std::string_view lightMarkup, double pointSize) {
    const QFont base = kit::Fonts::system(pointSize);
    auto attributed = kit::Markup::attributed(lightMarkup, base, palette().color(QPalette::Text));
    if (!attributed) return false;
    programmatic_ = true;
    // The text goes in first because the format ranges are offsets into it. A range with start 4
    // and length 3 selects positions 4 to 7 below.
    setPlainText(attributed->text());
    QTextCursor cursor(document());
    for (const auto& range : attributed->formats()) {
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        // Only the font is taken from each range, so the text colour stays with the style sheet.
        format.setFont(range.format.font());
        cursor.mergeCharFormat(format);
    }
    moveCursor(QTextCursor::End);
    programmatic_ = false;
    return true;
}

std::string PracticeTextEdit::value() const { return toPlainText().toStdString(); }

Range16 PracticeTextEdit::selectedRange() const {
    const QTextCursor c = textCursor();
    return {std::size_t(c.selectionStart()), std::size_t(c.selectionEnd() - c.selectionStart())};
}

void PracticeTextEdit::selectEverything() { selectAll(); }

bool PracticeTextEdit::isEditing() const {
    const QWidget* w = window();
    // focusWidget() still names this field while its window is inactive, so the field counts as
    // editing when another window is in front.
    return isVisible() && isEnabled() && (hasFocus() || (w && w->focusWidget() == this));
}

std::optional<Rect> PracticeTextEdit::screenFrame() const {
    if (!isVisible()) return std::nullopt;
    return toRect(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

std::optional<Rect> PracticeTextEdit::lineRectAt(std::size_t position16) const {
    if (!isEditing()) return std::nullopt;
    QTextCursor c(document());
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: "hello" counts 6 and clamps to 5, an empty document to 0.
    c.setPosition(int(std::min<std::size_t>(position16, std::size_t(document()->characterCount() - 1))));
    const QRect r = cursorRect(c);
    // cursorRect() answers in viewport coordinates, so the mapping starts from the viewport and
    // not from the widget.
    return toRect(QRect(viewport()->mapToGlobal(r.topLeft()), QSize(1, r.height())));
}

std::optional<Rect> PracticeTextEdit::caretRect() const { return lineRectAt(std::size_t(textCursor().position())); }

std::optional<Rect> PracticeTextEdit::selectionRect() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || !isEditing()) return std::nullopt;
    QTextCursor start(document()), end(document());
    start.setPosition(cursor.selectionStart());
    end.setPosition(cursor.selectionEnd());
    const QRect a = cursorRect(start);
    const QRect b = cursorRect(end);
    // On the selection's first line: to its end there, else to the line's right edge.
    const int right = a.top() == b.top() ? b.left() : viewport()->width() - int(document()->documentMargin());
    // With the start at x 40 and the end at x 100 on the same line, the width is 60. If the
    // selection runs on to another line in a 300-wide viewport with margin 5, the right edge is
    // 295 and the width 255. The width is at least 1.
    const QRect line(a.left(), a.top(), std::max(1, right - a.left()), a.height());
    return toRect(QRect(viewport()->mapToGlobal(line.topLeft()), line.size()));
}

void PracticeTextEdit::changeEvent(QEvent* e) {
    QTextEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::EnabledChange) restyle();
}

void PracticeTextEdit::restyle() {
    // A rounded bezel drawn by the style sheet; it is rebuilt when the appearance or the enabled
    // state changes (the sheet itself changes the palette, hence the guard).
    const kit::Appearance a = kit::Theme::effective(this);
    // Packs both states into one number: an appearance of value 1 gives 3 when enabled and 2 when
    // disabled. The initial -1 matches neither, so the first call draws.
    const int key = int(a) * 2 + (isEnabled() ? 1 : 0);
    if (key == styledFor_) return;
    // Stored before setStyleSheet, whose palette change can re-enter through changeEvent; the
    // nested call then finds the key already matching and returns.
    styledFor_ = key;
    const QColor fill = kit::SystemColor::controlBackground().resolve(a);
    const QColor edge = kit::withAlpha(kit::SystemColor::secondaryLabel().resolve(a), 0.45);
    const QColor text = isEnabled() ? kit::SystemColor::label().resolve(a) : kit::SystemColor::tertiaryLabel().resolve(a);
    setStyleSheet(QString("QTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; color: %3; }")
                      .arg(rgba(fill), rgba(edge), rgba(text)));
}

}  // namespace scrivlet::onboarding
