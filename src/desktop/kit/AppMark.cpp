/*
 * Finds the icon image of an application by name, and separately draws a coloured tile for a name.
 * icon() answers from a cache under a mutex and otherwise runs the search outside it, through the
 * workspace lookups and then the icon folder. Failed searches are remembered like successful ones,
 * so a later change of folder or lookups does not affect names already cached. tile() keeps its
 * icons in a second map that no lock guards, so calls to it must not overlap.
 */
#include "desktop/kit/AppMark.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <atomic>
#include <map>
#include <mutex>

#include "core/foundation/AppProfiles.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/kit/Fonts.h"
#include "desktop/kit/Symbols.h"
#include "desktop/kit/Workspace.h"

namespace scrivlet::kit::AppMark {

namespace {

// Side of the square that drawTile() lays everything out in, whatever size it paints at.
constexpr double kTileSide = 64;

// An entry without an image records a search that found nothing. `folder` counts only once
// folderSet is true, so even an empty path can be set on purpose.
struct IconCache {
    std::mutex lock;
    std::map<std::string, std::optional<QImage>, std::less<>> entries;
    std::filesystem::path folder;
    bool folderSet = false;
};
IconCache& cache() {
    static IconCache c;
    return c;
}
// Atomic because resolve() runs without the lock, possibly on several threads at once.
std::atomic<int> gSearches{0};

std::map<std::string, QIcon, std::less<>>& tiles() {
    static std::map<std::string, QIcon, std::less<>> t;
    return t;
}

// A file that is missing or cannot be decoded gives a null QImage, turned into nullopt here so
// that callers never receive an empty picture.
std::optional<QImage> loadPng(const std::filesystem::path& file) {
    QImage img(QString::fromStdString(file.string()), "PNG");
    if (img.isNull()) return std::nullopt;
    return img;
}

// Step 4 of the search: the program's own icon folder.
std::optional<QImage> fromIconFolder(std::string_view name) {
    const auto stem = resourceName(name);
    if (!stem) return std::nullopt;
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolved to its real path because the check below compares parent folders. If the icon
    // folder were itself reached through a link, no file would match otherwise.
    const fs::path folder = fs::canonical(iconFolder(), ec);
    if (ec) return std::nullopt;
    const fs::path file = folder / (*stem + ".png");
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    // The stem cannot name another folder, but the file itself might be a link that leads out.
    const fs::path real = fs::canonical(file, ec);
    if (ec || real.parent_path() != folder) return std::nullopt;
    return loadPng(real);
}

// The first source with an image wins: running application, installed application, each known
// bundle ID in turn, then the icon folder. A lookup that is not set is skipped. Must be called
// without the cache lock, since iconFolder() takes it and a std::mutex cannot be locked twice by
// one thread.
std::optional<QImage> resolve(std::string_view name) {
    ++gSearches;
    const std::string key(name);
    const Workspace::Lookups ws = Workspace::current();
    if (ws.runningApplicationIcon)
        if (auto img = ws.runningApplicationIcon(key)) return img;
    if (ws.installedApplicationIcon)
        if (auto img = ws.installedApplicationIcon(key)) return img;
    if (ws.applicationIconForBundleID)
        for (const std::string& id : AppProfiles::bundleIDs(name))
            if (auto img = ws.applicationIconForBundleID(id)) return img;
    return fromIconFolder(name);
}

// Paints the tile afresh at each size asked for, so it stays sharp. Mode and state are ignored: a
// disabled icon looks like an enabled one.
class TileEngine final : public QIconEngine {
public:
    explicit TileEngine(TileContent content) : content_(std::move(content)) {}
    void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The largest centred square: a 100 by 64 rectangle gets a side of 64, starting 18 from
        // the left.
        const double side = std::min(rect.width(), rect.height());
        drawTile(*p, QRectF(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side), content_);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        // A new pixmap's contents are undefined, and the tile leaves its margin and corners
        // unpainted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new TileEngine(content_); }
    QString key() const override { return QStringLiteral("scrivlet.tile"); }

private:
    TileContent content_;
};

QColor hex(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
QColor grey(double white) {
    QColor c;
    c.setRgbF(static_cast<float>(white), static_cast<float>(white), static_cast<float>(white));
    return c;
}

}  // namespace

std::optional<QImage> icon(std::string_view name) {
    if (name.empty()) return std::nullopt;
    IconCache& c = cache();
    {
        std::lock_guard lock(c.lock);
        auto it = c.entries.find(name);
        // Returns a remembered failure too, without searching again.
        if (it != c.entries.end()) return it->second;
    }
    // The search talks to the desktop and the file system: never under the lock. Two threads that
    // miss together both search; the later store wins.
    std::optional<QImage> found = resolve(name);
    std::lock_guard lock(c.lock);
    c.entries[std::string(name)] = found;
    return found;
}

TileContent tileContent(std::string_view name) {
    struct Row {
        std::string_view name;
        unsigned color;
        std::string_view symbol;
        std::string_view letters;
    };
    // Names match exactly, including case. A row's symbol takes precedence, and its letters are
    // used when the symbol is empty.
    static constexpr Row rows[] = {
        {"LinkedIn", 0x0A66C2, "", "in"},
        {"Google Docs", 0x4285F4, "doc.text.fill", ""},
        {"Gmail", 0xEA4335, "envelope.fill", ""},
        {"Outlook", 0x0078D4, "envelope.fill", ""},
        {"Gemini", 0x6E5CE6, Symbols::kSparkle, ""},
        {"ChatGPT", 0x10A37F, "bubble.left.fill", ""},
        {"Claude", 0xD97757, "asterisk", ""},
        {"Perplexity", 0x20808D, Symbols::kSparkleMagnifier, ""},
        {"Midjourney", 0x1E1E1E, "sailboat.fill", ""},
        {"Notion", 0x191919, "", "N"},
        {"Slack", 0x4A154B, "number", ""},
        {"WhatsApp", 0x25D366, "phone.fill", ""},
        {"Messages", 0x34C759, "message.fill", ""},
        {"Microsoft Teams", 0x6264A7, "person.2.fill", ""},
        {"Telegram", 0x26A5E4, "paperplane.fill", ""},
    };
    for (const Row& r : rows) {
        if (r.name != name) continue;
        if (!r.symbol.empty()) return {hex(r.color), std::string(r.symbol), {}};
        return {hex(r.color), std::nullopt, std::string(r.letters)};
    }
    if (name == "Everything else") return {grey(0.62), std::string("ellipsis"), {}};
    // Takes a whole grapheme, not a byte, so an accented first letter is not cut apart: "figma"
    // gives "F".
    return {grey(0.55), std::nullopt, text::upper(text::graphemePrefix(name, 1))};
}

void drawTile(QPainter& p, const QRectF& rect, const TileContent& content) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(rect.topLeft());
    // From here on coordinates are in the 64-unit square. A 32-pixel rectangle scales by 0.5.
    p.scale(rect.width() / kTileSide, rect.height() / kTileSide);
    QPainterPath square;
    square.addRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    p.fillPath(square, content.color);
    if (content.symbol) {
        Symbols::drawCentered(p, *content.symbol, QPointF(kTileSide / 2, kTileSide / 2), 26, Qt::white, Weight::semibold);
    } else if (!content.letters.empty()) {
        const QString letters = QString::fromStdString(content.letters);
        const QFont font = Fonts::system(text::graphemeCount(content.letters) == 1 ? 30 : 28, Weight::heavy);
        const QFontMetricsF m(font);
        const double w = m.horizontalAdvance(letters), h = m.height();
        p.setFont(font);
        p.setPen(Qt::white);
        // drawText() takes the baseline, so the ascent is added to the top of the centred line:
        // height 36 and ascent 28 give 14 + 28 = 42.
        p.drawText(QPointF((kTileSide - w) / 2, (kTileSide - h) / 2 + m.ascent()), letters);
    }
    p.restore();
}

QIcon tile(std::string_view name) {
    auto& t = tiles();
    auto it = t.find(name);
    if (it != t.end()) return it->second;
    // The QIcon takes ownership of the engine, and copies of the icon share it.
    QIcon made(new TileEngine(tileContent(name)));
    t.emplace(std::string(name), made);
    return made;
}

void setIconFolder(std::filesystem::path folder) {
    std::lock_guard lock(cache().lock);
    cache().folder = std::move(folder);
    cache().folderSet = true;
}

std::filesystem::path iconFolder() {
    std::lock_guard lock(cache().lock);
    if (cache().folderSet) return cache().folder;
    // applicationDirPath() needs an application object. Without one the folder is relative to the
    // working directory.
    if (QCoreApplication::instance())
        return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "AppIcons";
    return "AppIcons";
}

// Makes the file stem for a name: "Google Docs" becomes "google-docs". Any other character, such
// as a dot, slash or accented letter, gives nullopt, so such names have no file in the folder.
std::optional<std::string> resourceName(std::string_view name) {
    const std::string stem = text::replaceAll(text::lower(name), " ", "-");
    if (stem.empty()) return std::nullopt;
    for (char ch : stem)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return std::nullopt;
    return stem;
}

// Clears both maps and the counter but keeps a folder that was set.
void resetForTesting() {
    {
        std::lock_guard lock(cache().lock);
        cache().entries.clear();
    }
    tiles().clear();
    gSearches = 0;
}

int searchCountForTesting() { return gSearches.load(); }

}  // namespace scrivlet::kit::AppMark
