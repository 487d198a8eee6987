// bench_bare_tray: the least a Qt tray application does to show its icon (an application, an
// icon drawn in memory, the tray item shown), for bench_program_live to time the program's start
// to tray against. Ends on SIGTERM.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkCyan);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    return QApplication::exec();
}
