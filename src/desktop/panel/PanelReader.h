#pragma once
// The caret panel as a screen reader knows it. The panel never takes the keyboard focus (its keys
// come through the program's own key watch), and what it shows is drawn: the refine box is an
// icon and a label holding the typed text and a drawn caret, and a run's end changes a label.
// Two invisible views stand for them to assistive technology:
// - RefineReader lies over the status line while the refine box is open: an editable text named
//   "Follow-up instruction", holding what was typed (never the drawn caret), focused while open,
//   with a text-changed event for every change. It is never a stop for Tab.
// - EndAlert is an alert holding a run's headline and notes, shown afresh at each run's end, which
//   a screen reader speaks wherever the focus is and can read again.
// - PanelVoice says what comes after the panel has gone (an undo takes the panel away at its key).
// A demo's copy of the panel says nothing and is read as a picture (readAsPicture).
#include <QString>
#include <QWidget>

#include "platform/MainQueue.h"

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
    // Tells assistive technology again that the open box has the focus.
    void tellFocus();
    const QString& typed() const { return typed_; }

private:
    QString typed_;
    bool open_ = false;
};

// A demo's copy of the panel body is read as one picture, with nothing inside it to press.
void readAsPicture(QWidget* body);

class EndAlert final : public QWidget {
public:
    explicit EndAlert(QWidget* parent);
    // Says `text`: the alert is named with it and shown afresh.
    void say(const QString& text);
    // Takes the alert away (a new run began).
    void clear();
    const QString& said() const { return said_; }

private:
    QString said_;
};

// A window of its own, one point big and off every screen, which holds a notification for a few
// seconds: a screen reader speaks it as it shows and can read it again meanwhile, whatever holds
// the focus. It takes neither the focus nor the pointer and draws nothing anyone sees.
class PanelVoice final : public QWidget {
public:
    static constexpr double kHeldFor = 5.0;  // seconds

    PanelVoice();
    ~PanelVoice() override;
    // Says `text`, shown afresh even when the same words were said last.
    void say(const QString& text);
    const QString& said() const { return said_; }

private:
    QString said_;
    platform::CancelHandle hide_;
};

}  // namespace scrivlet::panel
