// What every answer of the stand-in tells the program (whether a model writes the rewrites), and
// the browser's last page of a sign-in.
#include <gtest/gtest.h>

#include "StandIn.h"

namespace scrivlet::proxy {
namespace {

TEST(ModelHeader, EveryAnswerSaysWhetherAModelWritesOrTheDraftIsEchoed) {
    struct Mode {
        const char* value;
        std::string upstream;
    };
    // The model is never reached: the header depends on its being set up, not on its answers.
    for (const Mode& mode : {Mode{"echo", ""}, Mode{"model", "http://127.0.0.1:9"}}) {
        SCOPED_TRACE(mode.value);
        Options options;
        options.upstream.origin = mode.upstream;
        StandIn standIn(options);
        standIn.start();
        httplib::Client client("127.0.0.1", standIn.port());
        const httplib::Headers secret{{kSecretHeader, standIn.secret()}};
        struct Call {
            const char* name;
            httplib::Result result;
            int status;
        };
        Call calls[] = {
            {"install", client.Post("/v1/install", secret, "", "text/plain"), 200},
            {"no token", client.Get("/v1/account", secret), 401},
            {"no secret", client.Get("/v1/account"), 401},
            {"another host", client.Get("/v1/account", {{kSecretHeader, standIn.secret()}, {"Host", "evil.example"}}), 421},
            {"no such path", client.Get("/v1/nothing", secret), 401},
            {"a browser's page", client.Get("/signin/app?done=1"), 200},
        };
        for (const auto& call : calls) {
            ASSERT_TRUE(call.result) << call.name;
            EXPECT_EQ(call.result->status, call.status) << call.name;
            EXPECT_EQ(call.result->get_header_value("X-Scrivlet-Model"), mode.value) << call.name;
        }
    }
}

TEST(SignInEndPage, SaysHowTheSignInEndedToABrowserWithoutASecret) {
    StandIn standIn;
    standIn.start();
    httplib::Client browser("127.0.0.1", standIn.port());
    struct Case {
        const char* query;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"done=1", 200, "You're signed in. You can close this tab."},
        {"failed=1", 200, "Signing in did not finish. Go back to Lumeno and try again."},
        {"done=0", 404, "No such page."},
        {"", 404, "No such page."},
    };
    for (const auto& c : cases) {
        const auto page = browser.Get(std::string("/signin/app?") + c.query);
        ASSERT_TRUE(page) << c.query;
        EXPECT_EQ(page->status, c.status) << c.query;
        EXPECT_NE(page->body.find(c.text), std::string::npos) << c.query << page->body;
        if (c.status == 200) {
            EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
            EXPECT_NE(page->body.find("@media (prefers-color-scheme:dark)"), std::string::npos);
        }
    }
    // The Host check holds for these pages as for every other.
    EXPECT_EQ(browser.Get("/signin/app?done=1", {{"Host", "lumeno.example"}})->status, 421);
}

}  // namespace
}  // namespace scrivlet::proxy
