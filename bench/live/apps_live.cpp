// bench_apps_live: run inside a live desktop with an unlocked keyring
// (`live_desktop --keyring=unlocked -- bench_apps_live [trials [application...]]`), by hand, with
// the applications installed (mousepad, gedit, featherpad and kate by hand; chromium, firefox-esr,
// libreoffice-writer with libreoffice-gtk3 and thunderbird come with scripts/setup; a missing one
// is left out). The running program, started as a user starts it against the service stand-in (in
// this process), signed in, with the typing pill on, rewrites each application's field a few times
// (3 by default), and each trial is measured as a user would see it:
//   - landed: the field holds the rewrite;
//   - clipboard: the user's clipboard (copied before the double tap) holds the same bytes once the
//     write is over;
//   - PRIMARY: the selection the user made before the double tap is the selection again;
//   - bold: a rich field's bold word is still bold (n/a in plain fields);
//   - undo: Ctrl+Z while the panel offers the undo is taken by the program and puts back exactly
//     what the field held (the same text, and in a rich field the same paragraphs and styling);
//   - time: from the second tap to the rewrite written and checked (the log's "total").
// Prints a row a trial and a table with the machine's load. Measures; asserts nothing.
#include <X11/keysym.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Installed.h"
#include "LiveApps.h"
#include "LogStamps.h"
#include "MailProfile.h"
#include "Percentiles.h"
#include "ProgramRun.h"
#include "SignedIn.h"
#include "StandIn.h"
#include "TrayHost.h"
#include "core/foundation/AppProfiles.h"
#include "core/text/Strings.h"
#include "core/text/Unicode.h"
#include "desktop/fields/AX.h"
#include "desktop/fields/ComposerLocator.h"
#include "desktop/fields/DesktopTextSurface.h"
#include "platform/Defaults.h"
#include "platform/Workspace.h"
#include "backends/x11/SecretServiceStore.h"

using namespace scrivlet;
using namespace scrivlet::live;
namespace fs = std::filesystem;

namespace {

const std::string kDraft = "can we move the weekly sync to thursday afternoon instead";
const std::string kRewrite = "Can we move the weekly sync to Thursday afternoon instead?";
const std::string kRichHtml = "<p>can we move the <b>weekly</b> sync to thursday afternoon instead</p>";
const std::string kRichRewrite = "Can we move the **weekly** sync to Thursday afternoon instead?";

// The page: a plain text area and a rich field with its text in a paragraph, the one named by the
// address's fragment focused.
const std::string kPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>fields</title></head><body>
<textarea id="plain" rows="6" cols="60" aria-label="notes"></textarea>
<div id="rich" contenteditable="true" aria-label="message">)" + kRichHtml + R"(</div>
<script>document.getElementById(location.hash.slice(1)).focus();</script>
</body></html>
)";

enum class Reset { typed, reload, pastedHtml };

struct Application {
    std::string name;
    std::string program;  // what must be installed
    bool rich = false;
    Reset reset = Reset::typed;
};

// What the field holds, as the program reads it: its text, and as HTML when it is rich.
struct Reading {
    std::string text;
    std::string html;
    bool operator==(const Reading&) const = default;
};

std::string trimmed(std::string s) { return std::string(text::trim(s)); }

// The log read from a mark on.
class LogFrom {
public:
    explicit LogFrom(std::string path) : path_(std::move(path)) {}
    void mark() { from_ = readWhole(path_).size(); }
    std::string since() const {
        const std::string all = readWhole(path_);
        return all.size() > from_ ? all.substr(from_) : std::string();
    }

private:
    std::string path_;
    std::size_t from_ = 0;
};

struct Trial {
    bool landed = false, clipboard = false, primary = false, bold = false, undo = false;
    std::optional<double> ms;
};

class Bench {
public:
    Bench(std::string folder, proxy::StandIn& standIn, std::string log)
        : folder_(std::move(folder)), standIn_(standIn), log_(std::move(log)) {}

