// The main window's audit and hit test, and what they share with its shot: the assembly, the tab
// names and the searches of the window's views.
#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "desktop/app/MainWindowSeam.h"
#include "desktop/app/PanesSeam.h"
#include "desktop/app/RulesSeam.h"
#include "desktop/kit/CheckBox.h"
#include "desktop/kit/WrappingLabel.h"
#include "modes/LiveRun.h"
#include "modes/MainWindowShot.h"
#include "desktop/render/RenderHarness.h"
#include "desktop/windows/MainWindow.h"
#include "platform/MainQueue.h"
#include "tools/CheckPrinter.h"
#include "tools/Report.h"

namespace scrivlet::modes::MainWindowShot {
namespace {

constexpr double kSettleDelay = 1.6;
constexpr double kWidthTolerance = 12;
constexpr std::size_t kLabelLength = 40;

// A view that takes every click over the control it covers and draws nothing.
class ClickShield final : public QWidget {
public:
    using QWidget::QWidget;
};

std::string whole(double points) { return tools::wholeNumber(points); }

// The number after the variable's name in the environment, when it is a whole number of points.
std::optional<int> forcedWidth() {
    const char* value = std::getenv(kForcedWidthVariable);
    if (!value) return std::nullopt;
    const auto n = CommandLine::parseInteger(value);
    if (!n || *n < 1 || *n > 10000) return std::nullopt;
    return int(*n);
}

// The window's own views: a child that is a window of its own (a combo box's pop-up list) is not
// part of it.
void preOrder(QWidget* view, const std::function<bool(QWidget*)>& visit) {
    if (!view || !visit(view)) return;
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) preOrder(child, visit);
}

// Buttons (the kit's pill, text and check buttons among them), combo boxes and text edits.
bool isControl(QWidget* view) {
    return qobject_cast<QAbstractButton*>(view) || dynamic_cast<kit::CheckBox*>(view) || qobject_cast<QComboBox*>(view) ||
           qobject_cast<QTextEdit*>(view) || qobject_cast<QPlainTextEdit*>(view);
}

std::string label(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    if (auto* box = dynamic_cast<kit::CheckBox*>(control)) return box->caption().text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
    return className(*control);
}

// The width of a list's first column: a table's or tree's own column, a plain list's rows span
// its viewport. 0 when the model has no column.
int firstColumnWidth(QAbstractItemView& list) {
    if (!list.model() || list.model()->columnCount() < 1) return 0;
    if (auto* table = qobject_cast<QTableView*>(&list)) return table->columnWidth(0);
    if (auto* tree = qobject_cast<QTreeView*>(&list)) return tree->columnWidth(0);
    return list.viewport()->width();
}

// The width row 0 asks for to draw its label; 0 without a row or a label.
int firstRowFittingWidth(QAbstractItemView& list) {
    if (!list.model() || list.model()->rowCount() < 1 || list.model()->columnCount() < 1) return 0;
    const QModelIndex index = list.model()->index(0, 0);
    if (list.model()->data(index, Qt::DisplayRole).toString().isEmpty()) return 0;
    QAbstractItemDelegate* delegate = list.itemDelegateForIndex(index);
    if (!delegate) return 0;
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.text = list.model()->data(index, Qt::DisplayRole).toString();
    return delegate->sizeHint(option, index).width();
}

}  // namespace

std::optional<windows::Tab> tabNamed(std::string_view name) {
    if (name == "overview") return windows::Tab::overview;
    if (name == "insights") return windows::Tab::insights;
    if (name == "settings") return windows::Tab::settings;
    if (name == "writing") return windows::Tab::writing;
    if (name == "team") return windows::Tab::team;
    return std::nullopt;
}

struct Assembly::Parts {
    std::shared_ptr<app::MainWindowSeam> main;
    std::shared_ptr<app::PanesSeam> panes;
    std::shared_ptr<app::RulesEditorSeam> rules;
};

Assembly::Assembly() : parts_(std::make_unique<Parts>()) {
    parts_->main = app::makeMainWindow([] {});
    auto window = parts_->main->window().shared_from_this();
    parts_->panes = app::makePanes(window);
    parts_->rules = app::makeRulesEditor(window);
    // In the program's order: "Your writing" first, so that the learnt profile's tab joins it.
    parts_->rules->handToMainWindow();
    parts_->panes->handToMainWindow();
}

Assembly::~Assembly() = default;

windows::MainWindow& Assembly::window() { return parts_->main->window(); }

std::vector<QAbstractItemView*> lists(QWidget* view) {
    std::vector<QAbstractItemView*> found;
    preOrder(view, [&](QWidget* v) {
        auto* list = qobject_cast<QAbstractItemView*>(v);
        if (list) found.push_back(list);
        return list == nullptr;
    });
    return found;
}

