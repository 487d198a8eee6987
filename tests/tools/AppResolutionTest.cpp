/*
 * Checks what the mode listing, the resolve command and the dispatch print for applications placed
 * on a fixture desktop. A test adds applications, windows and fields through the helpers, then
 * calls run, which gives back the printed text, while status holds the exit status of that run and
 * so is checked before the next one. The listing is compared with rows padded to the same column
 * widths. The resolve output is compared by its five lines in fixed order: app, surface, draft,
 * composer, resolved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/AppProfiles.h"
#include "tools/AppResolution.h"
#include "tools/Dispatch.h"
#include "tools/ProbeTestSupport.h"
#include "tools/Report.h"

namespace scrivlet::DryRun {
namespace {

namespace fixture = platform::fixture;
using Desktop = fixture::FixtureDesktop;
using tools::padded;

class AppResolution : public testing::ProbeTest {
protected:
    // Without a title the application gets no window, and the result is 0 instead of a window's
    // id.
    fixture::ElementId app(std::int32_t pid, const std::string& bundleID, const std::string& name,
                           std::optional<std::string> title, bool regular = true) {
        desktop.addApp({.pid = pid, .bundleID = bundleID, .name = name, .regular = regular});
        if (!title) return 0;
        Desktop::WindowSpec window;
        window.title = *title;
        return desktop.addWindow(pid, window);
    }
    // The new field also takes the focus, so the last one added is the focused one.
    fixture::ElementId field(fixture::ElementId window, const std::string& text, const std::string& placeholder) {
        Desktop::TextFieldSpec spec;
        spec.text = text;
        spec.placeholder = placeholder;
        const auto id = desktop.addTextField(window, spec);
        desktop.focus(id);
        return id;
    }
    // The first four columns and their spaces take 24+1+11+1+12+1+24+1 = 75 places when no value
    // is too wide; the window title follows unpadded.
    static std::string row(std::string_view a, std::string_view m, std::string_view s, std::string_view h,
                           std::string_view w) {
        return padded(a, 24) + " " + padded(m, 11) + " " + padded(s, 12) + " " + padded(h, 24) + " " + std::string(w);
    }
};

TEST_F(AppResolution, ModesListsEveryRegularApplication) {
    const std::string header = row("APP", "MODE", "SURFACE", "HOST (as read)", "WINDOW");
    // Only the program itself runs: the header and the rule alone.
    auto out = lines(run(modes));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, (std::vector<std::string>{header, tools::rule(112)}));

    // The name starts with an invisible left-to-right mark, which the expected row leaves out. The
    // title is expected cut to 30 characters, the dash counting as one although it takes three
    // bytes in UTF-8.
    app(300, "com.example.zed", "\u200EZed", "notes.txt — a very long window title indeed");
    app(120, "com.1password.1password", "1Password", "Vault");
    // This one is not a regular application, so no row is expected for it.
    app(110, "com.example.helper", "Helper", std::nullopt, false);
    const auto chrome = app(150, "com.google.Chrome", "Google Chrome", "Claude - Google Chrome");
    Desktop::TextFieldSpec bar;
    bar.role = "AXTextField";
    bar.text = "https://www.claude.ai/new?x=1";
    bar.placeholder = "Address and search bar";
    desktop.addTextField(chrome, bar);
    out = lines(run(modes));
    EXPECT_EQ(status, 0);
    // Skips the header and the rule. The rows are expected in another order than the applications
    // were added, where Zed came first.
    EXPECT_EQ(std::vector<std::string>(out.begin() + 2, out.end()),
              (std::vector<std::string>{
                  row("1Password", "BLOCKED", "—", "—", "Vault"),
                  row("Google Chrome", "AI prompt", "textChat", "claude.ai/new", "Claude - Google Chrome"),
                  row("Zed", "Text", "—", "—", "notes.txt — a very long window"),
              }));
}

TEST_F(AppResolution, ResolveFallsBackToTheFrontmostApplication) {
    // No application at all: nothing printed, status 1.
    desktop.setFrontmost(std::nullopt);
    EXPECT_EQ(run([] { return resolve({"scrivlet", "--resolve", "a photo", "--app", "nosuch"}); }), "");
    EXPECT_EQ(status, 1);

    const auto slack = app(103, "com.tinyspeck.slackmacgap", "Slack", "general");
    // The field's text is empty; the composer line is expected to show its role and this
    // placeholder.
    field(slack, "", "Message #general");
    // No application is called "nosuch", so with Slack in front the first case must report Slack,
    // where the call above had nothing to fall back on.
    desktop.setFrontmost(103);
    struct Case {
        CommandLine::Args args;
        std::vector<std::string> out;
    } cases[] = {
        {{"scrivlet", "--resolve", "a photo of a cat", "--app", "nosuch"},
         {"app       Slack", "surface   none", "draft     \"a photo of a cat\"",
          "composer  AXTextArea \"Message #general\"", "resolved  none"}},
        // "--app" right after "--resolve" is itself the words.
        {{"scrivlet", "--resolve", "--app", "Slack"},
         {"app       Slack", "surface   none", "draft     \"--app\"", "composer  AXTextArea \"Message #general\"",
          "resolved  none"}},
        {{"scrivlet", "--resolve"},
         {"app       Slack", "surface   none", "draft     \"\"", "composer  AXTextArea \"Message #general\"",
          "resolved  none"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(run([&] { return resolve(c.args); })), c.out) << c.args.back();
        EXPECT_EQ(status, 0);
    }
}

TEST_F(AppResolution, ResolveDecidesTheSurface) {
    app(103, "com.tinyspeck.slackmacgap", "Slack", "general");
    app(104, "com.openai.chat", "ChatGPT", "ChatGPT");
    app(105, "com.google.Chrome", "Google Chrome", "Flow - Google Chrome");
    // Slack is in front throughout, so a surface other than "none" shows that the --app name was
    // followed and not the fallback. "Chrome" is enough to find "Google Chrome".
    desktop.setFrontmost(103);
    // The browser's address as the running application would read it: a video tool's page.
    AppProfiles::setBrowserLocation([](std::int32_t pid) -> std::optional<std::string> {
        if (pid == 105) return "flow.google";
        return std::nullopt;
    });
    struct Case {
        std::string app;
        std::string words;
        std::string surface;
        std::string resolved;
    } cases[] = {
        {"Slack", "hello", "none", "none"},
        {"ChatGPT", "hello", "textChat", "textChat"},
        {"Chrome", "waves breaking, a slow camera pans across", "imageOrVideo", "videoGen"},
        {"Chrome", "a still of waves breaking", "imageOrVideo", "imageGen"},
        {"Chrome", "waves breaking", "imageOrVideo", "imageOrVideo"},
    };
    // The three Chrome cases share the page and so the surface, imageOrVideo; the words settle the
    // rest. A camera that pans gives videoGen, "a still of" gives imageGen, and bare "waves
    // breaking" leaves it at imageOrVideo.
    for (const auto& c : cases) {
        const auto out = lines(run([&] { return resolve({"scrivlet", "--resolve", c.words, "--app", c.app}); }));
        // A wrong line count ends the test here, since the checks below index up to out[4].
        ASSERT_EQ(out.size(), 5u) << c.app;
        EXPECT_EQ(out[1], "surface   " + c.surface) << c.app;
        // This test adds no text field, so there is no composer to find, and the surface is still
        // decided without one.
        EXPECT_EQ(out[3], "composer  not found") << c.app;
        EXPECT_EQ(out[4], "resolved  " + c.resolved) << c.app;
    }
    AppProfiles::setBrowserLocation({});
}

TEST_F(AppResolution, DispatchRunsTheFirstModeInTableOrder) {
    // The name begins with a flag's spelling, so "--probe" given as a value can find this
    // application. The "activate 101" request below shows that it did.
    app(101, "com.example.probe", "--probe tool", "Main");
    // "--hosts" comes before "--dry-run", whatever the order on the line.
    auto out = run([] { return *tools::dispatch({"scrivlet", "--dry-run", "--hosts"}); });
    EXPECT_NE(out.find("21/21 correct"), std::string::npos);
    EXPECT_EQ(status, 0);
    // The link probe takes the argument after it as the name, even a flag.
    out = run([] { return *tools::dispatch({"scrivlet", "--probe-links", "--probe"}); });
    EXPECT_EQ(out, "✗ no focused element — click into the message body first\n");
    EXPECT_EQ(desktop.requests(), std::vector<std::string>{"activate 101"});
    // As the last argument it is no flag at all: the dispatch goes on.
    out = run([] { return *tools::dispatch({"scrivlet", "--titles", "--probe-links"}); });
    EXPECT_NE(out.find("12/12 correct"), std::string::npos);
    // With no other flag on the line nothing matches, and the result is empty rather than a
    // status.
    EXPECT_FALSE(tools::dispatch({"scrivlet", "--probe-links"}).has_value());
}

}  // namespace
}  // namespace scrivlet::DryRun