    std::vector<Trial> measure(const Application& a, int trials) {
        std::vector<Trial> out;
        if (!start(a)) {
            std::printf("%-22s did not start or show its field\n", a.name.c_str());
            stop();
            return out;
        }
        for (int i = 1; i <= trials; ++i) {
            auto t = trial(a, i);
            if (!t) {
                std::printf("%-22s trial %d: the draft could not be put in the field\n", a.name.c_str(), i);
                continue;
            }
            std::printf("%-22s trial %d: landed %s, clipboard %s, PRIMARY %s, bold %s, undo %s, %s\n", a.name.c_str(), i,
                        t->landed ? "yes" : "NO", t->clipboard ? "kept" : "LOST", t->primary ? "kept" : "LOST",
                        a.rich ? (t->bold ? "kept" : "LOST") : "n/a", t->undo ? "exact" : "NOT EXACT",
                        t->ms ? (std::to_string(int(*t->ms)) + " ms").c_str() : "no time");
            out.push_back(*t);
        }
        stop();
        return out;
    }

private:
    bool start(const Application& a) {
        const std::string file = folder_ + "/" + a.program + ".txt";
        std::ofstream(file) << "";
        const std::string profile = folder_ + "/profile-" + a.program;
        fs::create_directories(profile);
        std::ofstream(folder_ + "/page.html") << kPage;
        const std::string page = "file://" + folder_ + "/page.html#" + (a.rich ? "rich" : "plain");
        std::vector<std::string> command;
        if (a.program == "chromium") {
            // Its single-instance socket goes in TMPDIR, whose path a private desktop makes too long.
            char shortDir[] = "/tmp/apps-live.XXXXXX";
            if (!::mkdtemp(shortDir)) return false;
            socketDir_ = shortDir;
            command = {"env", "TMPDIR=" + socketDir_, "chromium", "--no-sandbox", "--user-data-dir=" + profile,
                       "--force-renderer-accessibility", "--no-first-run", "--no-default-browser-check",
                       "--disable-gpu", "--password-store=basic", page};
        } else if (a.program == "firefox-esr") {
            std::ofstream(profile + "/user.js") << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                                                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                                                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                                                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n";
            command = {"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1", "firefox-esr", "--no-remote",
                       "--profile", profile, page};
        } else if (a.program == "thunderbird") {
            writeLocalMailProfile(profile);
            command = {"env", "GNOME_ACCESSIBILITY=1", "MOZ_CRASHREPORTER_DISABLE=1", "thunderbird", "--profile", profile};
        } else if (a.program == "soffice") {
            command = {"env", "SAL_USE_VCLPLUGIN=gtk3", "soffice", "--writer", "--norestore", "--nologo",
                       "-env:UserInstallation=file://" + profile};
        } else if (a.program == "kate") {
            command = {"kate", "-n", file};
        } else if (a.program == "gedit") {
            command = {"gedit", "--standalone", file};
        } else {
            command = {a.program, file};
        }
        const pid_t previous = pid_;
        app_ = BackgroundTool::start(command);
        if (!app_) return false;
        // The application's window in front (its process may not be the one started).
        if (!waitUntil([&] {
                const auto front = platform::Workspace::current()->frontmost();
                if (!front || front->pid == ::getpid() || front->pid == previous || ::kill(front->pid, 0) != 0) return false;
                pid_ = front->pid;
                return true;
            }, 90))
            return false;
        if (a.program == "thunderbird" && !newMessage()) return false;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return true;
    }

    // A new message: Ctrl+N in the main window until its window shows, an addressee and a subject,
    // and the body clicked.
    bool newMessage() {
        if (!waitUntil([&] {
                runTool({"xdotool", "search", "--name", "Mozilla Thunderbird", "windowactivate", "--sync", "key", "ctrl+n"});
                return waitUntil([&] { return toolOutput({"xdotool", "search", "--name", "^Write:"}).value_or("") != ""; }, 3);
            }, 90))
            return false;
        std::optional<platform::AXElement> subject, body;
        if (!waitUntil([&] {
                const auto app = accessibility()->application(pid_);
                if (!app) return false;
                subject = findElement(app, [](const platform::AXElement& e) {
                    return AX::role(e) == "AXTextField" && AX::string(e, "AXTitle").value_or("").starts_with("Subject");
                });
                body = findElement(app, [](const platform::AXElement& e) {
                    return AX::role(e) == "AXWebArea" && AX::string(e, "AXTitle").value_or("").starts_with("Message body");
                });
                return subject && body;
            }, 30))
            return false;
        runTool({"xdotool", "type", "--delay", "30", "ana@example.com"});
        runTool({"xdotool", "key", "Return"});
        clickAt(*subject);
        runTool({"xdotool", "type", "--delay", "30", "sync"});
        clickAt(*body);
        return true;
    }

    static void clickAt(const platform::AXElement& e) {
        if (const auto frame = accessibility()->frame(e))
            runTool({"xdotool", "mousemove", std::to_string(int(frame->x) + 40), std::to_string(int(frame->y) + 10),
                     "click", "1"});
    }

