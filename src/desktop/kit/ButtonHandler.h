#pragma once
// The object through which a window connects a button or menu item to a closure. A control does
// not keep its handler alive: the window keeps its handlers in a list for as long as its controls.
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;

namespace scrivlet::kit {

class ButtonHandler final : public QObject {
    Q_OBJECT
public:
    explicit ButtonHandler(std::function<void()> action);

public slots:
    // What the control sends: runs the closure.
    void fire();

private:
    std::function<void()> action_;
};

using ButtonHandlers = std::vector<std::shared_ptr<ButtonHandler>>;

// Makes a handler for the closure, connects the button's clicks (or the action's triggers) to it
// and keeps it in `handlers`.
ButtonHandler& connectHandler(QAbstractButton* button, ButtonHandlers& handlers, std::function<void()> action);
ButtonHandler& connectHandler(QAction* item, ButtonHandlers& handlers, std::function<void()> action);

}  // namespace scrivlet::kit
