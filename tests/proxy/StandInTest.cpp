// The stand-in as a client sees it over HTTP.
#include "StandIn.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace scrivlet::proxy {
namespace {

using nlohmann::json;

class StandInHttp : public ::testing::Test {
protected:
    void SetUp() override { standIn.start(); }
    // A client as the program is one: it carries the stand-in's secret.
    httplib::Client client() {
        httplib::Client c("127.0.0.1", standIn.port());
        c.set_default_headers({{kSecretHeader, standIn.secret()}});
        return c;
    }
    std::string token() {
        auto res = client().Post("/v1/install", httplib::Headers{{"X-Scrivlet-OS", "Linux"}}, "", "text/plain");
        return json::parse(res->body)["token"].get<std::string>();
    }
    StandIn standIn;
};

TEST_F(StandInHttp, IssuesADistinctTokenPerInstall) {
    const std::string a = token();
    const std::string b = token();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 32u);
    EXPECT_TRUE(standIn.knowsToken(a));
    EXPECT_EQ(standIn.installs().size(), 2u);
    EXPECT_EQ(standIn.installs().front().os, "Linux");
}

TEST_F(StandInHttp, ChecksTheTokenOnEveryOtherCall) {
    const std::string good = token();
    const std::string body = R"({"model":"m","system":[],"messages":[{"role":"user","content":[]}]})";
    for (const std::string& auth : {std::string(), std::string("Bearer nope"), std::string("Basic ") + good}) {
        httplib::Headers headers;
        if (!auth.empty()) headers.emplace("Authorization", auth);
        EXPECT_EQ(client().Post("/v1/rewrite", headers, body, "application/json")->status, 401) << auth;
    }
    EXPECT_EQ(client().Post("/v1/rewrite", {{"Authorization", "Bearer " + good}}, body, "application/json")->status,
              200);
    EXPECT_EQ(client().Get("/v1/nothing-here", {{"Authorization", "Bearer " + good}})->status, 404);
}

TEST_F(StandInHttp, ScriptedAnswersTakeThePlaceOfEndpoints) {
    const std::string good = token();
    standIn.respond("POST", "v1/rewrite", Reply::plain(418, R"({"teapot":true})"));
    standIn.respond("GET", "v1/account", Reply::plain(200, R"({"signedIn":false})"));
    const httplib::Headers auth{{"Authorization", "Bearer " + good}};
    EXPECT_EQ(client().Post("/v1/rewrite", auth, "{}", "application/json")->status, 418);
    auto account = client().Get("/v1/account", auth);
    EXPECT_EQ(account->status, 200);
    EXPECT_EQ(account->body, R"({"signedIn":false})");
    EXPECT_EQ(standIn.countRequests("v1/account"), 1u);
}

TEST_F(StandInHttp, CrashSummariesNeedATokenAndAnnouncementsDoNot) {
    EXPECT_EQ(client().Post("/v1/crash", R"({"count":1})", "application/json")->status, 401);
    const auto crash = client().Post("/v1/crash", {{"Authorization", "Bearer " + token()}}, R"({"count":1})",
                                     "application/json");
    EXPECT_EQ(crash->status, 200);
    EXPECT_EQ(crash->body, "{}");
    EXPECT_EQ(standIn.requests().back().body, R"({"count":1})");
    const auto announcement = client().Get("/v1/announcement");
    EXPECT_EQ(announcement->status, 200);
    EXPECT_EQ(announcement->body, "{}");
}

TEST_F(StandInHttp, RefusesRewriteBodiesItCannotRead) {
    const httplib::Headers auth{{"Authorization", "Bearer " + token()}};
    for (std::string body : {"not json", "[]", R"({"model":"m"})", R"({"model":"m","system":[{"text":1}],"messages":[{}]})"}) {
        EXPECT_EQ(client().Post("/v1/rewrite", auth, body, "application/json")->status, 400) << body;
    }
}

TEST(StandInEcho, AnswersWithTheDraftCleanedOfDoubledSpaces) {
    struct Case {
        std::string user;
        std::string answer;
    };
    const Case cases[] = {
        {"<context>x</context>\n<draft>\nsee  you   tmrw\n</draft>\n\nRewrite the draft.", "see you tmrw"},
        {"<draft>\nline one\n\nline  two\n</draft>", "line one\n\nline two"},
        {"no tags  here", "no tags here"},
        {"<draft>\nunclosed", "<draft>\nunclosed"},
    };
    for (const auto& c : cases) EXPECT_EQ(echoAnswer(c.user), c.answer) << c.user;
}

}  // namespace
}  // namespace scrivlet::proxy
