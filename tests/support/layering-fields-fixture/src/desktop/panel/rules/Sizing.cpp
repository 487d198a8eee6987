// A panel rule that measures with Qt.
#include <QFontMetrics>
