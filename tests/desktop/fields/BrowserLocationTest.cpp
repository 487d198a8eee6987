// The browser's address bar and the model named on screen, read from fixture applications, and
// the hooks that hand them to the app profiles and the generative mode.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/AppProfiles.h"
#include "core/foundation/GenerativeMode.h"
#include "desktop/fields/BrowserURL.h"
#include "FieldTestSupport.h"
#include "tools/cases/SurfaceCases.h"

namespace scrivlet {
namespace {

using namespace platform;
using fixture::ElementId;

// Checks how BrowserURL reduces an address to host and path, how it picks the address bar out of a
// browser window, and how ScreenModelMarker tells an image model from a video model by the texts
// in that window. The Browser fixture supplies a window with an empty toolbar, to which the tests
// add labelled fields and static texts. Two tests install the hooks in AppProfiles and
// GenerativeMode and ask through those classes instead; the hooks must be installed before the
// question is asked.
constexpr std::int32_t kBrowser = 303;

// The path is lower-cased along with the host, and a port and a closing slash are dropped:
// "example.com:8080/" gives "example.com". There is no location when the first component has no
// dot ("notes") or a blank remains inside ("example.com/a b"). A file address is not refused as
// such: with a dotted server name it passes.
TEST(NormaliseLocation, Rows) {
    struct Row {
        const char* input;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        // Leading blanks, an upper-case scheme, "www.", a query and a fragment.
        {"  \tHTTPS://WWW.Example.COM/Docs/Page?q=1#top ", "example.com/docs/page"},
        {"example.com:8080/", "example.com"},
        {"notes", std::nullopt},
        {"file:///users/ana/page.html", std::nullopt},  // its first component is empty: no dot
        {"file://server.local/share/a.txt", "server.local/share/a.txt"},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"example.com/a b", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(BrowserURL::normaliseLocation(r.input), r.expected) << "\"" << r.input << "\"";
    for (const auto& r : cases::kLocationCases) EXPECT_EQ(BrowserURL::normaliseLocation(r.input), r.location) << r.input;
}

class Browser : public testing::FieldTest {
protected:
    Browser() {
        desktop.addApp({kBrowser, "com.google.Chrome", "Chrome"});
        window = desktop.addWindow(kBrowser, {.title = "Flow"});
        toolbar = desktop.addElement(window, {.role = "AXToolbar"});
    }
    // The hooks are static and outlive the fixture, so both are cleared here, whether or not the
    // test installed them.
    ~Browser() override {
        AppProfiles::setBrowserLocation(nullptr);
        GenerativeMode::setModelMarkerScan(nullptr);
    }
    ElementId field(std::string label, std::string value) {
        return desktop.addElement(toolbar, {.role = "AXTextField", .attributes = {{"AXDescription", label}, {"AXValue", value}}});
    }
    ElementId text(std::string value, std::string attribute = "AXValue") {
        return desktop.addElement(window, {.role = "AXStaticText", .attributes = {{attribute, value}}});
    }
    ElementId window = 0;
    ElementId toolbar = 0;
};

TEST_F(Browser, TheAddressBar) {
    EXPECT_EQ(BrowserURL::location(kBrowser), std::nullopt);
    field("Search", "https://example.com/not-the-bar");  // a search field is not the address bar
    field("Address and search bar", " \t ");          // only blanks: skipped
    EXPECT_EQ(BrowserURL::location(kBrowser), std::nullopt);
    field("ADDRESS AND SEARCH BAR", "https://www.Labs.Google/fx/tools/flow?utm=x");
    EXPECT_EQ(BrowserURL::location(kBrowser), "labs.google/fx/tools/flow");
    EXPECT_EQ(BrowserURL::location(999), std::nullopt);
}

TEST_F(Browser, TheProfilesReadTheAddressBarThroughTheHook) {
    field("Address and search bar", "https://labs.google/fx/tools/flow");
    BrowserURL::install();
    // The title passed in is "Untitled", although the fixture's window is called "Flow", so the
    // name expected below has to come from the address.
    const AppProfile p = AppProfiles::resolve("com.google.Chrome", "Untitled", kBrowser);
    EXPECT_EQ(p.name(), "Flow");
    EXPECT_EQ(p.surface, SurfaceKind::imageOrVideo);
}

TEST_F(Browser, TheModelNamedOnScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> texts;
        std::optional<SurfaceKind> expected;
    };
    const Case cases[] = {
        {"nothing", {"Prompt", "Create"}, std::nullopt},
        {"veo alone", {"Model: Veo 3"}, SurfaceKind::videoGen},
        {"an image model", {"Imagen 4"}, SurfaceKind::imageGen},
        {"nano banana", {"Nano Banana"}, SurfaceKind::imageGen},
        {"both kinds", {"Veo 3", "Imagen 4"}, std::nullopt},
        {"long texts are not read",
         {"This paragraph talks at length about Veo and what it can do for your next video project."},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Texts of an earlier row would mix with this one: "Veo 3" left beside "Imagen 4" would
        // turn a clear answer into an ambiguous one. The toolbar id is not renewed, so field() is
        // of no use in this loop.
        desktop.destroy(window);
        window = desktop.addWindow(kBrowser, {.title = c.name});
        for (const auto& t : c.texts) text(t);
        EXPECT_EQ(ScreenModelMarker::scan(kBrowser), c.expected) << c.name;
    }
    EXPECT_TRUE(logged("  on-screen scan saw both an image and a video model — treating as ambiguous"));
}

TEST_F(Browser, TheGenerativeModeAsksTheScreenThroughTheHook) {
    text("Veo 3", "AXTitle");
    ScreenModelMarker::install();
    // The surface leaves image or video open and the prompt names neither, so the answer has to
    // come from the callback, which reads the "Veo 3" title.
    const auto kind = GenerativeMode::resolve(SurfaceKind::imageOrVideo, "a cat on a skateboard", {}, false,
                                              [] { return GenerativeMode::modelMarker(kBrowser); });
    EXPECT_EQ(kind, SurfaceKind::videoGen);
}

TEST_F(Browser, TheScanStopsAtItsDeadline) {
    // At 1 ms a call, even one call for each text takes 0.4 s to get through the fillers.
    for (int i = 0; i < 400; ++i) text("filler");
    text("Veo 3");  // beyond 0.3 s of calls
    desktop.setCallCost(Seconds(0.001));
    const auto start = now();
    EXPECT_EQ(ScreenModelMarker::scan(kBrowser), std::nullopt);
    // Measured on the fixture's clock; the bound leaves 10 ms, or ten calls, for work already
    // under way at the deadline.
    EXPECT_LT(std::chrono::duration<double>(now() - start).count(), 0.31);
}

}  // namespace
}  // namespace scrivlet
