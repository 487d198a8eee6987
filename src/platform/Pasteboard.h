#pragma once
// The general pasteboard (the clipboard): items of typed data in order, and a change count that
// moves whenever anyone writes it. Types carry the program's names (below); a backend maps them
// to its desktop's own (for X11, MIME types such as text/plain;charset=utf-8 and text/html).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivlet::platform {

namespace PasteboardType {
inline constexpr std::string_view plainText = "public.utf8-plain-text";
inline constexpr std::string_view html = "public.html";
inline constexpr std::string_view rtf = "public.rtf";
inline constexpr std::string_view webCustomData = "org.chromium.web-custom-data";
}  // namespace PasteboardType

using Bytes = std::vector<std::uint8_t>;
// One item: its types with their data, in the item's order.
using PasteboardItem = std::vector<std::pair<std::string, Bytes>>;

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::int64_t changeCount() = 0;
    // Whether this program owns the clipboard at this moment, asked of the desktop itself (its
    // notice of a new owner, which moves the count, may still be on its way); none where the
    // backend cannot tell.
    virtual std::optional<bool> ownsClipboard() { return std::nullopt; }
    // Every item with every type whose data can be read whole, byte for byte. A type the backend
    // cannot read whole is left out (and logged), never kept cut.
    virtual std::vector<PasteboardItem> items() = 0;
    // items() held where the caller can share it: a backend that serves items the program put
    // there (a snapshot put back) answers those very ones, so a large image is not copied again.
    virtual std::shared_ptr<const std::vector<PasteboardItem>> snapshot() {
        return std::make_shared<const std::vector<PasteboardItem>>(items());
    }
    // The types on the pasteboard, of every item in order, each once.
    virtual std::vector<std::string> types() = 0;
    virtual void clear() = 0;
    // Writes the items after whatever is there (after clear(): exactly these); moves the count.
    virtual void writeItems(std::vector<PasteboardItem> items) = 0;
    // Puts exactly these items on the pasteboard in one change (the count moves once), so no one
    // sees it empty in between: a clipboard manager that refills an empty clipboard would
    // otherwise put its own data there first.
    virtual void replaceItems(std::vector<PasteboardItem> items) = 0;
    // Asks the desktop's clipboard manager, where one runs, to keep a copy of what the program put
    // there, so the clipboard outlives this process however it ends. Does not wait for the answer.
    virtual void saveToManager() {}
    // What the clipboard is to hold should the program end without handing it over (killed,
    // crashed): the user's clipboard as saved before a write. Where no clipboard manager runs, a
    // backend hands a copy to a process that puts it back once the program is gone and no other
    // program owns the clipboard. saveToManager() hands it what the program put there since.
    // Shared, so a large image the caller holds is not copied to be handed on.
    virtual void keepAfterAnyEnd(std::shared_ptr<const std::vector<PasteboardItem>> items) { (void)items; }
    // replaceItems() with items the caller shares: a backend that can serve them from where they
    // are holds them without a copy (a large image stays one). By default they are copied.
    virtual void replaceShared(std::shared_ptr<const std::vector<PasteboardItem>> items) { replaceItems(*items); }
    // replaceShared() only while the change count is still `count`: nobody copied since. The look
    // and the write are one step as far as the desktop can make them one (X11: the program takes
    // the clipboard at a time the server refuses once anyone took it after the look), so a copy
    // made at the very moment of the write is not overwritten. False: the pasteboard had changed,
    // nothing was written. By default: a look, then the write.
    virtual bool replaceSharedUnlessChanged(std::shared_ptr<const std::vector<PasteboardItem>> items,
                                            std::int64_t count) {
        if (changeCount() != count) return false;
        replaceShared(std::move(items));
        return true;
    }
    // The first item's data of a type; absent when no item has it.
    virtual std::optional<Bytes> data(std::string_view type) = 0;
    // The same as text (UTF-8).
    virtual std::optional<std::string> string(std::string_view type) = 0;
    // Adds a type to the first item (making one when there is none).
    virtual void setData(std::string_view type, Bytes data) = 0;
    virtual void setString(std::string_view type, std::string_view text) = 0;
    // The text the user last selected, where the desktop keeps a selection apart from the
    // clipboard (X11's PRIMARY): selecting copies there, with no key. Read once, bounded; none
    // where the desktop has no such selection or nothing is selected.
    virtual std::optional<std::string> selectionText() { return std::nullopt; }
    // How often that selection changed hands (selecting anywhere moves it); 0 where there is none.
    virtual std::int64_t selectionChangeCount() { return 0; }
    // Puts text there as the program's own selection, served until someone selects.
    virtual void setSelectionText(std::string_view text) { (void)text; }
    // setSelectionText() only while the selection's change count is still `count`: nobody selected
    // since. The look and the write are one step as far as the desktop can make them one (as
    // replaceSharedUnlessChanged()). False: nothing was written. By default: a look, then the write.
    virtual bool setSelectionTextUnlessChanged(std::string_view text, std::int64_t count) {
        if (selectionChangeCount() != count) return false;
        setSelectionText(text);
        return true;
    }

    // The program ends: from here on the pasteboard takes no write but putBack()'s, so what an
    // unfinished write would still stage there never replaces the user's clipboard put back.
    void seal() { sealed_.store(true); }
    void unseal() { sealed_.store(false); }  // a fixture desktop installed again
    bool sealed() const { return sealed_.load(); }
    // Puts exactly these items there in one change, sealed or not: the user's own clipboard
    // going back.
    void putBack(std::shared_ptr<const std::vector<PasteboardItem>> items);
    // The same, only while nobody copied since the change count was `count`
    // (replaceSharedUnlessChanged()); false when someone did.
    bool putBackUnlessChanged(std::shared_ptr<const std::vector<PasteboardItem>> items, std::int64_t count);
    // The same for the selection: the user's own selection going back, only while nobody selected
    // since its change count was `count` (setSelectionTextUnlessChanged()).
    bool putBackSelection(std::string_view text, std::int64_t count);

    static std::shared_ptr<Pasteboard> current();
    // The backend installed, or none (current() then answers a stand-in that keeps nothing).
    static std::shared_ptr<Pasteboard> installed();
    static void install(std::shared_ptr<Pasteboard> pasteboard);  // nullptr: none

protected:
    // Whether a write asked for on this thread is refused: sealed, and not putBack()'s own.
    bool refusesWrites() const;

private:
    std::atomic<bool> sealed_{false};
};

// What became of text the program put on the clipboard for the user to paste.
enum class CopyOutcome { copied, noClipboard, notTaken };
// Puts the text on the clipboard as plain text and reads it back: copied only when the clipboard
// then holds exactly that text (a sealed pasteboard, or a selection the desktop would not hand
// over, leaves it as it was).
CopyOutcome copyPlainText(std::string_view text);

}  // namespace scrivlet::platform
