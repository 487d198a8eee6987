#pragma once
// The caret panel's refine box as a screen reader knows it. The panel never takes the keyboard
// focus (its keys come through the program's own key watch), and the box itself is drawn as an
// icon and a label holding the typed text and a drawn caret. This invisible view lies over that
// label and is what assistive technology reads: an editable text named "Follow-up instruction",
// holding what was typed (never the drawn caret), focused while the box is open, with a
// text-changed event for every change.
#include <QString>
#include <QWidget>

namespace scrivlet::panel {

class RefineReader final : public QWidget {
public:
    static constexpr const char* kName = "Follow-up instruction";

    explicit RefineReader(QWidget* parent);
    // Opens the box (or keeps it open) holding `typed`.
    void open(const QString& typed);
    // The box closed: nothing is typed and it no longer has the reader's focus.
    void close();
    bool isOpen() const { return open_; }
    const QString& typed() const { return typed_; }

private:
    QString typed_;
    bool open_ = false;
};

}  // namespace scrivlet::panel
