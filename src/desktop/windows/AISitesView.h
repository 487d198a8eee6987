#pragma once
// The user's own AI sites on the Settings tab: the hosts taught so far, each with "Remove", a note
// after an add that changed nothing, and a field with "Add" that takes a typed host or a pasted
// address, keeps only its bare host and refuses what is not a host name with the desktop's beep.
// The list lives in the settings ("taughtAIHosts").
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace scrivlet::windows {

class AISitesView final : public QWidget {
public:
    // `changed` runs after every add (also one that stored nothing) and every removal.
    AISitesView(double width, std::function<void()> changed, QWidget* parent = nullptr);

    // The field's Return and the "Add" button.
    void add();

    QLineEdit* field() const { return field_; }
    QWidget* rows() const { return rows_; }
    const std::optional<std::string>& note() const { return note_; }
    // What a refused entry sounds; the desktop's beep unless a test replaces it.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

private:
    void rebuild();

    double width_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QLineEdit* field_;
    std::optional<std::string> note_;
    std::function<void()> changed_;
    std::function<void()> beep_;
};

}  // namespace scrivlet::windows
