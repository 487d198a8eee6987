// A Qt 6 window for the live tests, the same as the GTK one: a single-line entry with a
// placeholder (focused at start), a mail reply above a quoted thread, a password field, a short
// conversation in labels, a link, and a window icon. With "--rich", a rich text editor holding a
// bold word comes first and has the focus.
#include <QApplication>
#include <QTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "TestAppTexts.h"

using namespace scrivlet::live;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Live Qt");
    window.resize(640, 520);
    QPixmap icon(48, 48);
    icon.fill(QColor(0xe2, 0x7a, 0x2a));
    window.setWindowIcon(QIcon(icon));

    auto* layout = new QVBoxLayout(&window);
    QTextEdit* rich = nullptr;
    if (app.arguments().contains("--rich")) {
        const QString text = QString::fromUtf8(kRichText);
        rich = new QTextEdit;
        rich->setHtml(text.left(kRichBoldStart).toHtmlEscaped() + "<b>" +
                      text.mid(kRichBoldStart, kRichBoldLength).toHtmlEscaped() + "</b>" +
                      text.mid(kRichBoldStart + kRichBoldLength).toHtmlEscaped());
        layout->addWidget(rich, 1);
    }
    for (const char* line : kConversation) layout->addWidget(new QLabel(QString::fromUtf8(line)));
    auto* link = new QLabel(QString("See <a href=\"%1\">%2</a>.").arg(kLinkAddress, kLinkText));
    link->setTextFormat(Qt::RichText);
    layout->addWidget(link);
    auto* view = new QPlainTextEdit(QString::fromUtf8(kMailText));
    layout->addWidget(view, 1);
    auto* password = new QLineEdit(QString::fromUtf8(kPassword));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(password);
    auto* entry = new QLineEdit(QString::fromUtf8(kEntryText));
    entry->setPlaceholderText(QString::fromUtf8(kEntryPlaceholder));
    layout->addWidget(entry);

    window.show();
    QWidget* first = rich ? static_cast<QWidget*>(rich) : entry;
    first->setFocus();
    QTimer::singleShot(0, first, [first] { first->setFocus(); });
    return app.exec();
}