std::vector<QScrollArea*> scrolls(QWidget* view) {
    std::vector<QScrollArea*> found;
    preOrder(view, [&](QWidget* v) {
        if (auto* scroll = qobject_cast<QScrollArea*>(v)) found.push_back(scroll);
        return true;
    });
    return found;
}

int audit(const CommandLine::Args&) {
    auto app = startLive();
    if (!app) return 1;
    Assembly assembly;
    windows::MainWindow& main = assembly.window();
    main.show(windows::Tab::overview);
    QWidget* frame = main.window();
    if (!frame) {
        tools::printLine("✗ no window");
        return 1;
    }
    if (const auto width = forcedWidth()) frame->setFixedWidth(*width);
    render::layOut(*frame);

    int failures = 0;
    const auto found = lists(frame);
    tools::check("sidebar exists", found.size() == 1, std::to_string(found.size()) + " table views", failures);
    if (!found.empty()) {
        QAbstractItemView& list = *found.front();
        const int rows = list.model() ? list.model()->rowCount() : 0;
        tools::check("sidebar has a row per pane", rows == int(main.tabs().size()), std::to_string(rows) + " rows",
                     failures);
        int selected = -1;
        if (list.selectionModel()) {
            const auto picked = list.selectionModel()->selectedIndexes();
            if (!picked.isEmpty()) selected = picked.front().row();
        }
        tools::check("a row is selected", selected == 0, "row " + std::to_string(selected), failures);
        const int column = firstColumnWidth(list);
        tools::check("rows are wide enough to hit", column > 100, "column " + std::to_string(column) + "pt", failures);
        tools::check("a row draws its label", firstRowFittingWidth(list) > 40, "", failures);
    }
    const double width = frame->width(), height = frame->height();
    tools::check("window is one fixed size", std::abs(width - windows::MainWindow::kWidth) <= kWidthTolerance,
                 whole(width) + "x" + whole(height) + ", designed " + whole(windows::MainWindow::kWidth), failures);
    tools::printLine(failures ? "\n✗ " + std::to_string(failures) + " failed" : "\n✓ window checks passed");
    return failures ? 1 : 0;
}

int hitSettings(const CommandLine::Args& args) {
    auto app = startLive();
    if (!app) return 1;
    Assembly assembly;
    windows::MainWindow& main = assembly.window();
    main.show(tabNamed(render::option(args, "--tab", "settings")).value_or(windows::Tab::settings));
    if (QWidget* window = main.window()) window->activateWindow();

    int status = 1;
    platform::MainQueue::current().postAfter(platform::Seconds(kSettleDelay), [&] {
        QWidget* frame = main.window();
        if (!frame) {
            tools::printLine("✗ no frame view");
            QCoreApplication::exit(status = 1);
            return;
        }
        render::layOut(*frame);
        std::vector<QWidget*> controls;
        preOrder(frame, [&](QWidget* v) {
            if (isControl(v)) controls.push_back(v);
            return true;
        });
        // A control counts when it shows and its centre is a point of the window that its
        // ancestors do not clip away (scrolled out of its pane, or outside the window).
        auto centreOf = [&](QWidget* control) -> std::optional<QPoint> {
            if (!control->isVisible() || control->width() <= 4) return std::nullopt;
            const QPoint centre = control->rect().center();
            const QPoint inFrame = control->mapTo(frame, centre);
            if (!frame->rect().contains(inFrame) || !control->visibleRegion().contains(centre)) return std::nullopt;
            return inFrame;
        };
        if (std::getenv(kCoverVariable) && std::string_view(std::getenv(kCoverVariable)) == "1") {
            for (QWidget* control : controls) {
                if (!centreOf(control)) continue;
                auto* shield = new ClickShield(frame);
                shield->setGeometry(QRect(control->mapTo(frame, QPoint(0, 0)), control->size()));
                shield->show();
                shield->raise();
                break;
            }
        }
        int failures = 0;
        for (QWidget* control : controls) {
            const auto at = centreOf(control);
            if (!at) continue;
            QWidget* hit = frame->childAt(*at);
            const bool takes = hit && (hit == control || control->isAncestorOf(hit));
            std::string line = std::string("  ") + (takes ? "✅" : "❌") + " " + className(*control) + " \"" +
                               tools::cut(label(control), kLabelLength) + "\"";
            if (!takes) {
                line += "  → click lands on " + (hit ? className(*hit) : std::string("nothing"));
                ++failures;
            }
            tools::printLine(line);
        }
        if (failures) tools::printLine("\n✗ " + std::to_string(failures) + " controls cannot be clicked");
        else tools::printLine("\n✓ every visible control takes a click");
        QCoreApplication::exit(status = failures ? 1 : 0);
    });
    QApplication::exec();
    return status;
}

}  // namespace scrivlet::modes::MainWindowShot
