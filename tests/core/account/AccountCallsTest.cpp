// Account::post and the request conventions, against the service stand-in.
#include <gtest/gtest.h>

#include "core/account/AccountCalls.h"
#include "proxy/ServiceFixture.h"

namespace scrivlet::Account {
namespace {

using proxy::Reply;

class AccountPost : public scrivlet::testing::ServiceFixture {};

TEST_F(AccountPost, SendsNothingWithoutAUsableToken) {
    installStore(nullptr);
    EXPECT_FALSE(post("v1/feedback", {{"text", "hi"}}).ok);
    installStore(store);
    store->saveInstallToken("");
    const auto result = post("v1/feedback", {{"text", "hi"}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.top.empty());
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(AccountPost, SendsTheTokenTheBodyAndTheDevice) {
    const std::string token = registered();
    standIn->respond("POST", "v1/feedback", Reply::plain(200, R"({"thanks":true})"));
    const auto result = post("v1/feedback", {{"text", "hi"}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.top, nlohmann::json({{"thanks", true}}));

    const auto sent = standIn->requests().back();
    EXPECT_EQ(sent.path, "v1/feedback");
    EXPECT_EQ(sent.header("authorization"), "Bearer " + token);
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("x-lumeno-device").size(), 64u);
    EXPECT_EQ(nlohmann::json::parse(sent.body), nlohmann::json({{"text", "hi"}}));
}

TEST_F(AccountPost, GoesWithoutTheDeviceHeaderWhenTheMachineHasNoId) {
    registered();
    setMachineId(std::nullopt);
    post("v1/feedback", nlohmann::json::object());
    const auto sent = standIn->requests().back();
    EXPECT_TRUE(sent.has("authorization"));
    EXPECT_TRUE(sent.has("content-type"));
    EXPECT_FALSE(sent.has("x-lumeno-device"));
}

TEST_F(AccountPost, ReadsAnswersByTheConventions) {
    registered();
    struct Case {
        int status;
        std::string body;
        bool ok;
        nlohmann::json top;
    };
    const Case cases[] = {
        {200, R"({"a":1})", true, {{"a", 1}}},
        {201, R"({"message":"made"})", false, {{"message", "made"}}},
        {200, "[1,2]", true, nlohmann::json::object()},
        {200, "not json", true, nlohmann::json::object()},
        {500, R"({"message":"down"})", false, {{"message", "down"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        standIn->respond("POST", "v1/feedback", Reply::plain(c.status, c.body));
        const auto result = post("v1/feedback", nlohmann::json::object());
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.top, c.top);
    }
}

TEST_F(AccountPost, AnUnreachableServiceGivesTheConnectionMessage) {
    registered();
    pointAt(deadOrigin());
    const auto result = post("v1/feedback", nlohmann::json::object());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.top, nlohmann::json({{"message", "Could not reach Lumeno. Check your connection."}}));
}

TEST_F(AccountPost, ARefusedOriginSendsNothingAnywhere) {
    registered();
    // Not loopback, so the token may not go there in clear; and it must not go to the built-in
    // origin either.
    pointAt("http://127.0.0.1.example.invalid:" + std::to_string(standIn->port()));
    EXPECT_FALSE(post("v1/feedback", nlohmann::json::object()).ok);
    EXPECT_TRUE(standIn->requests().empty());
}

TEST_F(AccountPost, LocalhostReachesTheLoopbackAndATrailingDotReachesNothing) {
    registered();
    standIn->respond("POST", "v1/feedback", Reply::plain(200, "{}"));
    pointAt("http://LocalHost:" + std::to_string(standIn->port()));  // pinned to 127.0.0.1 and ::1
    EXPECT_TRUE(post("v1/feedback", nlohmann::json::object()).ok);
    const auto sent = standIn->requests().size();
    pointAt("http://localhost.:" + std::to_string(standIn->port()));  // a name for the resolver
    EXPECT_FALSE(post("v1/feedback", nlohmann::json::object()).ok);
    EXPECT_EQ(standIn->requests().size(), sent);
}

class UnderAPath : public scrivlet::testing::ServiceFixture {
    proxy::Options standInOptions() override {
        proxy::Options o;
        o.basePath = "/api";
        return o;
    }
};

TEST_F(UnderAPath, CallsKeepTheOriginsPath) {
    EXPECT_FALSE(ensureRegistered().empty());
    standIn->respond("POST", "v1/feedback", Reply::plain(200, "{}"));
    EXPECT_TRUE(post("v1/feedback", nlohmann::json::object()).ok);
    EXPECT_EQ(standIn->requests().back().path, "v1/feedback");
}

}  // namespace
}  // namespace scrivlet::Account
