// The clipboard service on a private desktop: snapshot and restore byte for byte against xclip and
// another owner, large data in increments both ways, the targets a snapshot must not convert, the
// change count, and the hand-over to a clipboard manager or the keeper when the service stops,
// when a signal ends the program, and after each restore.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None as a macro.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "LiveApps.h"
#include "ProcFile.h"
#include "platform/MainQueue.h"
#include "platform/PlatformLog.h"
#include "backends/x11/X11Clipboard.h"

extern char** environ;

namespace scrivlet::live {
namespace {

using platform::Bytes;
using platform::PasteboardItem;
namespace Type = platform::PasteboardType;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The log lines written while it lives.
class LogLines {
public:
    LogLines() {
        platform::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogLines() { platform::setLogSink({}); }
    bool contains(std::string_view text) { return find(text).has_value(); }
    std::optional<std::string> find(std::string_view text) {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return l;
        return std::nullopt;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A plain X client on a thread of its own, answering the selection requests `serve` takes.
class TestClient {
public:
    using Serve = std::function<void(Display*, Window, const XSelectionRequestEvent&)>;
    // `property`: the changes of the properties it watches (a requestor's, for increments).
    using Watch = std::function<void(Display*, const XPropertyEvent&)>;
    TestClient(const char* selection, Serve serve, Watch property = {})
        : serve_(std::move(serve)), property_(std::move(property)) {
        d_ = XOpenDisplay(nullptr);
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(d_, XInternAtom(d_, selection, False), window_, CurrentTime);
        XSync(d_, False);
        thread_ = std::thread([this] {
            while (!stop_) {
                while (XPending(d_)) {
                    XEvent e;
                    XNextEvent(d_, &e);
                    if (e.type == SelectionRequest) serve_(d_, window_, e.xselectionrequest);
                    if (e.type == PropertyNotify && property_) property_(d_, e.xproperty);
                }
                pollfd fd{ConnectionNumber(d_), POLLIN, 0};
                ::poll(&fd, 1, 50);
            }
        });
    }
    ~TestClient() {
        stop_ = true;
        thread_.join();
        XDestroyWindow(d_, window_);
        XCloseDisplay(d_);
    }

    static void reply(Display* d, const XSelectionRequestEvent& r, bool ok) {
        XEvent e{};
        e.xselection.type = SelectionNotify;
        e.xselection.requestor = r.requestor;
        e.xselection.selection = r.selection;
        e.xselection.target = r.target;
        e.xselection.time = r.time;
        e.xselection.property = ok ? r.property : None;
        XSendEvent(d, r.requestor, False, NoEventMask, &e);
        XFlush(d);
    }

private:
    Serve serve_;
    Watch property_;
    Display* d_ = nullptr;
    Window window_ = None;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string name(Display* d, Atom a) {
    char* n = XGetAtomName(d, a);
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
}

class LiveClipboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XInitThreads(); }
};

// A small clipboard manager: on SAVE_TARGETS it takes a copy of the clipboard, owns the clipboard
// with that copy, and only then answers, so the clipboard has an owner throughout.
class SmallManager {
public:
    SmallManager()
        : client_("CLIPBOARD_MANAGER", [this](Display* d, Window, const XSelectionRequestEvent& r) {
              if (name(d, r.target) != "SAVE_TARGETS") return TestClient::reply(d, r, false);
              auto copy = store_.items();
              store_.replaceItems(copy);
              asked = true;  // and it keeps the copy from now on
              TestClient::reply(d, r, !copy.empty());
          }) {}
    std::atomic<bool> asked{false};

private:
    x11::X11Clipboard store_;
    TestClient client_;
};

// The keepers running on this test's display: the keeper's own executable, or the program in its
// keeping mode. Other live tests run beside this one on their own displays, and their keepers are
// theirs.
std::vector<pid_t> keepers() {
    return procsOnThisDisplay({std::string(SCRIVLET_EXE) + '\0' + "--keep-clipboard" + '\0', std::string(SCRIVLET_KEEPER) + '\0'});
}

// Bytes of an image's size, not all alike.
std::string imageBytes(std::size_t size) {
    std::string image(size, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = char((i * 7919) >> 5);
    return image;
}

// The image as a write saves the user's clipboard and puts it back: first handed to the standing
// keeper, then owned again from the same data. Answers that data.
std::shared_ptr<const std::vector<PasteboardItem>> savedAndPutBack(x11::X11Clipboard& clipboard, const std::string& image) {
    auto saved = std::make_shared<const std::vector<PasteboardItem>>(std::vector<PasteboardItem>{{{"image/png", bytes(image)}}});
    clipboard.keepAfterAnyEnd(saved);
    clipboard.replaceShared(saved);
    return saved;
}

// Whether every keeper ended on its own within the time; any left is ended here all the same, and
// waited for until its X connection is gone: while a killed keeper's memory is torn down, the
// server still names it the clipboard's owner, and a read it hands the dead keeper is never answered.
bool keepersEnd(double seconds) {
    const bool ended = waitUntil([] { return keepers().empty(); }, seconds);
    const auto left = keepers();
    for (pid_t pid : left) ::kill(pid, SIGKILL);
    waitUntil([&] { return std::all_of(left.begin(), left.end(), procReleased); }, 10);
    return ended;
}

// A child process of this test: started without forking, its status waited for, and always ended.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        std::vector<char*> a;
        for (auto& arg : args) a.push_back(arg.data());
        a.push_back(nullptr);
        if (posix_spawn(&pid_, a[0], nullptr, nullptr, a.data(), environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // Its wait status once it ended within the time.
    std::optional<int> ended(double seconds) {
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) return std::nullopt;
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

TEST_F(LiveClipboard, SnapshotAndRestoreAreByteForByte) {
    const std::string text = "Caf\xC3\xA9 \xF0\x9F\x98\x80 line\nnext";
    const std::string html = "<meta charset='utf-8'><b>Caf\xC3\xA9</b>";
    const std::string custom("\x10\x00\x00\x00\x01\x00\x00\x00\x00\x01\xFF", 11);
    // Another application owns the clipboard with text, HTML and custom data, and offers the
    // meta targets too.
    x11::X11Clipboard other;
    other.writeItems({{{std::string(Type::plainText), bytes(text)},
                       {std::string(Type::html), bytes(html)},
                       {std::string(Type::webCustomData), bytes(custom)}}});

    x11::X11Clipboard clipboard;
    auto snapshot = clipboard.items();
    ASSERT_EQ(snapshot.size(), 1u);
    const PasteboardItem expected{{std::string(Type::plainText), bytes(text)},
                                  {std::string(Type::html), bytes(html)},
                                  {std::string(Type::webCustomData), bytes(custom)}};
    EXPECT_EQ(snapshot.front(), expected);  // no meta target, the text once
    EXPECT_EQ(clipboard.string(Type::html), html);
    EXPECT_EQ(clipboard.types(), (std::vector<std::string>{std::string(Type::plainText), std::string(Type::html),
                                                           std::string(Type::webCustomData)}));

    // Replaced by xclip (the change count moves), then restored.
    auto before = clipboard.changeCount();
    {
        auto xclip = xclipIn("text/plain", "replaced");
        EXPECT_TRUE(waitUntil([&] { return clipboard.changeCount() > before; }, 5));
        EXPECT_EQ(clipboard.string("text/plain"), "replaced");  // a type without a name of ours
        clipboard.clear();
        clipboard.writeItems(snapshot);
    }
    // Read by another client while this thread waits for it.
    EXPECT_EQ(xclipOut("UTF8_STRING"), text);
    EXPECT_EQ(xclipOut("text/plain;charset=utf-8"), text);
    EXPECT_EQ(xclipOut("text/html"), html);
    EXPECT_EQ(xclipOut("chromium/x-web-custom-data"), custom);
}

TEST_F(LiveClipboard, LargeDataTravelsInIncrementsBothWays) {
    std::string large(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = char('a' + i % 23);
    x11::X11Clipboard clipboard;
    {
        auto xclip = xclipIn("text/html", large);
        EXPECT_EQ(clipboard.string(Type::html), large);
        auto items = clipboard.items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.front(), (PasteboardItem{{std::string(Type::html), bytes(large)}}));
    }
    clipboard.setString(Type::plainText, large);
    EXPECT_EQ(xclipOut("UTF8_STRING"), large);
    x11::X11Clipboard reader;  // our own reading of our own increments
    EXPECT_EQ(reader.string(Type::plainText), large);
}

TEST_F(LiveClipboard, SnapshotSkipsSideEffectTargetsAndGivesUpStalledOnes) {
    std::mutex mutex;
    std::vector<std::string> requested;
    const std::string text = "kept";
    TestClient owner("CLIPBOARD", [&](Display* d, Window, const XSelectionRequestEvent& r) {
        std::string target = name(d, r.target);
        {
            std::lock_guard lock(mutex);
            requested.push_back(target);
        }
        if (target == "TARGETS") {
            std::vector<long> list;
            for (const char* t : {"TARGETS", "UTF8_STRING", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY",
                                  "SAVE_TARGETS", "TIMESTAMP", "MULTIPLE", "application/x-stall"})
                list.push_back(long(XInternAtom(d, t, False)));
            XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            TestClient::reply(d, r, true);
        } else if (target == "UTF8_STRING") {
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            TestClient::reply(d, r, true);
        } else if (target != "application/x-stall") {
            TestClient::reply(d, r, false);
        }  // the stalled type is never answered
    });
    LogLines log;
    x11::X11Clipboard clipboard;
    // The main thread waits for the stalled type with its queue turning.
    bool turned = false;
    platform::MainQueue::current().post([&] { turned = true; });
    auto items = clipboard.items();
    EXPECT_TRUE(turned);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front(), (PasteboardItem{{std::string(Type::plainText), bytes(text)}}));
    EXPECT_TRUE(log.contains("application/x-stall could not be read whole"));
    std::lock_guard lock(mutex);
    for (const char* never : {"DELETE", "INSERT_SELECTION", "INSERT_PROPERTY", "SAVE_TARGETS", "TIMESTAMP", "MULTIPLE"})
        EXPECT_EQ(std::count(requested.begin(), requested.end(), never), 0) << never;
}

// An image whose owner sends it slowly (a busy machine) is still coming when the snapshot's time is
// up: its increments keep coming, so it is read to its end rather than left out, and lost once the
// program writes over the clipboard.
TEST_F(LiveClipboard, AnImageStillComingWhenTheSnapshotsTimeIsUpIsReadWhole) {
    const std::string image = imageBytes(1u << 20);
    constexpr std::size_t kChunk = 4096;  // 256 increments, each sent 10 ms after the last was taken
    struct Transfer {
        Window requestor;
        Atom property;
        std::size_t offset = 0;
    };
    std::optional<Transfer> transfer;  // the owner's thread alone
    TestClient owner(
        "CLIPBOARD",
        [&](Display* d, Window, const XSelectionRequestEvent& r) {
            const std::string target = name(d, r.target);
            if (target == "TARGETS") {
                long list[] = {long(XInternAtom(d, "TARGETS", False)), long(XInternAtom(d, "image/png", False))};
                XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(list), 2);
                TestClient::reply(d, r, true);
            } else if (target == "image/png") {
                XSelectInput(d, r.requestor, PropertyChangeMask);
                long size = long(image.size());
                XChangeProperty(d, r.requestor, r.property, XInternAtom(d, "INCR", False), 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
                transfer = Transfer{r.requestor, r.property};
                TestClient::reply(d, r, true);
            } else {
                TestClient::reply(d, r, false);
            }
        },
        [&](Display* d, const XPropertyEvent& p) {
            if (!transfer || p.window != transfer->requestor || p.atom != transfer->property || p.state != PropertyDelete) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::size_t n = std::min(kChunk, image.size() - transfer->offset);
            XChangeProperty(d, transfer->requestor, transfer->property, XInternAtom(d, "image/png", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(image.data()) + transfer->offset, int(n));
            XFlush(d);
            transfer->offset += n;
            if (n == 0) transfer.reset();
        });
    LogLines log;
    x11::X11Clipboard clipboard;
    const auto items = clipboard.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items.front() == (PasteboardItem{{"image/png", bytes(image)}})) << "the image was not read whole";
    EXPECT_TRUE(log.contains("is still coming; it is read to its end"));
}

// An image offered in many encodings is kept once, as PNG, and a type that would bring the
// snapshot over its bound is never transferred.
TEST_F(LiveClipboard, ASnapshotKeepsOneEncodingOfAnImageWithinItsBound) {
    const Bytes png(300 * 1024, 0x89), bmp(2u << 20, 'B'), jpeg(200 * 1024, 0xFF);
    x11::X11Clipboard owner;
    owner.replaceItems({{{"image/bmp", bmp},
                         {"image/png", png},
                         {"image/jpeg", jpeg},
                         {std::string(Type::plainText), bytes("a screenshot")},
                         {"application/x-huge", Bytes(49u << 20, 'h')}}});
    LogLines log;
    x11::X11Clipboard clipboard;
    auto items = clipboard.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front(), (PasteboardItem{{"image/png", png}, {std::string(Type::plainText), bytes("a screenshot")}}));
    EXPECT_TRUE(log.contains("the image is kept once, as image/png; 2 other encoding(s) of it are left out"));
    EXPECT_TRUE(log.contains("application/x-huge would bring the snapshot over 48 MiB; it is left out"));
}

TEST_F(LiveClipboard, WithoutAManagerTheLogSaysTheClipboardEnds) {
    LogLines log;
    x11::X11Clipboard clipboard;
    clipboard.setString(Type::plainText, "gone with us");
    clipboard.stop();
    EXPECT_TRUE(log.contains("no clipboard manager runs, so the clipboard ends with the program"));
    EXPECT_TRUE(clipboard.items().empty());
}

TEST_F(LiveClipboard, StoppingHandsTheClipboardToTheManager) {
    const std::string text = "restored text \xE2\x9C\x93";
    SmallManager manager;
    LogLines log;
    {
        x11::X11Clipboard clipboard;
        clipboard.setString(Type::plainText, text);
        clipboard.stop();
    }
    EXPECT_TRUE(manager.asked);
    EXPECT_FALSE(log.contains("clipboard manager did not take"));
    EXPECT_EQ(xclipOut("UTF8_STRING"), text);
}

// Another program copies between a conditional write's look at the selection and its taking of it
// (the put-back of the user's clipboard or selection, its notice of the copy still on the way): the
// copy stays, whoever owned the selection before, the program itself or another program (an
// application that answered the program's copy key).
TEST_F(LiveClipboard, ACopyMadeBetweenAWritesLookAndItsTakingStays) {
    for (const std::string selection : {"clipboard", "primary"}) {
        for (const bool programOwned : {false, true}) {
            SCOPED_TRACE(selection + (programOwned ? ", the program's before" : ", another program's before"));
            const bool primary = selection == "primary";
            x11::X11Clipboard board;
            auto count = [&] { return primary ? board.selectionChangeCount() : board.changeCount(); };
            const auto start = count();
            std::unique_ptr<BackgroundTool> before, newer;
            if (!programOwned) before = xclipIn("UTF8_STRING", "an application's copy", selection);
            else if (primary) board.setSelectionText("the program's");
            else board.setString(Type::plainText, "the program's");
            ASSERT_TRUE(waitUntil([&] { return count() > start; }, 5));
            const auto since = count();
            // Not read meanwhile: the program, which may own the selection, answers no one now.
            Display* d = XOpenDisplay(nullptr);
            const Atom atom = primary ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
            const Window owner = XGetSelectionOwner(d, atom);
            bool copied = false;
            x11::X11Clipboard::betweenLookAndTakeForTesting([&] {
                newer = BackgroundTool::start({"xclip", "-quiet", "-i", "-selection", selection}, "NEW COPY");
                copied = waitUntil([&] { return XGetSelectionOwner(d, atom) != owner; }, 5);
            });
            const bool written =
                primary ? board.setSelectionTextUnlessChanged("the user's", since)
                        : board.replaceSharedUnlessChanged(
                              std::make_shared<const std::vector<PasteboardItem>>(
                                  std::vector<PasteboardItem>{{{std::string(Type::plainText), bytes("the user's")}}}),
                              since);
            x11::X11Clipboard::betweenLookAndTakeForTesting({});
            XCloseDisplay(d);
            EXPECT_TRUE(copied);
            EXPECT_FALSE(written);
            EXPECT_EQ(xclipOut("UTF8_STRING", selection), "NEW COPY");
        }
    }
}

// Without a manager the data goes to a keeper of our own, which serves it byte for byte after the
// service ended (a large image in increments) and ends once another program takes the clipboard:
// the keeper's own small executable, and the program in its keeping mode where that is missing.
TEST_F(LiveClipboard, WithoutAManagerTheKeeperServesTheClipboardUntilItIsTaken) {
    const std::string text = "kept after the end \xE2\x9C\x93";
    const std::string html = "<b>kept</b>";
    const std::string image = imageBytes(3u << 20);
    const std::vector<std::vector<std::string>> commands{{SCRIVLET_KEEPER}, {SCRIVLET_EXE, "--keep-clipboard"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        x11::X11Clipboard::keepWith(command);
        LogLines log;
        {
            x11::X11Clipboard clipboard;
            clipboard.replaceItems({{{std::string(Type::plainText), bytes(text)},
                                     {std::string(Type::html), bytes(html)},
                                     {"image/png", bytes(image)}}});
            clipboard.stop();
        }
        x11::X11Clipboard::keepWith({});
        EXPECT_TRUE(log.contains("keeps serving it until another program takes it"));
        EXPECT_EQ(keepers().size(), 1u);
        EXPECT_EQ(xclipOut("UTF8_STRING"), text);
        EXPECT_EQ(xclipOut("text/html"), html);
        EXPECT_TRUE(xclipOut("image/png") == image);
        {
            auto xclip = xclipIn("UTF8_STRING", "newer");
            EXPECT_TRUE(keepersEnd(5));
        }
    }
}

// A large image saved, put back and handed to the manager that is not there: the program holds it
// once (the snapshot of what it put back is that very data), the standing keeper is sent it once,
// and the keeper that serves it after the end sleeps until someone asks.
TEST_F(LiveClipboard, ALargeImageIsHeldOnceAndTheKeeperSleepsUntilAsked) {
    const std::string image = imageBytes(8u << 20);
    x11::X11Clipboard::keepWith({SCRIVLET_KEEPER});
    {
        x11::X11Clipboard clipboard;
        const auto saved = savedAndPutBack(clipboard, image);
        EXPECT_EQ(clipboard.snapshot(), saved) << "the snapshot of what the program put back is that data";
        clipboard.saveToManager();
        const auto items = clipboard.items();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_TRUE(items.front() == saved->front());
        ASSERT_TRUE(waitUntil([] { return keepers().size() == 1; }, 30));
        const pid_t standing = keepers().front();
        // The keeper has read all it was sent once its input is drained; what it read is counted
        // by the kernel.
        const auto readBytes = [standing] {
            const std::string io = procFile("/proc/" + std::to_string(standing) + "/io");
            const auto at = io.find("rchar:");
            return at == std::string::npos ? -1LL : std::atoll(io.c_str() + at + 6);
        };
        ASSERT_TRUE(waitUntil([&] { return readBytes() >= (long long)image.size(); }, 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a second sending would be under way
        EXPECT_LT(readBytes(), (long long)(image.size() * 3 / 2)) << "the image was sent to the keeper again";
        clipboard.stop();
    }
    x11::X11Clipboard::keepWith({});
    ASSERT_TRUE(waitUntil([] { return keepers().size() == 1; }, 10)) << "the standing keeper stood down";
    const pid_t keeper = keepers().front();
    EXPECT_TRUE(xclipOut("image/png") == image);
    const auto wakeUps = [keeper] {
        long long n = 0;
        for (const auto& [id, thread] : procThreadWakeUps(keeper)) n += thread.wakeUps;
        return n;
    };
    const long long before = wakeUps();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LE(wakeUps() - before, 1) << "the keeper woke while nobody asked it anything";
    {
        auto xclip = xclipIn("UTF8_STRING", "newer");
        EXPECT_TRUE(keepersEnd(5));
    }
}

// The program's clipboard taken by another program's copy: the standing keeper lets go of the
// large image it stood by with (a kill now would not bring it back), and the program's end leaves
// the other program's copy alone.
TEST_F(LiveClipboard, AnotherProgramsCopyLetsTheStandingKeeperDropTheImage) {
    const std::string image = imageBytes(16u << 20);
    x11::X11Clipboard::keepWith({SCRIVLET_KEEPER});
    {
        x11::X11Clipboard clipboard;
        savedAndPutBack(clipboard, image);
        ASSERT_TRUE(waitUntil([] { return keepers().size() == 1; }, 30));
        const pid_t standing = keepers().front();
        const long long imageKB = (long long)(image.size() >> 10);
        ASSERT_TRUE(waitUntil([&] { return procStatusField(standing, "VmRSS") >= imageKB; }, 30))
            << "the standing keeper never held the image";
        auto xclip = xclipIn("UTF8_STRING", "newer");
        // The address sanitizer keeps freed memory aside for a while: the resident size then says
        // nothing of what the keeper still holds.
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(waitUntil([&] { return procStatusField(standing, "VmRSS") < imageKB / 4 + 8 * 1024; }, 30))
            << "the standing keeper still holds " << procStatusField(standing, "VmRSS") << " kB";
#endif
        clipboard.stop();
        EXPECT_TRUE(keepersEnd(10));
        EXPECT_EQ(xclipOut("UTF8_STRING"), "newer");
    }
    x11::X11Clipboard::keepWith({});
}

// A keeper slow to start (a loaded machine) while the user copies something else: the copy stays,
// the keeper does not take the clipboard back with the older data, and the log does not say it
// serves it.
TEST_F(LiveClipboard, AKeeperThatComesAfterTheUsersCopyLeavesItAlone) {
    x11::X11Clipboard::keepWith({"/bin/sh", "-c", "sleep 1.5; exec \"$0\" --keep-clipboard", SCRIVLET_EXE});
    LogLines log;
    std::unique_ptr<BackgroundTool> user;
    {
        x11::X11Clipboard clipboard;
        clipboard.setString(Type::plainText, "older");
        std::thread copier([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            user = xclipIn("UTF8_STRING", "newer");
        });
        clipboard.stop();
        copier.join();
    }
    x11::X11Clipboard::keepWith({});
    EXPECT_FALSE(log.contains("keeps serving it"));
    EXPECT_TRUE(log.contains("another program took the clipboard before the keeper could"));
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the keeper came and went
    EXPECT_EQ(xclipOut("UTF8_STRING"), "newer");
    user.reset();
    keepersEnd(5);
}

// A process ending by a signal, killed or crashing while it holds the clipboard with a restore due
// (a failed undo leaves the draft there for 30 s) or after the restore: the user's clipboard, text
// and HTML from an owner that let it go, survives it, and a copy the user made while the restore
// was due is not overwritten.
TEST_F(LiveClipboard, TheUsersClipboardOutlivesTheProgram) {
    struct Case {
        const char* name;
        bool manager;
        double restoreDelay;
        int signal;                 // sent once the restore is due or done
        bool userCopiesFirst;       // "newer" copied before the restore is due
        const char* expected;       // the clipboard afterwards
    };
    const std::vector<Case> cases{
        {"SIGTERM with a manager: the saved clipboard is put back and handed over", true, 30, SIGTERM, false, "user text"},
        {"SIGINT without a manager: the keeper serves the saved clipboard", false, 30, SIGINT, false, "user text"},
        {"a manager keeps the restored clipboard of a program killed later", true, 0.2, SIGKILL, false, "user text"},
        {"a copy made while the restore was due stays", false, 3.0, SIGTERM, true, "newer"},
        {"SIGHUP ends it as SIGTERM does", false, 30, SIGHUP, false, "user text"},
        {"SIGKILL with the draft on the clipboard: the standing keeper puts the saved one back", false, 30, SIGKILL,
         false, "user text"},
        {"SIGKILL after the restore without a manager", false, 0.2, SIGKILL, false, "user text"},
        {"SIGSEGV after the restore without a manager", false, 0.2, SIGSEGV, false, "user text"},
        {"SIGABRT after the restore without a manager", false, 0.2, SIGABRT, false, "user text"},
    };
    const std::string html = "<b>user</b> text";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SmallManager> manager;
        if (c.manager) manager.emplace();
        auto user = std::make_unique<x11::X11Clipboard>();
        user->writeItems({{{std::string(Type::plainText), bytes("user text")}, {std::string(Type::html), bytes(html)}}});
        Child holder({CLIPBOARD_HOLDER, std::to_string(c.restoreDelay), SCRIVLET_EXE});
        const auto started = std::chrono::steady_clock::now();
        // A short restore may come before a reader sees the draft: then the manager's question
        // shows that it came.
        if (c.restoreDelay >= 1) { ASSERT_TRUE(waitUntil([] { return xclipOut("UTF8_STRING") == "the draft"; }, 10)); }
        std::unique_ptr<BackgroundTool> newer;
        if (c.userCopiesFirst) newer = xclipIn("UTF8_STRING", "newer");
        if (c.restoreDelay < 10) std::this_thread::sleep_until(started + std::chrono::duration<double>(c.restoreDelay + 0.5));
        // After the restore the holder alone serves the user's clipboard.
        if (!c.manager && c.restoreDelay < 1) { ASSERT_TRUE(waitUntil([] { return xclipOut("text/html") == "<b>user</b> text"; }, 10)); }
        if (c.manager && c.signal == SIGKILL) { ASSERT_TRUE(waitUntil([&] { return manager->asked.load(); }, 5)); }
        holder.signal(c.signal);
        auto status = holder.ended(10);
        ASSERT_TRUE(status);
        // Under the address sanitizer a segmentation fault is mostly the sanitizer's report, which
        // ends the process by abort; a busy machine sometimes sees the signal end it before that.
#if defined(__SANITIZE_ADDRESS__)
        const bool asEnded = WIFSIGNALED(*status) && (WTERMSIG(*status) == c.signal ||
                                                      (c.signal == SIGSEGV && WTERMSIG(*status) == SIGABRT));
#else
        const bool asEnded = WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal;
#endif
        EXPECT_TRUE(asEnded) << *status;
        // A keeper is a new process: on a loaded machine it holds the clipboard a moment later.
        EXPECT_TRUE(waitUntil([&] { return xclipOut("UTF8_STRING") == c.expected; }, 60))
            << "the clipboard holds: " << xclipOut("UTF8_STRING").value_or("(nothing)");
        if (!c.userCopiesFirst) { EXPECT_EQ(xclipOut("text/html"), html); }
        if (c.manager) { EXPECT_TRUE(manager->asked); }
        user.reset();
        newer.reset();
        keepersEnd(0);
    }
}

// A tool left running that ignores SIGTERM (an xclip stuck in a transfer) does not hold the suite:
// it is killed once its time to end is over.
TEST_F(LiveClipboard, AToolThatIgnoresSigtermIsKilled) {
    const auto started = std::chrono::steady_clock::now();
    {
        auto tool = BackgroundTool::start({"bash", "-c", "trap '' TERM; exec sleep 60"});
        ASSERT_TRUE(tool);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the trap is set
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 10);
}

}  // namespace
}  // namespace scrivlet::live
