#include "desktop/kit/ButtonHandler.h"

#include <QAbstractButton>
#include <QAction>

namespace scrivlet::kit {

ButtonHandler::ButtonHandler(std::function<void()> action) : action_(std::move(action)) {}

void ButtonHandler::fire() {
    if (action_) action_();
}

namespace {
template <class Sender, class Signal>
ButtonHandler& keep(Sender* sender, Signal signal, ButtonHandlers& handlers, std::function<void()> action) {
    auto handler = std::make_shared<ButtonHandler>(std::move(action));
    QObject::connect(sender, signal, handler.get(), &ButtonHandler::fire);
    handlers.push_back(handler);
    return *handler;
}
}  // namespace

ButtonHandler& connectHandler(QAbstractButton* button, ButtonHandlers& handlers, std::function<void()> action) {
    return keep(button, &QAbstractButton::clicked, handlers, std::move(action));
}

ButtonHandler& connectHandler(QAction* item, ButtonHandlers& handlers, std::function<void()> action) {
    return keep(item, &QAction::triggered, handlers, std::move(action));
}

}  // namespace scrivlet::kit
