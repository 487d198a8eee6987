#pragma once
// The X11 clipboard (the CLIPBOARD selection), served by a thread of its own on a connection of
// its own. X11 data lives only while its owner answers for it: a target application pastes only
// while we answer its request, and the threads that stage a paste wait for that paste with
// blocking sleeps. So the service thread owns the selection, answers every request (large data
// in increments) whatever the other threads do, and makes the conversions that read another
// owner's data, each bounded; the other threads hand it their calls and wait for its answer, and
// it never waits for them. PRIMARY is read on request (a terminal's selection, or the user's
// selection saved before a write's select-all) and owned only to put the user's selection back.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Pasteboard.h"

namespace scrivlet::x11 {

namespace ClipboardTypes {
// The X11 targets a pasteboard type is offered as, the first its own. A type with no X11 name of
// its own (one read from another owner) is offered under that name.
std::vector<std::string> targetsOfType(std::string_view type);
// The pasteboard type an X11 target is read as: the program's name where it has one, otherwise
// the target's own name.
std::string typeOfTarget(std::string_view target);
// Whether a snapshot reads the target. The meta targets would appear twice in the offer when
// copied back, and converting a side-effect target asks the owner to act (DELETE deletes the
// owner's selection).
bool isCopiedTarget(std::string_view target);
// An owner offers one image in many encodings (PNG, JPEG, BMP, TIFF, ...): a snapshot keeps one,
// PNG where offered, else the first image type offered.
bool isImage(std::string_view target);
std::optional<std::string> keptImage(const std::vector<std::string>& targets);
}  // namespace ClipboardTypes

class X11Clipboard final : public platform::Pasteboard {
public:
    // `stallSeconds`: a type whose transfer makes no progress for that long is given up.
    // `handOverSeconds`: how long stop() waits for the clipboard manager to take the data.
    explicit X11Clipboard(double stallSeconds = 1.0, double handOverSeconds = 2.0);
    ~X11Clipboard() override;

    std::int64_t changeCount() override;
    std::optional<bool> ownsClipboard() override;
    std::vector<platform::PasteboardItem> items() override;
    std::shared_ptr<const std::vector<platform::PasteboardItem>> snapshot() override;
    std::vector<std::string> types() override;
    void clear() override;
    void writeItems(std::vector<platform::PasteboardItem> items) override;
    void replaceItems(std::vector<platform::PasteboardItem> items) override;
    void replaceShared(std::shared_ptr<const std::vector<platform::PasteboardItem>> items) override;
    bool replaceSharedUnlessChanged(std::shared_ptr<const std::vector<platform::PasteboardItem>> items,
                                    std::int64_t count) override;
    // Starts the SAVE_TARGETS hand-over of what we own on the service thread (bounded), while we
    // still own it as of then; without a manager, what we own goes to the standing keeper (below)
    // instead.
    void saveToManager() override;
    // Without a clipboard manager, the items go to the standing keeper: the keeping mode started
    // once and fed each time, which takes the clipboard with the last of them when this program's
    // end closes its input while the clipboard has no owner (a kill or a crash took ours), and
    // does nothing when another program owns it or the program stood it down as it ended.
    void keepAfterAnyEnd(std::shared_ptr<const std::vector<platform::PasteboardItem>> items) override;
    std::optional<platform::Bytes> data(std::string_view type) override;
    std::optional<std::string> string(std::string_view type) override;
    void setData(std::string_view type, platform::Bytes data) override;
    void setString(std::string_view type, std::string_view text) override;
    std::optional<std::string> selectionText() override;
    std::int64_t selectionChangeCount() override;
    void setSelectionText(std::string_view text) override;
    bool setSelectionTextUnlessChanged(std::string_view text, std::int64_t count) override;

    // Ends the service. While it owns the clipboard it first hands the data to the clipboard
    // manager (serving the manager's requests meanwhile, bounded); when no manager takes it, the
    // keeper (below) serves it on, and without one the log says the clipboard ends with the
    // program. Afterwards the pasteboard is empty. Idempotent.
    void stop();

    // Waits until another program took the clipboard from this one (or it owns none); false when
    // it still owns it after that long.
    bool awaitTaken(double seconds);

    // Tests: `hook` runs on the service thread once a conditional write has found the selection
    // unchanged, just before it takes it (none: nothing runs).
    static void betweenLookAndTakeForTesting(std::function<void()> hook);

    // The keeper's own executable, installed beside the program: the keeper code alone, linked to
    // the X libraries only, so holding a short text costs little memory for as long as it holds it.
    static constexpr const char* kKeeperName = "scrivlet-keeper";
    // A keeper gives up after a day: a clipboard no one took by then is not waited for.
    static constexpr double kKeeperLifetime = 24 * 60 * 60;

    // The command of the keeper: a process, started detached with the data on its input, that owns
    // the clipboard with it after this program ends (the keeper's executable, or the program itself
    // in its keeping mode). None: the clipboard ends with the program.
    static void keepWith(std::vector<std::string> argv);
    // The keeper's work, with what the ending program sent on `input`: owns the clipboard with the
    // item, at the time the program took it (so not when another program took it since), answers
    // on `input` that it does, and keeps it until another program takes it or the lifetime ends.
    // Answers 0, 1 when it never got the clipboard, 2 when the input was cut or malformed. As the
    // standing keeper it reads items until its input ends, then acts on the last.
    static int keep(int input, double lifetimeSeconds);

    struct Service;

private:
    static void stopService(Service& service);
    static int keepStanding(int input, double lifetimeSeconds);
    std::shared_ptr<Service> service_;
};

}  // namespace scrivlet::x11