    void stop() {
        app_.reset();
        if (!socketDir_.empty()) fs::remove_all(socketDir_);
        socketDir_.clear();
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }

    // The focused field as the program locates it.
    std::optional<Reading> read() {
        const AppIdentity identity = surface_.identity(pid_);
        const AppProfile profile = AppProfiles::resolve(identity.bundleID, identity.windowTitle, identity.pid);
        const auto composer = surface_.locate(pid_, profile);
        if (!composer) return std::nullopt;
        Reading r{trimmed(composer->originalFullValue.empty() ? composer->draft : composer->originalFullValue), {}};
        if (composer->readStrategy() == ReadStrategy::descendantText) {
            r.text = trimmed(composer->draft);
            if (auto ref = std::dynamic_pointer_cast<AXRef>(composer->ref()))
                r.html = ComposerLocator::descendantBlocks(ref->element, 8000, true).html;
        }
        return r;
    }

    // The draft put in the field: typed over everything, the page loaded again, or the HTML pasted
    // over everything. What the field then holds, once it reads the same twice.
    std::optional<Reading> putDraft(const Application& a) {
        if (a.reset == Reset::reload) {
            runTool({"xdotool", "key", "F5"});
            std::this_thread::sleep_for(std::chrono::seconds(2));
        } else if (a.reset == Reset::pastedHtml) {
            auto html = xclipIn("text/html", kRichHtml);
            runTool({"xdotool", "key", "--delay", "60", "ctrl+a", "ctrl+v"});
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        } else {
            runTool({"xdotool", "key", "ctrl+a"});
            runTool({"xdotool", "type", "--delay", "8", kDraft});
        }
        std::optional<Reading> last, now;
        if (!waitUntil([&] {
                now = read();
                const bool settled = now && last && *now == *last && now->text.find("weekly sync") != std::string::npos;
                last = now;
                if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return settled;
            }, 30)) {
            std::printf("    the field reads %s\n", now ? text::debugQuoted(now->text).c_str() : "nothing (no field found)");
            return std::nullopt;
        }
        return now;
    }

