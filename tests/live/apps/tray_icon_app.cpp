// A Qt program with one tray icon, for the live test of the tests' tray host: it logs whether a
// tray is there and every activation of its icon.
//   tray_icon_app --log PATH
// Log lines: "tray available" or "tray missing" once at start, then "activated <reason>" for
// each click ("trigger", "context", "middle", "double").
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* logPath = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--log") == 0) logPath = argv[i + 1];
    FILE* log = logPath ? std::fopen(logPath, "a") : nullptr;
    if (!log) {
        std::fprintf(stderr, "usage: tray_icon_app --log PATH\n");
        return 2;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const auto note = [log](const char* text) {
        std::fprintf(log, "%s\n", text);
        std::fflush(log);
    };
    note(QSystemTrayIcon::isSystemTrayAvailable() ? "tray available" : "tray missing");
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(pixmap)};
    QObject::connect(&icon, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
            case QSystemTrayIcon::Trigger: note("activated trigger"); break;
            case QSystemTrayIcon::Context: note("activated context"); break;
            case QSystemTrayIcon::MiddleClick: note("activated middle"); break;
            case QSystemTrayIcon::DoubleClick: note("activated double"); break;
            default: note("activated other"); break;
        }
    });
    icon.show();
    return app.exec();
}