    std::optional<Trial> trial(const Application& a, int i) {
        const auto before = putDraft(a);
        if (!before) return std::nullopt;
        // What the user copied and selected elsewhere, as an application owning them would serve them.
        const std::string clip = "the user\u2019s clipboard \u2014 trial " + std::to_string(i) + " of " + a.name + " \xf0\x9f\x93\x8b";
        const std::string primary = "the user\u2019s selection, trial " + std::to_string(i);
        auto clipOwner = xclipIn("UTF8_STRING", clip);
        auto primaryOwner = xclipIn("UTF8_STRING", primary, "primary");
        LogFrom log(log_);
        log.mark();
        standIn_.scriptRewrite(proxy::Reply::answer({a.rich ? kRichRewrite : kRewrite}));
        keyboard_.doubleTap(105);  // the right Control
        Trial t;
        const bool done = waitUntil([&] { return log.since().find("  total ") != std::string::npos; }, 30);
        const std::string text = log.since();
        if (auto tap = stampMs(text, "hotkey: double tap"), total = stampMs(text, "  total "); tap && total)
            t.ms = *total - *tap;
        std::optional<Reading> after;
        t.landed = done && waitUntil([&] { return (after = read()) && after->text == kRewrite; }, 3);
        t.bold = after && after->html.find("<b>weekly</b>") != std::string::npos;
        t.clipboard = waitUntil([&] { return xclipOut("UTF8_STRING") == clip; }, 3);
        t.primary = waitUntil([&] { return xclipOut("UTF8_STRING", "primary") == primary; }, 3);
        // Ctrl+Z a moment after the panel said done, while it offers the undo.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const unsigned control = keyboard_.keycode(XK_Control_L);
        keyboard_.press(control);
        keyboard_.tap(keyboard_.keycode(XK_z));
        keyboard_.release(control);
        std::optional<Reading> undone;
        // Taken by the program (the application's own undo of a paste may look the same).
        t.undo = waitUntil([&] { return (undone = read()) && *undone == *before; }, 6) &&
                 waitUntil([&] { return log.since().find("\u2318Z claimed") != std::string::npos; }, 2);
        if (!t.undo && undone)
            std::printf("    undo left %s%s\n    where it held %s%s\n", text::debugQuoted(undone->text).c_str(),
                        undone->html.c_str(), text::debugQuoted(before->text).c_str(), before->html.c_str());
        runTool({"xdotool", "key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return t;
    }

    std::string folder_;
    proxy::StandIn& standIn_;
    std::string log_;
    std::unique_ptr<BackgroundTool> app_;
    pid_t pid_ = 0;
    std::string socketDir_;
    DesktopTextSurface surface_;
    UserKeyboard keyboard_;
};

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<Application> all = {
        {"Mousepad", "mousepad"},
        {"gedit", "gedit"},
        {"FeatherPad", "featherpad"},
        {"Kate", "kate"},
        {"Chromium textarea", "chromium"},
        {"Chromium rich field", "chromium", true, Reset::reload},
        {"firefox-esr rich field", "firefox-esr", true, Reset::reload},
        {"LibreOffice Writer", "soffice"},
        {"Thunderbird new message", "thunderbird", true, Reset::pastedHtml},
    };
    // An application is asked for by a part of its name as the table shows it, or by its program.
    auto named = [](const Application& a, const char* asked) {
        return text::contains(a.name, asked) || text::contains(a.program, asked);
    };
    // One asked for by name and not measured (not installed, or no such name) fails the bench, once
    // the others are measured.
    std::vector<Application> chosen;
    int status = 0;
    for (const auto& a : all) {
        bool asked = argc <= 2;
        for (int i = 2; i < argc; ++i) asked = asked || named(a, argv[i]);
        if (!asked) continue;
        if (installed(a.program)) chosen.push_back(a);
        else if (argc > 2) {
            std::fprintf(stderr, "bench_apps_live: %s is not installed (%s)\n", a.name.c_str(), a.program.c_str());
            status = 1;
        }
    }
    for (int i = 2; i < argc; ++i)
        if (std::none_of(all.begin(), all.end(), [&](const Application& a) { return named(a, argv[i]); })) {
            std::fprintf(stderr, "bench_apps_live: no application here is called %s\n", argv[i]);
            status = 1;
        }
    if (chosen.empty()) {
        std::fprintf(stderr, "bench_apps_live: none of the applications asked for is installed; nothing was measured\n");
        return 1;
    }
    launchQt("bench_apps_live");
    auto start = TrayedSession::start("bench_apps_live");
    if (!start) return 1;
    auto& session = start->session;
    const std::string& folder = session->folder;
    const std::string log = folder + "/apps.log";
    auto run = start->armedProgram("bench_apps_live", "apps.log");
    if (!run) return 1;
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);

    Bench bench(folder, *session->standIn, log);
    std::map<std::string, std::vector<Trial>> results;
    for (const auto& a : chosen) results[a.name] = bench.measure(a, trials);

    char load[64] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f)) load[0] = 0;
        std::fclose(f);
    }
    std::printf("\n| application | landed | clipboard | PRIMARY | bold | undo | time (ms, tap to written) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& a : chosen) {
        const auto& ts = results[a.name];
        int landed = 0, clip = 0, primary = 0, bold = 0, undo = 0;
        std::vector<double> ms;
        for (const auto& t : ts) {
            landed += t.landed, clip += t.clipboard, primary += t.primary, bold += t.bold, undo += t.undo;
            if (t.ms) ms.push_back(*t.ms);
        }
        const int n = int(ts.size());
        auto of = [n](int k) { return std::to_string(k) + "/" + std::to_string(n); };
        std::string time = "-";
        if (!ms.empty()) {
            const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
            time = std::to_string(int(*lo)) + "–" + std::to_string(int(*hi)) + " (p50 " +
                   std::to_string(int(percentiles(ms).p50)) + ")";
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", a.name.c_str(), of(landed).c_str(), of(clip).c_str(),
                    of(primary).c_str(), a.rich ? of(bold).c_str() : "n/a", of(undo).c_str(), time.c_str());
    }
    std::printf("load %s", load);
    // A bench that measured nothing did not measure the program: it fails, and says what it missed.
    for (const auto& a : chosen)
        if (results[a.name].empty()) {
            std::fprintf(stderr, "bench_apps_live: nothing was measured in %s\n", a.name.c_str());
            status = 1;
        }
    if (const char* keep = std::getenv("APPS_LIVE_LOG")) fs::copy_file(log, keep, fs::copy_options::overwrite_existing);

    quit(*run);
    platform::Defaults::standard().remove("showTypingPill");
    start->tray.reset();
    x11::SecretServiceStore().removeInstallToken();
    session->standIn->stop();
    fs::remove_all(folder);
    return status;
}
